// The function translation driver: decoding, analysis, label placement and the walk over the
// instructions with the delay-slot, likely-branch and call bookkeeping.
#include "n64quorix/analysis.h"
#include "n64quorix/translator.h"

#include <fmt/format.h>

#include <cstdio>
#include <set>

namespace N64Quorix {

bool translate_function(Generator& generator, const CodeContext& context, std::size_t function_index, std::ostream& out,
                        StaticFunctionLists& static_funcs, bool tag_reference_relocs) {
    const CodeFunction& function = context.functions.at(function_index);
    generator.gen_function_begin(function.name, function_index);

    std::vector<Instruction> instructions;
    instructions.reserve(function.words.size());
    std::set<std::uint32_t> labels;
    for (std::size_t i = 0; i < function.words.size(); ++i) {
        const std::uint32_t word = __builtin_bswap32(function.words[i]);
        const std::uint32_t vram = function.vram + static_cast<std::uint32_t>(4 * i);
        const Instruction& instr = instructions.emplace_back(word, vram);
        if (instr.is_branch()) {
            labels.insert(instr.branch_target());
        } else if (instr.id() == InstrId::j) {
            labels.insert(instr.jump_target());
        }
    }

    std::vector<JumpTable> jump_tables;
    if (!analyze_function(context, function, instructions, jump_tables)) {
        fmt::print(stderr, "Failed to analyze {}\n", function.name);
        return false;
    }
    std::unordered_set<std::uint32_t> table_loads;
    for (const JumpTable& table : jump_tables) {
        labels.insert(table.entries.begin(), table.entries.end());
        table_loads.insert(table.lw_vram);
    }

    if (instructions.empty()) {
        // Nothing to run: return at once instead of running into whatever follows.
        generator.gen_return(context, function_index);
        generator.gen_function_end();
        return true;
    }

    FunctionTranslation t{generator,   context,     function, function_index, instructions,
                          jump_tables, table_loads, out,      static_funcs,   tag_reference_relocs};

    bool skip_next = false;
    bool was_call = false;
    std::size_t skip_count = 0;
    std::size_t call_count = 0;
    std::size_t reloc_cursor = 0;
    const std::vector<CodeReloc>& relocs = context.sections.at(function.section_index).relocs;
    // Labels only go inside the function: one below its start has no instruction to mark.
    auto next_label = labels.lower_bound(function.vram);

    for (std::size_t i = 0; i < instructions.size(); ++i) {
        const std::uint32_t vram = instructions[i].vram();
        if (skip_next) {
            generator.gen_goto(fmt::format("skip_{}", skip_count));
        }
        if (next_label != labels.end() && *next_label <= vram) {
            generator.gen_label(fmt::format("L_{:08X}", *next_label));
            ++next_label;
        }
        while (reloc_cursor < relocs.size() && relocs[reloc_cursor].address < vram) {
            ++reloc_cursor;
        }
        bool new_is_call = false;
        bool new_skip_next = false;
        if (!translate_instruction(t, i, was_call, call_count, reloc_cursor, false, new_is_call, new_skip_next)) {
            fmt::print(stderr, "Error in quorixiling {}, clearing output file\n", function.name);
            return false;
        }
        if (skip_next) {
            out << "    ";
            generator.gen_label(fmt::format("skip_{}", skip_count));
            ++skip_count;
        }
        if (was_call) {
            ++call_count;
        }
        skip_next = new_skip_next;
        was_call = new_is_call;
    }

    generator.gen_function_end();
    return true;
}

} // namespace N64Quorix
