// Sub-overlay B: the text builders of the menu system. Each turns a small value (a name, a count,
// a date, an option value, a set-up code) into a NUL-terminated text in the game's character set
// and returns its address in v0. Most keep the text in a TextSlotTable slot keyed (value,
// builder), built once on first use and returned unchanged afterwards; a few return a fixed or
// message text directly.
//
// Names, message texts and fixed pieces are guest data of any length: every text is written with
// bounded appends that stop at the end of its 80-byte slot (or of the destination's 80 bytes) and
// always leave a NUL, and source texts are read only while they lie in guest memory.
#include "../menu_internal.h"

#include "tvn2/frontend_save_areas.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_progression.h"
#include "tvn2/play/match_words.h"
#include "tvn2/text.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

namespace tx = tvn2::menu::texts;

// Fixed pieces of section-4 data.
// Guest data the builders read.
constexpr std::uint32_t label_resource = 12u;

// A text being written at `p`, never past `end` (the byte kept for the closing NUL).
struct Out {
    std::uint8_t* rdram;
    std::uint32_t p;
    std::uint32_t end;

    void byte(std::uint8_t b) {
        if (p < end) {
            sb(rdram, p++, b);
        }
        close();
    }
    // Appends the NUL-terminated text at `t`.
    void text(std::uint32_t t) {
        for (; p < end && readable(t, 1); ++t) {
            const std::uint8_t c = lbu(rdram, t);
            if (c == 0) {
                break;
            }
            sb(rdram, p++, c);
        }
        close();
    }
    void close() const { sb(rdram, p, 0); }
};

Out out_at(std::uint8_t* rdram, std::uint32_t dst) {
    Out o{rdram, dst, dst + text_slot_contents - 1};
    o.close();
    return o;
}

std::uint32_t message(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t id) {
    return call(rdram, ctx, func_800E9EE8, id);
}

// Appends the number v as the main segment writes it (format f), through a work buffer.
void number(std::uint8_t* rdram, GuestContext* ctx, Out& o, std::uint32_t v, std::uint32_t f = 0) {
    StackFrame frame(ctx, 0x30);
    const std::uint32_t buf = frame.at(0x18);
    call(rdram, ctx, func_80008424, buf, v, f);
    o.text(buf);
}

bool empty_at(const std::uint8_t* rdram, std::uint32_t t) {
    return t == 0 || !readable(t, 1) || lbu(rdram, t) == 0;
}

// The slot keyed (key1, key2), or 0 when none can be had.
std::uint32_t slot_for(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t key1, std::uint32_t key2) {
    return call(rdram, ctx, func_80006E20, key1, key2);
}
bool unfilled(const std::uint8_t* rdram, std::uint32_t slot) {
    return lbu(rdram, slot) == 255;
}

// The common pattern: the slot keyed (key1, key2), built by `build` while it is unfilled; v0 =
// the slot, or `empty` when no slot can be had.
template <typename Build>
void keyed(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t key1, std::uint32_t key2, Build build,
           std::uint32_t empty = tvn2::menu::prompt_empty_text) {
    const std::uint32_t slot = slot_for(rdram, ctx, key1, key2);
    if (slot == 0) {
        set_result32(ctx, empty);
        return;
    }
    if (unfilled(rdram, slot)) {
        Out o = out_at(rdram, slot);
        build(o);
    }
    set_result32(ctx, slot);
}

// Appends the digits of k from the digit character table.
void digits(std::uint8_t* rdram, GuestContext* ctx, Out& o, std::uint32_t k) {
    std::uint32_t divisor = 1;
    while (divisor <= k / 10) {
        divisor *= 10;
    }
    for (; divisor >= 1; divisor /= 10) {
        o.byte(lbu(rdram, call(rdram, ctx, func_80006C64, (k / divisor) % 10)));
    }
}

// The name of set-up record b & 15.
std::uint32_t record_name(std::uint32_t b) {
    return tx::record_names + user_record_bytes * (b & 15u);
}

// The set-up code text of c in the slot keyed (c | 0x10000, 23), built on first use; v0 = the
// slot, or the empty text when no slot can be had.
void code_slot(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t c) {
    const std::uint32_t slot = slot_for(rdram, ctx, c | 0x10000u, 23);
    if (slot == 0) {
        set_result32(ctx, tvn2::menu::prompt_empty_text);
        return;
    }
    if (unfilled(rdram, slot)) {
        call(rdram, ctx, func_801273C0, slot, c);
    }
    set_result32(ctx, slot);
}

