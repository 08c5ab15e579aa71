// Front-end overlay: message texts and the formatters of shown values. A message id resolves to
// a NUL-terminated text: ids 0xF0BF-0xF1F4 from the overlay's pointer table, the others from the
// text bank (an asset file in the resource cache) whose range holds them, the empty text when
// none does. The formatters write times, dates, eighths and five-digit numbers; their cached
// forms keep each text in a slot of the main segment's text table, formatted once.
//
// Range tables and banks are guest data: a bank's file number only reaches the resource cache,
// which refuses numbers outside the asset table, and a bank that cannot be had gives the empty
// text.
#include "frontend_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/text.h"
#include "tvn2/text_support.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::frontend;

namespace {

constexpr std::uint8_t new_slot_mark = 0xFF;

// The end of the text slot a cached form is being formatted into, 0 when no slot is. A message's
// text is guest data of any length: in a slot, the pieces are cut where the slot's text space ends
// (its last byte kept for the NUL), so a long text never runs into the next slot or past the table.
thread_local std::uint32_t slot_end = 0;

class SlotBound {
public:
    explicit SlotBound(std::uint32_t slot) : saved_(slot_end) { slot_end = slot + text_slot_contents; }
    ~SlotBound() { slot_end = saved_; }
    SlotBound(const SlotBound&) = delete;
    SlotBound& operator=(const SlotBound&) = delete;

private:
    std::uint32_t saved_;
};

// Copies the text at `text` to `dest`, within the slot bound when one is set; the address of the
// copied NUL (the bound's last byte when the text was cut).
std::uint32_t bounded_copy(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t dest, std::uint32_t text) {
    if (slot_end == 0) {
        return call(rdram, ctx, func_80006C78, dest, text);
    }
    if (dest >= slot_end) {
        return dest;
    }
    return text::copy_text(rdram, dest, text, slot_end - dest - 1);
}

std::uint32_t message_text(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t id) {
    return call(rdram, ctx, func_800E9EE8, id);
}

// Appends the text of message `id` at `dest`; the address of the copied NUL.
std::uint32_t put_message(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t dest, std::uint32_t id) {
    const std::uint32_t text = message_text(rdram, ctx, id);
    return bounded_copy(rdram, ctx, dest, text);
}

std::uint32_t put_text(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t dest, std::uint32_t text) {
    return bounded_copy(rdram, ctx, dest, text);
}

// The plain decimal digits of `value`; the address of the NUL. Within a slot bound the digits are
// made on the stack first and copied in as a text.
std::uint32_t put_number(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t dest, std::int32_t value) {
    if (slot_end == 0) {
        return call(rdram, ctx, func_80008424, dest, static_cast<std::uint32_t>(value), 0);
    }
    StackFrame frame(ctx, 0x30);
    const std::uint32_t digits = frame.at(0x10);
    call(rdram, ctx, func_80008424, digits, static_cast<std::uint32_t>(value), 0);
    return bounded_copy(rdram, ctx, dest, digits);
}

std::uint32_t put_char(std::uint8_t* rdram, std::uint32_t dest, std::uint8_t c) {
    if (slot_end != 0 && dest + 1 >= slot_end) {
        return dest;
    }
    sb(rdram, dest, c);
    sb(rdram, dest + 1, 0);
    return dest + 1;
}

// The value with a leading "0" below 10.
std::uint32_t put_two_digits(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t dest, std::int32_t value) {
    if (value < 10) {
        dest = put_char(rdram, dest, '0');
    }
    return put_number(rdram, ctx, dest, value);
}

// The value with a leading space below 10 when `pad` is set.
std::uint32_t put_padded(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t dest, std::int32_t value, bool pad) {
    if (pad && value < 10) {
        dest = put_char(rdram, dest, ' ');
    }
    return put_number(rdram, ctx, dest, value);
}

// The slot of keys (k1, k2), or 0; formatted by `format` when it is new.
template <typename Format>
std::uint32_t cached(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t k1, std::uint32_t k2, Format&& format) {
    const std::uint32_t slot = call(rdram, ctx, func_80006E20, k1, k2);
    if (slot == 0) {
        return empty_text;
    }
    if (lbu(rdram, slot) == new_slot_mark) {
        SlotBound bound(slot);
        format(slot);
    }
    return slot;
}

} // namespace

