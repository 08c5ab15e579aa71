// The MIPS decoder: every identifier against a hand-assembled word, the pseudo-instruction
// rule, fields, targets and register writes.
#include "mips_asm.h"
#include "n64quorix/mips_decoder.h"

#include <gtest/gtest.h>

#include <set>

using namespace mips;
using N64Quorix::InstrId;
using N64Quorix::Instruction;

namespace {

struct Case {
    std::uint32_t word;
    InstrId id;
};

std::uint32_t regimm(std::uint32_t rt) {
    return i(1, a0, rt, 4);
}
std::uint32_t special(std::uint32_t funct) {
    return r(a0, a1, v0, 3, funct);
}
std::uint32_t fs_(std::uint32_t funct) {
    return fp(16, 2, 4, 6, funct);
}
std::uint32_t fd_(std::uint32_t funct) {
    return fp(17, 2, 4, 6, funct);
}

TEST(Decoder, EveryIdentifierDecodesFromItsWord) {
    const Case cases[] = {
        {0x00000000, InstrId::nop},
        {i(4, 0, 0, 3), InstrId::b},
        {r(0, a1, v0, 0, 35), InstrId::negu},
        {r(0, a1, v0, 4, 0), InstrId::sll},
        {special(2), InstrId::srl},
        {special(3), InstrId::sra},
        {special(4), InstrId::sllv},
        {special(6), InstrId::srlv},
        {special(7), InstrId::srav},
        {jr(ra), InstrId::jr},
        {jalr(ra, t9), InstrId::jalr},
        {special(12), InstrId::syscall},
        {special(13), InstrId::break_},
        {special(15), InstrId::sync},
        {special(16), InstrId::mfhi},
        {special(17), InstrId::mthi},
        {special(18), InstrId::mflo},
        {special(19), InstrId::mtlo},
        {special(20), InstrId::dsllv},
        {special(22), InstrId::dsrlv},
        {special(23), InstrId::dsrav},
        {special(24), InstrId::mult},
        {special(25), InstrId::multu},
        {special(26), InstrId::div},
        {special(27), InstrId::divu},
        {special(28), InstrId::dmult},
        {special(29), InstrId::dmultu},
        {special(30), InstrId::ddiv},
        {special(31), InstrId::ddivu},
        {special(32), InstrId::add},
        {special(33), InstrId::addu},
        {special(34), InstrId::sub},
        {special(35), InstrId::subu},
        {special(36), InstrId::and_},
        {special(37), InstrId::or_},
        {special(38), InstrId::xor_},
        {special(39), InstrId::nor},
        {special(42), InstrId::slt},
        {special(43), InstrId::sltu},
        {special(44), InstrId::dadd},
        {special(45), InstrId::daddu},
        {special(46), InstrId::dsub},
        {special(47), InstrId::dsubu},
        {special(48), InstrId::tge},
        {special(49), InstrId::tgeu},
        {special(50), InstrId::tlt},
        {special(51), InstrId::tltu},
        {special(52), InstrId::teq},
        {special(54), InstrId::tne},
        {special(56), InstrId::dsll},
        {special(58), InstrId::dsrl},
        {special(59), InstrId::dsra},
        {special(60), InstrId::dsll32},
        {special(62), InstrId::dsrl32},
        {special(63), InstrId::dsra32},
        {regimm(0), InstrId::bltz},
        {regimm(1), InstrId::bgez},
        {regimm(2), InstrId::bltzl},
        {regimm(3), InstrId::bgezl},
        {regimm(16), InstrId::bltzal},
        {regimm(17), InstrId::bgezal},
        {regimm(18), InstrId::bltzall},
        {regimm(19), InstrId::bgezall},
        {j(0x80000100), InstrId::j},
        {jal(0x80000100), InstrId::jal},
        {i(4, a0, 0, 1), InstrId::beq},
        {i(5, a0, 0, 1), InstrId::bne},
        {i(6, a0, 0, 1), InstrId::blez},
        {i(7, a0, 0, 1), InstrId::bgtz},
        {i(8, a0, v0, 1), InstrId::addi},
        {i(9, a0, v0, 1), InstrId::addiu},
        {i(10, a0, v0, 1), InstrId::slti},
        {i(11, a0, v0, 1), InstrId::sltiu},
        {i(12, a0, v0, 1), InstrId::andi},
        {i(13, a0, v0, 1), InstrId::ori},
        {i(14, a0, v0, 1), InstrId::xori},
        {i(15, 0, v0, 1), InstrId::lui},
        {i(20, a0, a1, 1), InstrId::beql},
        {i(21, a0, a1, 1), InstrId::bnel},
        {i(22, a0, 0, 1), InstrId::blezl},
        {i(23, a0, 0, 1), InstrId::bgtzl},
        {i(24, a0, v0, 1), InstrId::daddi},
        {i(25, a0, v0, 1), InstrId::daddiu},
        {i(26, a0, v0, 1), InstrId::ldl},
        {i(27, a0, v0, 1), InstrId::ldr},
        {i(32, a0, v0, 1), InstrId::lb},
        {i(33, a0, v0, 2), InstrId::lh},
        {i(34, a0, v0, 1), InstrId::lwl},
        {i(35, a0, v0, 4), InstrId::lw},
        {i(36, a0, v0, 1), InstrId::lbu},
        {i(37, a0, v0, 2), InstrId::lhu},
        {i(38, a0, v0, 1), InstrId::lwr},
        {i(39, a0, v0, 4), InstrId::lwu},
        {i(40, a0, v0, 1), InstrId::sb},
        {i(41, a0, v0, 2), InstrId::sh},
        {i(42, a0, v0, 1), InstrId::swl},
        {i(43, a0, v0, 4), InstrId::sw},
        {i(44, a0, v0, 1), InstrId::sdl},
        {i(45, a0, v0, 1), InstrId::sdr},
        {i(46, a0, v0, 1), InstrId::swr},
        {i(47, a0, 1, 0), InstrId::cache},
        {i(48, a0, v0, 0), InstrId::ll},
        {i(49, a0, 2, 4), InstrId::lwc1},
        {i(52, a0, v0, 0), InstrId::lld},
        {i(53, a0, 2, 8), InstrId::ldc1},
        {i(55, a0, v0, 8), InstrId::ld},
        {i(56, a0, v0, 0), InstrId::sc},
        {i(57, a0, 2, 4), InstrId::swc1},
        {i(60, a0, v0, 0), InstrId::scd},
        {i(61, a0, 2, 8), InstrId::sdc1},
        {i(63, a0, v0, 8), InstrId::sd},
        {(16u << 26) | (0u << 21) | (v0 << 16) | (12u << 11), InstrId::mfc0},
        {(16u << 26) | (4u << 21) | (v0 << 16) | (12u << 11), InstrId::mtc0},
        {0x42000018, InstrId::eret},
        {cop1_move(0, v0, 4), InstrId::mfc1},
        {cop1_move(1, v0, 4), InstrId::dmfc1},
        {cop1_move(2, v0, 31), InstrId::cfc1},
        {cop1_move(4, v0, 4), InstrId::mtc1},
        {cop1_move(5, v0, 4), InstrId::dmtc1},
        {cop1_move(6, v0, 31), InstrId::ctc1},
        {0x45000003, InstrId::bc1f},
        {0x45010003, InstrId::bc1t},
        {0x45020003, InstrId::bc1fl},
        {0x45030003, InstrId::bc1tl},
        {fp(20, 0, 4, 6, 32), InstrId::cvt_s_w},
        {fp(20, 0, 4, 6, 33), InstrId::cvt_d_w},
        {fp(21, 0, 4, 6, 32), InstrId::cvt_s_l},
        {fp(21, 0, 4, 6, 33), InstrId::cvt_d_l},
        {fd_(32), InstrId::cvt_s_d},
        {fs_(33), InstrId::cvt_d_s},
        {fs_(36), InstrId::cvt_w_s},
        {fd_(36), InstrId::cvt_w_d},
        {fs_(37), InstrId::cvt_l_s},
        {fd_(37), InstrId::cvt_l_d},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Instruction(c.word, 0x80000000).id(), c.id)
            << std::hex << c.word << " expected " << N64Quorix::instr_mnemonic(c.id);
    }
    // The FP arithmetic block: funct 0-15 and the 16 compares, single then double.
    for (std::uint32_t funct = 0; funct < 64; ++funct) {
        if (funct >= 16 && funct < 48) {
            continue;
        }
        const std::uint32_t slot = funct < 16 ? funct : 16 + (funct - 48);
        EXPECT_EQ(Instruction(fs_(funct), 0).id(), static_cast<InstrId>(static_cast<int>(InstrId::add_s) + slot));
        EXPECT_EQ(Instruction(fd_(funct), 0).id(), static_cast<InstrId>(static_cast<int>(InstrId::add_d) + slot));
    }
    EXPECT_EQ(Instruction(fs_(4), 0).mnemonic(), "sqrt.s");
    EXPECT_EQ(Instruction(fd_(60), 0).mnemonic(), "c.lt.d");
    EXPECT_EQ(Instruction(fs_(49), 0).mnemonic(), "c.un.s");
}