// The text a0 behind `prefix` in the slot keyed (a0, key2); the empty text for an empty text.
void prefixed(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t prefix, std::uint32_t key2) {
    const std::uint32_t t = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    if (empty_at(rdram, t)) {
        set_result32(ctx, tvn2::menu::prompt_empty_text);
        return;
    }
    keyed(rdram, ctx, t, key2, [&](Out& o) {
        o.text(prefix);
        o.text(t);
    });
}

} // namespace

// Joined names (a0 text A, a1 text B or 0): A, then B between the two separators when B is a
// non-empty text. v0 = the slot keyed (A, B); the empty text when A is empty.
// @size 0xC0
void func_801265B0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a = reg32(ctx->r4), b = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    if (empty_at(rdram, a)) {
        set_result32(ctx, tvn2::menu::prompt_empty_text);
        return;
    }
    keyed(rdram, ctx, a, b, [&](Out& o) {
        o.text(a);
        if (!empty_at(rdram, b)) {
            o.text(groups::open_separator);
            o.text(b);
            o.text(groups::close_separator);
        }
    });
}

// The text a0 behind the first prefix (slot keyed (a0, 6)); the empty text for an empty text.
// @size 0x84
void func_80126670(std::uint8_t* rdram, GuestContext* ctx) {
    prefixed(rdram, ctx, tx::prefix_6, 6);
}

// The text a0 behind the second prefix (slot keyed (a0, 28)); the empty text for an empty text.
// @size 0x78
void func_801266F4(std::uint8_t* rdram, GuestContext* ctx) {
    prefixed(rdram, ctx, tx::prefix_28, 28);
}

// Labelled value (a0 destination, a1 label kind f, a2 value v): a labelled number (f & 0x10 half
// steps with the half mark, f & 0x20 the value mod 5, f & 0x80 a fraction) or, for label 7, a
// name. Label kinds 0 and 8-15 write nothing. Every digit of the number is written.
// @size 0x324
void func_8012676C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t dst = reg32(ctx->r4);
    const std::uint32_t f = reg32(ctx->r5);
    const std::int32_t v = s32(reg32(ctx->r6));
    StackFrame frame(ctx, 0x28);
    std::int32_t k = v;
    const bool half = (f & 0x10u) != 0;
    const bool fraction = !half && (f & 0x20u) == 0 && (f & 0x80u) != 0;
    if (half) {
        k = v / 2;
    } else if ((f & 0x20u) != 0) {
        k = v - 5 * (v / 5);
    } else if (fraction) {
        k = v & 0xFF;
    }
    static constexpr std::uint32_t labels[] = {0, 0xF17E, 0xF180, 0xF17D, 0xF181, 0xF182, 0xF183};
    const std::uint32_t kind = f & 0xFu;
    if (kind == 0 || kind >= 8) {
        return;
    }
    const bool named = kind == 7;
    std::uint32_t name = 0;
    if (named) {
        std::int32_t index = lh(rdram, k != 0 ? tvn2::frontend::shell::pair_second : tvn2::frontend::shell::pair_first);
        if (lh(rdram, tvn2::frontend::shell::member_count) != 2) {
            index = lbu(rdram, fesave::member_index_map + u32(index));
        }
        name = fesave::roster_members + 24u * u32(index);
    }
    k = k + 1;
    // A negative number is written by its magnitude.
    const std::uint32_t magnitude = k < 0 ? 0u - u32(k) : u32(k);
    Out o = out_at(rdram, dst);
    if (fraction) {
        digits(rdram, ctx, o, magnitude);
        o.byte(47);
        digits(rdram, ctx, o, (u32(v) >> 8) & 0xFFu);
        return;
    }
    if (named) {
        o.text(name);
        return;
    }
    o.text(message(rdram, ctx, labels[kind]));
    o.byte(32);
    digits(rdram, ctx, o, magnitude);
    if (half) {
        o.byte(0xA5);
        digits(rdram, ctx, o, (u32(v) & 1u) + 1u);
    }
}

// Labelled value in a slot (a0 label kind f, a1 s16 value v) keyed ((f << 16) | v, 8); for f = 0
// the message 0xF17F (v != 0) or 0xF17E (v = 0).
// @size 0xAC
void func_80126A90(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t f = reg32(ctx->r4) & 0xFFFFu;
    const std::int32_t v = static_cast<std::int16_t>(reg32(ctx->r5) & 0xFFFFu);
    StackFrame frame(ctx, 0x20);
    if (f == 0) {
        set_result32(ctx, message(rdram, ctx, v != 0 ? 0xF17Fu : 0xF17Eu));
        return;
    }
    const std::uint32_t slot = slot_for(rdram, ctx, f << 16 | (u32(v) & 0xFFFFu), 8);
    if (slot == 0) {
        set_result32(ctx, tvn2::menu::prompt_empty_text);
        return;
    }
    if (unfilled(rdram, slot)) {
        call(rdram, ctx, func_8012676C, slot, f, u32(v));
    }
    set_result32(ctx, slot);
}

