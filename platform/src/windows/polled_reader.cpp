// Polled reading on Windows: a file is read to its end for now; a named pipe only as far as it
// holds data, which PeekNamedPipe tells without waiting. Anything else (a console, a device) could
// keep a read waiting and is refused.
#include "platform/polled_reader.h"

#include <windows.h>

#include <algorithm>
#include <system_error>

namespace platform {

PolledReader PolledReader::open(const std::filesystem::path& path, std::string* problem) {
    PolledReader reader;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (problem != nullptr) {
            *problem = std::system_category().message(static_cast<int>(GetLastError()));
        }
        return reader;
    }
    const DWORD type = GetFileType(file);
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
        CloseHandle(file);
        if (problem != nullptr) {
            *problem = "it is neither a file nor a named pipe";
        }
        return reader;
    }
    reader.handle_ = reinterpret_cast<std::intptr_t>(file);
    reader.pipe_ = type == FILE_TYPE_PIPE;
    return reader;
}

std::string PolledReader::read_available(std::size_t max_bytes) {
    std::string bytes;
    if (!is_open()) {
        return bytes;
    }
    const HANDLE file = reinterpret_cast<HANDLE>(handle_);
    char buffer[4096];
    while (bytes.size() < max_bytes) {
        DWORD want = static_cast<DWORD>(std::min(sizeof buffer, max_bytes - bytes.size()));
        if (pipe_) {
            DWORD held = 0;
            // Fails once every writer has gone: nothing more arrives.
            if (PeekNamedPipe(file, nullptr, 0, nullptr, &held, nullptr) == 0 || held == 0) {
                break;
            }
            want = std::min(want, held);
        }
        DWORD n = 0;
        if (ReadFile(file, buffer, want, &n, nullptr) == 0 || n == 0) {
            break; // a file's end for now, or an error
        }
        bytes.append(buffer, n);
    }
    return bytes;
}

void PolledReader::close() {
    if (is_open()) {
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
        handle_ = closed;
    }
}

} // namespace platform
