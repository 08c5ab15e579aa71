// Function analysis: one forward pass that tracks how addresses are built in registers and
// stack slots, so that a jr through a loaded table entry becomes a switch over known targets.
#pragma once

#include "n64quorix/code_context.h"
#include "n64quorix/generator.h"
#include "n64quorix/mips_decoder.h"

#include <cstdint>
#include <vector>

namespace N64Quorix {

struct RegisterTrack {
    std::uint32_t upper = 0;
    std::int32_t addend = 0;
    std::uint32_t addu_vram = 0;
    std::uint8_t index_register = 0;
    bool has_upper = false;
    bool has_addend = false;
    bool has_addu = false;
    std::uint32_t load_vram = 0;
    std::uint32_t load_addu_vram = 0;
    std::uint32_t table_address = 0;
    std::uint8_t table_index_register = 0;
    bool is_table_load = false;
};

struct AnalysisState {
    RegisterTrack regs[32];
    std::vector<RegisterTrack> stack; // slot n: the word at sp + 4n
};

// Updates the tracks for one instruction; false on a stack-offset error (message on stderr).
bool analyze_instruction(AnalysisState& state, const Instruction& instr, std::vector<JumpTable>& tables);

// Analyses a function; fills `tables` (sorted by address, entries read from the context's
// code bytes). False on a stack-offset error or a table with no entries.
bool analyze_function(const CodeContext& context, const CodeFunction& function,
                      const std::vector<Instruction>& instructions, std::vector<JumpTable>& tables);

} // namespace N64Quorix