// Packed number (a0 v): v & 0x3F, then, when v & 0x7C00 is set, (v >> 12) & 0x3F in brackets;
// slot keyed (v, 7), the number's own empty text when none.
// @size 0xA8
void func_80126B3C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t v = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    keyed(
        rdram, ctx, v, 7,
        [&](Out& o) {
            number(rdram, ctx, o, v & 0x3Fu);
            if ((v & 0x7C00u) != 0) {
                o.byte(40);
                number(rdram, ctx, o, (v >> 12) & 0x3Fu);
                o.byte(41);
            }
        },
        tx::empty_number);
}

// Name number a0: the message 0xF0C0 + n for n >= 240, else text n of the text bank.
// @size 0x3C
void func_80126BE4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    set_result32(ctx, n >= 240 ? message(rdram, ctx, 0xF0C0u + n) : call(rdram, ctx, func_800FDF54, n));
}

// Date text (a0 destination, a1 date record of s16 fields, a2 long form): parts 1-3, or 0-4 in the
// long form, each set flush right in its column and followed by its suffix.
// @size 0x44
void func_80126C20(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80126C64, reg32(ctx->r4), reg32(ctx->r5), reg32(ctx->r6));
}

// The part loop of the date text, with the date text's arguments (a0 destination, a1 record, a2
// long form).
// @size 0x128
void func_80126C64(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t dst = reg32(ctx->r4), d = reg32(ctx->r5);
    const bool long_form = reg32(ctx->r6) != 0;
    StackFrame frame(ctx, 0x48);
    const std::uint32_t buf = frame.at(0x18);
    const std::uint32_t escape = frame.at(0x38);
    struct Part {
        std::uint32_t field, width, suffix;
    };
    static constexpr Part parts[] = {
        {6, 30, 0xF1AB}, {0, 20, 0xF1AC}, {2, 20, 0xF1AD}, {4, 20, 0xF1AE}, {8, 52, 0},
    };
    Out o = out_at(rdram, dst);
    for (std::uint32_t i = long_form ? 0u : 1u; i <= (long_form ? 4u : 3u); ++i) {
        const Part& part = parts[i];
        if (i == 4) {
            o.text(message(rdram, ctx, 0xF1AF));
        }
        const std::uint32_t field = readable(d + part.field, 2) ? u32(lh(rdram, d + part.field)) : 0u;
        call(rdram, ctx, func_80008424, buf, field, i == 4 ? 0x80u : 0u);
        const std::uint32_t w = call(rdram, ctx, func_800086D0, buf, 0, 256) & 0xFFFFu;
        if (w < part.width) {
            call(rdram, ctx, func_80006DC8, escape, part.width - w);
            o.text(escape);
        }
        o.text(buf);
        if (part.suffix != 0) {
            o.text(message(rdram, ctx, part.suffix));
        }
    }
}

// Date text in a slot (a0 date record, a1 long form) keyed by the record's day, month and year
// and the form, 14.
// @size 0xDC
void func_80126D8C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t d = reg32(ctx->r4);
    const std::uint32_t w = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    if (!readable(d, 6)) {
        set_result32(ctx, tvn2::menu::prompt_empty_text);
        return;
    }
    const std::uint32_t key =
        1000000u * (w + 1u) + 10000u * u32(lh(rdram, d + 4)) + 100u * u32(lh(rdram, d + 2)) + u32(lh(rdram, d + 0));
    const std::uint32_t slot = slot_for(rdram, ctx, key, 14);
    if (slot == 0) {
        set_result32(ctx, tvn2::menu::prompt_empty_text);
        return;
    }
    if (unfilled(rdram, slot)) {
        call(rdram, ctx, func_80126C20, slot, d, w);
    }
    set_result32(ctx, slot);
}

// Count text (a0 n): the empty text for 0, a fixed text for 100 and more, else the one-count text
// or the number with its lead, then the tail; slot keyed (n | 0x10000, 16).
// @size 0xCC
void func_80126E68(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    if (n == 0) {
        set_result32(ctx, tvn2::menu::prompt_empty_text);
        return;
    }
    if (n >= 100) {
        set_result32(ctx, tx::count_many);
        return;
    }
    keyed(rdram, ctx, n | 0x10000u, 16, [&](Out& o) {
        if (n == 1) {
            o.text(tx::count_one);
        } else {
            o.text(tx::count_lead);
            number(rdram, ctx, o, n);
        }
        o.text(tx::count_tail);
    });
}

