// The per-user data folder on POSIX hosts: $XDG_DATA_HOME, else ~/.local/share, the home folder
// being $HOME or, without it, the one the user database gives.
#include "platform/paths.h"

#include "platform/files.h"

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

// The home folder must be there: the program makes folders inside it, never the home folder
// itself (a missing one is a mistyped HOME, a home on a disk not mounted, or "/nonexistent").
std::string home_problem(const std::filesystem::path& home) {
    std::string problem = folder_problem(home);
    std::error_code ec;
    if (problem.empty() && std::filesystem::status(home, ec).type() == std::filesystem::file_type::not_found) {
        problem = "does not exist";
    }
    return problem;
}

} // namespace

namespace detail {

std::filesystem::path user_data_folder(std::string_view program_id) {
    const std::string remedy = "and start the program again";
    std::filesystem::path base;
    // Relative folders in either variable are passed over: they would put the data wherever the
    // program happens to be started.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        // A folder for data that is not there yet is made, as for every data folder.
        if (const std::string problem = folder_problem(xdg); !problem.empty()) {
            throw NoDataFolder("XDG_DATA_HOME is set to \"" + path_text(xdg) + "\", which " + problem +
                               "; set XDG_DATA_HOME to a folder (or unset it) " + remedy);
        }
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        if (const std::string problem = home_problem(home); !problem.empty()) {
            throw NoDataFolder("HOME is set to \"" + path_text(home) + "\", which " + problem +
                               "; set HOME to your home folder (or XDG_DATA_HOME to a folder for the program's "
                               "data) " +
                               remedy);
        }
        base = std::filesystem::path(home) / ".local" / "share";
    } else if (const std::filesystem::path known = database_home(); !known.empty()) {
        if (const std::string problem = home_problem(known); !problem.empty()) {
            throw NoDataFolder("HOME is not set to a full path, and the home folder \"" + path_text(known) +
                               "\" that the user database gives " + problem + "; set HOME (or XDG_DATA_HOME) " +
                               remedy);
        }
        base = known / ".local" / "share";
    } else {
        throw NoDataFolder("no folder is known for the program's data: neither XDG_DATA_HOME nor HOME is set to a "
                           "full path, and the user database gives the user no home folder; set HOME (or "
                           "XDG_DATA_HOME) " +
                           remedy);
    }
    return base / std::filesystem::path(std::u8string(program_id.begin(), program_id.end()));
}

} // namespace detail
} // namespace platform
