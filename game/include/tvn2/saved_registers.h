// Keeps callee-saved registers of a translated routine for a scope.
#pragma once

#include "guestos/guest_context.h"

#include <cstdint>

namespace tvn2 {

// Keeps s0 .. s(Count-1) for a scope: a routine that sets them to fall into one of its second
// entries restores them when it returns, as its own epilogue does. Count is how many of them the
// routine's epilogue restores.
template <int Count> class CalleeSavedRegisters {
    static_assert(Count > 0 && Count <= 8, "s0-s7 are the callee-saved registers");

public:
    explicit CalleeSavedRegisters(GuestContext* ctx) : ctx_(ctx) {
        for (int i = 0; i < Count; ++i) {
            saved_[i] = ctx->r[16 + i];
        }
    }
    ~CalleeSavedRegisters() {
        for (int i = 0; i < Count; ++i) {
            ctx_->r[16 + i] = saved_[i];
        }
    }
    CalleeSavedRegisters(const CalleeSavedRegisters&) = delete;
    CalleeSavedRegisters& operator=(const CalleeSavedRegisters&) = delete;

private:
    GuestContext* ctx_;
    std::int64_t saved_[Count];
};

} // namespace tvn2
