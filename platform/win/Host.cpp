#include "platform/Host.h"

#include <cstdio>
#include <io.h>
#include <wchar.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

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

bool ProcessRunning(uint32_t pid)
{
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    // Denied: it runs, but belongs to another user or to the system.
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

namespace {

std::string Utf8FromWide(const wchar_t* text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(size_t(n - 1));
    return out;
}

} // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv)
{
    int n = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
    // Should the wide line be unavailable, the ANSI arguments are better than none.
    if (!wide)
        return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc)
                        : std::vector<std::string>();
    std::vector<std::string> args;
    for (int i = 1; i < n; ++i) args.push_back(Utf8FromWide(wide[i]));
    LocalFree(wide);
    return args;
}

std::string Utf8Environment(const char* name)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
    if (n <= 0) return {};
    std::wstring wideName(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, name, -1, wideName.data(), n);
    const wchar_t* v = _wgetenv(wideName.c_str());
    return v ? Utf8FromWide(v) : std::string();
}

void UseUtf8Console()
{
    SetConsoleOutputCP(CP_UTF8);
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
