/*
 * Starts a child process on Windows with its standard output and error written to files and its
 * input read from a file or inherited, waits for it, and returns its exit code or -1. Run converts
 * each UTF-8 argument to UTF-16 with Wide and joins them into one quoted command line with
 * AppendQuoted. It opens the redirect files as inheritable handles with OpenForChild and passes
 * them all to CreateProcessW. The handles Run opened itself are closed before it returns.
 */
#include "tests/support/Spawn.h"

#include <windows.h>

namespace testproc {

namespace {

std::wstring Wide(const std::string& utf8)
{
    // An empty string returns early because MultiByteToWideChar reports failure for a zero-length
    // input.
    if (utf8.empty()) return {};
    // With no output buffer, this first call only measures the number of UTF-16 units needed; for
    // example, two CJK characters in 6 UTF-8 bytes give n = 2.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), w.data(), n);
    return w;
}

// One argument quoted so that the C runtime's command-line parser gives it back unchanged:
// backslashes double only where they precede a quote.
void AppendQuoted(std::wstring& line, const std::wstring& arg)
{
    if (!line.empty()) line += L' ';
    line += L'"';
    size_t slashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // A run of backslashes is doubled plus one only before a quote, which escapes that quote.
        // For example, a\"b has slashes = 1 at the quote and is written as a\\\"b; before any
        // other character the backslashes stay as they are.
        line.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
        slashes = 0;
        line += c;
    }
    line.append(2 * slashes, L'\\');
    line += L'"';
}

HANDLE OpenForChild(const std::filesystem::path& file, bool input)
{
    // bInheritHandle TRUE lets the child, which is created with inheritance on, use these handles
    // as its standard streams.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Output files are created or truncated, while an input file must already exist. A failure
    // returns INVALID_HANDLE_VALUE, which Run checks before starting anything.
    return CreateFileW(file.c_str(), input ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ,
                       &inherit, input ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

} // namespace

int Run(const std::vector<std::string>& args, const std::filesystem::path& out,
        const std::filesystem::path& err, const std::filesystem::path& in)
{
    std::wstring line;
    for (const auto& a : args) AppendQuoted(line, Wide(a));
    const HANDLE hOut = OpenForChild(out, false), hErr = OpenForChild(err, false);
    // An empty input path passes on this process's own standard input, and that handle is not
    // closed at the end.
    const HANDLE hIn = in.empty() ? GetStdHandle(STD_INPUT_HANDLE) : OpenForChild(in, true);
    int code = -1;
    if (hOut != INVALID_HANDLE_VALUE && hErr != INVALID_HANDLE_VALUE &&
        hIn != INVALID_HANDLE_VALUE) {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = hIn;
        si.hStdOutput = hOut;
        si.hStdError = hErr;
        PROCESS_INFORMATION pi{};
        // The program path is made absolute with native separators. args must not be empty,
        // because at(0) throws otherwise.
        const std::wstring program =
            std::filesystem::absolute(std::filesystem::path(Wide(args.at(0))).make_preferred())
                .wstring();
        // The command line is passed as a writable buffer because CreateProcessW may modify it,
        // and inheritance TRUE is needed for the redirected handles.
        if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           nullptr, &si, &pi)) {
            DWORD exit = 0;
            // code stays -1 if either the wait or the exit-code query fails.
            if (WaitForSingleObject(pi.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                GetExitCodeProcess(pi.hProcess, &exit))
                code = int(exit);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
    }
    if (hOut != INVALID_HANDLE_VALUE) CloseHandle(hOut);
    if (hErr != INVALID_HANDLE_VALUE) CloseHandle(hErr);
    if (!in.empty() && hIn != INVALID_HANDLE_VALUE) CloseHandle(hIn);
    return code;
}

} // namespace testproc
