// A thin native-code emitter over asmjit's x86-64 assembler, named after the operations the
// live generator needs: function entry and return, integer and floating-point operations,
// compares, flag results, labels, jumps, direct, indirect and slot calls, guest-memory loads
// and stores, and code generation into executable memory.
//
// Registers: R0-R3 are the first four argument registers of the host convention (scratch,
// not kept across calls); S0-S4 are kept across calls in both the System V and the Windows
// x64 conventions (rbx, r12-r15). FR0 is xmm0, the float argument and result register.
// rax, r10, r11 and xmm4/xmm5 are the emitter's own temporaries.
#pragma once

#include "n64quorix/executable_code.h"

#include <asmjit/x86.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace N64Quorix::jit {

using N64Quorix::ExecutableCode;

enum class Reg : std::uint8_t { R0, R1, R2, R3, S0, S1, S2, S3, S4 };

struct Opnd {
    enum class Kind : std::uint8_t { Reg, Mem, MemIndex, MemAbs, Imm, FR0 };
    Kind kind = Kind::Imm;
    Reg reg = Reg::R0;   // Reg; base of Mem and MemIndex
    Reg index = Reg::R0; // MemIndex
    std::int32_t disp = 0;
    std::int64_t imm = 0;      // Imm
    const void* abs = nullptr; // MemAbs

    static Opnd r(Reg r) {
        Opnd o;
        o.kind = Kind::Reg;
        o.reg = r;
        return o;
    }
    static Opnd mem(Reg base, std::int32_t disp) {
        Opnd o;
        o.kind = Kind::Mem;
        o.reg = base;
        o.disp = disp;
        return o;
    }
    static Opnd mem_index(Reg base, Reg index) {
        Opnd o;
        o.kind = Kind::MemIndex;
        o.reg = base;
        o.index = index;
        return o;
    }
    static Opnd mem_abs(const void* p) {
        Opnd o;
        o.kind = Kind::MemAbs;
        o.abs = p;
        return o;
    }
    static Opnd i(std::int64_t v) {
        Opnd o;
        o.kind = Kind::Imm;
        o.imm = v;
        return o;
    }
    static Opnd fr0() {
        Opnd o;
        o.kind = Kind::FR0;
        return o;
    }
    bool is_imm() const { return kind == Kind::Imm; }
    bool is_mem() const { return kind == Kind::Mem || kind == Kind::MemIndex || kind == Kind::MemAbs; }
};

enum class Op2 : std::uint8_t {
    ADD,
    SUB,
    AND,
    OR,
    XOR,
    SHL,
    LSHR,
    ASHR,
    ROTL, // 64-bit; shifts take the count modulo 64
    ADD32,
    SUB32,
    AND32,
    OR32,
    SHL32,
    LSHR32, // 32-bit; the result is zero-extended
};

// Loads: width and extension.
enum class Load : std::uint8_t { S8, U8, S16, U16, S32, U32, W64 };

enum class Cond : std::uint8_t {
    EQUAL,
    NOT_EQUAL,
    LESS,
    LESS_EQUAL,
    GREATER,
    GREATER_EQUAL,
    SIG_LESS,
    SIG_LESS_EQUAL,
    SIG_GREATER,
    SIG_GREATER_EQUAL,
};

enum class FCond : std::uint8_t { EQUAL, LESS, LESS_EQUAL }; // ordered: false on NaN

enum class FOp2 : std::uint8_t { ADD, SUB, MUL, DIV };

enum class FOp1 : std::uint8_t {
    MOV,
    NEG,
    ABS,
    SQRT,
    CONV_F_FROM_S32,
    CONV_F_FROM_S64, // dst float (F32 or F64 by `dbl`) from an integer source
    CONV_F64_FROM_F32,
    CONV_F32_FROM_F64,
    CONV_S32_FROM_F, // truncation toward zero
};

enum class MulDiv : std::uint8_t { LMUL_SW, LMUL_UW, DIVMOD_SW, DIVMOD_UW, DIVMOD_UW32 };

using Label = asmjit::Label;

class Emitter {
public:
    Emitter();
    ~Emitter();
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    // True once any emission failed (asmjit reported an error).
    bool error() const { return error_; }

