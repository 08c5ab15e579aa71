// What each host's platform sources give the host-independent ones: the host's steady clock and
// the folder under which per-user program data lives.
#pragma once

#include "platform/clock.h"

#include <filesystem>
#include <string_view>

namespace platform::detail {

// The host's steady clock, made on first use.
Clock& host_steady_clock();

// The per-user data folder of `program_id` when no "portable.txt" is beside the program.
std::filesystem::path user_data_folder(std::string_view program_id);

} // namespace platform::detail
