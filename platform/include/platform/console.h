// Standard handles of the process and their redirection into a log file.
#pragma once

#include <filesystem>

namespace platform {

// True when the descriptor of standard output (or error) is open.
bool stdout_usable();
bool stderr_usable();

// Creates (truncating) `log_file` and points standard error and then standard output at it.
// Returns false, changing nothing, when the file cannot be created or something other than a
// regular file (a named pipe, which is never waited on) stands at its path.
bool redirect_std_streams(const std::filesystem::path& log_file);

// Gives the process a console for its output. On hosts where a terminal is already attached
// or none can be made, returns whether output already goes somewhere visible.
bool open_console();

} // namespace platform
