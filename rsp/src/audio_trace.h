// Private seam between the microcode choice and the command-list trace.
#pragma once

#include <cstdint>

namespace rsp {

// The command list that audio_ucode_with_trace traces next (the last traced audio task's).
void remember_traced_audio_list(std::uint32_t data_ptr, std::uint32_t data_size);

// Longest command list the microcode and the trace walk: 24-bit DMA addresses wrap after 16 MiB,
// so a longer list would only run the same commands again.
inline constexpr std::uint32_t max_command_list_bytes = 0x01000000u;

} // namespace rsp