// a0 cursor, a1 message id, a2 image flags: the texture load of the image named by the message's
// text (func_800F260C); v0 = its record or 0.
void func_800E9E64(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t cursor = reg32(ctx->r4);
    const std::uint32_t flags = reg32(ctx->r6);
    const std::uint32_t text = message_text(rdram, ctx, reg32(ctx->r5));
    set_result32(ctx, call(rdram, ctx, func_800F260C, cursor, text, flags));
}

// a0 message id, a1 load flags: v0 = the resource named by the message's text, or 0.
void func_800E9EB8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t flags = reg32(ctx->r5);
    const std::uint32_t text = message_text(rdram, ctx, reg32(ctx->r4));
    set_result32(ctx, call(rdram, ctx, func_800F0C80, text, flags));
}

// a0 message id: v0 = its text (the empty text when no table or bank holds it).
void func_800E9EE8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::int32_t id = static_cast<std::int32_t>(reg32(ctx->r4));
    const std::uint32_t n = static_cast<std::uint32_t>(id) - first_table_message;
    if (n < table_messages) {
        set_result32(ctx, lw(rdram, message_pointer_table + 4u * n));
        return;
    }
    set_result32(ctx, empty_text);
    for (std::uint32_t i = 0; i < message_ranges; ++i) {
        const std::uint32_t r = message_range_table + 6u * i;
        const std::int32_t first = lhu(rdram, r);
        const std::int32_t last = lhu(rdram, r + 2);
        if (first <= id && id <= last) {
            const std::uint32_t bank = call(rdram, ctx, func_800F0C80, lhu(rdram, r + 4), 0);
            if (bank != 0) {
                set_result32(ctx, bank + lhu(rdram, bank + 2u * static_cast<std::uint32_t>(id - first)));
            } else {
                set_result32(ctx, empty_text);
            }
            return;
        }
    }
}

// a0 destination, a1 message id: copies the message's text; v0 = the address of the copied NUL.
void func_800E9FB0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    set_result32(ctx, put_message(rdram, ctx, reg32(ctx->r4), reg32(ctx->r5)));
}

// a0 destination, a1 time t (hundreds x 6000 + minutes x 60 + seconds, unsigned): "[h 0xF1A7]
// mm 0xF1A9 ss 0xF1AA" with two-digit minutes and seconds.
void func_800E9FE4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    std::uint32_t p = reg32(ctx->r4);
    const std::uint32_t t = reg32(ctx->r5);
    const std::uint32_t h = t / 6000u;
    const std::uint32_t m = t / 60u - 100u * h;
    const std::uint32_t s = t % 60u;
    if (h != 0) {
        p = put_number(rdram, ctx, p, static_cast<std::int32_t>(h));
        p = put_message(rdram, ctx, p, message_hours);
    }
    p = put_two_digits(rdram, ctx, p, static_cast<std::int32_t>(m));
    p = put_message(rdram, ctx, p, message_minutes);
    p = put_two_digits(rdram, ctx, p, static_cast<std::int32_t>(s));
    put_message(rdram, ctx, p, message_seconds);
}

// a0 hundreds, a1 0-99, a2 0-59: v0 = the cached time text of a0 x 6000 + a1 x 60 + a2.
void func_800EA11C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t t = reg32(ctx->r4) * 6000u + reg32(ctx->r5) * 60u + reg32(ctx->r6);
    set_result32(ctx, cached(rdram, ctx, t | 0x10000u, 12,
                             [&](std::uint32_t slot) { call(rdram, ctx, func_800E9FE4, slot, t); }));
}

