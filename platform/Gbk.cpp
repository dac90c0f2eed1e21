#include "platform/Gbk.h"

#include <cerrno>
#include <iconv.h>

namespace platform {

namespace {

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Converts as much as possible; returns false at the first unconvertible input,
// leaving 'in' pointing at it.
bool Convert(iconv_t cd, const char*& in, size_t& inLeft, std::string& out)
{
    char buf[1024];
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        const size_t r = iconv(cd, const_cast<char**>(&in), &inLeft, &o, &oLeft);
        out.append(buf, size_t(o - buf));
        if (r == size_t(-1)) {
            if (errno == E2BIG) continue;
            return false;
        }
    }
    return true;
}

} // namespace

std::string GbkToUtf8(std::string_view gbk)
{
    std::string out;
    Iconv cv("UTF-8", "GBK");
    if (!cv.ok()) return std::string(gbk);
    const char* in = gbk.data();
    size_t left = gbk.size();
    while (!Convert(cv.get(), in, left, out)) {
        out += "\xEF\xBF\xBD";
        ++in;
        --left;
        iconv(cv.get(), nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

std::optional<std::string> Utf8ToGbk(std::string_view utf8)
{
    std::string out;
    Iconv cv("GBK", "UTF-8");
    if (!cv.ok()) return std::nullopt;
    const char* in = utf8.data();
    size_t left = utf8.size();
    if (!Convert(cv.get(), in, left, out)) return std::nullopt;
    return out;
}

std::string CutGbk(std::string_view gbk, size_t maxBytes)
{
    size_t i = 0;
    while (i < gbk.size()) {
        const auto c = static_cast<unsigned char>(gbk[i]);
        const size_t len = (c >= 0x81 && c <= 0xFE && i + 1 < gbk.size()) ? 2 : 1;
        if (i + len > maxBytes) break;
        i += len;
    }
    return std::string(gbk.substr(0, i));
}

std::string CutUtf8AsGbk(std::string_view utf8, size_t maxGbkBytes)
{
    // Walk UTF-8 characters, counting 1 GBK byte for ASCII and 2 for the rest.
    size_t i = 0, gbkBytes = 0;
    while (i < utf8.size()) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (i + len > utf8.size()) len = utf8.size() - i;
        const size_t cost = c < 0x80 ? 1 : 2;
        if (gbkBytes + cost > maxGbkBytes) break;
        gbkBytes += cost;
        i += len;
    }
    return std::string(utf8.substr(0, i));
}

} // namespace platform
