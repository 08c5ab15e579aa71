// The live generator's table-driven operations: two-operand arithmetic, logic, shifts,
// comparisons and loads; one-operand moves and FP conversions; stores. Guest memory is
// reached through the emitter's guest loads and stores (native-endian words, halfwords at
// A xor 2, bytes at A xor 3, doublewords with their halves swapped).
#include "live_context.h"

namespace N64Quorix {

using jit::Cond;
using jit::FOp1;
using jit::FOp2;
using jit::Load;
using jit::Op2;
using jit::Opnd;
using jit::Reg;
using K = OperandKind;

namespace {

const Opnd R0 = Opnd::r(Reg::R0);
const Opnd R1 = Opnd::r(Reg::R1);
const Opnd R2 = Opnd::r(Reg::R2);
const Opnd R3 = Opnd::r(Reg::R3);

constexpr std::int32_t fpr_base = 256;
// Offset of a pointer field, not of a register: map_operand loads the pointer from here at run
// time and reaches odd registers through it.
constexpr std::int32_t f_odd_offset = 528;

// Writing register 0 has no effect, and map_operand turns that register into an immediate, which
// can't be a destination. The generators therefore ask this first and emit nothing when it is
// true.
bool is_zero_gpr(OperandKind k, const InstructionFields& f) {
    return is_gpr_kind(k) && operand_register(k, f) == 0;
}

} // namespace

// Maps an operand kind onto the context, a host register or an immediate. A word view of an
// odd FPR first loads the odd-FPR pointer into `scratch`.
static Opnd map_operand(jit::Emitter& e, OperandKind k, const InstructionFields& f, Reg scratch) {
    switch (k) {
    case K::RD:
    case K::RS:
    case K::RT: {
        const int n = operand_register(k, f);
        return n == 0 ? Opnd::i(0) : Opnd::mem(Reg::S1, 8 * n);
    }
    case K::FD_W:
    case K::FS_W:
    case K::FT_W: {
        const int n = operand_register(k, f);
        if ((n & 1) == 0) {
            return Opnd::mem(Reg::S1, fpr_base + 8 * n);
        }
        // This emits a load at the moment of mapping, so `scratch` must stay untouched until the
        // operand has been used. For register 5 the operand is the loaded pointer plus 8 * 4 = 32.
        e.mov(Opnd::r(scratch), Opnd::mem(Reg::S1, f_odd_offset));
        return Opnd::mem(scratch, 8 * (n - 1));
    }
    case K::FD_S:
    case K::FS_S:
    case K::FT_S:
    case K::FD_D:
    case K::FS_D:
    case K::FT_D:
    case K::FD_RAW:
    case K::FS_RAW:
    case K::FT_RAW: return Opnd::mem(Reg::S1, fpr_base + 8 * operand_register(k, f));
    case K::IMM_U16: return Opnd::i(f.imm16);
    case K::IMM_S16: return Opnd::i(static_cast<std::int16_t>(f.imm16));
    case K::SA: return Opnd::i(f.sa);
    case K::SA_PLUS_32: return Opnd::i(f.sa + 32);
    case K::FP_COND: return Opnd::r(Reg::S2);
    case K::HI: return Opnd::r(Reg::S3);
    case K::LO: return Opnd::r(Reg::S4);
    case K::ZERO: return Opnd::i(0);
    }
    return Opnd::i(0);
}

std::size_t LiveGenerator::section_slot(std::uint32_t section_index) const {
    if (inputs_.original_section_indices.empty()) {
        return section_index;
    }
    if (section_index >= inputs_.original_section_indices.size()) {
        // SIZE_MAX marks an index the map doesn't cover. Callers must test for it before they add
        // the slot to an array pointer.
        return SIZE_MAX;
    }
    return static_cast<std::uint16_t>(inputs_.original_section_indices[section_index]);
}

// R0 ← the run-time load address of a section plus `offset`, as a sign-extended word.
void LiveGenerator::load_section_address(bool reference, std::uint32_t section_index, std::uint32_t offset) {
    std::int32_t* array = reference ? inputs_.reference_section_addresses : inputs_.local_section_addresses;
    const std::size_t slot = reference ? section_index : section_slot(section_index);
    if (array == nullptr || slot == SIZE_MAX) {
        fail();
        return;
    }
    // The generated code reads the array entry each time it runs, since only the entry's address
    // is built in. The array must therefore stay in place as long as the code can run.
    emitter_->mov_s32(R0, Opnd::mem_abs(array + slot));
    if (offset != 0) {
        // The sum wraps at 32 bits and then has to be sign-extended again: 0x800FFFF0 + 0x20 gives
        // 0x80100010, held as 0xFFFFFFFF80100010.
        emitter_->op2(Op2::ADD32, R0, R0, Opnd::i(static_cast<std::int32_t>(offset)));
        emitter_->mov_s32(R0, R0);
    }
}

// Leaves the low 16 bits of the target address in R0 as a signed number, overwriting what R0 held.
// It is the counterpart of the relocated LUI case in gen_unary_op.
void LiveGenerator::load_relocated_lo16(const InstructionFields& f) {
    load_section_address(f.reloc.reference, f.reloc.section_index, f.reloc.target_offset);
    emitter_->mov_s16(R0, R0);
}

void LiveGenerator::gen_binary_op(const BinaryOpRow& row, const InstructionFields& f) {
    if (is_zero_gpr(row.output, f)) {
        return;
    }
    const BinaryOpKind kind = row.kind;
    // Relies on the enum order: the load kinds must stay together at the end, from LOAD_D on.
    const bool is_load = kind >= BinaryOpKind::LOAD_D;
    if (is_word_view(row.input1) || is_word_view(row.input2) ||
        (is_word_view(row.output) && kind != BinaryOpKind::LOAD_W)) {
        fail();
        return;
    }
    // The only relocation handled is the low half of an address, in an add or a load whose second
    // input is the immediate. In other places the unrelocated immediate would be used unnoticed,
    // so generation fails.
    if (f.reloc.type != 0 &&
        (f.reloc.type != R_MIPS_LO16 || !(kind == BinaryOpKind::ADD32 || kind == BinaryOpKind::ADD64 || is_load) ||
         !is_immediate_kind(row.input2))) {
        fail();
        return;
    }
    jit::Emitter& e = *emitter_;
    const Opnd a = map_operand(e, row.input1, f, Reg::R1);
    Opnd b = map_operand(e, row.input2, f, Reg::R1);
    if (f.reloc.type == R_MIPS_LO16) {
        load_relocated_lo16(f);
        b = R0;
    }
    // Mapped on demand, because an odd word view emits a pointer load into R1 and that load
    // belongs right before the write.
    auto out = [&] { return map_operand(e, row.output, f, Reg::R1); };
    // The signedness of the ordered integer comparisons comes from the first operand's conversion
    // alone. With -1 and 1, CMP_LT is true when signed and false when unsigned, where -1 counts as
    // the largest value.
    const bool sig = row.conv1 == OperandConversion::SIGNED_64;

    switch (kind) {
    case BinaryOpKind::ADD32:
    case BinaryOpKind::SUB32:
        // Word results are kept sign-extended in 64-bit registers, so the result is formed in R0
        // and widened on the way out: 0x7FFFFFFF + 1 is stored as 0xFFFFFFFF80000000.
        e.op2(kind == BinaryOpKind::ADD32 ? Op2::ADD32 : Op2::SUB32, R0, a, b);
        e.mov_s32(out(), R0);
        return;
    case BinaryOpKind::ADD64: e.op2(Op2::ADD, out(), a, b); return;
    case BinaryOpKind::SUB64: e.op2(Op2::SUB, out(), a, b); return;
    case BinaryOpKind::AND: e.op2(Op2::AND, out(), a, b); return;
    case BinaryOpKind::OR: e.op2(Op2::OR, out(), a, b); return;
    case BinaryOpKind::XOR: e.op2(Op2::XOR, out(), a, b); return;
    case BinaryOpKind::NOR:
        e.op2(Op2::OR, R0, a, b);
        e.op2(Op2::XOR, out(), R0, Opnd::i(-1));
        return;
    case BinaryOpKind::SLL32:
    case BinaryOpKind::SRL32:
        e.op2(kind == BinaryOpKind::SLL32 ? Op2::SHL32 : Op2::LSHR32, R0, a, b);
        e.mov_s32(out(), R0);
        return;
    case BinaryOpKind::SRA32:
        // The shift runs on the whole 64-bit register, so the amount must first be cut to five
        // bits: 33 has to mean 1. Bits from the upper half move down into the result:
        // 0x0000000180000000 shifted by 4 gives 0x18000000, not 0xF8000000.
        e.op2(Op2::AND32, R0, b, Opnd::i(31));
        e.op2(Op2::ASHR, R0, a, R0);
        e.mov_s32(out(), R0);
        return;
    case BinaryOpKind::SLL64: e.op2(Op2::SHL, out(), a, b); return;
    case BinaryOpKind::SRL64: e.op2(Op2::LSHR, out(), a, b); return;
    case BinaryOpKind::SRA64: e.op2(Op2::ASHR, out(), a, b); return;
    case BinaryOpKind::ADD_S: e.fop2(FOp2::ADD, false, out(), a, b); return;
    case BinaryOpKind::SUB_S: e.fop2(FOp2::SUB, false, out(), a, b); return;
    case BinaryOpKind::MUL_S: e.fop2(FOp2::MUL, false, out(), a, b); return;
    case BinaryOpKind::DIV_S: e.fop2(FOp2::DIV, false, out(), a, b); return;
    case BinaryOpKind::ADD_D: e.fop2(FOp2::ADD, true, out(), a, b); return;
    case BinaryOpKind::SUB_D: e.fop2(FOp2::SUB, true, out(), a, b); return;
    case BinaryOpKind::MUL_D: e.fop2(FOp2::MUL, true, out(), a, b); return;
    case BinaryOpKind::DIV_D: e.fop2(FOp2::DIV, true, out(), a, b); return;
    case BinaryOpKind::CMP_EQ: e.op_flags(Cond::EQUAL, out(), a, b); return;
    case BinaryOpKind::CMP_NE: e.op_flags(Cond::NOT_EQUAL, out(), a, b); return;
    case BinaryOpKind::CMP_LT: e.op_flags(sig ? Cond::SIG_LESS : Cond::LESS, out(), a, b); return;
    case BinaryOpKind::CMP_LE: e.op_flags(sig ? Cond::SIG_LESS_EQUAL : Cond::LESS_EQUAL, out(), a, b); return;
    case BinaryOpKind::CMP_GT: e.op_flags(sig ? Cond::SIG_GREATER : Cond::GREATER, out(), a, b); return;
    case BinaryOpKind::CMP_GE: e.op_flags(sig ? Cond::SIG_GREATER_EQUAL : Cond::GREATER_EQUAL, out(), a, b); return;
    case BinaryOpKind::CMP_EQ_S: e.fop_flags(jit::FCond::EQUAL, false, out(), a, b); return;
    case BinaryOpKind::CMP_LT_S: e.fop_flags(jit::FCond::LESS, false, out(), a, b); return;
    case BinaryOpKind::CMP_LE_S: e.fop_flags(jit::FCond::LESS_EQUAL, false, out(), a, b); return;
    case BinaryOpKind::CMP_EQ_D: e.fop_flags(jit::FCond::EQUAL, true, out(), a, b); return;
    case BinaryOpKind::CMP_LT_D: e.fop_flags(jit::FCond::LESS, true, out(), a, b); return;
    case BinaryOpKind::CMP_LE_D: e.fop_flags(jit::FCond::LESS_EQUAL, true, out(), a, b); return;
    case BinaryOpKind::CMP_FALSE: e.mov(out(), Opnd::i(0)); return;
    case BinaryOpKind::LOAD_D:
        e.op2(Op2::ADD, R0, a, b);
        e.load_guest(Load::W64, Reg::R0, Reg::R0);
        // The two words lie in guest order, each in native byte order, so a little-endian host
        // reads them the wrong way round. Guest words 0x11223344 and 0x55667788 load as
        // 0x5566778811223344, and the rotation gives 0x1122334455667788.
        e.op2(Op2::ROTL, R0, R0, Opnd::i(32));
        e.mov(out(), R0);
        return;
    case BinaryOpKind::LOAD_W:
    case BinaryOpKind::LOAD_WU:
        e.op2(Op2::ADD, R0, a, b);
        e.load_guest(kind == BinaryOpKind::LOAD_W ? Load::S32 : Load::U32, Reg::R0, Reg::R0);
        if (is_word_view(row.output)) {
            e.mov32(out(), R0);
        } else {
            e.mov(out(), R0);
        }
        return;
    case BinaryOpKind::LOAD_H:
    case BinaryOpKind::LOAD_HU:
        e.op2(Op2::ADD, R0, a, b);
        // Inside a native word the two halfwords are swapped, so address 0x80001000 must read from
        // 0x80001002 and the other way round.
        e.op2(Op2::XOR, R0, R0, Opnd::i(2));
        e.load_guest(kind == BinaryOpKind::LOAD_H ? Load::S16 : Load::U16, Reg::R0, Reg::R0);
        e.mov(out(), R0);
        return;
    case BinaryOpKind::LOAD_B:
    case BinaryOpKind::LOAD_BU:
        e.op2(Op2::ADD, R0, a, b);
        e.op2(Op2::XOR, R0, R0, Opnd::i(3));
        e.load_guest(kind == BinaryOpKind::LOAD_B ? Load::S8 : Load::U8, Reg::R0, Reg::R0);
        e.mov(out(), R0);
        return;
    case BinaryOpKind::LOAD_DL: emit_unaligned_load(row, f, true, true); return;
    case BinaryOpKind::LOAD_DR: emit_unaligned_load(row, f, false, true); return;
    case BinaryOpKind::LOAD_WL: emit_unaligned_load(row, f, true, false); return;
    case BinaryOpKind::LOAD_WR: emit_unaligned_load(row, f, false, false); return;
    }
}

// ldl, ldr, lwl, lwr: merge the part of the aligned value that the access covers into the
// old register value.
void LiveGenerator::emit_unaligned_load(const BinaryOpRow& row, const InstructionFields& f, bool left, bool dword) {
    jit::Emitter& e = *emitter_;
    const std::int64_t m = dword ? 7 : 3;
    const Opnd a = map_operand(e, row.input1, f, Reg::R1);
    Opnd b = map_operand(e, row.input2, f, Reg::R1);
    if (f.reloc.type == R_MIPS_LO16) {
        load_relocated_lo16(f);
        b = R0;
    }
    // Word views that would need R1 as a pointer were refused by gen_binary_op, so R1 is free to
    // become the byte offset below. Register 0 was also ruled out there, which matters because
    // `out` is both read and written.
    const Opnd out = map_operand(e, row.output, f, Reg::R1);
    e.op2(Op2::ADD, R0, a, b);
    // Splits the address: R1 keeps the offset within the aligned unit and R0 the aligned address.
    // For a word access at 0x80001001 these are 1 and 0x80001000.
    e.op2(Op2::AND, R1, R0, Opnd::i(m));
    e.op2(Op2::AND, R0, R0, Opnd::i(~m));
    if (dword) {
        e.load_guest(Load::W64, Reg::R0, Reg::R0);
        e.op2(Op2::ROTL, R0, R0, Opnd::i(32));
    } else {
        e.load_guest(Load::S32, Reg::R0, Reg::R0);
    }
    if (!left) {
        // The right-hand forms count from the other end of the unit. At offset 1, lwl shifts by 1
        // byte and lwr by 3 - 1 = 2 bytes.
        e.op2(Op2::SUB, R1, Opnd::i(m), R1);
    }
    e.op2(Op2::SHL, R1, R1, Opnd::i(3));
    if (dword) {
        e.op2(left ? Op2::SHL : Op2::LSHR, R2, Opnd::i(-1), R1);
    } else {
        // R2 marks the register bits the access replaces. At offset 1 it is 0xFFFFFF00 for lwl and
        // 0x0000FFFF for lwr.
        e.op2(left ? Op2::SHL32 : Op2::LSHR32, R2, Opnd::i(0xFFFFFFFF), R1);
        // The sign extension decides the upper register half: lwl always covers bit 31 and so
        // replaces that half, while lwr does so only at offset 3 and otherwise keeps the old one.
        e.mov_s32(R2, R2);
    }
    e.op2(left ? Op2::SHL : Op2::LSHR, R0, R0, R1);
    if (left && !dword) {
        e.mov_s32(R0, R0);
    }
    e.op2(Op2::AND, R0, R0, R2);
    // The inverted mask selects the old register bits to keep. With 0xAABBCCDD in the register and
    // 0x11223344 in memory, offset 1 gives 0x223344DD for lwl and 0xAABB1122 for lwr.
    e.op2(Op2::XOR, R2, R2, Opnd::i(-1));
    e.op2(Op2::AND, R2, out, R2);
    e.op2(Op2::OR, out, R2, R0);
}

void LiveGenerator::gen_unary_op(const UnaryOpRow& row, const InstructionFields& f) {
    if (is_zero_gpr(row.output, f)) {
        return;
    }
    if (is_word_view(row.output) && is_word_view(row.input)) {
        fail();
        return;
    }
    if (f.reloc.type != 0 &&
        !(row.kind == UnaryOpKind::LUI && row.input == K::IMM_U16 && f.reloc.type == R_MIPS_HI16)) {
        fail();
        return;
    }
    if (row.kind == UnaryOpKind::LUI && !is_immediate_kind(row.input)) {
        fail();
        return;
    }
    jit::Emitter& e = *emitter_;
    switch (row.kind) {
    case UnaryOpKind::CVT_W_S:
    case UnaryOpKind::CVT_W_D:
    case UnaryOpKind::CVT_L_S:
    case UnaryOpKind::CVT_L_D:
    case UnaryOpKind::ROUND_W_S:
    case UnaryOpKind::ROUND_W_D:
    case UnaryOpKind::CEIL_W_S:
    case UnaryOpKind::CEIL_W_D:
    case UnaryOpKind::FLOOR_W_S:
    case UnaryOpKind::FLOOR_W_D: emit_float_routine_conversion(row, f); return;
    default: break;
    }
    const Opnd in = map_operand(e, row.input, f, Reg::R2);
    auto out = [&] { return map_operand(e, row.output, f, Reg::R2); };

    switch (row.kind) {
    case UnaryOpKind::MOVE:
        // A single moves its own four bytes: the upper half of an even cell may hold the odd
        // register next to it.
        if (is_word_view(row.output) || row.output == K::FD_S) {
            e.mov32(out(), in);
        } else {
            e.mov(out(), in);
        }
        return;
    case UnaryOpKind::LUI:
        if (f.reloc.type == R_MIPS_HI16) {
            load_section_address(f.reloc.reference, f.reloc.section_index, f.reloc.target_offset);
            // The low half is subtracted as a signed number, so that adding the signed low half
            // later restores the address. For 0x80109000, R1 is -0x7000 and the output 0x80110000;
            // adding -0x7000 gives 0x80109000 again.
            e.mov_s16(R1, R0);
            e.op2(Op2::SUB, out(), R0, R1);
        } else {
            e.mov(out(), Opnd::i(static_cast<std::int32_t>(static_cast<std::uint32_t>(f.imm16) << 16)));
        }
        return;
    case UnaryOpKind::SEXT_WORD:
        e.mov_s32(R0, in);
        e.mov(out(), R0);
        return;
    case UnaryOpKind::NEG_S: e.fop1(FOp1::NEG, false, out(), in); return;
    case UnaryOpKind::NEG_D: e.fop1(FOp1::NEG, true, out(), in); return;
    case UnaryOpKind::ABS_S: e.fop1(FOp1::ABS, false, out(), in); return;
    case UnaryOpKind::ABS_D: e.fop1(FOp1::ABS, true, out(), in); return;
    case UnaryOpKind::SQRT_S: e.fop1(FOp1::SQRT, false, out(), in); return;
    case UnaryOpKind::SQRT_D: e.fop1(FOp1::SQRT, true, out(), in); return;
    case UnaryOpKind::CVT_S_W: e.fop1(FOp1::CONV_F_FROM_S32, false, out(), in); return;
    case UnaryOpKind::CVT_D_W: e.fop1(FOp1::CONV_F_FROM_S32, true, out(), in); return;
    case UnaryOpKind::CVT_S_L: e.fop1(FOp1::CONV_F_FROM_S64, false, out(), in); return;
    case UnaryOpKind::CVT_D_L: e.fop1(FOp1::CONV_F_FROM_S64, true, out(), in); return;
    case UnaryOpKind::CVT_D_S: e.fop1(FOp1::CONV_F64_FROM_F32, true, out(), in); return;
    case UnaryOpKind::CVT_S_D: e.fop1(FOp1::CONV_F32_FROM_F64, false, out(), in); return;
    case UnaryOpKind::TRUNC_W_S: e.fop1(FOp1::CONV_S32_FROM_F, false, out(), in); return;
    case UnaryOpKind::TRUNC_W_D: e.fop1(FOp1::CONV_S32_FROM_F, true, out(), in); return;
    default: fail(); return;
    }
}

// Conversions through a routine: the input goes in FR0, the result comes back in R0, and the
// output (possibly an odd word view) is mapped after the call.
void LiveGenerator::emit_float_routine_conversion(const UnaryOpRow& row, const InstructionFields& f) {
    jit::Emitter& e = *emitter_;
    const void* fn = nullptr;
    bool dbl = false;
    bool wide = false;
    // `dbl` is the precision of the input and `wide` means a 64-bit result. Both have to agree
    // with the signature of the chosen routine, because its address is passed on without a type.
    switch (row.kind) {
    case UnaryOpKind::CVT_W_S: fn = reinterpret_cast<const void*>(&runtime::cvt_w_s); break;
    case UnaryOpKind::CVT_W_D:
        fn = reinterpret_cast<const void*>(&runtime::cvt_w_d);
        dbl = true;
        break;
    case UnaryOpKind::CVT_L_S:
        fn = reinterpret_cast<const void*>(&runtime::cvt_l_s);
        wide = true;
        break;
    case UnaryOpKind::CVT_L_D:
        fn = reinterpret_cast<const void*>(&runtime::cvt_l_d);
        dbl = wide = true;
        break;
    case UnaryOpKind::ROUND_W_S: fn = reinterpret_cast<const void*>(&runtime::round_w_s); break;
    case UnaryOpKind::ROUND_W_D:
        fn = reinterpret_cast<const void*>(&runtime::round_w_d);
        dbl = true;
        break;
    case UnaryOpKind::CEIL_W_S: fn = reinterpret_cast<const void*>(&runtime::ceil_w_s); break;
    case UnaryOpKind::CEIL_W_D:
        fn = reinterpret_cast<const void*>(&runtime::ceil_w_d);
        dbl = true;
        break;
    case UnaryOpKind::FLOOR_W_S: fn = reinterpret_cast<const void*>(&runtime::floor_w_s); break;
    case UnaryOpKind::FLOOR_W_D:
        fn = reinterpret_cast<const void*>(&runtime::floor_w_d);
        dbl = true;
        break;
    default: fail(); return;
    }
    const Opnd in = map_operand(e, row.input, f, Reg::R2);
    e.fop1(FOp1::MOV, dbl, Opnd::fr0(), in);
    e.icall(fn);
    // R2 is a scratch register the call may overwrite, so a pointer to the odd registers loaded
    // before the call could be lost.
    const Opnd out = map_operand(e, row.output, f, Reg::R2);
    if (wide) {
        e.mov(out, R0);
    } else {
        e.mov32(out, R0);
    }
}

void LiveGenerator::gen_store_op(const StoreOpRow& row, const InstructionFields& f) {
    jit::Emitter& e = *emitter_;
    const Opnd rs = f.rs == 0 ? Opnd::i(0) : Opnd::mem(Reg::S1, 8 * f.rs);
    if (f.reloc.type == 0) {
        e.op2(Op2::ADD, R0, rs, Opnd::i(static_cast<std::int16_t>(f.imm16)));
    } else if (f.reloc.type == R_MIPS_LO16) {
        load_relocated_lo16(f);
        e.op2(Op2::ADD, R0, R0, rs);
    } else {
        fail();
        return;
    }
    // R0 holds the complete guest address from here on, for every store kind. Values are mapped
    // with another scratch, R1 or R3, so that the address survives.
    switch (row.kind) {
    case StoreKind::STORE_D:
    case StoreKind::STORE_DC1: {
        const Opnd v = map_operand(e, row.value, f, Reg::R1);
        e.op2(Op2::ROTL, R2, v, Opnd::i(32));
        e.store_guest(8, Reg::R0, R2);
        return;
    }
    case StoreKind::STORE_W:
    case StoreKind::STORE_WC1: e.store_guest(4, Reg::R0, map_operand(e, row.value, f, Reg::R1)); return;
    case StoreKind::STORE_H:
        e.op2(Op2::XOR, R0, R0, Opnd::i(2));
        e.store_guest(2, Reg::R0, map_operand(e, row.value, f, Reg::R1));
        return;
    case StoreKind::STORE_B:
        e.op2(Op2::XOR, R0, R0, Opnd::i(3));
        e.store_guest(1, Reg::R0, map_operand(e, row.value, f, Reg::R1));
        return;
    case StoreKind::STORE_DL: emit_unaligned_store(row, f, true, true); return;
    case StoreKind::STORE_DR: emit_unaligned_store(row, f, false, true); return;
    case StoreKind::STORE_WL: emit_unaligned_store(row, f, true, false); return;
    case StoreKind::STORE_WR: emit_unaligned_store(row, f, false, false); return;
    }
}

// sdl, sdr, swl, swr: the address is in R0; replace the covered bytes of the aligned value.
void LiveGenerator::emit_unaligned_store(const StoreOpRow& row, const InstructionFields& f, bool left, bool dword) {
    jit::Emitter& e = *emitter_;
    const std::int64_t m = dword ? 7 : 3;
    e.op2(Op2::AND, R1, R0, Opnd::i(m));
    e.op2(Op2::AND, R0, R0, Opnd::i(~m));
    if (dword) {
        // Bytes outside the access must keep their value, so the whole aligned unit is read,
        // merged and written back.
        e.load_guest(Load::W64, Reg::R2, Reg::R0);
        e.op2(Op2::ROTL, R2, R2, Opnd::i(32));
    } else {
        e.load_guest(Load::S32, Reg::R2, Reg::R0);
    }
    if (!left) {
        e.op2(Op2::SUB, R1, Opnd::i(m), R1);
    }
    e.op2(Op2::SHL, R1, R1, Opnd::i(3));
    const Opnd v = map_operand(e, row.value, f, Reg::R3);
    // Moves the register bytes into line with the memory bytes they replace. R1 turns from shift
    // count into mask right after, so this has to come first.
    e.op2(left ? Op2::LSHR : Op2::SHL, R3, v, R1);
    if (dword) {
        e.op2(left ? Op2::LSHR : Op2::SHL, R1, Opnd::i(-1), R1);
    } else {
        // The mask covers the memory bits to replace: at offset 1, 0x00FFFFFF for swl and
        // 0xFFFF0000 for swr. It also drops upper register bits that the 64-bit shift brought
        // down.
        e.op2(left ? Op2::LSHR32 : Op2::SHL32, R1, Opnd::i(0xFFFFFFFF), R1);
    }
    e.op2(Op2::AND, R3, R3, R1);
    e.op2(Op2::XOR, R1, R1, Opnd::i(-1));
    e.op2(Op2::AND, R2, R2, R1);
    // With 0xAABBCCDD in the register and 0x11223344 in memory, offset 1 stores 0x11AABBCC for swl
    // and 0xCCDD3344 for swr.
    e.op2(Op2::OR, R3, R3, R2);
    if (dword) {
        e.op2(Op2::ROTL, R3, R3, Opnd::i(32));
        e.store_guest(8, Reg::R0, R3);
    } else {
        e.store_guest(4, Reg::R0, R3);
    }
}

} // namespace N64Quorix
