// Helpers that the display-group drawer, the text images and the element drawers share: reads of
// guest tables that answer 0 outside guest memory, calls with stack arguments, the menu's text
// drawer and the filling of a text slot that never runs past the slot's 80 bytes.
#pragma once

#include "../menu_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/text.h"

#include <cstdint>
#include <initializer_list>

namespace tvn2::menu::detail {

// Table and record reads whose address comes from guest data: 0 outside guest memory.
inline std::uint32_t word_or_0(const std::uint8_t* rdram, std::uint32_t a) {
    return readable(a, 4) ? lw(rdram, a) : 0u;
}
inline std::uint16_t half_or_0(const std::uint8_t* rdram, std::uint32_t a) {
    return readable(a, 2) ? lhu(rdram, a) : std::uint16_t{0};
}
inline std::uint8_t byte_or_0(const std::uint8_t* rdram, std::uint32_t a) {
    return readable(a, 1) ? lbu(rdram, a) : std::uint8_t{0};
}
inline std::int32_t signed_half_or_0(const std::uint8_t* rdram, std::uint32_t a) {
    return static_cast<std::int16_t>(half_or_0(rdram, a));
}
inline std::int32_t signed_byte_or_0(const std::uint8_t* rdram, std::uint32_t a) {
    return static_cast<std::int8_t>(byte_or_0(rdram, a));
}

// Calls `fn` with a0-a3 and the words `stack` at sp+16, sp+20, ... of a frame of its own.
inline std::uint32_t call_stack(std::uint8_t* rdram, GuestContext* ctx, NativeFunction fn, std::uint32_t a0,
                                std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                std::initializer_list<std::uint32_t> stack) {
    StackFrame frame(ctx, 0x18u + 4u * static_cast<std::uint32_t>(stack.size()) + 8u);
    int i = 4;
    for (const std::uint32_t w : stack) {
        set_stack_arg(rdram, ctx, i++, w);
    }
    return call(rdram, ctx, fn, a0, a1, a2, a3);
}

// The menu's text drawer (func_80128620) at cursor word `c`: v0 the drawn width.
inline std::uint32_t draw_text(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t c, std::uint32_t text,
                               std::int32_t x, std::int32_t y, std::int32_t max_width, std::uint32_t flags) {
    return call_stack(rdram, ctx, func_80128620, c, text, u32(x), u32(y), {u32(max_width), flags});
}

inline std::uint32_t message(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t id) {
    return call(rdram, ctx, func_800E9EE8, id);
}

// Appends texts to a new text slot. The slot holds 80 bytes: a text that would run past them is
// cut there, so a long message or name never reaches the keys of the slot or the next slot.
class SlotText {
public:
    SlotText(std::uint8_t* rdram, std::uint32_t slot) : rdram_(rdram), at_(slot), end_(slot + text_slot_key1 - 1u) {}
    // Appends the text at `text` (nothing for address 0), leaving a NUL after it.
    void add(std::uint32_t text) {
        for (std::uint32_t p = text; text != 0 && at_ < end_ && readable(p, 1); ++p) {
            const std::uint8_t c = lbu(rdram_, p);
            if (c == 0) {
                break;
            }
            sb(rdram_, at_++, c);
        }
        sb(rdram_, at_, 0);
    }
    // Ends the text here and starts the next one after its NUL.
    void next() {
        sb(rdram_, at_, 0);
        if (at_ < end_) {
            ++at_;
        }
        sb(rdram_, at_, 0);
    }

private:
    std::uint8_t* rdram_;
    std::uint32_t at_;
    std::uint32_t end_; // the last byte of the text area, kept for the NUL
};

// The text slot keyed (k1, k2) and whether it still waits for its text; slot 0 when none is free.
struct Slot {
    std::uint32_t address = 0;
    bool fresh = false;
};
inline Slot text_slot(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t k1, std::uint32_t k2) {
    Slot s;
    s.address = call(rdram, ctx, func_80006E20, k1, k2);
    s.fresh = s.address != 0 && lbu(rdram, s.address) == 0xFFu;
    return s;
}

} // namespace tvn2::menu::detail
