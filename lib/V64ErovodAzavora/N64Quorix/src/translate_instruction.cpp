// Instruction translation: the instructions handled by name and the table path.
#include "translate_internal.h"

#include "n64quorix/operations.h"

#include <fmt/format.h>

#include <cstdio>

namespace N64Quorix {

using detail::InstrCall;
using detail::InstrReloc;

namespace {

void fr_checks(Generator& g, std::initializer_list<OperandKind> kinds, const InstructionFields& f) {
    for (OperandKind k : kinds) {
        if (is_fpr_kind(k)) {
            g.gen_fr_check(operand_register(k, f));
        }
    }
}

void nan_checks(Generator& g, std::initializer_list<OperandKind> kinds, const InstructionFields& f) {
    for (OperandKind k : kinds) {
        if (k == OperandKind::FS_S || k == OperandKind::FT_S || k == OperandKind::FS_D || k == OperandKind::FT_D) {
            g.gen_nan_check(operand_register(k, f), is_double_kind(k));
        }
    }
}

std::string target_text(const Instruction& instr) {
    if (instr.is_branch()) {
        return fmt::format("L_{:08X}", instr.branch_target());
    }
    if (instr.id() == InstrId::j) {
        return fmt::format("L_{:08X}", instr.jump_target());
    }
    if (instr.id() == InstrId::jal) {
        return fmt::format("0x{:08X}", instr.jump_target());
    }
    return {};
}

} // namespace

bool translate_instruction(FunctionTranslation& t, std::size_t index, bool was_call, std::size_t call_count,
                           std::size_t reloc_cursor, bool indent_delay_slot, bool& is_call, bool& skip_next) {
    is_call = false;
    skip_next = false;
    Generator& g = t.generator;
    const Instruction& instr = t.instructions[index];
    const std::uint32_t vram = instr.vram();

    t.out << "    ";
    if (indent_delay_slot) {
        t.out << "    ";
    }
    g.gen_comment(fmt::format("0x{:08X}: {}", vram, instr.disassemble(target_text(instr))));

    InstrId id = instr.id();
    if (t.table_loads.count(vram) != 0) {
        id = InstrId::addiu; // the table's lw yields the entry's address
    }

    // The relocation under the cursor, and the fields.
    InstrReloc reloc;
    const std::vector<CodeReloc>& relocs = t.context.sections[t.function.section_index].relocs;
    if (reloc_cursor < relocs.size() && relocs[reloc_cursor].address == vram) {
        const CodeReloc& r = relocs[reloc_cursor];
        reloc.present = true;
        reloc.type = r.type;
        reloc.target_section = r.target_section;
        reloc.target_offset = r.target_offset;
        if (r.reference && (r.type == R_MIPS_26 || r.type == R_MIPS_HI16 || r.type == R_MIPS_LO16)) {
            reloc.symbol_index = r.symbol_index;
        }
    }
    InstructionFields fields;
    fields.rd = instr.rd();
    fields.rs = instr.rs();
    fields.rt = instr.rt();
    fields.sa = instr.sa();
    fields.fd = instr.fd();
    fields.fs = instr.fs();
    fields.ft = instr.ft();
    fields.imm16 = instr.imm16();
    if (reloc.present) {
        fields.reloc.reference = reloc.symbol_index.has_value() && t.tag_reference_relocs;
        fields.reloc.type = reloc.type;
        fields.reloc.section_index = reloc.target_section;
        fields.reloc.target_offset = reloc.target_offset;
        if ((reloc.type == R_MIPS_HI16 || reloc.type == R_MIPS_LO16) &&
            (reloc.target_section == IMPORT_SECTION || reloc.target_section == EVENT_SECTION)) {
            // An import or event has no load address to take halves of.
            fmt::print(stderr, "Unsupported reloc type {} against an import or event at 0x{:08X} in {}\n", reloc.type,
                       vram, t.function.name);
            return false;
        }
    }

    InstrCall call{t, index, call_count, reloc_cursor, reloc, is_call};
    bool handled = true;
    switch (id) {
    case InstrId::j:
    case InstrId::b:
    case InstrId::jal:
    case InstrId::jr:
    case InstrId::jalr:
        if (!detail::translate_control(call)) {
            return false;
        }
        break;
    case InstrId::add:
    case InstrId::addu:
        for (const JumpTable& table : t.jump_tables) {
            if (table.addu_vram == vram) {
                g.gen_table_addend(table, static_cast<int>(table.index_register));
                break;
            }
        }
        handled = false;
        break;
    case InstrId::mult:
    case InstrId::multu:
    case InstrId::dmult:
    case InstrId::dmultu:
    case InstrId::div:
    case InstrId::divu:
    case InstrId::ddiv:
    case InstrId::ddivu: g.gen_mul_div(id, fields.rs, fields.rt); break;
    case InstrId::syscall:
        g.gen_syscall(vram);
        g.gen_return(t.context, t.function_index);
        break;
    case InstrId::break_: g.gen_break(vram); break;
    case InstrId::nop: t.out << "\n"; break;
    case InstrId::mfc0:
        if (fields.rd != 12) {
            fmt::print(stderr, "Unhandled cop0 register in mfc0: {}\n", fields.rd);
            return false;
        }
        g.gen_status_read(fields.rt);
        break;
    case InstrId::mtc0:
        if (fields.rd != 12) {
            fmt::print(stderr, "Unhandled cop0 register in mtc0: {}\n", fields.rd);
            return false;
        }
        g.gen_status_write(fields.rt);
        break;
    case InstrId::cfc1:
        if (fields.fs != 31) {
            fmt::print(stderr, "Invalid FP control register for cfc1: {}\n", fields.fs);
            return false;
        }
        g.gen_fcsr_read(fields.rt);
        break;
    case InstrId::ctc1:
        if (fields.fs != 31) {
            fmt::print(stderr, "Invalid FP control register for ctc1: {}\n", fields.fs);
            return false;
        }
        g.gen_fcsr_write(fields.rt);
        break;
    default: handled = false; break;
    }

    if (!handled) {
        bool found = false;
        if (const BinaryOpRow* row = find_binary_op(id)) {
            found = true;
            if (row->check_fr) {
                fr_checks(g, {row->output, row->input1, row->input2}, fields);
            }
            if (row->check_nan) {
                nan_checks(g, {row->input1, row->input2}, fields);
            }
            g.gen_binary_op(*row, fields);
        }
        if (const UnaryOpRow* row = find_unary_op(id)) {
            found = true;
            if (row->check_fr) {
                fr_checks(g, {row->output, row->input}, fields);
            }
            if (row->check_nan) {
                nan_checks(g, {row->input}, fields);
            }
            g.gen_unary_op(*row, fields);
        }
        if (const BranchOpRow* row = find_branch_op(id)) {
            found = true;
            g.gen_branch_open(*row, fields);
            if (!detail::translate_branch_taken(call, *row)) {
                return false;
            }
            g.gen_branch_close();
            skip_next = row->likely;
        }
        if (const StoreOpRow* row = find_store_op(id)) {
            found = true;
            if (row->kind == StoreKind::STORE_DC1) {
                g.gen_fr_check(fields.ft);
            }
            g.gen_store_op(*row, fields);
        }
        if (!found) {
            fmt::print(stderr, "Unhandled instruction: {}\n", instr.mnemonic());
            return false;
        }
    }

    if (was_call) {
        g.gen_label(fmt::format("after_{}", call_count));
    }
    return true;
}

} // namespace N64Quorix