// Letter code (a0 signed n): the letter 64 + n / 256 when that is non-zero, then the number n & 0xFF
// when non-zero; slot keyed (n | 0x10000, 24), the empty text for 0.
// @size 0x9C
void func_80126F34(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t n = s32(reg32(ctx->r4));
    StackFrame frame(ctx, 0x20);
    if (n == 0) {
        set_result32(ctx, tvn2::menu::prompt_empty_text);
        return;
    }
    keyed(rdram, ctx, u32(n) | 0x10000u, 24, [&](Out& o) {
        const std::int32_t q = n / 256;
        if (q != 0) {
            o.byte(static_cast<std::uint8_t>(64 + q));
        }
        if ((n & 0xFF) != 0) {
            number(rdram, ctx, o, u32(n) & 0xFFu);
        }
    });
}

// Results message (a0 n, 1-44): the message chosen by bits 4-7 of word n of the results table;
// the empty text for other n.
// @size 0x54
void func_8012704C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    if (n < 1 || n > 44) {
        set_result32(ctx, tvn2::menu::prompt_empty_text);
        return;
    }
    set_result32(ctx, message(rdram, ctx, 0xF1E1u + ((lw(rdram, progress::stage_flags + 4u * n) >> 4) & 15u)));
}

// Numbered side (a0 n): the number (n & 0xFF) + 1 and the pair-mode or single-mode suffix; slot
// keyed (n | 0x10000, 18).
// @size 0xA4
void func_801270A0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    keyed(rdram, ctx, n | 0x10000u, 18, [&](Out& o) {
        number(rdram, ctx, o, (n & 0xFFu) + 1u);
        o.text((lhu(rdram, tvn2::frontend::shell::mode_half) & pair_mode) != 0 ? tx::side_pairs : tx::side_single);
    });
}

// Stored name (a0 n): the stored string and message 0xF1C1, for n of 16-21 also a numbered message
// and the count message; slot keyed (n | 0x10000, 19).
// @size 0x114
void func_80127144(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    keyed(rdram, ctx, n | 0x10000u, 19, [&](Out& o) {
        o.text(fesave::roster);
        o.text(message(rdram, ctx, 0xF1C1));
        if (n >= 16 && n <= 21) {
            o.text(message(rdram, ctx, 0xF1C7u + 2u * (n - 16u)));
            o.text(message(rdram, ctx, lh(rdram, tvn2::frontend::shell::member_count) == 2 ? 0xF1C5u : 0xF1C4u));
        }
    });
}

// Option value (a0 v): message 0xF1D9 + (v & 3), then a message by v & 0xF0; slot keyed
// (v | 0x10000, 27).
// @size 0xD4
void func_80127258(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t v = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    keyed(rdram, ctx, v | 0x10000u, 27, [&](Out& o) {
        o.text(message(rdram, ctx, 0xF1D9u + (v & 3u)));
        switch (v & 0xF0u) {
        case 0x10: o.text(message(rdram, ctx, 0xF1D8)); break;
        case 0x20: o.text(message(rdram, ctx, 0xF1D7)); break;
        case 0x30: o.text(message(rdram, ctx, 0xF0FB)); break;
        default: break;
        }
    });
}

// Numbered count (a0 n): the count lead, the number (n & 0xFF) + 1 and its suffix; slot keyed
// (n | 0x10000, 22).
// @size 0x94
void func_8012732C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    keyed(rdram, ctx, n | 0x10000u, 22, [&](Out& o) {
        o.text(tx::count_lead);
        number(rdram, ctx, o, (n & 0xFFu) + 1u);
        o.text(tx::numbered_tail);
    });
}

