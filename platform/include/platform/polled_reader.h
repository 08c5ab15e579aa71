// Reading a file or a named pipe that another program feeds, a little at each poll, without ever
// blocking: a command file that a test appends to, or a pipe that a script writes into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

// A file or named pipe open for reading. Move-only: a move leaves the source closed, and the file
// stays open until the destructor. Any thread; one object is not shared by threads.
class PolledReader {
public:
    PolledReader() = default;
    ~PolledReader();
    PolledReader(PolledReader&& other) noexcept;
    PolledReader& operator=(PolledReader&& other) noexcept;
    PolledReader(const PolledReader&) = delete;
    PolledReader& operator=(const PolledReader&) = delete;

    // Opens `path` for reading without waiting for a writer (a named pipe no program writes into
    // yet is opened too). Returns a closed reader when it cannot be opened, with `problem` (when not
    // null) set to why. On Windows, where only files and pipes can be read without waiting, anything
    // else (a console, a device) is refused so.
    static PolledReader open(const std::filesystem::path& path, std::string* problem = nullptr);

    bool is_open() const { return handle_ != closed; }

    // What has arrived since the last read, at most `max_bytes`: what a file has grown by, or what
    // a pipe's writers have written. Empty when nothing has arrived (a file's end for now, a pipe
    // with no writer or no data), on a read error, or when closed. Never waits.
    std::string read_available(std::size_t max_bytes);

private:
    static constexpr std::intptr_t closed = -1;

    void close();

    std::intptr_t handle_ = closed; // the descriptor on POSIX hosts, the handle's value on Windows
    bool pipe_ = false;             // a pipe (Windows reads one only as far as it holds data)
};

} // namespace platform
