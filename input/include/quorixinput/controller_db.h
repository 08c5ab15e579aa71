// The controller database "quorixcontrollerdb.txt": SDL game-controller mappings, one a line.
#pragma once

#include <cstddef>
#include <filesystem>

namespace quorixinput {

inline constexpr const char* controller_database_file = "quorixcontrollerdb.txt";
// SDL's own database is well under 1 MiB; a larger file is refused unread.
inline constexpr std::size_t max_controller_database_bytes = 16u << 20;

// Adds the mappings of the file to SDL; the number added, or -1 (with a message on stderr)
// when it is no regular file, is larger than max_controller_database_bytes or cannot be read. A missing file is no
// error: one informational line on stderr, 0 added, and SDL keeps its built-in mappings. Main thread, at start-up.
int load_controller_database(const std::filesystem::path& path);

} // namespace quorixinput
