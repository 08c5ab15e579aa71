// The live generator's control and system operations: conditional blocks, jump-table
// switches, multiply and divide into hi and lo, the status register, the FP rounding mode,
// syscall, break, the idle loop and mod events.
#include "live_context.h"

#include "guestos/errors.h"

#include <fmt/format.h>

namespace N64Quorix {

using jit::Cond;
using jit::MulDiv;
using jit::Op2;
using jit::Opnd;
using jit::Reg;
using K = OperandKind;

namespace {

const Opnd R0 = Opnd::r(Reg::R0);
const Opnd R1 = Opnd::r(Reg::R1);
const Opnd R2 = Opnd::r(Reg::R2);
const Opnd S0 = Opnd::r(Reg::S0);
const Opnd S1 = Opnd::r(Reg::S1);
// These aliases repeat the fixed register assignment that map_operand in live_arith.cpp uses: the
// context in S1, hi in S3 and lo in S4. A change in one place must be made in both.
const Opnd HI = Opnd::r(Reg::S3);
const Opnd LO = Opnd::r(Reg::S4);

// Register 0 becomes an immediate, fit only for reading, which is why the methods that write a
// general register return early for 0.
Opnd gpr(int n) {
    return n == 0 ? Opnd::i(0) : Opnd::mem(Reg::S1, 8 * n);
}

Opnd branch_operand(OperandKind k, const InstructionFields& f) {
    switch (k) {
    case K::RS: return gpr(f.rs);
    case K::RT: return gpr(f.rt);
    case K::RD: return gpr(f.rd);
    case K::FP_COND: return Opnd::r(Reg::S2);
    case K::HI: return HI;
    case K::LO: return LO;
    default: return Opnd::i(0);
    }
}

} // namespace

// Emits a jump on the opposite condition to a fresh label, so the code generated until
// gen_branch_close runs only if the comparison holds. The context remembers a single label, so
// blocks can't be nested and a second open fails.
void LiveGenerator::gen_branch_open(const BranchOpRow& row, const InstructionFields& f) {
    LiveGeneratorContext& c = *context_;
    const bool conv_ok = (row.conv1 == OperandConversion::AS_IS || row.conv1 == OperandConversion::SIGNED_64) &&
                         row.conv2 == OperandConversion::AS_IS;
    // Depends on the integer comparisons being consecutive in the enum, from CMP_EQ to CMP_GE.
    const bool cmp_ok = row.comparison >= BinaryOpKind::CMP_EQ && row.comparison <= BinaryOpKind::CMP_GE;
    const bool operand_ok = [&] {
        for (OperandKind k : {row.input1, row.input2}) {
            if (!(is_gpr_kind(k) || k == K::FP_COND || k == K::ZERO || k == K::HI || k == K::LO)) {
                return false;
            }
        }
        return true;
    }();
    if (c.branch_open || !conv_ok || !cmp_ok || !operand_ok || f.reloc.type != 0) {
        fail();
        return;
    }
    const bool sig = row.conv1 == OperandConversion::SIGNED_64;
    Cond skip = Cond::NOT_EQUAL;
    switch (row.comparison) {
    case BinaryOpKind::CMP_EQ: skip = Cond::NOT_EQUAL; break;
    case BinaryOpKind::CMP_NE: skip = Cond::EQUAL; break;
    // For a signed rs < 0 with rs = -1, the skip condition -1 >= 0 is false and the block runs.
    case BinaryOpKind::CMP_LT: skip = sig ? Cond::SIG_GREATER_EQUAL : Cond::GREATER_EQUAL; break;
    case BinaryOpKind::CMP_LE: skip = sig ? Cond::SIG_GREATER : Cond::GREATER; break;
    case BinaryOpKind::CMP_GT: skip = sig ? Cond::SIG_LESS_EQUAL : Cond::LESS_EQUAL; break;
    case BinaryOpKind::CMP_GE: skip = sig ? Cond::SIG_LESS : Cond::LESS; break;
    default: break;
    }
    c.open_branch = emitter_->new_label();
    c.branch_open = true;
    emitter_->cmp_jump(skip, branch_operand(row.input1, f), branch_operand(row.input2, f), c.open_branch);
}

void LiveGenerator::gen_branch_close() {
    LiveGeneratorContext& c = *context_;
    if (!c.branch_open) {
        fail();
        return;
    }
    // The label lands at the current position, so the caller must have generated the whole body,
    // and nothing of what follows it, before closing.
    emitter_->bind(c.open_branch);
    c.branch_open = false;
}

void LiveGenerator::gen_switch(const CodeContext& context, const JumpTable& table, int reg) {
    LiveGeneratorContext& c = *context_;
    if (table.entries.empty() || reg < 0 || reg > 31 || table.section_index >= context.sections.size()) {
        fail();
        return;
    }
    // Each entry address is kept as a label name, 0x80001234 as L_80001234. The native table
    // starts out as zeros and has to hold the labels' host addresses before the code runs.
    LiveGeneratorContext::PendingTable pending;
    for (std::uint32_t entry : table.entries) {
        pending.names.push_back(fmt::format("L_{:08X}", entry));
    }
    pending.table = std::make_unique<std::uint64_t[]>(table.entries.size());
    // Taken before the move. The array stays at the same heap address afterwards, and that address
    // is built into the code, so the table has to live as long as the code.
    std::uint64_t* native_table = pending.table.get();
    c.pending_jump_tables.push_back(std::move(pending));

    jit::Emitter& e = *emitter_;
    // The table's lw was turned into an add, so the register holds the selected entry's
    // guest address; make it an offset into the table.
    e.mov(R0, gpr(reg));
    const CodeSection& section = context.sections[table.section_index];
    if (section.relocatable) {
        const std::size_t slot = section_slot(table.section_index);
        if (inputs_.local_section_addresses == nullptr || slot == SIZE_MAX) {
            fail();
            return;
        }
        e.mov_s32(R1, Opnd::mem_abs(inputs_.local_section_addresses + slot));
        if (table.vram != section.vram) {
            e.op2(Op2::ADD, R1, R1, Opnd::i(static_cast<std::int64_t>(table.vram) - section.vram));
        }
        e.op2(Op2::SUB, R0, R0, R1);
    } else {
        // The cast sign-extends the address to match how guest addresses sit in registers:
        // 0x80010008 less 0x80010000 leaves 8.
        e.op2(Op2::SUB, R0, R0, Opnd::i(static_cast<std::int32_t>(table.vram)));
    }
    LiveGeneratorContext::SwitchErrorStub stub{table.jr_vram, table.vram, e.new_label(), c.function_name_copy};
    // The comparison is unsigned, so one test catches both ends: an address below the table wraps
    // to a huge offset. Five entries allow offsets below 20.
    e.cmp_jump(Cond::GREATER_EQUAL, R0, Opnd::i(4 * static_cast<std::int64_t>(table.entries.size())), stub.label);
    c.switch_error_stubs.push_back(stub);
    // A MIPS entry is 4 bytes, a native one 8.
    e.op2(Op2::ADD, R0, R0, R0);
    e.mov(R1, Opnd::i(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(native_table))));
    e.mov(R0, Opnd::mem_index(Reg::R1, Reg::R0));
    e.ijump(R0);
}

