// Data and program folders on POSIX hosts.
#include "platform/paths.h"

#include <cstdlib>
#include <system_error>

namespace platform {

std::filesystem::path program_folder() {
    return std::filesystem::current_path();
}

std::filesystem::path data_folder(std::string_view program_id) {
    const std::filesystem::path here = std::filesystem::current_path();
    std::error_code ec;
    const bool portable = std::filesystem::exists(here / "portable.txt", ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        throw std::filesystem::filesystem_error("exists", here / "portable.txt", ec);
    }
    if (portable) {
        return here;
    }
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        base = here;
    }
    return base / std::filesystem::path(std::u8string(program_id.begin(), program_id.end()));
}

} // namespace platform
