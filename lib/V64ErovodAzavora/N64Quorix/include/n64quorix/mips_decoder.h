// A small MIPS III decoder: instruction identifiers, fields by bit position, branch and jump
// targets, which registers an instruction writes, and a mnemonic and disassembly for comments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace N64Quorix {

// Every instruction the translator knows, in one list: (identifier, mnemonic). The formatter
// cannot settle on a layout for these lists, so it leaves them as written.
// clang-format off
#define N64Q_MIPS_INSTRUCTIONS(X)                                                              \
    X(invalid, "invalid")                                                                      \
    /* pseudo forms the decoder recognises */                                                  \
    X(nop, "nop") X(b, "b") X(negu, "negu")                                                    \
    /* SPECIAL */                                                                              \
    X(sll, "sll") X(srl, "srl") X(sra, "sra") X(sllv, "sllv") X(srlv, "srlv") X(srav, "srav")  \
    X(jr, "jr") X(jalr, "jalr") X(syscall, "syscall") X(break_, "break") X(sync, "sync")       \
    X(mfhi, "mfhi") X(mthi, "mthi") X(mflo, "mflo") X(mtlo, "mtlo")                            \
    X(dsllv, "dsllv") X(dsrlv, "dsrlv") X(dsrav, "dsrav")                                      \
    X(mult, "mult") X(multu, "multu") X(div, "div") X(divu, "divu")                            \
    X(dmult, "dmult") X(dmultu, "dmultu") X(ddiv, "ddiv") X(ddivu, "ddivu")                    \
    X(add, "add") X(addu, "addu") X(sub, "sub") X(subu, "subu")                                \
    X(and_, "and") X(or_, "or") X(xor_, "xor") X(nor, "nor") X(slt, "slt") X(sltu, "sltu")     \
    X(dadd, "dadd") X(daddu, "daddu") X(dsub, "dsub") X(dsubu, "dsubu")                        \
    X(tge, "tge") X(tgeu, "tgeu") X(tlt, "tlt") X(tltu, "tltu") X(teq, "teq") X(tne, "tne")    \
    X(dsll, "dsll") X(dsrl, "dsrl") X(dsra, "dsra")                                            \
    X(dsll32, "dsll32") X(dsrl32, "dsrl32") X(dsra32, "dsra32")                                \
    /* REGIMM */                                                                               \
    X(bltz, "bltz") X(bgez, "bgez") X(bltzl, "bltzl") X(bgezl, "bgezl")                        \
    X(bltzal, "bltzal") X(bgezal, "bgezal") X(bltzall, "bltzall") X(bgezall, "bgezall")        \
    /* primary opcodes */                                                                      \
    X(j, "j") X(jal, "jal") X(beq, "beq") X(bne, "bne") X(blez, "blez") X(bgtz, "bgtz")        \
    X(addi, "addi") X(addiu, "addiu") X(slti, "slti") X(sltiu, "sltiu")                        \
    X(andi, "andi") X(ori, "ori") X(xori, "xori") X(lui, "lui")                                \
    X(beql, "beql") X(bnel, "bnel") X(blezl, "blezl") X(bgtzl, "bgtzl")                        \
    X(daddi, "daddi") X(daddiu, "daddiu") X(ldl, "ldl") X(ldr, "ldr")                          \
    X(lb, "lb") X(lh, "lh") X(lwl, "lwl") X(lw, "lw") X(lbu, "lbu") X(lhu, "lhu")              \
    X(lwr, "lwr") X(lwu, "lwu") X(sb, "sb") X(sh, "sh") X(swl, "swl") X(sw, "sw")              \
    X(sdl, "sdl") X(sdr, "sdr") X(swr, "swr") X(cache, "cache")                                \
    X(ll, "ll") X(lwc1, "lwc1") X(lld, "lld") X(ldc1, "ldc1") X(ld, "ld")                      \
    X(sc, "sc") X(swc1, "swc1") X(scd, "scd") X(sdc1, "sdc1") X(sd, "sd")                      \
    /* COP0 */                                                                                 \
    X(mfc0, "mfc0") X(mtc0, "mtc0") X(eret, "eret")                                            \
    /* COP1 moves and branches */                                                              \
    X(mfc1, "mfc1") X(dmfc1, "dmfc1") X(cfc1, "cfc1") X(mtc1, "mtc1") X(dmtc1, "dmtc1")        \
    X(ctc1, "ctc1") X(bc1f, "bc1f") X(bc1t, "bc1t") X(bc1fl, "bc1fl") X(bc1tl, "bc1tl")        \
    /* COP1 arithmetic, single and double */                                                   \
    N64Q_FP_FMT(X, s) N64Q_FP_FMT(X, d)                                                        \
    X(cvt_s_d, "cvt.s.d") X(cvt_s_w, "cvt.s.w") X(cvt_s_l, "cvt.s.l")                          \
    X(cvt_d_s, "cvt.d.s") X(cvt_d_w, "cvt.d.w") X(cvt_d_l, "cvt.d.l")                          \
    X(cvt_w_s, "cvt.w.s") X(cvt_w_d, "cvt.w.d") X(cvt_l_s, "cvt.l.s") X(cvt_l_d, "cvt.l.d")