void LiveGenerator::gen_mul_div(InstrId instruction, int rs, int rt) {
    jit::Emitter& e = *emitter_;
    const Opnd a = gpr(rs);
    const Opnd b = gpr(rt);
    switch (instruction) {
    case InstrId::mult:
    case InstrId::multu:
        // Both operands are widened to 64 bits first, by sign or by zeros, so the full product of
        // two words fits in the low result R0.
        if (instruction == InstrId::mult) {
            e.mov_s32(R0, a);
            e.mov_s32(R1, b);
        } else {
            e.mov32(R0, a);
            e.mov32(R1, b);
        }
        e.muldiv(instruction == InstrId::mult ? MulDiv::LMUL_SW : MulDiv::LMUL_UW);
        // The upper word goes to hi and the lower to lo, each sign-extended: mult of -2 and 3
        // gives -6, hence hi = -1 and lo = -6.
        e.op2(Op2::ASHR, HI, R0, Opnd::i(32));
        e.mov_s32(LO, R0);
        return;
    case InstrId::dmult:
    case InstrId::dmultu:
        e.mov(R0, a);
        e.mov(R1, b);
        e.muldiv(instruction == InstrId::dmult ? MulDiv::LMUL_SW : MulDiv::LMUL_UW);
        e.mov(HI, R1);
        e.mov(LO, R0);
        return;
    case InstrId::div:
    case InstrId::divu:
    case InstrId::ddiv:
    case InstrId::ddivu: break;
    default: fail(); return;
    }

    const bool word = instruction == InstrId::div || instruction == InstrId::divu;
    const bool is_signed = instruction == InstrId::div || instruction == InstrId::ddiv;
    // Word operands are divided as 64-bit numbers, so -2^31 / -1 gives 2^31 without overflow and
    // lo receives it as the word 0x80000000. Only ddiv needs the guard below.
    if (instruction == InstrId::div) {
        e.mov_s32(R0, a);
        e.mov_s32(R1, b);
    } else if (instruction == InstrId::divu) {
        e.mov32(R0, a);
        e.mov32(R1, b);
    } else {
        e.mov(R0, a);
        e.mov(R1, b);
    }
    if (instruction == InstrId::ddiv) {
        // The one signed quotient that does not fit traps on the host: divide by 1 instead,
        // which gives the console's result (quotient the dividend, remainder 0).
        const jit::Label no_overflow = e.new_label();
        e.cmp_jump(Cond::NOT_EQUAL, R1, Opnd::i(-1), no_overflow);
        e.cmp_jump(Cond::NOT_EQUAL, R0, Opnd::i(INT64_MIN), no_overflow);
        e.mov(R1, Opnd::i(1));
        e.bind(no_overflow);
    }
    const jit::Label zero = e.new_label();
    const jit::Label end = e.new_label();
    // A zero divisor would trap on the host, so it takes a separate path that sets hi to the
    // dividend.
    e.cmp_jump(Cond::EQUAL, R1, Opnd::i(0), zero);
    e.muldiv(is_signed ? MulDiv::DIVMOD_SW : MulDiv::DIVMOD_UW);
    if (word) {
        e.mov_s32(HI, R1);
        e.mov_s32(LO, R0);
    } else {
        e.mov(HI, R1);
        e.mov(LO, R0);
    }
    e.jump(end);
    e.bind(zero);
    if (word) {
        e.mov_s32(HI, R0);
    } else {
        e.mov(HI, R0);
    }
    if (is_signed) {
        // Gives lo = -1 for a dividend of zero or more and 1 for a negative one. For 7, the
        // inverse is -8, the shift gives -1 and the OR keeps it; for -7, the inverse is 6, the
        // shift gives 0 and the OR gives 1.
        e.op2(Op2::XOR, R2, R0, Opnd::i(-1));
        e.op2(Op2::ASHR, R2, R2, Opnd::i(63));
        e.op2(Op2::OR, LO, R2, Opnd::i(1));
    } else {
        e.mov(LO, Opnd::i(-1));
    }
    e.bind(end);
}

