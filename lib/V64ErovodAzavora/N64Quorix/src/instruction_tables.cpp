// The four instruction tables, indexed directly by instruction identifier.
#include "n64quorix/operations.h"

#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

namespace N64Quorix {
namespace {

using K = OperandKind;
using C = OperandConversion;
using B = BinaryOpKind;
using U = UnaryOpKind;
using S = StoreKind;
using I = InstrId;

constexpr C A = C::AS_IS;

template <typename Row> struct Table {
    std::array<Row, static_cast<std::size_t>(InstrId::count)> rows{};
    std::array<bool, static_cast<std::size_t>(InstrId::count)> present{};
    std::size_t count = 0;

    void add(InstrId id, const Row& row) {
        rows[static_cast<std::size_t>(id)] = row;
        if (!present[static_cast<std::size_t>(id)]) {
            ++count;
        }
        present[static_cast<std::size_t>(id)] = true;
    }
    const Row* find(InstrId id) const {
        const auto i = static_cast<std::size_t>(id);
        return i < rows.size() && present[i] ? &rows[i] : nullptr;
    }
};

struct Tables {
    Table<BinaryOpRow> binary;
    Table<UnaryOpRow> unary;
    Table<BranchOpRow> branch;
    Table<StoreOpRow> store;

    Tables() {
        auto bin = [&](std::initializer_list<std::pair<I, B>> ids, K out, K in1, K in2, C c1 = A, C c2 = A,
                       bool fr = false, bool nan = false) {
            for (const auto& [id, kind] : ids) {
                binary.add(id, BinaryOpRow{kind, out, c1, c2, in1, in2, fr, nan});
            }
        };
        bin({{I::add, B::ADD32}, {I::addu, B::ADD32}}, K::RD, K::RS, K::RT);
        bin({{I::sub, B::SUB32}, {I::subu, B::SUB32}, {I::negu, B::SUB32}}, K::RD, K::RS, K::RT);
        bin({{I::dadd, B::ADD64}, {I::daddu, B::ADD64}}, K::RD, K::RS, K::RT);
        bin({{I::dsub, B::SUB64}, {I::dsubu, B::SUB64}}, K::RD, K::RS, K::RT);
        bin({{I::addi, B::ADD32}, {I::addiu, B::ADD32}}, K::RT, K::RS, K::IMM_S16);
        bin({{I::daddi, B::ADD64}, {I::daddiu, B::ADD64}}, K::RT, K::RS, K::IMM_S16);
        bin({{I::and_, B::AND}, {I::or_, B::OR}, {I::nor, B::NOR}, {I::xor_, B::XOR}}, K::RD, K::RS, K::RT);
        bin({{I::andi, B::AND}, {I::ori, B::OR}, {I::xori, B::XOR}}, K::RT, K::RS, K::IMM_U16);
        bin({{I::sllv, B::SLL32}}, K::RD, K::RT, K::RS, A, C::LOW_5_BITS);
        bin({{I::dsllv, B::SLL64}}, K::RD, K::RT, K::RS, A, C::LOW_6_BITS);
        bin({{I::srlv, B::SRL32}}, K::RD, K::RT, K::RS, C::LOW_WORD_UNSIGNED, C::LOW_5_BITS);
        bin({{I::dsrlv, B::SRL64}}, K::RD, K::RT, K::RS, C::UNSIGNED_64, C::LOW_6_BITS);
        bin({{I::srav, B::SRA32}}, K::RD, K::RT, K::RS, C::SIGNED_64, C::LOW_5_BITS);
        bin({{I::dsrav, B::SRA64}}, K::RD, K::RT, K::RS, C::SIGNED_64, C::LOW_6_BITS);
        bin({{I::sll, B::SLL32}}, K::RD, K::RT, K::SA);
        bin({{I::dsll, B::SLL64}}, K::RD, K::RT, K::SA);
        bin({{I::dsll32, B::SLL64}}, K::RD, K::RT, K::SA_PLUS_32);
        bin({{I::srl, B::SRL32}}, K::RD, K::RT, K::SA, C::LOW_WORD_UNSIGNED);
        bin({{I::dsrl, B::SRL64}}, K::RD, K::RT, K::SA, C::UNSIGNED_64);
        bin({{I::dsrl32, B::SRL64}}, K::RD, K::RT, K::SA_PLUS_32, C::UNSIGNED_64);
        bin({{I::sra, B::SRA32}}, K::RD, K::RT, K::SA, C::SIGNED_64);
        bin({{I::dsra, B::SRA64}}, K::RD, K::RT, K::SA, C::SIGNED_64);
        bin({{I::dsra32, B::SRA64}}, K::RD, K::RT, K::SA_PLUS_32, C::SIGNED_64);
        bin({{I::slt, B::CMP_LT}}, K::RD, K::RS, K::RT, C::SIGNED_64, C::SIGNED_64);
        bin({{I::sltu, B::CMP_LT}}, K::RD, K::RS, K::RT, C::UNSIGNED_64, C::UNSIGNED_64);
        bin({{I::slti, B::CMP_LT}}, K::RT, K::RS, K::IMM_S16, C::SIGNED_64);
        bin({{I::sltiu, B::CMP_LT}}, K::RT, K::RS, K::IMM_S16, C::UNSIGNED_64);
        bin({{I::add_s, B::ADD_S}, {I::sub_s, B::SUB_S}, {I::mul_s, B::MUL_S}, {I::div_s, B::DIV_S}}, K::FD_S, K::FS_S,
            K::FT_S, A, A, true, true);
        bin({{I::add_d, B::ADD_D}, {I::sub_d, B::SUB_D}, {I::mul_d, B::MUL_D}, {I::div_d, B::DIV_D}}, K::FD_D, K::FS_D,
            K::FT_D, A, A, true, true);
        const std::pair<std::vector<I>, B> single_cmps[] = {
            {{I::c_eq_s, I::c_ueq_s, I::c_seq_s, I::c_ngl_s}, B::CMP_EQ_S},
            {{I::c_olt_s, I::c_ult_s, I::c_lt_s, I::c_nge_s}, B::CMP_LT_S},
            {{I::c_ole_s, I::c_ule_s, I::c_le_s, I::c_ngt_s}, B::CMP_LE_S},
            {{I::c_f_s, I::c_un_s, I::c_sf_s, I::c_ngle_s}, B::CMP_FALSE},
        };
        for (const auto& [ids, kind] : single_cmps) {
            for (I id : ids) {
                binary.add(id, BinaryOpRow{kind, K::FP_COND, A, A, K::FS_S, K::FT_S, true, false});
            }
        }
        const std::pair<std::vector<I>, B> double_cmps[] = {
            {{I::c_eq_d, I::c_ueq_d, I::c_seq_d, I::c_ngl_d}, B::CMP_EQ_D},
            {{I::c_olt_d, I::c_ult_d, I::c_lt_d, I::c_nge_d}, B::CMP_LT_D},
            {{I::c_ole_d, I::c_ule_d, I::c_le_d, I::c_ngt_d}, B::CMP_LE_D},
            {{I::c_f_d, I::c_un_d, I::c_sf_d, I::c_ngle_d}, B::CMP_FALSE},
        };
        for (const auto& [ids, kind] : double_cmps) {
            for (I id : ids) {
                binary.add(id, BinaryOpRow{kind, K::FP_COND, A, A, K::FS_D, K::FT_D, true, false});
            }
        }
        bin({{I::ld, B::LOAD_D},
             {I::lw, B::LOAD_W},
             {I::lwu, B::LOAD_WU},
             {I::lh, B::LOAD_H},
             {I::lhu, B::LOAD_HU},
             {I::lb, B::LOAD_B},
             {I::lbu, B::LOAD_BU},
             {I::ldl, B::LOAD_DL},
             {I::ldr, B::LOAD_DR},
             {I::lwl, B::LOAD_WL},
             {I::lwr, B::LOAD_WR}},
            K::RT, K::RS, K::IMM_S16);
        bin({{I::lwc1, B::LOAD_W}}, K::FT_W, K::RS, K::IMM_S16);
        bin({{I::ldc1, B::LOAD_D}}, K::FT_RAW, K::RS, K::IMM_S16, A, A, true);

        auto un = [&](I id, U kind, K out, K in, bool fr = false, bool nan = false) {
            unary.add(id, UnaryOpRow{kind, out, in, fr, nan});
        };
        un(I::lui, U::LUI, K::RT, K::IMM_U16);
        un(I::mthi, U::MOVE, K::HI, K::RS);
        un(I::mtlo, U::MOVE, K::LO, K::RS);
        un(I::mfhi, U::MOVE, K::RD, K::HI);
        un(I::mflo, U::MOVE, K::RD, K::LO);
        un(I::mtc1, U::MOVE, K::FS_W, K::RT);
        un(I::mfc1, U::SEXT_WORD, K::RT, K::FS_W);
        un(I::dmtc1, U::MOVE, K::FS_RAW, K::RT);
        un(I::dmfc1, U::MOVE, K::RT, K::FS_RAW);
        un(I::mov_s, U::MOVE, K::FD_S, K::FS_S, true);
        un(I::mov_d, U::MOVE, K::FD_D, K::FS_D, true);
        un(I::neg_s, U::NEG_S, K::FD_S, K::FS_S, true, true);
        un(I::neg_d, U::NEG_D, K::FD_D, K::FS_D, true, true);
        un(I::abs_s, U::ABS_S, K::FD_S, K::FS_S, true, true);
        un(I::abs_d, U::ABS_D, K::FD_D, K::FS_D, true, true);
        un(I::sqrt_s, U::SQRT_S, K::FD_S, K::FS_S, true, true);
        un(I::sqrt_d, U::SQRT_D, K::FD_D, K::FS_D, true, true);
        un(I::cvt_s_w, U::CVT_S_W, K::FD_S, K::FS_W, true);
        un(I::cvt_w_s, U::CVT_W_S, K::FD_W, K::FS_S, true);
        un(I::cvt_d_w, U::CVT_D_W, K::FD_D, K::FS_W, true);
        un(I::cvt_w_d, U::CVT_W_D, K::FD_W, K::FS_D, true);
        un(I::cvt_d_s, U::CVT_D_S, K::FD_D, K::FS_S, true, true);
        un(I::cvt_s_d, U::CVT_S_D, K::FD_S, K::FS_D, true, true);
        un(I::cvt_d_l, U::CVT_D_L, K::FD_D, K::FS_RAW, true);
        un(I::cvt_l_d, U::CVT_L_D, K::FD_RAW, K::FS_D, true, true);
        un(I::cvt_s_l, U::CVT_S_L, K::FD_S, K::FS_RAW, true);
        un(I::cvt_l_s, U::CVT_L_S, K::FD_RAW, K::FS_S, true, true);
        un(I::trunc_w_s, U::TRUNC_W_S, K::FD_W, K::FS_S, true);
        un(I::trunc_w_d, U::TRUNC_W_D, K::FD_W, K::FS_D, true);
        un(I::round_w_s, U::ROUND_W_S, K::FD_W, K::FS_S, true);
        un(I::round_w_d, U::ROUND_W_D, K::FD_W, K::FS_D, true);
        un(I::ceil_w_s, U::CEIL_W_S, K::FD_W, K::FS_S, true);
        un(I::ceil_w_d, U::CEIL_W_D, K::FD_W, K::FS_D, true);
        un(I::floor_w_s, U::FLOOR_W_S, K::FD_W, K::FS_S, true);
        un(I::floor_w_d, U::FLOOR_W_D, K::FD_W, K::FS_D, true);

        auto br = [&](I id, B cmp, K in2, C c1, bool link, bool likely, K in1 = K::RS) {
            branch.add(id, BranchOpRow{cmp, c1, A, in1, in2, link, likely});
        };
        const C sg = C::SIGNED_64;
        br(I::beq, B::CMP_EQ, K::RT, A, false, false);
        br(I::beql, B::CMP_EQ, K::RT, A, false, true);
        br(I::bne, B::CMP_NE, K::RT, A, false, false);
        br(I::bnel, B::CMP_NE, K::RT, A, false, true);
        br(I::bgez, B::CMP_GE, K::ZERO, sg, false, false);
        br(I::bgezl, B::CMP_GE, K::ZERO, sg, false, true);
        br(I::bgtz, B::CMP_GT, K::ZERO, sg, false, false);
        br(I::bgtzl, B::CMP_GT, K::ZERO, sg, false, true);
        br(I::blez, B::CMP_LE, K::ZERO, sg, false, false);
        br(I::blezl, B::CMP_LE, K::ZERO, sg, false, true);
        br(I::bltz, B::CMP_LT, K::ZERO, sg, false, false);
        br(I::bltzl, B::CMP_LT, K::ZERO, sg, false, true);
        br(I::bgezal, B::CMP_GE, K::ZERO, sg, true, false);
        br(I::bgezall, B::CMP_GE, K::ZERO, sg, true, true);
        br(I::bltzal, B::CMP_LT, K::ZERO, sg, true, false);
        br(I::bltzall, B::CMP_LT, K::ZERO, sg, true, true);
        br(I::bc1f, B::CMP_EQ, K::ZERO, A, false, false, K::FP_COND);
        br(I::bc1fl, B::CMP_EQ, K::ZERO, A, false, true, K::FP_COND);
        br(I::bc1t, B::CMP_NE, K::ZERO, A, false, false, K::FP_COND);
        br(I::bc1tl, B::CMP_NE, K::ZERO, A, false, true, K::FP_COND);

        store.add(I::sd, {S::STORE_D, K::RT});
        store.add(I::sdl, {S::STORE_DL, K::RT});
        store.add(I::sdr, {S::STORE_DR, K::RT});
        store.add(I::sw, {S::STORE_W, K::RT});
        store.add(I::swl, {S::STORE_WL, K::RT});
        store.add(I::swr, {S::STORE_WR, K::RT});
        store.add(I::sh, {S::STORE_H, K::RT});
        store.add(I::sb, {S::STORE_B, K::RT});
        store.add(I::sdc1, {S::STORE_DC1, K::FT_RAW});
        store.add(I::swc1, {S::STORE_WC1, K::FT_W});
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

// Fill the tables during static initialisation, before any thread exists.
const bool tables_ready = (init_instruction_tables(), true);

} // namespace

void init_instruction_tables() {
    (void)tables();
}

const BinaryOpRow* find_binary_op(InstrId id) {
    return tables().binary.find(id);
}
const UnaryOpRow* find_unary_op(InstrId id) {
    return tables().unary.find(id);
}
const BranchOpRow* find_branch_op(InstrId id) {
    return tables().branch.find(id);
}
const StoreOpRow* find_store_op(InstrId id) {
    return tables().store.find(id);
}

std::size_t binary_op_table_size() {
    return tables().binary.count;
}
std::size_t unary_op_table_size() {
    return tables().unary.count;
}
std::size_t branch_op_table_size() {
    return tables().branch.count;
}
std::size_t store_op_table_size() {
    return tables().store.count;
}

bool is_gpr_kind(OperandKind k) {
    return k == K::RD || k == K::RS || k == K::RT;
}

bool is_fpr_kind(OperandKind k) {
    switch (k) {
    case K::FD_S:
    case K::FS_S:
    case K::FT_S:
    case K::FD_D:
    case K::FS_D:
    case K::FT_D:
    case K::FD_W:
    case K::FS_W:
    case K::FT_W:
    case K::FD_RAW:
    case K::FS_RAW:
    case K::FT_RAW: return true;
    default: return false;
    }
}

bool is_word_view(OperandKind k) {
    return k == K::FD_W || k == K::FS_W || k == K::FT_W;
}

bool is_immediate_kind(OperandKind k) {
    return k == K::IMM_U16 || k == K::IMM_S16 || k == K::SA || k == K::SA_PLUS_32 || k == K::ZERO;
}

bool is_double_kind(OperandKind k) {
    return k == K::FD_D || k == K::FS_D || k == K::FT_D;
}

int operand_register(OperandKind k, const InstructionFields& f) {
    switch (k) {
    case K::RD: return f.rd;
    case K::RS: return f.rs;
    case K::RT: return f.rt;
    case K::FD_S:
    case K::FD_D:
    case K::FD_W:
    case K::FD_RAW: return f.fd;
    case K::FS_S:
    case K::FS_D:
    case K::FS_W:
    case K::FS_RAW: return f.fs;
    case K::FT_S:
    case K::FT_D:
    case K::FT_W:
    case K::FT_RAW: return f.ft;
    default: return -1;
    }
}

} // namespace N64Quorix
