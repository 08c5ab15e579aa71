// Helpers the instruction translator shares between its table path and its control-flow
// part.
#pragma once

#include "n64quorix/translator.h"

#include <optional>

namespace N64Quorix::detail {

// The relocation of the instruction being translated, as the control-flow part needs it.
struct InstrReloc {
    bool present = false;
    std::uint8_t type = 0;
    std::uint16_t target_section = 0;
    std::uint32_t target_offset = 0;
    std::optional<std::uint32_t> symbol_index; // a reference of type 26, HI16 or LO16
};

struct InstrCall {
    FunctionTranslation& t;
    std::size_t index;
    std::size_t call_count;
    std::size_t reloc_cursor;
    const InstrReloc& reloc;
    bool& is_call;
};

// Translation of j, b, jal, jr and jalr.
bool translate_control(InstrCall& c);
// The taken path of a conditional branch row (inside its block).
bool translate_branch_taken(InstrCall& c, const BranchOpRow& row);

} // namespace N64Quorix::detail
