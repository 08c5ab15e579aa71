// The per-user data folder on POSIX hosts: $XDG_DATA_HOME, else ~/.local/share.
#include "platform/paths.h"

#include "../common/host_parts.h"

#include <cstdlib>
#include <system_error>

namespace platform {

namespace detail {

std::filesystem::path user_data_folder(std::string_view program_id) {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        base = std::filesystem::current_path();
    }
    return base / std::filesystem::path(std::u8string(program_id.begin(), program_id.end()));
}

} // namespace detail
} // namespace platform
