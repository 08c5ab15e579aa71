// Calls a native function the way translated code would: arguments in a0-a3 and on a guest
// stack from sp+16, results read from v0, v1 and f0.
#pragma once

#include "guestos/guest_context.h"

#include <cstdint>
#include <initializer_list>
#include <span>

namespace quorix_testing {

struct CallResult {
    std::int64_t v0 = 0;
    std::int64_t v1 = 0;
    float f0 = 0.0f; // f0 as a single
    double d0 = 0.0; // f0 as a double
    std::uint64_t v0v1() const {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(v0)) << 32) | static_cast<std::uint32_t>(v1);
    }
};

class GuestCall {
public:
    // `stack_top` is the guest address just above the stack the call may use.
    explicit GuestCall(std::uint8_t* rdram, std::uint32_t stack_top = 0x807FFF00u);

    // The context the next call uses; set floats (f12, f14) or other registers here first.
    GuestContext& ctx() { return ctx_; }

    // The guest stack pointer the call receives.
    std::uint32_t sp() const { return sp_; }

    // Calls `fn` with 32-bit arguments: the first four in a0-a3 (sign-extended), the rest as
    // words at sp+16, sp+20 and so on. Registers other than a0-a3, sp and the results keep
    // what ctx() holds.
    CallResult call(NativeFunction fn, std::initializer_list<std::uint32_t> args = {});
    // The same with arguments worked out at run time.
    CallResult call(NativeFunction fn, std::span<const std::uint32_t> args);

private:
    std::uint8_t* rdram_;
    std::uint32_t sp_;
    GuestContext ctx_;
};

} // namespace quorix_testing
