// The MIPS III decoder: identifiers from opcode fields, register-write and branch queries,
// and the short disassembly the translator writes into its comments.
#include "n64quorix/mips_decoder.h"

#include <fmt/format.h>

#include <array>

namespace N64Quorix {
namespace {

constexpr std::array<std::string_view, static_cast<std::size_t>(InstrId::count)> mnemonics = {
#define N64Q_NAME(id, name) name,
    N64Q_MIPS_INSTRUCTIONS(N64Q_NAME)
#undef N64Q_NAME
};

using I = InstrId;

InstrId decode_special(std::uint32_t w) {
    static constexpr InstrId table[64] = {
        I::sll,     I::invalid, I::srl,     I::sra,     I::sllv,    I::invalid, I::srlv,    I::srav,
        I::jr,      I::jalr,    I::invalid, I::invalid, I::syscall, I::break_,  I::invalid, I::sync,
        I::mfhi,    I::mthi,    I::mflo,    I::mtlo,    I::dsllv,   I::invalid, I::dsrlv,   I::dsrav,
        I::mult,    I::multu,   I::div,     I::divu,    I::dmult,   I::dmultu,  I::ddiv,    I::ddivu,
        I::add,     I::addu,    I::sub,     I::subu,    I::and_,    I::or_,     I::xor_,    I::nor,
        I::invalid, I::invalid, I::slt,     I::sltu,    I::dadd,    I::daddu,   I::dsub,    I::dsubu,
        I::tge,     I::tgeu,    I::tlt,     I::tltu,    I::teq,     I::invalid, I::tne,     I::invalid,
        I::dsll,    I::invalid, I::dsrl,    I::dsra,    I::dsll32,  I::invalid, I::dsrl32,  I::dsra32,
    };
    const InstrId id = table[w & 63];
    if (w == 0) {
        return I::nop;
    }
    if (id == I::subu && ((w >> 21) & 31) == 0) {
        return I::negu;
    }
    return id;
}

InstrId decode_regimm(std::uint32_t w) {
    switch ((w >> 16) & 31) {
    case 0: return I::bltz;
    case 1: return I::bgez;
    case 2: return I::bltzl;
    case 3: return I::bgezl;
    case 16: return I::bltzal;
    case 17: return I::bgezal;
    case 18: return I::bltzall;
    case 19: return I::bgezall;
    default: return I::invalid;
    }
}

// The offset of an FP operation's identifier from the first of its format (add.s / add.d).
InstrId fp_arith(std::uint32_t funct, bool dbl) {
    const auto base = static_cast<std::uint16_t>(dbl ? I::add_d : I::add_s);
    if (funct < 16) {
        return static_cast<InstrId>(base + funct);
    }
    if (funct >= 48) {
        return static_cast<InstrId>(base + 16 + (funct - 48));
    }
    switch (funct) {
    case 32: return dbl ? I::cvt_s_d : I::invalid;
    case 33: return dbl ? I::invalid : I::cvt_d_s;
    case 36: return dbl ? I::cvt_w_d : I::cvt_w_s;
    case 37: return dbl ? I::cvt_l_d : I::cvt_l_s;
    default: return I::invalid;
    }
}

InstrId decode_cop1(std::uint32_t w) {
    const std::uint32_t fmt = (w >> 21) & 31;
    const std::uint32_t funct = w & 63;
    switch (fmt) {
    case 0: return I::mfc1;
    case 1: return I::dmfc1;
    case 2: return I::cfc1;
    case 4: return I::mtc1;
    case 5: return I::dmtc1;
    case 6: return I::ctc1;
    case 8: {
        static constexpr InstrId bc[4] = {I::bc1f, I::bc1t, I::bc1fl, I::bc1tl};
        return bc[(w >> 16) & 3];
    }
    case 16: return fp_arith(funct, false);
    case 17: return fp_arith(funct, true);
    case 20: return funct == 32 ? I::cvt_s_w : funct == 33 ? I::cvt_d_w : I::invalid;
    case 21: return funct == 32 ? I::cvt_s_l : funct == 33 ? I::cvt_d_l : I::invalid;
    default: return I::invalid;
    }
}

InstrId decode_cop0(std::uint32_t w) {
    switch ((w >> 21) & 31) {
    case 0: return I::mfc0;
    case 4: return I::mtc0;
    case 16: return (w & 63) == 24 ? I::eret : I::invalid;
    default: return I::invalid;
    }
}

const char* const gpr_names[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                   "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                   "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};

} // namespace

std::string_view instr_mnemonic(InstrId id) {
    const auto i = static_cast<std::size_t>(id);
    return i < mnemonics.size() ? mnemonics[i] : std::string_view("invalid");
}

void reset_decoder_options() {
    // The folding rules are fixed in decode_id; nothing is configurable at run time. Kept as
    // the one place start-up calls before any mod code is decoded.
}

InstrId decode_id(std::uint32_t w) {
    static constexpr InstrId primary[64] = {
        I::invalid, I::invalid, I::j,       I::jal,     I::beq,     I::bne,     I::blez,    I::bgtz,
        I::addi,    I::addiu,   I::slti,    I::sltiu,   I::andi,    I::ori,     I::xori,    I::lui,
        I::invalid, I::invalid, I::invalid, I::invalid, I::beql,    I::bnel,    I::blezl,   I::bgtzl,
        I::daddi,   I::daddiu,  I::ldl,     I::ldr,     I::invalid, I::invalid, I::invalid, I::invalid,
        I::lb,      I::lh,      I::lwl,     I::lw,      I::lbu,     I::lhu,     I::lwr,     I::lwu,
        I::sb,      I::sh,      I::swl,     I::sw,      I::sdl,     I::sdr,     I::swr,     I::cache,
        I::ll,      I::lwc1,    I::invalid, I::invalid, I::lld,     I::ldc1,    I::invalid, I::ld,
        I::sc,      I::swc1,    I::invalid, I::invalid, I::scd,     I::sdc1,    I::invalid, I::sd,
    };
    const std::uint32_t op = w >> 26;
    switch (op) {
    case 0: return decode_special(w);
    case 1: return decode_regimm(w);
    case 16: return decode_cop0(w);
    case 17: return decode_cop1(w);
    case 4:
        if (((w >> 16) & 0x3FF) == 0) {
            return I::b; // beq $0, $0
        }
        return I::beq;
    default: return primary[op];
    }
}

Instruction::Instruction(std::uint32_t word, std::uint32_t vram) : word_(word), vram_(vram), id_(decode_id(word)) {}

bool Instruction::is_branch() const {
    switch (id_) {
    case I::b:
    case I::beq:
    case I::bne:
    case I::blez:
    case I::bgtz:
    case I::beql:
    case I::bnel:
    case I::blezl:
    case I::bgtzl:
    case I::bltz:
    case I::bgez:
    case I::bltzl:
    case I::bgezl:
    case I::bltzal:
    case I::bgezal:
    case I::bltzall:
    case I::bgezall:
    case I::bc1f:
    case I::bc1t:
    case I::bc1fl:
    case I::bc1tl: return true;
    default: return false;
    }
}

bool Instruction::writes_rd() const {
    switch (id_) {
    case I::sll:
    case I::srl:
    case I::sra:
    case I::sllv:
    case I::srlv:
    case I::srav:
    case I::jalr:
    case I::mfhi:
    case I::mflo:
    case I::dsllv:
    case I::dsrlv:
    case I::dsrav:
    case I::add:
    case I::addu:
    case I::sub:
    case I::subu:
    case I::negu:
    case I::and_:
    case I::or_:
    case I::xor_:
    case I::nor:
    case I::slt:
    case I::sltu:
    case I::dadd:
    case I::daddu:
    case I::dsub:
    case I::dsubu:
    case I::dsll:
    case I::dsrl:
    case I::dsra:
    case I::dsll32:
    case I::dsrl32:
    case I::dsra32: return true;
    default: return false;
    }
}

bool Instruction::writes_rt() const {
    switch (id_) {
    case I::addi:
    case I::addiu:
    case I::slti:
    case I::sltiu:
    case I::andi:
    case I::ori:
    case I::xori:
    case I::lui:
    case I::daddi:
    case I::daddiu:
    case I::ldl:
    case I::ldr:
    case I::lb:
    case I::lh:
    case I::lwl:
    case I::lw:
    case I::lbu:
    case I::lhu:
    case I::lwr:
    case I::lwu:
    case I::ll:
    case I::lld:
    case I::ld:
    case I::sc:
    case I::scd:
    case I::mfc0:
    case I::mfc1:
    case I::dmfc1:
    case I::cfc1: return true;
    default: return false;
    }
}

std::string Instruction::disassemble(const std::string& target_text) const {
    const std::string_view m = mnemonic();
    const char* rs_n = gpr_names[rs()];
    const char* rt_n = gpr_names[rt()];
    const char* rd_n = gpr_names[rd()];
    const std::uint32_t op = word_ >> 26;
    switch (id_) {
    case I::nop:
    case I::syscall:
    case I::break_:
    case I::sync:
    case I::eret:
    case I::invalid: return std::string(m);
    case I::j:
    case I::jal:
    case I::b:
    case I::bc1f:
    case I::bc1t:
    case I::bc1fl:
    case I::bc1tl: return fmt::format("{} {}", m, target_text);
    case I::beq:
    case I::bne:
    case I::beql:
    case I::bnel: return fmt::format("{} ${}, ${}, {}", m, rs_n, rt_n, target_text);
    case I::blez:
    case I::bgtz:
    case I::blezl:
    case I::bgtzl:
    case I::bltz:
    case I::bgez:
    case I::bltzl:
    case I::bgezl:
    case I::bltzal:
    case I::bgezal:
    case I::bltzall:
    case I::bgezall: return fmt::format("{} ${}, {}", m, rs_n, target_text);
    case I::jr:
    case I::mthi:
    case I::mtlo: return fmt::format("{} ${}", m, rs_n);
    case I::jalr: return fmt::format("{} ${}, ${}", m, rd_n, rs_n);
    case I::mfhi:
    case I::mflo: return fmt::format("{} ${}", m, rd_n);
    case I::mult:
    case I::multu:
    case I::div:
    case I::divu:
    case I::dmult:
    case I::dmultu:
    case I::ddiv:
    case I::ddivu:
    case I::tge:
    case I::tgeu:
    case I::tlt:
    case I::tltu:
    case I::teq:
    case I::tne: return fmt::format("{} ${}, ${}", m, rs_n, rt_n);
    case I::sll:
    case I::srl:
    case I::sra:
    case I::dsll:
    case I::dsrl:
    case I::dsra:
    case I::dsll32:
    case I::dsrl32:
    case I::dsra32: return fmt::format("{} ${}, ${}, {}", m, rd_n, rt_n, sa());
    case I::sllv:
    case I::srlv:
    case I::srav:
    case I::dsllv:
    case I::dsrlv:
    case I::dsrav: return fmt::format("{} ${}, ${}, ${}", m, rd_n, rt_n, rs_n);
    case I::negu: return fmt::format("{} ${}, ${}", m, rd_n, rt_n);
    case I::lui: return fmt::format("{} ${}, 0x{:X}", m, rt_n, imm16());
    case I::mfc0:
    case I::mtc0: return fmt::format("{} ${}, ${}", m, rt_n, rd());
    case I::mfc1:
    case I::dmfc1:
    case I::mtc1:
    case I::dmtc1:
    case I::cfc1:
    case I::ctc1: return fmt::format("{} ${}, $f{}", m, rt_n, fs());
    default: break;
    }
    if (op == 0) {
        return fmt::format("{} ${}, ${}, ${}", m, rd_n, rs_n, rt_n);
    }
    if (op == 17) {
        const std::uint32_t funct = word_ & 63;
        if (funct >= 48) {
            return fmt::format("{} $f{}, $f{}", m, fs(), ft());
        }
        if (funct <= 3) {
            return fmt::format("{} $f{}, $f{}, $f{}", m, fd(), fs(), ft());
        }
        return fmt::format("{} $f{}, $f{}", m, fd(), fs());
    }
    if (op >= 32) {
        if (op == 49 || op == 53 || op == 57 || op == 61) {
            return fmt::format("{} $f{}, {}(${})", m, ft(), simm16(), rs_n);
        }
        return fmt::format("{} ${}, {}(${})", m, rt_n, simm16(), rs_n);
    }
    return fmt::format("{} ${}, ${}, {}", m, rt_n, rs_n, simm16());
}

} // namespace N64Quorix
