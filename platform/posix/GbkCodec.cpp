// GBK conversion through the C library's iconv.
#include "platform/Gbk.h"

#include <cerrno>
#include <iconv.h>

namespace platform {

namespace {

class Iconv {
public:
    // A failed iconv_open leaves cd_ at (iconv_t)-1, which ok() reports and the destructor skips.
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
        // iconv moves in and inLeft past what it converted, and whatever reached buf is kept
        // before the result is checked.
        const size_t r = iconv(cd, const_cast<char**>(&in), &inLeft, &o, &oLeft);
        out.append(buf, size_t(o - buf));
        if (r == size_t(-1)) {
            // E2BIG only means buf is full; the loop flushes it and goes on.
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
    // Without a converter the bytes are returned unchanged.
    if (!cv.ok()) return std::string(gbk);
    const char* in = gbk.data();
    size_t left = gbk.size();
    while (!Convert(cv.get(), in, left, out)) {
        // Each unconvertible byte becomes U+FFFD and is skipped, and conversion resumes at the
        // next byte.
        out += "\xEF\xBF\xBD";
        ++in;
        --left;
        // Null arguments reset the converter's shift state before resuming.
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
    // UTF-8 that has no GBK form makes the whole result nullopt.
    if (!Convert(cv.get(), in, left, out)) return std::nullopt;
    return out;
}

} // namespace platform
