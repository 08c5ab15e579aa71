// What each host's platform sources give the host-independent ones: the host's steady clock, the
// folder under which per-user program data lives, a file made new for writing, and a file copy
// over an existing file.
#pragma once

#include "platform/clock.h"

#include <filesystem>
#include <fstream>
#include <ios>
#include <memory>
#include <string_view>
#include <system_error>

namespace platform::detail {

// The host's steady clock, made on first use.
Clock& host_steady_clock();

// The per-user data folder of `program_id` when no "portable.txt" is beside the program.
std::filesystem::path user_data_folder(std::string_view program_id);

// Creates the file `path` and opens it for writing with `mode` (out, and binary or not), failing
// when anything at all stands at that name: a link there is not followed. Null with errno set when
// it fails; the file made is removed again when it cannot be opened as a stream.
std::unique_ptr<std::filebuf> create_new_file(const std::filesystem::path& path, std::ios_base::openmode mode);

// Copies the regular file `from` to `to`, replacing a regular file there in one step. False with
// `error` set when it could not (something other than a regular file at `to` is never replaced);
// `to` then is as it was.
bool copy_file_over(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);

} // namespace platform::detail
