// Where the program keeps its data.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// No per-user folder for the program's data can be found; the text says why, for the player.
class NoDataFolder : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The data folder: the working directory when it holds a file "portable.txt", otherwise the
// host's per-user data folder joined with `program_id`: on POSIX hosts $XDG_DATA_HOME, else
// ~/.local/share with the home folder from $HOME or, without it, from the user database. The
// folder is not created. Throws std::filesystem::filesystem_error when the existence test fails
// for a reason other than the file being absent, and NoDataFolder when no home folder is known
// (never the working directory in its place) or the one given cannot be used: an XDG_DATA_HOME
// that is not a folder, a HOME that is not a folder or is not there (the program makes folders in
// the home folder, never the home folder itself). Its text names the variable.
std::filesystem::path data_folder(std::string_view program_id);

// Why `folder` cannot be a folder, for the player: "is not a folder (a file is there)", or "cannot be
// a folder: \"/home/me\" in its path is a file"; empty when it is one or may yet be made. Only what
// is sure is said: a folder that cannot be searched is left to the steps that use it.
std::string folder_problem(std::filesystem::path folder);

} // namespace platform
