#include "platform/Host.h"

#include <cstdio>
#include <io.h>
#include <windows.h>

namespace platform {

std::filesystem::path ProgramPath()
{
    // The module name can be longer than MAX_PATH; grow until it fits.
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
        if (n == 0) return {};
        if (n < name.size()) {
            name.resize(n);
            return std::filesystem::path(name);
        }
        if (name.size() >= 32768) return {};
        name.resize(name.size() * 2);
    }
}

std::span<const char* const> ChineseFontFaces()
{
    // 微软雅黑 and 宋体 come with every Chinese-capable Windows; WenQuanYi is what Wine finds.
    static const char* const faces[] = {"Microsoft YaHei", "SimSun", "WenQuanYi Micro Hei"};
    return faces;
}

bool StderrIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

void PrepareHeadlessSession()
{
}

} // namespace platform
