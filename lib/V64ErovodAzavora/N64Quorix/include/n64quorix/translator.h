// The function translator: decodes a mod function, analyses it, places its labels and
// describes every instruction to a Generator (calls, jumps and branches included).
#pragma once

#include "n64quorix/code_context.h"
#include "n64quorix/generator.h"
#include "n64quorix/mips_decoder.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <set>
#include <span>
#include <unordered_set>
#include <vector>

namespace N64Quorix {

// One vector of static-function vrams per section of the code context.
using StaticFunctionLists = std::vector<std::vector<std::uint32_t>>;

// Translates function `function_index` of `context` into `generator`. Returns false (after
// printing why on stderr) when an instruction cannot be translated or the analysis fails;
// the generator is then left inside the function. `static_funcs` must hold one list per
// section. Writes only layout to `out`.
bool translate_function(Generator& generator, const CodeContext& context, std::size_t function_index, std::ostream& out,
                        StaticFunctionLists& static_funcs, bool tag_reference_relocs);

// Per-function state shared by the instruction translator and the control-flow translation.
struct FunctionTranslation {
    Generator& generator;
    const CodeContext& context;
    const CodeFunction& function;
    std::size_t function_index;
    std::span<const Instruction> instructions;
    const std::vector<JumpTable>& jump_tables;
    const std::unordered_set<std::uint32_t>& table_loads;
    std::ostream& out;
    StaticFunctionLists& static_funcs;
    bool tag_reference_relocs;
};

// Translates instruction `index`. `reloc_cursor` indexes the section's relocations. Writes
// `is_call` (a call whose return point follows its delay slot) and `skip_next` (a likely
// branch). Returns false after printing a message.
bool translate_instruction(FunctionTranslation& t, std::size_t index, bool was_call, std::size_t call_count,
                           std::size_t reloc_cursor, bool indent_delay_slot, bool& is_call, bool& skip_next);

enum class CallTargetKind { Found, InsideSectionNoFunction, NotFound };

struct CallTarget {
    CallTargetKind kind = CallTargetKind::NotFound;
    std::size_t function_index = 0;
};

// The function of section `section_index` that starts at `vram`.
CallTarget find_function_for_call(const CodeContext& context, std::uint16_t section_index, std::uint32_t vram);

} // namespace N64Quorix
