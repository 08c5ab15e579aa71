// Standard handles on Windows: a GUI program starts without them, so they are tested, pointed
// at the log file, or given a console.
#include "platform/console.h"

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace platform {
namespace {

bool stream_usable(std::FILE* stream) {
    const int fd = _fileno(stream);
    return fd >= 0 && _get_osfhandle(fd) != -1;
}

// Gives a stream that has no descriptor (a GUI program's) one, so that it can be redirected.
bool ensure_descriptor(std::FILE* stream) {
    return _fileno(stream) >= 0 || std::freopen("NUL", "w", stream) != nullptr;
}

} // namespace

bool stdout_usable() {
    return stream_usable(stdout);
}

bool stderr_usable() {
    return stream_usable(stderr);
}

bool redirect_std_streams(const std::filesystem::path& log_file) {
    const int fd = _wopen(log_file.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        return false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    bool ok = ensure_descriptor(stderr) && ensure_descriptor(stdout);
    ok = ok && _dup2(fd, _fileno(stderr)) == 0 && _dup2(fd, _fileno(stdout)) == 0;
    _close(fd);
    if (ok) {
        SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr))));
        SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout))));
    }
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
