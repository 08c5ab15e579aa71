// BPS ROM patches (format version 1, magic "BPS1"): applying a mod's "patch.bps" to the ROM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorix::mods {

enum class BpsResult : std::int32_t {
    Success = 0,
    InvalidPatch = 1,       // malformed: header, actions or footer
    SourceSizeMismatch = 2, // the patch is for a source of another length
    ChecksumMismatch = 3,   // a CRC-32 of the footer does not match the source, target or patch
    OutputTooLarge = 4,     // the patched ROM would exceed kMaxBpsOutputBytes
};

// The largest patched ROM accepted: the cartridge address space.
constexpr std::size_t kMaxBpsOutputBytes = 256u << 20;

// "Success", "Invalid ROM patch: ...".
const char* bps_result_text(BpsResult result);

// Applies `patch` to `source` and checks the three CRC-32 values of its footer. `output`
// receives the result only on Success and is left as it was otherwise. Reads nothing outside
// the two inputs; stateless, any thread.
BpsResult apply_bps_patch(const std::uint8_t* source, std::size_t source_size, const std::uint8_t* patch,
                          std::size_t patch_size, std::vector<std::uint8_t>& output,
                          std::size_t max_output = kMaxBpsOutputBytes);

} // namespace quorix::mods