#define N64Q_FP_FMT(X, f)                                                                      \
    X(add_##f, "add." #f) X(sub_##f, "sub." #f) X(mul_##f, "mul." #f) X(div_##f, "div." #f)    \
    X(sqrt_##f, "sqrt." #f) X(abs_##f, "abs." #f) X(mov_##f, "mov." #f) X(neg_##f, "neg." #f)  \
    X(round_l_##f, "round.l." #f) X(trunc_l_##f, "trunc.l." #f)                                \
    X(ceil_l_##f, "ceil.l." #f) X(floor_l_##f, "floor.l." #f)                                  \
    X(round_w_##f, "round.w." #f) X(trunc_w_##f, "trunc.w." #f)                                \
    X(ceil_w_##f, "ceil.w." #f) X(floor_w_##f, "floor.w." #f)                                  \
    X(c_f_##f, "c.f." #f) X(c_un_##f, "c.un." #f) X(c_eq_##f, "c.eq." #f)                      \
    X(c_ueq_##f, "c.ueq." #f) X(c_olt_##f, "c.olt." #f) X(c_ult_##f, "c.ult." #f)              \
    X(c_ole_##f, "c.ole." #f) X(c_ule_##f, "c.ule." #f) X(c_sf_##f, "c.sf." #f)                \
    X(c_ngle_##f, "c.ngle." #f) X(c_seq_##f, "c.seq." #f) X(c_ngl_##f, "c.ngl." #f)            \
    X(c_lt_##f, "c.lt." #f) X(c_nge_##f, "c.nge." #f) X(c_le_##f, "c.le." #f)                  \
    X(c_ngt_##f, "c.ngt." #f)
// clang-format on

enum class InstrId : std::uint16_t {
#define N64Q_ID(id, name) id,
    N64Q_MIPS_INSTRUCTIONS(N64Q_ID)
#undef N64Q_ID
        count
};

// Mnemonic of an identifier ("invalid" for words the decoder does not know).
std::string_view instr_mnemonic(InstrId id);

// Pseudo-instruction recognition: only b (beq $0, $0) and nop (sll $0, $0, 0) and negu
// (subu with rs $0) are folded. beqz, bnez, move, not and bal keep their base identifiers.
// Process-wide; set once at start-up before anything is decoded.
void reset_decoder_options();

// One decoded instruction at a guest address.
class Instruction {
public:
    Instruction() = default;
    Instruction(std::uint32_t word, std::uint32_t vram);

    InstrId id() const { return id_; }
    std::uint32_t word() const { return word_; }
    std::uint32_t vram() const { return vram_; }

    // Fields by bit position.
    int rs() const { return (word_ >> 21) & 31; }
    int rt() const { return (word_ >> 16) & 31; }
    int rd() const { return (word_ >> 11) & 31; }
    int sa() const { return (word_ >> 6) & 31; }
    int fd() const { return (word_ >> 6) & 31; }
    int fs() const { return (word_ >> 11) & 31; }
    int ft() const { return (word_ >> 16) & 31; }
    std::uint16_t imm16() const { return static_cast<std::uint16_t>(word_); }
    std::int32_t simm16() const { return static_cast<std::int16_t>(word_); }

    // Conditional branches, b and the linking branches (not j, jal, jr, jalr).
    bool is_branch() const;
    // Target of a branch: the delay slot's address plus the scaled offset.
    std::uint32_t branch_target() const { return vram_ + 4 + (static_cast<std::uint32_t>(simm16()) << 2); }
    // Target of j and jal: the 256 MiB region of the delay slot.
    std::uint32_t jump_target() const { return ((vram_ + 4) & 0xF0000000u) | ((word_ & 0x03FFFFFFu) << 2); }

    // Whether the instruction writes the GPR named by its rd or rt field.
    bool writes_rd() const;
    bool writes_rt() const;

    std::string_view mnemonic() const { return instr_mnemonic(id_); }
    // "mnemonic operands"; the target of a branch or jump is written as `target_text`.
    std::string disassemble(const std::string& target_text) const;

private:
    std::uint32_t word_ = 0;
    std::uint32_t vram_ = 0;
    InstrId id_ = InstrId::invalid;
};

// Decodes a raw instruction word.
InstrId decode_id(std::uint32_t word);

} // namespace N64Quorix
