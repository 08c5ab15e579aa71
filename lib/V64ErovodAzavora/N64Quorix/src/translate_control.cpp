// Calls, jumps and branches: delay slots, call-target resolution, returns, jump-table
// switches, indirect and tail calls, and the taken path of conditional branches.
#include "translate_internal.h"

#include <fmt/format.h>

#include <cstdio>

namespace N64Quorix {

using detail::InstrCall;

namespace {

bool is_control_flow(const Instruction& instr) {
    switch (instr.id()) {
    case InstrId::j:
    case InstrId::jal:
    case InstrId::jr:
    case InstrId::jalr: return true;
    default: return instr.is_branch();
    }
}

// Translates the delay slot of instruction c.index (nothing when it is the last one).
bool translate_delay_slot(InstrCall& c, bool indent) {
    FunctionTranslation& t = c.t;
    const std::size_t slot = c.index + 1;
    if (slot >= t.instructions.size()) {
        return true;
    }
    const Instruction& instr = t.instructions[slot];
    if (is_control_flow(instr)) {
        // Undefined on the console; refusing it also keeps delay slots from nesting.
        fmt::print(stderr, "Control-flow instruction in a delay slot in {} at 0x{:08X}\n", t.function.name,
                   instr.vram());
        return false;
    }
    std::size_t cursor = c.reloc_cursor;
    const std::vector<CodeReloc>& relocs = t.context.sections[t.function.section_index].relocs;
    if (cursor < relocs.size() && relocs[cursor].address < instr.vram() && cursor + 1 < relocs.size()) {
        ++cursor;
    }
    bool is_call = false;
    bool skip_next = false;
    return translate_instruction(t, slot, false, c.call_count, cursor, indent, is_call, skip_next);
}

void leave_by_return_point(InstrCall& c) {
    if (c.is_call) {
        c.t.generator.gen_goto(fmt::format("after_{}", c.call_count));
    }
}

bool function_starts_at(const CodeContext& context, std::uint32_t vram) {
    return context.functions_by_vram.count(vram) != 0;
}

bool inside_function(const CodeFunction& fn, std::uint32_t vram) {
    return vram >= fn.vram && static_cast<std::uint64_t>(vram) < fn.vram + 4ull * fn.words.size();
}

// Resolves and emits a call of `target`; a tail call has no return point.
bool resolve_call(InstrCall& c, std::uint32_t target, bool tail, bool indent) {
    FunctionTranslation& t = c.t;
    Generator& g = t.generator;
    const detail::InstrReloc& r = c.reloc;

    if (r.present && r.target_section == EVENT_SECTION) {
        if (!r.symbol_index || *r.symbol_index >= t.context.events.size()) {
            fmt::print(stderr, "Event index {} out of range in {}\n", r.symbol_index.value_or(0), t.function.name);
            return false;
        }
        c.is_call = !tail;
        if (!translate_delay_slot(c, indent)) {
            return false;
        }
        g.gen_trigger_event(*r.symbol_index);
        leave_by_return_point(c);
        return true;
    }
    if (r.present && r.symbol_index) {
        if (r.type != R_MIPS_26) {
            fmt::print(stderr, "Unsupported reloc type {} on jal instruction in {}\n", r.type, t.function.name);
            return false;
        }
        if (r.target_section == IMPORT_SECTION && *r.symbol_index >= t.context.imports.size()) {
            fmt::print(stderr, "Import index {} out of range in {}\n", *r.symbol_index, t.function.name);
            return false;
        }
        c.is_call = !tail;
        if (!translate_delay_slot(c, indent)) {
            return false;
        }
        g.gen_call_reference(t.context, r.target_section, *r.symbol_index, r.target_offset);
        leave_by_return_point(c);
        return true;
    }
    if (t.context.use_lookup_for_all_function_calls) {
        c.is_call = !tail;
        if (!translate_delay_slot(c, indent)) {
            return false;
        }
        g.gen_call_by_vram(target);
        leave_by_return_point(c);
        return true;
    }

    const std::uint16_t section = r.present && r.target_section < 65500 ? r.target_section : t.function.section_index;
    const CallTarget found = find_function_for_call(t.context, section, target);
    switch (found.kind) {
    case CallTargetKind::Found:
        c.is_call = !tail;
        if (!translate_delay_slot(c, indent)) {
            return false;
        }
        g.gen_call_local(t.context, found.function_index);
        leave_by_return_point(c);
        return true;
    case CallTargetKind::InsideSectionNoFunction:
        if (t.function.section_index < t.static_funcs.size()) {
            t.static_funcs[t.function.section_index].push_back(target);
        }
        c.is_call = !tail;
        if (!translate_delay_slot(c, indent)) {
            return false;
        }
        g.gen_call_by_name(fmt::format("static_{}_{:08X}", t.function.section_index, target));
        leave_by_return_point(c);
        return true;
    case CallTargetKind::NotFound: break;
    }
    fmt::print(stderr, "No function found for jal target: 0x{:08X}\n", target);
    return false;
}

} // namespace

CallTarget find_function_for_call(const CodeContext& context, std::uint16_t section_index, std::uint32_t vram) {
    if (section_index >= context.sections.size()) {
        return {};
    }
    const CodeSection& sec = context.sections[section_index];
    const bool inside =
        vram >= sec.vram && static_cast<std::uint64_t>(vram) < sec.vram + static_cast<std::uint64_t>(sec.size);
    const auto it = context.functions_by_vram.find(vram);
    if (it != context.functions_by_vram.end()) {
        const bool allow_empty = vram >= 0x8F000000u && vram <= 0x8FFFFFFFu;
        for (std::size_t index : it->second) {
            const CodeFunction& fn = context.functions[index];
            if (fn.words.empty() && !allow_empty) {
                continue;
            }
            if (fn.section_index == section_index) {
                return {CallTargetKind::Found, index};
            }
        }
    }
    return {inside ? CallTargetKind::InsideSectionNoFunction : CallTargetKind::NotFound, 0};
}

namespace detail {

bool translate_control(InstrCall& c) {
    FunctionTranslation& t = c.t;
    Generator& g = t.generator;
    const Instruction& instr = t.instructions[c.index];
    const std::uint32_t vram = instr.vram();

    switch (instr.id()) {
    case InstrId::jal: return resolve_call(c, instr.jump_target(), false, false);
    case InstrId::jalr:
        if (instr.rd() != 31) {
            fmt::print(stderr, "Invalid return address reg for jalr: f{}\n", instr.rd());
            return false;
        }
        c.is_call = true;
        if (!translate_delay_slot(c, false)) {
            return false;
        }
        g.gen_call_by_register(instr.rs());
        leave_by_return_point(c);
        return true;
    case InstrId::jr: {
        if (instr.rs() == 31) {
            if (!translate_delay_slot(c, false)) {
                return false;
            }
            g.gen_return(t.context, t.function_index);
            return true;
        }
        for (const JumpTable& table : t.jump_tables) {
            if (table.jr_vram != vram) {
                continue;
            }
            if (!translate_delay_slot(c, false)) {
                return false;
            }
            g.gen_switch(t.context, table, instr.rs());
            for (std::size_t k = 0; k < table.entries.size(); ++k) {
                g.gen_switch_case(static_cast<std::uint32_t>(k), fmt::format("L_{:08X}", table.entries[k]));
            }
            g.gen_switch_bounds_error(vram, table.vram);
            g.gen_switch_close();
            return true;
        }
        fmt::print("[Info] Indirect tail call in {}\n", t.function.name);
        if (!translate_delay_slot(c, false)) {
            return false;
        }
        g.gen_call_by_register(instr.rs());
        g.gen_return(t.context, t.function_index);
        return true;
    }
    default: { // j and b
        const std::uint32_t target = instr.id() == InstrId::j ? instr.jump_target() : instr.branch_target();
        if (target == vram) {
            g.gen_idle();
            return true;
        }
        if (inside_function(t.function, target)) {
            if (!translate_delay_slot(c, false)) {
                return false;
            }
            g.gen_goto(fmt::format("L_{:08X}", target));
            return true;
        }
        if (function_starts_at(t.context, target)) {
            fmt::print("[Info] Tail call in {} to 0x{:08X}\n", t.function.name, target);
            if (!resolve_call(c, target, true, false)) {
                return false;
            }
            g.gen_return(t.context, t.function_index);
            return true;
        }
        fmt::print(stderr, "Unhandled branch in {} at 0x{:08X} to 0x{:08X}\n", t.function.name, vram, target);
        return false;
    }
    }
}

bool translate_branch_taken(InstrCall& c, const BranchOpRow& row) {
    FunctionTranslation& t = c.t;
    Generator& g = t.generator;
    const Instruction& instr = t.instructions[c.index];
    const std::uint32_t target = instr.branch_target();

    if (row.link) {
        return resolve_call(c, target, false, true);
    }
    if (!inside_function(t.function, target)) {
        if (function_starts_at(t.context, target)) {
            fmt::print("Tail call in {} to 0x{:08X}\n", t.function.name, target);
            if (!resolve_call(c, target, true, true)) {
                return false;
            }
            g.gen_return(t.context, t.function_index);
            return true;
        }
        fmt::print(stderr, "[Warn] Function {} is branching outside of the function (to 0x{:08X})\n", t.function.name,
                   target);
    }
    if (!translate_delay_slot(c, true)) {
        return false;
    }
    g.gen_goto(fmt::format("L_{:08X}", target));
    return true;
}

} // namespace detail
} // namespace N64Quorix
