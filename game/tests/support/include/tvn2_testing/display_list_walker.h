// Follows an F3DEX2 display list through guest memory as the renderer would: calls (0xDE, with
// return), branches (0xDE with the no-return flag) and ends (0xDF, returning to the caller), with
// segment bases set by 0xDB06 move-words. Later command decoders extend the walk's record.
#pragma once

#include <cstdint>
#include <vector>

namespace tvn2_testing {

struct WalkedCommand {
    std::uint32_t address = 0; // guest address of the command
    std::uint32_t w0 = 0, w1 = 0;
    int depth = 0; // call depth: 0 for the starting list
    std::uint8_t op() const { return static_cast<std::uint8_t>(w0 >> 24); }
};

struct WalkResult {
    std::vector<WalkedCommand> commands; // every command met, calls and ends included
    bool ended = false;                  // the starting list's end was reached
    bool truncated = false;              // the command limit, a depth above 18 or a bad address stopped it
};

// Walks from guest address `start`, at most `max_commands` commands.
WalkResult walk_display_list(const std::uint8_t* rdram, std::uint32_t start, std::size_t max_commands = 100000);

// The guest address a command address names: physical (segment 0) or segment base + offset.
std::uint32_t guest_address_of(const std::uint32_t (&segments)[16], std::uint32_t address);

} // namespace tvn2_testing