// a0 destination, a1 date (day bits 0-4, month 5-8, year - 1950 bits 9-15), a2 pad flag: "year
// sep month sep day", month and day with a leading space below 10 under the pad flag.
void func_800EA1B4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    std::uint32_t p = reg32(ctx->r4);
    const std::int32_t d = static_cast<std::int32_t>(reg32(ctx->r5));
    const bool pad = reg32(ctx->r6) != 0;
    const std::int32_t year = 1950 + (d >> 9) % 100;
    const std::int32_t month = (d >> 5) & 15;
    const std::int32_t day = d & 31;
    p = put_number(rdram, ctx, p, year);
    p = put_text(rdram, ctx, p, date_separator);
    p = put_padded(rdram, ctx, p, month, pad);
    p = put_text(rdram, ctx, p, date_separator);
    put_padded(rdram, ctx, p, day, pad);
}

// a0 date, a1 pad flag: v0 = the cached date text (the text for 0 when a0 is 0).
void func_800EA304(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t d = reg32(ctx->r4);
    const std::uint32_t pad = reg32(ctx->r5);
    if (d == 0) {
        set_result32(ctx, date_zero_text);
        return;
    }
    set_result32(ctx, cached(rdram, ctx, d, pad != 0 ? 2 : 1,
                             [&](std::uint32_t slot) { call(rdram, ctx, func_800EA1B4, slot, d & 0xFFFFu, pad); }));
}

// a0 destination, a1 value in eighths, a2 pad flag: "w 0xF1A8 r0 0xF1A9" with the eighths as
// tenths (00, 10 ... 70), w with a leading space below 10 under the pad flag.
void func_800EA394(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    std::uint32_t p = reg32(ctx->r4);
    const std::int32_t v = static_cast<std::int32_t>(reg32(ctx->r5));
    const bool pad = reg32(ctx->r6) != 0;
    const std::int32_t w = v / 8;
    const std::int32_t r = v - 8 * w;
    p = put_padded(rdram, ctx, p, w, pad);
    p = put_message(rdram, ctx, p, message_eighths);
    if (r == 0) {
        p = put_char(rdram, p, '0');
    }
    p = put_number(rdram, ctx, p, r * 10);
    put_message(rdram, ctx, p, message_minutes);
}

// a0 value in eighths, a1 pad flag: v0 = the cached eighths text (the text for 255 when a0 is 255).
void func_800EA4A4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t v = reg32(ctx->r4);
    const std::uint32_t pad = reg32(ctx->r5);
    if (v == 255) {
        set_result32(ctx, eighths_255_text);
        return;
    }
    set_result32(ctx, cached(rdram, ctx, v | 0x10000u, 3,
                             [&](std::uint32_t slot) { call(rdram, ctx, func_800EA394, slot, v, pad); }));
}

// a0 destination, a1 value, a2 prefix flag: "[prefix] ddd,dd suffix" without leading zeros (0
// gives no digits); v0 = the end of the text.
void func_800EA614(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    std::uint32_t p = reg32(ctx->r4);
    std::int32_t v = static_cast<std::int32_t>(reg32(ctx->r5));
    if (reg32(ctx->r6) != 0) {
        p = put_text(rdram, ctx, p, number_prefix);
    }
    bool written = false;
    for (std::int32_t place = 10000; place >= 1; place /= 10) {
        const std::int32_t digit = v / place;
        v -= digit * place;
        if (digit != 0 || written) {
            p = put_char(rdram, p, static_cast<std::uint8_t>('0' + digit));
            written = true;
        }
        if (place == 100 && written) {
            p = put_char(rdram, p, ',');
        }
    }
    p = put_text(rdram, ctx, p, number_suffix);
    set_result32(ctx, p);
}

// a0 value, a1 prefix flag: v0 = the cached number text (the text for 0 when a0 is 0). The flag
// is no part of the key: the first request of a value fixes its text.
void func_800EA744(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t v = reg32(ctx->r4);
    const std::uint32_t prefix = reg32(ctx->r5);
    if (v == 0) {
        set_result32(ctx, number_zero_text);
        return;
    }
    set_result32(ctx, cached(rdram, ctx, v | 0x40000u, 15,
                             [&](std::uint32_t slot) { call(rdram, ctx, func_800EA614, slot, v, prefix); }));
}