    // Function entry with two pointer arguments (left in R0 and R1) and the kept registers
    // saved; `return_void` undoes it. Every function uses the same frame.
    void enter();
    void return_void();

    // Integer moves. mov is 64-bit; mov32 writes 32 bits (a register gets them zero-extended);
    // mov_s32 sign-extends the low word of `src`; mov_s16 sign-extends the low halfword.
    void mov(const Opnd& dst, const Opnd& src);
    void mov32(const Opnd& dst, const Opnd& src);
    void mov_s32(const Opnd& dst, const Opnd& src);
    void mov_s16(const Opnd& dst, const Opnd& src);
    void op2(Op2 op, const Opnd& dst, const Opnd& a, const Opnd& b);
    // dst ← 1 when `a cond b` (64-bit compare), else 0.
    void op_flags(Cond cond, const Opnd& dst, const Opnd& a, const Opnd& b);
    // R0/R1 multiply (R1:R0 ← R0 × R1, high in R1) or divide (R0 quotient, R1 remainder).
    void muldiv(MulDiv op);

    // Floating point; `dbl` picks F64 over F32. A source or destination may be FR0.
    void fop1(FOp1 op, bool dbl, const Opnd& dst, const Opnd& src);
    void fop2(FOp2 op, bool dbl, const Opnd& dst, const Opnd& a, const Opnd& b);
    void fop_flags(FCond cond, bool dbl, const Opnd& dst, const Opnd& a, const Opnd& b);

    // Guest memory at the sign-extended guest address in `addr` (clobbered): the access goes
    // to rdram (S0) + uint32(addr + 0x80000000), aligned down to its width, so any address
    // stays inside the 4 GiB reservation.
    void load_guest(Load kind, Reg dst, Reg addr);
    void store_guest(int width_bytes, Reg addr, const Opnd& src);

    Label new_label();
    void bind(const Label& label);
    bool is_bound(const Label& label) const;
    void jump(const Label& label);
    void cmp_jump(Cond cond, const Opnd& a, const Opnd& b, const Label& label);
    // Jump to the address held in the 64-bit word at `target`.
    void ijump(const Opnd& target);

    // Call of a native function at a fixed address; an integer result arrives in R0, a float
    // result in FR0.
    void icall(const void* fn);
    // Call of the native function whose address is in `r`; results as icall.
    void icall_reg(Reg r);
    // Tail call: jump to `fn`, which returns to this function's caller (no frame held).
    void tail_icall(const void* fn);
    // Direct call of a label in this code (a function of the same binary).
    void call_label(const Label& label);
    // Call through the 8-byte slot at `slot`, which may be rewritten at any time.
    void call_slot(const std::uint64_t* slot);

    // Generates the code into fresh executable memory. Empty on failure.
    ExecutableCode generate();
    // Offset of a bound label from the start of the generated code.
    std::uint64_t label_offset(const Label& label) const;

private:
    class ErrorFlag : public asmjit::ErrorHandler {
    public:
        explicit ErrorFlag(bool& flag) : flag_(flag) {}
        void handleError(asmjit::Error, const char*, asmjit::BaseEmitter*) override { flag_ = true; }

    private:
        bool& flag_;
    };

    asmjit::x86::Gp gp(Reg r) const;
    asmjit::x86::Mem mem(const Opnd& o, unsigned size);
    void load64(const asmjit::x86::Gp& dst, const Opnd& src);
    void load32(const Opnd& src); // into eax
    void store64(const Opnd& dst, const asmjit::x86::Gp& src);
    void loadf(const asmjit::x86::Xmm& dst, bool dbl, const Opnd& src);
    void storef(const Opnd& dst, bool dbl, const asmjit::x86::Xmm& src);
    void apply(asmjit::x86::Inst::Id inst, bool wide, const Opnd& b);
    void shift(asmjit::x86::Inst::Id inst, bool wide, const Opnd& count);

    bool error_ = false;
    ErrorFlag error_flag_;
    asmjit::CodeHolder code_;
    std::unique_ptr<asmjit::x86::Assembler> a_;
};

} // namespace N64Quorix::jit
