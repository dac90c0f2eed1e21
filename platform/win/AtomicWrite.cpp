#include "platform/Files.h"
#include "platform/TemporaryName.h"

#include <algorithm>
#include <random>
#include <windows.h>

namespace platform {

namespace {

// The folder's entries reach the disk, as far as the volume allows: a folder that cannot be
// flushed costs only safety over a power loss, so it does not fail the write.
void FlushFolder(const std::wstring& folder)
{
    const HANDLE handle = CreateFileW(folder.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return;
    FlushFileBuffers(handle);
    CloseHandle(handle);
}

} // namespace

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes)
{
    const std::wstring target = path.wstring();
    const std::wstring name = path.filename().wstring();
    if (name.empty() || name == L"." || name == L"..") return false;
    const std::wstring folderPart = target.substr(0, target.size() - name.size());
    // A name holds at most 255 UTF-16 units (255 UTF-8 bytes under Wine); a path without
    // the long-path prefix stays below MAX_PATH as a whole, which the temporary must too.
    size_t units = 255;
    if (target.size() < MAX_PATH) units = std::min(units, size_t(MAX_PATH) - 1 - folderPart.size());
    std::random_device rd;
    const std::wstring tmp =
        folderPart +
        TemporaryName<wchar_t>(name, uint32_t(GetCurrentProcessId()), uint32_t(rd()), units, 255);
    const HANDLE file = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const DWORD chunk = DWORD(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            ok = false;
            break;
        }
        done += written;
    }
    if (ok && !FlushFileBuffers(file)) ok = false;
    if (!CloseHandle(file)) ok = false;
    const std::wstring folder = folderPart.empty() ? L"." : folderPart;
    if (ok) FlushFolder(folder);
    // ReplaceFileW keeps the old file's attributes and permissions but needs it to exist;
    // a first write, or a replace refused by the volume, falls back to a plain move.
    if (ok && !ReplaceFileW(target.c_str(), tmp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                            nullptr, nullptr))
        ok = MoveFileExW(tmp.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (ok)
        FlushFolder(folder);
    else
        DeleteFileW(tmp.c_str());
    return ok;
}

} // namespace platform
