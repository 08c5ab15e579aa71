// The lock that keeps two running copies of the program off one data folder: each would write its
// settings over the other's without a word.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

enum class FolderLockState {
    held,       // this process holds the lock now, until it ends
    in_use,     // another running process holds it
    unavailable // the lock file cannot be made (a folder that refuses files): nothing is locked
};

struct FolderLock {
    FolderLockState state = FolderLockState::unavailable;
    long owner = 0;      // in_use: the id of the process that holds it, when it wrote one (else 0)
    std::string problem; // unavailable: why
};

// Takes the lock of `folder` through the file `folder`/`name`: an advisory lock on the open file
// that the host drops when the process ends however it ends, so a file left by a crash never
// blocks. The process id is written into the file for the message of a second copy. A folder or
// a pipe at the file's name is renamed aside first. Main thread, once, before the folder is
// written; the lock is kept for the rest of the process's life (helpers started later do not
// inherit it).
FolderLock lock_data_folder(const std::filesystem::path& folder, const std::string& name);

} // namespace platform
