// The x86-64 emitter over asmjit.
#include "emitter.h"

#include <utility>

namespace N64Quorix::jit {

namespace x86 = asmjit::x86;
using asmjit::Imm;
using asmjit::VirtMem::MemoryFlags;

namespace {

x86::CondCode cc(Cond c) {
    switch (c) {
    case Cond::EQUAL: return x86::CondCode::kEqual;
    case Cond::NOT_EQUAL: return x86::CondCode::kNotEqual;
    case Cond::LESS: return x86::CondCode::kUnsignedLT;
    case Cond::LESS_EQUAL: return x86::CondCode::kUnsignedLE;
    case Cond::GREATER: return x86::CondCode::kUnsignedGT;
    case Cond::GREATER_EQUAL: return x86::CondCode::kUnsignedGE;
    case Cond::SIG_LESS: return x86::CondCode::kSignedLT;
    case Cond::SIG_LESS_EQUAL: return x86::CondCode::kSignedLE;
    case Cond::SIG_GREATER: return x86::CondCode::kSignedGT;
    case Cond::SIG_GREATER_EQUAL: return x86::CondCode::kSignedGE;
    }
    return x86::CondCode::kEqual;
}

bool fits_i32(std::int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

#ifdef _WIN32
constexpr std::int32_t shadow_space = 32;
#else
constexpr std::int32_t shadow_space = 0;
#endif

} // namespace

} // namespace N64Quorix::jit

namespace N64Quorix {

// --- ExecutableCode --------------------------------------------------------------------------

ExecutableCode::~ExecutableCode() {
    reset();
}

ExecutableCode::ExecutableCode(ExecutableCode&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

ExecutableCode& ExecutableCode::operator=(ExecutableCode&& other) noexcept {
    if (this != &other) {
        reset();
        base_ = std::exchange(other.base_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

void ExecutableCode::reset() {
    if (base_ != nullptr) {
        asmjit::VirtMem::release(base_, mapped_);
        base_ = nullptr;
        size_ = 0;
        mapped_ = 0;
    }
}

} // namespace N64Quorix

namespace N64Quorix::jit {

// --- Emitter ---------------------------------------------------------------------------------

Emitter::Emitter() : error_flag_(error_) {
    if (code_.init(asmjit::Environment::host()) != asmjit::kErrorOk) {
        error_ = true;
    }
    code_.setErrorHandler(&error_flag_);
    a_ = std::make_unique<x86::Assembler>(&code_);
}

Emitter::~Emitter() = default;

x86::Gp Emitter::gp(Reg r) const {
    switch (r) {
#ifdef _WIN32
    case Reg::R0: return x86::rcx;
    case Reg::R1: return x86::rdx;
    case Reg::R2: return x86::r8;
    case Reg::R3: return x86::r9;
#else
    case Reg::R0: return x86::rdi;
    case Reg::R1: return x86::rsi;
    case Reg::R2: return x86::rdx;
    case Reg::R3: return x86::rcx;
#endif
    case Reg::S0: return x86::rbx;
    case Reg::S1: return x86::r12;
    case Reg::S2: return x86::r13;
    case Reg::S3: return x86::r14;
    case Reg::S4: return x86::r15;
    }
    return x86::rax;
}

x86::Mem Emitter::mem(const Opnd& o, unsigned size) {
    switch (o.kind) {
    case Opnd::Kind::Mem: return x86::ptr(gp(o.reg), o.disp, size);
    case Opnd::Kind::MemIndex: return x86::ptr(gp(o.reg), gp(o.index), 0, 0, size);
    case Opnd::Kind::MemAbs:
        a_->mov(x86::r11, Imm(reinterpret_cast<std::uint64_t>(o.abs)));
        return x86::ptr(x86::r11, 0, size);
    default: error_ = true; return x86::ptr(x86::rax, 0, size);
    }
}

void Emitter::load64(const x86::Gp& dst, const Opnd& src) {
    switch (src.kind) {
    case Opnd::Kind::Reg:
        if (gp(src.reg) != dst)
            a_->mov(dst, gp(src.reg));
        break;
    case Opnd::Kind::Imm: a_->mov(dst, Imm(src.imm)); break;
    case Opnd::Kind::FR0: a_->movq(dst, x86::xmm0); break;
    default: a_->mov(dst, mem(src, 8)); break;
    }
}

void Emitter::store64(const Opnd& dst, const x86::Gp& src) {
    switch (dst.kind) {
    case Opnd::Kind::Reg:
        if (gp(dst.reg) != src)
            a_->mov(gp(dst.reg), src);
        break;
    case Opnd::Kind::FR0: a_->movq(x86::xmm0, src); break;
    case Opnd::Kind::Imm: error_ = true; break;
    default: a_->mov(mem(dst, 8), src); break;
    }
}

void Emitter::enter() {
    a_->push(x86::rbx);
    a_->push(x86::r12);
    a_->push(x86::r13);
    a_->push(x86::r14);
    a_->push(x86::r15);
    if (shadow_space != 0) {
        a_->sub(x86::rsp, shadow_space);
    }
}

void Emitter::return_void() {
    if (shadow_space != 0) {
        a_->add(x86::rsp, shadow_space);
    }
    a_->pop(x86::r15);
    a_->pop(x86::r14);
    a_->pop(x86::r13);
    a_->pop(x86::r12);
    a_->pop(x86::rbx);
    a_->ret();
}

void Emitter::mov(const Opnd& dst, const Opnd& src) {
    if (dst.kind == Opnd::Kind::Reg) {
        load64(gp(dst.reg), src);
        return;
    }
    if (dst.is_mem() && src.is_imm() && fits_i32(src.imm)) {
        a_->mov(mem(dst, 8), Imm(src.imm));
        return;
    }
    load64(x86::rax, src);
    store64(dst, x86::rax);
}

void Emitter::load32(const Opnd& src) {
    switch (src.kind) {
    case Opnd::Kind::Reg: a_->mov(x86::eax, gp(src.reg).r32()); break;
    case Opnd::Kind::Imm: a_->mov(x86::eax, Imm(static_cast<std::uint32_t>(src.imm))); break;
    case Opnd::Kind::FR0: a_->movd(x86::eax, x86::xmm0); break;
    default: a_->mov(x86::eax, mem(src, 4)); break;
    }
}

void Emitter::mov32(const Opnd& dst, const Opnd& src) {
    load32(src);
    switch (dst.kind) {
    case Opnd::Kind::Reg: a_->mov(gp(dst.reg).r32(), x86::eax); break;
    case Opnd::Kind::FR0: a_->movd(x86::xmm0, x86::eax); break;
    case Opnd::Kind::Imm: error_ = true; break;
    default: a_->mov(mem(dst, 4), x86::eax); break;
    }
}

void Emitter::mov_s32(const Opnd& dst, const Opnd& src) {
    switch (src.kind) {
    case Opnd::Kind::Reg: a_->movsxd(x86::rax, gp(src.reg).r32()); break;
    case Opnd::Kind::Imm: a_->mov(x86::rax, Imm(static_cast<std::int64_t>(static_cast<std::int32_t>(src.imm)))); break;
    case Opnd::Kind::FR0:
        a_->movd(x86::eax, x86::xmm0);
        a_->movsxd(x86::rax, x86::eax);
        break;
    default: a_->movsxd(x86::rax, mem(src, 4)); break;
    }
    store64(dst, x86::rax);
}

void Emitter::mov_s16(const Opnd& dst, const Opnd& src) {
    switch (src.kind) {
    case Opnd::Kind::Reg: a_->movsx(x86::rax, gp(src.reg).r16()); break;
    case Opnd::Kind::Imm: a_->mov(x86::rax, Imm(static_cast<std::int64_t>(static_cast<std::int16_t>(src.imm)))); break;
    default: a_->movsx(x86::rax, mem(src, 2)); break;
    }
    store64(dst, x86::rax);
}

void Emitter::apply(x86::Inst::Id inst, bool wide, const Opnd& b) {
    const x86::Gp acc = wide ? x86::Gp(x86::rax) : x86::Gp(x86::eax);
    switch (b.kind) {
    case Opnd::Kind::Imm:
        if (wide && !fits_i32(b.imm)) {
            a_->mov(x86::r10, Imm(b.imm));
            a_->emit(inst, acc, x86::r10);
        } else {
            a_->emit(inst, acc, Imm(wide ? b.imm : static_cast<std::int32_t>(b.imm)));
        }
        break;
    case Opnd::Kind::Reg: a_->emit(inst, acc, wide ? gp(b.reg) : gp(b.reg).r32()); break;
    case Opnd::Kind::FR0:
        a_->movq(x86::r10, x86::xmm0);
        a_->emit(inst, acc, wide ? x86::Gp(x86::r10) : x86::Gp(x86::r10d));
        break;
    default: a_->emit(inst, acc, mem(b, wide ? 8 : 4)); break;
    }
}

void Emitter::shift(x86::Inst::Id inst, bool wide, const Opnd& count) {
    const x86::Gp acc = wide ? x86::Gp(x86::rax) : x86::Gp(x86::eax);
    if (count.is_imm()) {
        a_->emit(inst, acc, Imm(count.imm & (wide ? 63 : 31)));
        return;
    }
    load64(x86::r10, count);
    a_->mov(x86::r11, x86::rcx);
    a_->mov(x86::ecx, x86::r10d);
    a_->emit(inst, acc, x86::cl);
    a_->mov(x86::rcx, x86::r11);
}

void Emitter::op2(Op2 op, const Opnd& dst, const Opnd& a, const Opnd& b) {
    const bool wide = op <= Op2::ROTL;
    if (wide) {
        load64(x86::rax, a);
    } else {
        load32(a);
    }
    switch (op) {
    case Op2::ADD:
    case Op2::ADD32: apply(x86::Inst::kIdAdd, wide, b); break;
    case Op2::SUB:
    case Op2::SUB32: apply(x86::Inst::kIdSub, wide, b); break;
    case Op2::AND:
    case Op2::AND32: apply(x86::Inst::kIdAnd, wide, b); break;
    case Op2::OR:
    case Op2::OR32: apply(x86::Inst::kIdOr, wide, b); break;
    case Op2::XOR: apply(x86::Inst::kIdXor, wide, b); break;
    case Op2::SHL:
    case Op2::SHL32: shift(x86::Inst::kIdShl, wide, b); break;
    case Op2::LSHR:
    case Op2::LSHR32: shift(x86::Inst::kIdShr, wide, b); break;
    case Op2::ASHR: shift(x86::Inst::kIdSar, wide, b); break;
    case Op2::ROTL: shift(x86::Inst::kIdRol, wide, b); break;
    }
    if (wide) {
        store64(dst, x86::rax);
    } else if (dst.kind == Opnd::Kind::Reg) {
        a_->mov(gp(dst.reg).r32(), x86::eax);
    } else if (dst.is_mem()) {
        a_->mov(mem(dst, 4), x86::eax);
    } else {
        error_ = true;
    }
}

void Emitter::op_flags(Cond cond, const Opnd& dst, const Opnd& a, const Opnd& b) {
    load64(x86::rax, a);
    apply(x86::Inst::kIdCmp, true, b);
    a_->set(cc(cond), x86::al);
    a_->movzx(x86::eax, x86::al);
    store64(dst, x86::rax);
}

void Emitter::muldiv(MulDiv op) {
    a_->mov(x86::r11, x86::rdx);
    load64(x86::rax, Opnd::r(Reg::R0));
    load64(x86::r10, Opnd::r(Reg::R1));
    switch (op) {
    case MulDiv::LMUL_SW: a_->imul(x86::r10); break;
    case MulDiv::LMUL_UW: a_->mul(x86::r10); break;
    case MulDiv::DIVMOD_SW:
        a_->cqo();
        a_->idiv(x86::r10);
        break;
    case MulDiv::DIVMOD_UW:
        a_->xor_(x86::edx, x86::edx);
        a_->div(x86::r10);
        break;
    case MulDiv::DIVMOD_UW32:
        a_->xor_(x86::edx, x86::edx);
        a_->div(x86::r10d);
        break;
    }
    a_->mov(x86::r10, x86::rdx);
    a_->mov(x86::rdx, x86::r11);
    store64(Opnd::r(Reg::R0), x86::rax);
    store64(Opnd::r(Reg::R1), x86::r10);
}

void Emitter::loadf(const x86::Xmm& dst, bool dbl, const Opnd& src) {
    switch (src.kind) {
    case Opnd::Kind::FR0:
        if (dst != x86::xmm0)
            a_->movaps(dst, x86::xmm0);
        break;
    case Opnd::Kind::Reg: a_->movq(dst, gp(src.reg)); break;
    case Opnd::Kind::Imm:
        a_->mov(x86::r10, Imm(src.imm));
        a_->movq(dst, x86::r10);
        break;
    default:
        if (dbl) {
            a_->movsd(dst, mem(src, 8));
        } else {
            a_->movss(dst, mem(src, 4));
        }
        break;
    }
}

void Emitter::storef(const Opnd& dst, bool dbl, const x86::Xmm& src) {
    switch (dst.kind) {
    case Opnd::Kind::FR0:
        if (src != x86::xmm0)
            a_->movaps(x86::xmm0, src);
        break;
    case Opnd::Kind::Reg:
        if (dbl) {
            a_->movq(gp(dst.reg), src);
        } else {
            a_->movd(gp(dst.reg).r32(), src);
        }
        break;
    case Opnd::Kind::Imm: error_ = true; break;
    default:
        if (dbl) {
            a_->movsd(mem(dst, 8), src);
        } else {
            a_->movss(mem(dst, 4), src);
        }
        break;
    }
}

void Emitter::fop1(FOp1 op, bool dbl, const Opnd& dst, const Opnd& src) {
    const x86::Xmm t = x86::xmm4;
    switch (op) {
    case FOp1::MOV:
        loadf(t, dbl, src);
        storef(dst, dbl, t);
        return;
    case FOp1::NEG:
    case FOp1::ABS:
        loadf(t, dbl, src);
        a_->movq(x86::rax, t);
        if (dbl) {
            if (op == FOp1::NEG)
                a_->btc(x86::rax, Imm(63));
            else
                a_->btr(x86::rax, Imm(63));
        } else {
            if (op == FOp1::NEG)
                a_->xor_(x86::eax, Imm(0x80000000u));
            else
                a_->and_(x86::eax, Imm(0x7FFFFFFF));
        }
        a_->movq(t, x86::rax);
        storef(dst, dbl, t);
        return;
    case FOp1::SQRT:
        loadf(t, dbl, src);
        if (dbl)
            a_->sqrtsd(t, t);
        else
            a_->sqrtss(t, t);
        storef(dst, dbl, t);
        return;
    case FOp1::CONV_F_FROM_S32:
    case FOp1::CONV_F_FROM_S64: {
        const bool wide = op == FOp1::CONV_F_FROM_S64;
        if (src.kind == Opnd::Kind::Reg || src.kind == Opnd::Kind::Imm || src.kind == Opnd::Kind::FR0) {
            load64(x86::rax, src);
            const x86::Gp s = wide ? x86::Gp(x86::rax) : x86::Gp(x86::eax);
            if (dbl)
                a_->cvtsi2sd(t, s);
            else
                a_->cvtsi2ss(t, s);
        } else {
            const x86::Mem m = mem(src, wide ? 8 : 4);
            if (dbl)
                a_->cvtsi2sd(t, m);
            else
                a_->cvtsi2ss(t, m);
        }
        storef(dst, dbl, t);
        return;
    }
    case FOp1::CONV_F64_FROM_F32:
        loadf(t, false, src);
        a_->cvtss2sd(t, t);
        storef(dst, true, t);
        return;
    case FOp1::CONV_F32_FROM_F64:
        loadf(t, true, src);
        a_->cvtsd2ss(t, t);
        storef(dst, false, t);
        return;
    case FOp1::CONV_S32_FROM_F:
        loadf(t, dbl, src);
        if (dbl)
            a_->cvttsd2si(x86::eax, t);
        else
            a_->cvttss2si(x86::eax, t);
        if (dst.kind == Opnd::Kind::Reg) {
            a_->mov(gp(dst.reg).r32(), x86::eax);
        } else if (dst.is_mem()) {
            a_->mov(mem(dst, 4), x86::eax);
        } else {
            error_ = true;
        }
        return;
    }
}

void Emitter::fop2(FOp2 op, bool dbl, const Opnd& dst, const Opnd& a, const Opnd& b) {
    loadf(x86::xmm4, dbl, a);
    loadf(x86::xmm5, dbl, b);
    switch (op) {
    case FOp2::ADD:
        if (dbl)
            a_->addsd(x86::xmm4, x86::xmm5);
        else
            a_->addss(x86::xmm4, x86::xmm5);
        break;
    case FOp2::SUB:
        if (dbl)
            a_->subsd(x86::xmm4, x86::xmm5);
        else
            a_->subss(x86::xmm4, x86::xmm5);
        break;
    case FOp2::MUL:
        if (dbl)
            a_->mulsd(x86::xmm4, x86::xmm5);
        else
            a_->mulss(x86::xmm4, x86::xmm5);
        break;
    case FOp2::DIV:
        if (dbl)
            a_->divsd(x86::xmm4, x86::xmm5);
        else
            a_->divss(x86::xmm4, x86::xmm5);
        break;
    }
    storef(dst, dbl, x86::xmm4);
}

void Emitter::fop_flags(FCond cond, bool dbl, const Opnd& dst, const Opnd& a, const Opnd& b) {
    loadf(x86::xmm4, dbl, a);
    loadf(x86::xmm5, dbl, b);
    auto ucomi = [&](const x86::Xmm& l, const x86::Xmm& r) {
        if (dbl)
            a_->ucomisd(l, r);
        else
            a_->ucomiss(l, r);
    };
    switch (cond) {
    case FCond::EQUAL:
        // Equal and ordered: ZF set and PF (unordered) clear.
        ucomi(x86::xmm4, x86::xmm5);
        a_->sete(x86::al);
        a_->setnp(x86::r10b);
        a_->and_(x86::al, x86::r10b);
        break;
    case FCond::LESS:
        // a < b as b > a: CF and ZF clear, which an unordered result never gives.
        ucomi(x86::xmm5, x86::xmm4);
        a_->seta(x86::al);
        break;
    case FCond::LESS_EQUAL:
        ucomi(x86::xmm5, x86::xmm4);
        a_->setae(x86::al);
        break;
    }
    a_->movzx(x86::eax, x86::al);
    store64(dst, x86::rax);
}

void Emitter::load_guest(Load kind, Reg dst, Reg addr) {
    a_->lea(x86::eax, x86::ptr(gp(addr), INT32_MIN));
    int width = 1;
    switch (kind) {
    case Load::S16:
    case Load::U16: width = 2; break;
    case Load::S32:
    case Load::U32: width = 4; break;
    case Load::W64: width = 8; break;
    default: break;
    }
    if (width > 1) {
        a_->and_(x86::eax, Imm(-width));
    }
    const x86::Gp d = gp(dst);
    const x86::Gp base = gp(Reg::S0);
    switch (kind) {
    case Load::S8: a_->movsx(d, x86::byte_ptr(base, x86::rax)); break;
    case Load::U8: a_->movzx(d.r32(), x86::byte_ptr(base, x86::rax)); break;
    case Load::S16: a_->movsx(d, x86::word_ptr(base, x86::rax)); break;
    case Load::U16: a_->movzx(d.r32(), x86::word_ptr(base, x86::rax)); break;
    case Load::S32: a_->movsxd(d, x86::dword_ptr(base, x86::rax)); break;
    case Load::U32: a_->mov(d.r32(), x86::dword_ptr(base, x86::rax)); break;
    case Load::W64: a_->mov(d, x86::qword_ptr(base, x86::rax)); break;
    }
}

void Emitter::store_guest(int width, Reg addr, const Opnd& src) {
    if (width == 8) {
        load64(x86::r10, src);
    } else {
        switch (src.kind) {
        case Opnd::Kind::Reg: a_->mov(x86::r10d, gp(src.reg).r32()); break;
        case Opnd::Kind::Imm: a_->mov(x86::r10d, Imm(static_cast<std::uint32_t>(src.imm))); break;
        case Opnd::Kind::FR0: a_->movd(x86::r10d, x86::xmm0); break;
        default: a_->mov(x86::r10d, mem(src, 4)); break;
        }
    }
    a_->lea(x86::eax, x86::ptr(gp(addr), INT32_MIN));
    if (width > 1) {
        a_->and_(x86::eax, Imm(-width));
    }
    const x86::Gp base = gp(Reg::S0);
    switch (width) {
    case 1: a_->mov(x86::byte_ptr(base, x86::rax), x86::r10b); break;
    case 2: a_->mov(x86::word_ptr(base, x86::rax), x86::r10w); break;
    case 4: a_->mov(x86::dword_ptr(base, x86::rax), x86::r10d); break;
    default: a_->mov(x86::qword_ptr(base, x86::rax), x86::r10); break;
    }
}

Label Emitter::new_label() {
    return a_->newLabel();
}
void Emitter::bind(const Label& label) {
    a_->bind(label);
}
bool Emitter::is_bound(const Label& label) const {
    return code_.isLabelBound(label);
}
void Emitter::jump(const Label& label) {
    a_->jmp(label);
}

void Emitter::cmp_jump(Cond cond, const Opnd& a, const Opnd& b, const Label& label) {
    load64(x86::rax, a);
    apply(x86::Inst::kIdCmp, true, b);
    a_->j(cc(cond), label);
}

void Emitter::ijump(const Opnd& target) {
    load64(x86::rax, target);
    a_->jmp(x86::rax);
}

void Emitter::icall(const void* fn) {
    a_->mov(x86::rax, Imm(reinterpret_cast<std::uint64_t>(fn)));
    a_->call(x86::rax);
    store64(Opnd::r(Reg::R0), x86::rax);
}

void Emitter::icall_reg(Reg r) {
    a_->call(gp(r));
    store64(Opnd::r(Reg::R0), x86::rax);
}

void Emitter::tail_icall(const void* fn) {
    a_->mov(x86::rax, Imm(reinterpret_cast<std::uint64_t>(fn)));
    a_->jmp(x86::rax);
}

void Emitter::call_label(const Label& label) {
    a_->call(label);
}

void Emitter::call_slot(const std::uint64_t* slot) {
    a_->mov(x86::rax, Imm(reinterpret_cast<std::uint64_t>(slot)));
    a_->call(x86::qword_ptr(x86::rax));
}

ExecutableCode Emitter::generate() {
    if (error_ || code_.flatten() != asmjit::kErrorOk || code_.resolveUnresolvedLinks() != asmjit::kErrorOk) {
        return {};
    }
    const std::size_t size = code_.codeSize();
    const std::size_t page = asmjit::VirtMem::info().pageSize;
    const std::size_t mapped = size == 0 ? page : (size + page - 1) / page * page;
    void* p = nullptr;
    if (asmjit::VirtMem::alloc(&p, mapped, MemoryFlags::kAccessRW) != asmjit::kErrorOk || p == nullptr) {
        return {};
    }
    ExecutableCode out(static_cast<std::uint8_t*>(p), size, mapped);
    if (code_.relocateToBase(reinterpret_cast<std::uint64_t>(p)) != asmjit::kErrorOk ||
        code_.copyFlattenedData(p, mapped, asmjit::CopySectionFlags::kPadTargetBuffer) != asmjit::kErrorOk ||
        asmjit::VirtMem::protect(p, mapped, MemoryFlags::kAccessRX) != asmjit::kErrorOk) {
        return {};
    }
    asmjit::VirtMem::flushInstructionCache(p, size);
    return out;
}

std::uint64_t Emitter::label_offset(const Label& label) const {
    return code_.labelOffsetFromBase(label);
}

} // namespace N64Quorix::jit