void LiveGenerator::gen_status_read(int n) {
    if (n == 0) {
        return;
    }
    // A routine supplied in the inputs takes precedence over the built-in one. Either gets the
    // context pointer as its first argument.
    const void* fn = inputs_.cop0_status_read != nullptr ? reinterpret_cast<const void*>(inputs_.cop0_status_read)
                                                         : reinterpret_cast<const void*>(&runtime::status_read);
    emitter_->mov(R0, S1);
    emitter_->icall(fn);
    emitter_->mov32(R0, R0);
    emitter_->mov(gpr(n), R0);
}

void LiveGenerator::gen_status_write(int n) {
    const void* fn = inputs_.cop0_status_write != nullptr ? reinterpret_cast<const void*>(inputs_.cop0_status_write)
                                                          : reinterpret_cast<const void*>(&::cop0_status_write);
    emitter_->mov(R1, gpr(n));
    emitter_->mov(R0, S1);
    emitter_->icall(fn);
}

void LiveGenerator::gen_fcsr_read(int n) {
    if (n == 0) {
        return;
    }
    // The register receives just what mips_rounding_mode returns, sign-extended from a word.
    emitter_->icall(reinterpret_cast<const void*>(&mips_rounding_mode));
    emitter_->mov_s32(gpr(n), R0);
}

void LiveGenerator::gen_fcsr_write(int n) {
    emitter_->mov(R0, gpr(n));
    emitter_->icall(reinterpret_cast<const void*>(&set_mips_rounding_mode));
}

void LiveGenerator::gen_syscall(std::uint32_t vram) {
    const void* fn = inputs_.syscall_handler != nullptr ? reinterpret_cast<const void*>(inputs_.syscall_handler)
                                                        : reinterpret_cast<const void*>(&runtime::unhandled_syscall);
    // R2 carries the handler's third argument, the address of the syscall.
    emitter_->mov32(R2, Opnd::i(vram));
    call_out(fn);
}

void LiveGenerator::gen_break(std::uint32_t vram) {
    const void* fn = inputs_.do_break != nullptr ? reinterpret_cast<const void*>(inputs_.do_break)
                                                 : reinterpret_cast<const void*>(&::do_break);
    emitter_->mov32(R0, Opnd::i(vram));
    emitter_->icall(fn);
}

void LiveGenerator::gen_idle() {
    // There is no default idle routine, so a missing one fails the generation rather than the
    // running code.
    if (inputs_.idle_routine == nullptr) {
        fail();
        return;
    }
    emitter_->mov(R0, S0);
    emitter_->icall(reinterpret_cast<const void*>(inputs_.idle_routine));
}

void LiveGenerator::gen_trigger_event(std::uint32_t event_index) {
    if (inputs_.trigger_event == nullptr) {
        fail();
        return;
    }
    // The base is added at generation time, so the code carries the final number: index 2 with a
    // base of 10 is passed as 12.
    emitter_->mov32(R2, Opnd::i(static_cast<std::uint32_t>(event_index + inputs_.base_event_index)));
    call_out(reinterpret_cast<const void*>(inputs_.trigger_event));
}

} // namespace N64Quorix
