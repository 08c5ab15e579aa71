// The data folder's lock on Windows: the lock file opened without sharing, which the system closes
// when the process ends however it ends.
#include "platform/folder_lock.h"

#include <windows.h>

#include <string>

namespace platform {

FolderLock lock_data_folder(const std::filesystem::path& folder, const std::string& name) {
    const std::filesystem::path path = folder / name;
    FolderLock result;
    // Not inherited by helper programs; deleted by nothing, so that a later start finds it free.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
            result.state = FolderLockState::in_use;
        } else {
            result.problem = "error " + std::to_string(error);
        }
        return result;
    }
    const std::string pid = std::to_string(static_cast<unsigned long>(GetCurrentProcessId())) + "\r\n";
    DWORD written = 0;
    SetEndOfFile(file);
    WriteFile(file, pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr);
    // The handle stays open, and the file unshared, until the process ends.
    result.state = FolderLockState::held;
    return result;
}

} // namespace platform
