// What each host's platform sources give the host-independent ones: the host's steady clock, the
// folder under which per-user program data lives, and a file copy over an existing file.
#pragma once

#include "platform/clock.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace platform::detail {

// The host's steady clock, made on first use.
Clock& host_steady_clock();

// The per-user data folder of `program_id` when no "portable.txt" is beside the program.
std::filesystem::path user_data_folder(std::string_view program_id);

// Copies the regular file `from` to `to`, replacing a regular file there in one step. False with
// `error` set when it could not (something other than a regular file at `to` is never replaced);
// `to` then is as it was.
bool copy_file_over(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);

} // namespace platform::detail
