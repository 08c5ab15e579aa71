// Native trampolines: a NativeFunction that calls a target with one more, fixed argument.
#include "emitter.h"
#include "n64quorix/live_generator.h"

namespace N64Quorix {

NativeTrampoline build_trampoline(TrampolineTarget target, std::uint64_t value) {
    jit::Emitter e;
    const jit::Label entry = e.new_label();
    e.bind(entry);
    // The arguments are already in place; add the third and jump, so the target returns
    // straight to the trampoline's caller.
    e.mov(jit::Opnd::r(jit::Reg::R2), jit::Opnd::i(static_cast<std::int64_t>(value)));
    e.tail_icall(reinterpret_cast<const void*>(target));
    NativeTrampoline t;
    t.code = e.generate();
    if (t.code) {
        t.func = reinterpret_cast<NativeFunction>(t.code.base() + e.label_offset(entry));
    }
    return t;
}

void free_trampoline(NativeTrampoline& trampoline) {
    trampoline.code.reset();
    trampoline.func = nullptr;
}

} // namespace N64Quorix