TEST(Decoder, OnlyBNopAndNeguAreFolded) {
    EXPECT_EQ(Instruction(i(4, a0, 0, 1), 0).id(), InstrId::beq);      // beqz stays beq
    EXPECT_EQ(Instruction(i(5, a0, 0, 1), 0).id(), InstrId::bne);      // bnez stays bne
    EXPECT_EQ(Instruction(r(a0, 0, v0, 0, 37), 0).id(), InstrId::or_); // move stays or
    EXPECT_EQ(Instruction(r(a0, 0, v0, 0, 39), 0).id(), InstrId::nor); // not stays nor
    EXPECT_EQ(Instruction(i(1, 0, 17, 1), 0).id(), InstrId::bgezal);   // bal stays bgezal
    EXPECT_EQ(Instruction(i(4, 0, 0, 1), 0).id(), InstrId::b);
    EXPECT_EQ(Instruction(sll(0, 0, 0), 0).id(), InstrId::nop);
    EXPECT_EQ(Instruction(sll(v0, v0, 0), 0).id(), InstrId::sll);
}

TEST(Decoder, FieldsTargetsAndWrites) {
    const Instruction add(addu(v0, a0, a1), 0x80001000);
    EXPECT_EQ(add.rd(), 2);
    EXPECT_EQ(add.rs(), 4);
    EXPECT_EQ(add.rt(), 5);
    EXPECT_TRUE(add.writes_rd());
    EXPECT_FALSE(add.writes_rt());
    const Instruction load(lw(t0, -8, sp), 0x80001000);
    EXPECT_EQ(load.simm16(), -8);
    EXPECT_TRUE(load.writes_rt());
    EXPECT_FALSE(load.writes_rd());

    const Instruction back(br(4, a0, a1, 0x80001010, 0x80001000), 0x80001010);
    EXPECT_TRUE(back.is_branch());
    EXPECT_EQ(back.branch_target(), 0x80001000u);
    const Instruction call(jal(0x80402000), 0x80400000);
    EXPECT_FALSE(call.is_branch());
    EXPECT_EQ(call.jump_target(), 0x80402000u);
    EXPECT_TRUE(Instruction(i(1, a0, 17, 1), 0).is_branch());
    EXPECT_TRUE(Instruction(0x45010003, 0).is_branch());
    EXPECT_FALSE(Instruction(jr(ra), 0).is_branch());

    EXPECT_EQ(add.disassemble(""), "addu $v0, $a0, $a1");
    EXPECT_EQ(back.disassemble("L_80001000"), "beq $a0, $a1, L_80001000");
    EXPECT_EQ(load.disassemble(""), "lw $t0, -8($sp)");
    EXPECT_EQ(Instruction(0x70000000, 0).id(), InstrId::invalid);
}

TEST(Decoder, MnemonicsAreUnique) {
    std::set<std::string_view> seen;
    for (int k = 0; k < static_cast<int>(InstrId::count); ++k) {
        EXPECT_TRUE(seen.insert(N64Quorix::instr_mnemonic(static_cast<InstrId>(k))).second);
    }
}

} // namespace
