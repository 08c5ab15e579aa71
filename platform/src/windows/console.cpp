// Standard handles on Windows: a GUI program starts without them, so they are tested, pointed
// at the log file, or given a console.
#include "platform/console.h"

#include "platform/files.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <system_error>

namespace platform {
namespace {

bool stream_usable(std::FILE* stream) {
    const int fd = _fileno(stream);
    return fd >= 0 && _get_osfhandle(fd) != -1;
}

// Gives a stream that has no usable descriptor (a GUI program's, or a closed one) the null device.
bool open_on_null_device(std::FILE* stream) {
    return std::freopen("NUL", "w", stream) != nullptr;
}

} // namespace

bool stdout_usable() {
    return stream_usable(stdout);
}

bool stderr_usable() {
    return stream_usable(stderr);
}

bool redirect_closed_std_streams(const std::filesystem::path& log_file, std::string* problem) {
    const bool out_closed = !stdout_usable();
    const bool err_closed = !stderr_usable();
    if (!out_closed && !err_closed) {
        return true;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // A closed stream gets the null device first, so that it has a descriptor whatever happens
    // to the log.
    bool ok = (!err_closed || open_on_null_device(stderr)) && (!out_closed || open_on_null_device(stdout));
    std::FILE* log = open_diagnostic_file(log_file, FileMode::text, problem);
    if (log == nullptr) {
        return false;
    }
    const int fd = _fileno(log);
    if (err_closed) {
        ok = ok && _dup2(fd, _fileno(stderr)) == 0;
        SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr))));
    }
    if (out_closed) {
        ok = ok && _dup2(fd, _fileno(stdout)) == 0;
        SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout))));
    }
    if (!ok && problem != nullptr) {
        *problem = std::generic_category().message(errno);
    }
    std::fclose(log);
    return ok;
}

bool open_console() {
    if (GetConsoleWindow() == nullptr && !AttachConsole(ATTACH_PARENT_PROCESS) && !AllocConsole()) {
        return stdout_usable() || stderr_usable();
    }
    const bool out = std::freopen("CONOUT$", "w", stdout) != nullptr;
    const bool err = std::freopen("CONOUT$", "w", stderr) != nullptr;
    return out || err;
}

} // namespace platform
