// A small JSON writer for the command line's output: objects and arrays in order, strings
// escaped, numbers given as the text they are printed with elsewhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view name);
    JsonWriter& String(std::string_view text);
    // A number already formatted (such as "43.125"); empty text or a non-number becomes null.
    JsonWriter& Number(std::string_view text);
    JsonWriter& Number(double value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();
    const std::string& Text() const { return out_; }

private:
    void Separate();
    std::string out_;
    std::vector<bool> first_; // per open container: no member written yet
    bool afterKey_ = false;
};

std::string JsonQuote(std::string_view text);

} // namespace platform
