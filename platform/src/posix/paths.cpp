// The per-user data folder on POSIX hosts: $XDG_DATA_HOME, else ~/.local/share, the home folder
// being $HOME or, without it, the one the user database gives.
#include "platform/paths.h"

#include "../common/host_parts.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform {
namespace {

// The home folder the user database gives the process's user; empty when it gives none.
std::filesystem::path database_home() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 4096);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
            return {};
        }
        return found->pw_dir;
    }
}

} // namespace

namespace detail {

std::filesystem::path user_data_folder(std::string_view program_id) {
    std::filesystem::path base;
    // Relative folders in either variable are passed over: they would put the data wherever the
    // program happens to be started.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = std::filesystem::path(home) / ".local" / "share";
    } else if (const std::filesystem::path known = database_home(); !known.empty()) {
        base = known / ".local" / "share";
    } else {
        throw NoDataFolder("no folder is known for the program's data: neither XDG_DATA_HOME nor HOME is set to a "
                           "full path, and the user database gives the user no home folder; set HOME (or "
                           "XDG_DATA_HOME) and start the program again");
    }
    return base / std::filesystem::path(std::u8string(program_id.begin(), program_id.end()));
}

} // namespace detail
} // namespace platform
