// A decoder of F3DEX2/RDP display lists in guest memory into named commands, for tests that
// check what the game's drawers appended: each command is its two words and the standard name
// of its opcode ("G_TEXRECT", "G_SETTIMG", ...; "op 0xNN" for others).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace tvn2_testing {

struct DlCommand {
    std::uint32_t w0 = 0;
    std::uint32_t w1 = 0;
    std::uint8_t opcode() const { return static_cast<std::uint8_t>(w0 >> 24); }
    std::string name() const;
    bool operator==(const DlCommand& o) const { return w0 == o.w0 && w1 == o.w1; }
};

// The standard name of an opcode.
std::string command_name(std::uint8_t opcode);

// The commands from guest address `start` up to `end` (exclusive), 8 bytes each.
std::vector<DlCommand> decode_list(const std::uint8_t* rdram, std::uint32_t start, std::uint32_t end);

// The commands of a list held as host words (w0, w1, w0, w1, ...), as the renderer receives it.
std::vector<DlCommand> decode_words(const std::vector<std::uint32_t>& words);

// The commands of `list` with opcode `opcode`, in order.
std::vector<DlCommand> commands_named(const std::vector<DlCommand>& list, std::uint8_t opcode);

// Prints "G_SETTIMG FD100000 00410000" in test failures.
void PrintTo(const DlCommand& c, std::ostream* os);

} // namespace tvn2_testing
