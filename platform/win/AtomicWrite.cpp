#include "platform/Files.h"

#include <algorithm>
#include <random>
#include <windows.h>

namespace platform {

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes)
{
    std::random_device rd;
    const std::wstring target = path.wstring();
    const std::wstring tmp =
        target + L".tmp" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(rd());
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
    // ReplaceFileW keeps the old file's attributes and permissions but needs it to exist;
    // a first write, or a replace refused by the volume, falls back to a plain move.
    if (ok && !ReplaceFileW(target.c_str(), tmp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                            nullptr, nullptr))
        ok = MoveFileExW(tmp.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) DeleteFileW(tmp.c_str());
    return ok;
}

} // namespace platform
