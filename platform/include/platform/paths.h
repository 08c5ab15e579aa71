// Where the program keeps its data.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// The data folder: the working directory when it holds a file "portable.txt", otherwise
// $XDG_DATA_HOME (or ~/.local/share) joined with `program_id`. The folder is not created.
// Throws std::filesystem::filesystem_error when the existence test fails for a reason other
// than the file being absent.
std::filesystem::path data_folder(std::string_view program_id);

} // namespace platform