// Set-up code text (a0 destination, a1 code c): by c & 0xF00 the messages and record names of
// the code. v0 = a0.
// @size 0x2B8
void func_801273C0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t dst = reg32(ctx->r4);
    const std::uint32_t c = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    const std::uint32_t b = c & 0xFFu;
    Out o = out_at(rdram, dst);
    auto msg = [&](std::uint32_t id) { o.text(message(rdram, ctx, id)); };
    switch (c & 0xF00u) {
    case 0x000:
        if ((c & 8u) != 0) {
            msg(0xF1DCu + (c & 1u));
            msg(0xF1F0);
        } else if ((c & 0x40u) != 0) {
            msg(((c & 0x70u) == 0x40u ? 0xF1DFu : 0xF1DCu) + (c & 1u));
        } else if ((c & 0x30u) != 0) {
            msg(0xF1D9u + (((c >> 4) & 3u) - 1u));
            msg(0xF0FB);
        }
        break;
    case 0x100:
    case 0x200:
    case 0x300:
        if (b == 255) {
            msg(0xF0D5);
        } else {
            o.text(record_name(b));
            msg((c & 0xF00u) == 0x300u ? 0xF0FCu : 0xF0FBu);
        }
        if ((c & 0xF00u) == 0x200u) {
            msg(0xF0FD);
        }
        break;
    case 0x400:
        o.text(record_name(b));
        msg(0xF0FB);
        break;
    case 0x500:
    case 0x600:
        if (b != 255) {
            o.text(record_name(b));
        }
        msg(0xF0D6);
        if ((c & 0xF00u) == 0x600u) {
            msg(0xF0FD);
        }
        break;
    case 0x700:
        msg(0xF0FE);
        number(rdram, ctx, o, b + 1u);
        msg(0xF0FF);
        break;
    default: break;
    }
    set_result32(ctx, dst);
}

// Set-up code (a0 c): codes with only bits 0x83 give the message of the code table; others the
// set-up code text in a slot keyed (c | 0x10000, 23).
// @size 0x98
void func_80127678(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t c = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    if ((c & ~0x83u) == 0) {
        set_result32(ctx, message(rdram, ctx, lhu(rdram, groups::title_messages + 2u * (c & 3u))));
        return;
    }
    code_slot(rdram, ctx, c);
}

// Set-up code c | 0x300 (a0 c) in the slot that func_80127678 uses for that code.
// @size 0x9C
void func_80127710(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t c = reg32(ctx->r4) | 0x300u;
    StackFrame frame(ctx, 0x20);
    code_slot(rdram, ctx, c);
}

// Bracketed label (no arguments): "<", the label messages chosen by the main flags and three
// index bytes, ">"; slot keyed (0x10000, 21); the empty text without resource 12.
// @size 0xFC
void func_801277AC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    if (call(rdram, ctx, func_800F0C80, label_resource, 0) == 0) {
        set_result32(ctx, tvn2::menu::prompt_empty_text);
        return;
    }
    keyed(rdram, ctx, 0x10000u, 21, [&](Out& o) {
        auto entry = [&](std::uint32_t table, std::uint32_t index_byte) {
            const std::int32_t i = static_cast<std::int8_t>(lbu(rdram, index_byte));
            return u32(lhu(rdram, table + 2u * u32(i)));
        };
        o.byte(60);
        if ((lw(rdram, play::match_mode_word) & 0x10000u) == 0) {
            o.text(message(rdram, ctx, entry(tx::label_messages_a, tvn2::play::time_limit_code)));
            o.text(message(rdram, ctx, 0xF633));
        } else {
            o.text(message(rdram, ctx, entry(tx::label_messages_b, tvn2::play::period_length_code)));
            if (lbu(rdram, tvn2::play::period_count_code) != 0) {
                o.text(message(rdram, ctx, entry(tx::label_messages_c, tvn2::play::period_count_code)));
            }
        }
        o.byte(62);
    });
}

// One two-byte character (a0 address of its two bytes) in a slot keyed by the bytes, 11; the
// empty text for address 0.
// @size 0x78
void func_801278A8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t p = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    if (p == 0 || !readable(p, 2)) {
        set_result32(ctx, tvn2::menu::prompt_empty_text);
        return;
    }
    const std::uint8_t c0 = lbu(rdram, p), c1 = lbu(rdram, p + 1);
    keyed(rdram, ctx, u32(c0) << 8 | c1, 11, [&](Out& o) {
        o.byte(c0);
        o.byte(c1);
    });
}

// Framed name (a0 n): a name between two pieces, the entry name n in mode kind 11, else the name of
// save slot n; slot keyed (n | 0x1000, 17).
// @size 0xD8
void func_80127920(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    StackFrame frame(ctx, 0x40);
    const std::uint32_t work = frame.at(0x18);
    keyed(rdram, ctx, n | 0x1000u, 17, [&](Out& o) {
        o.text(groups::save_prefix);
        if (call(rdram, ctx, func_8011BB50_s4) == 11) {
            o.text(tvn2::menu::commands::slot_summaries + 34u * n);
        } else {
            call(rdram, ctx, func_800F94F8, n, work);
            o.text(work);
        }
        o.text(groups::save_suffix);
    });
}
