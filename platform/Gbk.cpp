/*
 * Cuts text to a GBK byte budget without splitting a character, walking GBK by its lead bytes or
 * UTF-8 by sequence length, and stops before the first character that would pass the budget.
 */
#include "platform/Gbk.h"

namespace platform {

std::string CutGbk(std::string_view gbk, size_t maxBytes)
{
    size_t i = 0;
    while (i < gbk.size()) {
        const auto c = static_cast<unsigned char>(gbk[i]);
        // A lead byte in 0x81..0xFE with a byte after it counts as a pair; a lone final lead byte
        // counts as one.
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
        // A sequence cut short at the end is taken whole as what remains.
        if (i + len > utf8.size()) len = utf8.size() - i;
        const size_t cost = c < 0x80 ? 1 : 2;
        if (gbkBytes + cost > maxGbkBytes) break;
        gbkBytes += cost;
        i += len;
    }
    return std::string(utf8.substr(0, i));
}

} // namespace platform
