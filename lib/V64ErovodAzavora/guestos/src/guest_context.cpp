// Fresh contexts, context copies and the coprocessor-0 status register.
#include "guestos/guest_context.h"

#include "guestos/guest_context_copy.h"

#include <cstdio>
#include <cstdlib>

#if defined(GUESTOS_WIDE_CONTEXT_COPY)
namespace guestos {
// Asked here, not in the header's users: the processor's answer does not change while it runs.
// __builtin_cpu_supports checks that the system saves the 32-byte registers too.
const bool wide_context_copy = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();
} // namespace guestos
#endif

void init_guest_context(GuestContext* ctx) {
    std::memset(ctx, 0, sizeof(GuestContext));
    ctx->f_odd = reinterpret_cast<std::uint8_t*>(ctx) + 260;
}

void copy_guest_context(GuestContext* dst, const GuestContext* src) {
    guestos::copy_guest_context_inline(dst, src);
}

void cop0_status_write(GuestContext* ctx, std::uint32_t value) {
    std::uint32_t changed = value ^ ctx->status_reg;
    if ((changed & status_fr_bit) != 0) {
        const std::uint8_t fr = (value & status_fr_bit) != 0 ? 1 : 0;
        ctx->f_odd = reinterpret_cast<std::uint8_t*>(ctx) + 260 + 4 * fr;
        ctx->fr_mode = fr;
        changed &= ~status_fr_bit;
    }
    if (changed != 0) {
        std::printf("Unhandled status register bits changed: 0x%08X\n", changed);
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(1);
    }
    ctx->status_reg = value;
}

std::int64_t cop0_status_read(GuestContext* ctx) {
    return sign_extend32(ctx->status_reg);
}
