// Function analysis: register and stack-slot tracking for jump-table recognition.
#include "n64quorix/analysis.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

namespace N64Quorix {
namespace {

constexpr int sp_reg = 29;
constexpr int ra_reg = 31;

RegisterTrack& slot(AnalysisState& s, std::size_t n) {
    if (s.stack.size() <= n) {
        s.stack.resize(n + 1);
    }
    return s.stack[n];
}

// Copy of a pass-through move (or, daddu, addu without a lui operand).
void move_like(AnalysisState& s, int rd, int rs, int rt) {
    if (rs != 0 && rt != 0) {
        s.regs[rd] = RegisterTrack{};
    } else if (rs == 0) {
        s.regs[rd] = s.regs[rt];
    } else {
        s.regs[rd] = s.regs[rs];
    }
}

// Checks a stack offset; prints the error and returns false when it is unusable.
bool stack_offset_ok(std::int16_t imm, const char* what) {
    if (imm % 4 != 0) {
        fmt::print(stderr, "Invalid alignment on offset for {} stack: {}\n", what, imm);
        return false;
    }
    if (imm < 0) {
        fmt::print(stderr, "Negative offset for {} stack: {}\n", what, imm);
        return false;
    }
    return true;
}

} // namespace

bool analyze_instruction(AnalysisState& s, const Instruction& instr, std::vector<JumpTable>& tables) {
    const int rs = instr.rs();
    const int rt = instr.rt();
    const int rd = instr.rd();
    const auto imm = static_cast<std::int16_t>(instr.imm16());
    RegisterTrack* regs = s.regs;

    switch (instr.id()) {
    case InstrId::addiu: {
        RegisterTrack t = regs[rs];
        if (t.has_addend) {
            t = RegisterTrack{};
        } else {
            t.addend = imm;
            t.has_addend = true;
        }
        regs[rt] = t;
        break;
    }
    case InstrId::lui:
        regs[rt] = RegisterTrack{};
        regs[rt].upper = static_cast<std::uint32_t>(instr.imm16()) << 16;
        regs[rt].has_upper = true;
        break;
    case InstrId::lw:
        if (rs == sp_reg) {
            if (!stack_offset_ok(imm, "lw from")) {
                return false;
            }
            regs[rt] = slot(s, static_cast<std::size_t>(imm / 4));
        } else if (regs[rs].has_upper && regs[rs].has_addu) {
            const RegisterTrack base = regs[rs];
            std::uint32_t address;
            if (imm == 0) {
                address = base.upper + static_cast<std::uint32_t>(base.addend);
            } else if (base.has_addend) {
                regs[rt] = RegisterTrack{};
                break;
            } else {
                address = base.upper + static_cast<std::uint32_t>(static_cast<std::int32_t>(imm));
            }
            RegisterTrack t{};
            t.load_vram = instr.vram();
            t.load_addu_vram = base.addu_vram;
            t.table_address = address;
            t.table_index_register = base.index_register;
            t.is_table_load = true;
            regs[rt] = t;
        } else {
            regs[rt] = RegisterTrack{};
        }
        break;
    case InstrId::sw:
        if (rs == sp_reg) {
            if (!stack_offset_ok(imm, "sw to")) {
                return false;
            }
            slot(s, static_cast<std::size_t>(imm / 4)) = regs[rt];
        }
        break;
    case InstrId::jr:
        if (rs != ra_reg && regs[rs].is_table_load) {
            JumpTable table;
            table.vram = regs[rs].table_address;
            table.index_register = regs[rs].table_index_register;
            table.lw_vram = regs[rs].load_vram;
            table.addu_vram = regs[rs].load_addu_vram;
            table.jr_vram = instr.vram();
            tables.push_back(std::move(table));
        }
        break;
    case InstrId::addu:
        if (regs[rs].has_upper != regs[rt].has_upper) {
            const int with = regs[rs].has_upper ? rs : rt;
            const int other = regs[rs].has_upper ? rt : rs;
            RegisterTrack t = regs[with];
            t.addu_vram = instr.vram();
            t.index_register = static_cast<std::uint8_t>(other);
            t.has_addu = true;
            regs[rd] = t;
        } else {
            move_like(s, rd, rs, rt);
        }
        break;
    case InstrId::or_:
    case InstrId::daddu: move_like(s, rd, rs, rt); break;
    default:
        if (instr.writes_rd()) {
            regs[rd] = RegisterTrack{};
        }
        if (instr.writes_rt()) {
            regs[rt] = RegisterTrack{};
        }
        break;
    }
    // Register 0 never holds knowledge.
    regs[0] = RegisterTrack{};
    return true;
}

bool analyze_function(const CodeContext& context, const CodeFunction& function,
                      const std::vector<Instruction>& instructions, std::vector<JumpTable>& tables) {
    AnalysisState state;
    for (const Instruction& instr : instructions) {
        if (!analyze_instruction(state, instr, tables)) {
            return false;
        }
    }
    std::stable_sort(tables.begin(), tables.end(),
                     [](const JumpTable& a, const JumpTable& b) { return a.vram < b.vram; });

    const std::uint64_t func_start = function.vram;
    const std::uint64_t func_end = func_start + 4ull * function.words.size();
    for (std::size_t i = 0; i < tables.size(); ++i) {
        JumpTable& table = tables[i];
        const std::uint64_t bound = i + 1 < tables.size() ? tables[i + 1].vram : 0xFFFFFFFFull;
        table.file_offset = table.vram + function.file_offset - function.vram;
        table.section_index = function.section_index;
        for (std::uint64_t a = table.vram; a < bound; a += 4) {
            const std::uint64_t off = static_cast<std::uint32_t>(a + function.file_offset - function.vram);
            if (off + 4 > context.code_bytes.size()) {
                break;
            }
            const std::uint8_t* p = context.code_bytes.data() + off;
            const std::uint32_t word = (static_cast<std::uint32_t>(p[0]) << 24) |
                                       (static_cast<std::uint32_t>(p[1]) << 16) |
                                       (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
            if (word < func_start || word >= func_end) {
                break;
            }
            table.entries.push_back(word);
        }
        if (table.entries.empty()) {
            fmt::print("Failed to determine size of jump table at 0x{:08X} for instruction at 0x{:08X}\n", table.vram,
                       table.jr_vram);
            return false;
        }
    }
    return true;
}

} // namespace N64Quorix
