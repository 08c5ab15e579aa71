/*
 * Calls a native routine as guest code would: arguments laid out in registers and guest stack,
 * results read back from the context, which persists between calls.
 */
#include "quorix_testing/guest_call.h"

#include "guestos/guest_memory.h"

namespace quorix_testing {

GuestCall::GuestCall(std::uint8_t* rdram, std::uint32_t stack_top) : rdram_(rdram), sp_((stack_top - 0x100u) & ~7u) {
    init_guest_context(&ctx_);
}

CallResult GuestCall::call(NativeFunction fn, std::initializer_list<std::uint32_t> args) {
    return call(fn, std::span<const std::uint32_t>(args.begin(), args.size()));
}

CallResult GuestCall::call(NativeFunction fn, std::span<const std::uint32_t> args) {
    unsigned i = 0;
    for (std::uint32_t a : args) {
        if (i < 4) {
            ctx_.r[4 + i] = sign_extend32(a);
        } else {
            // Stack slots keep the argument's own index: the fifth (i = 4) lands at sp_ + 16,
            // leaving the first 16 bytes unwritten.
            guestos::store_u32(rdram_, guestos::sign_extend_addr(sp_ + 4u * i), a);
        }
        ++i;
    }
    ctx_.r29 = guestos::sign_extend_addr(sp_);
    fn(rdram_, &ctx_);
    CallResult r;
    r.v0 = ctx_.r2;
    r.v1 = ctx_.r3;
    r.f0 = ctx_.f0.fl;
    r.d0 = ctx_.f0.d;
    return r;
}

} // namespace quorix_testing
