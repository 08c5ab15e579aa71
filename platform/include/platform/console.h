// Standard handles of the process and their redirection into a log file.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// True when the descriptor of standard output (or error) is open.
bool stdout_usable();
bool stderr_usable();

// Points each of standard error and standard output whose descriptor is closed at `log_file`,
// created (truncating); an open one is left as it is. When the log cannot be made (its folder
// refuses it, or something other than a regular file stands at its path: a named pipe is never
// waited on), the closed ones get the null device instead, so that no file opened later takes
// their number and receives the program's output. True when nothing was closed or the log was
// made; false with `problem` (when not null) set to why the log could not be made.
bool redirect_closed_std_streams(const std::filesystem::path& log_file, std::string* problem = nullptr);

// Gives the process a console for its output. On hosts where a terminal is already attached
// or none can be made, returns whether output already goes somewhere visible.
bool open_console();

} // namespace platform
