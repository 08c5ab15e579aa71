// 3D play overlay: captions. The message ribbon that slides in from the right, the result call,
// the 1-2-3 and numbered counts, the match clock's digits with its timed calls, and the posters
// that start a commentary script through the commentary pointer (only while it is free and no
// replay runs). The drawing of the counts and the commentary panels is the HUD elements'.
//
// Message and timed-call tables are game data: a picture list or time list address that is not
// readable guest memory ends the message, and a timed-call list that is not readable starts no
// call, so damaged tables cannot make the host read outside guest memory.
#include "../screen_draw.h"

#include "tvn2/play/match_records.h"

#include "guestos/guest_memory.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;

namespace {
namespace he = hud_element;

bool bytes_ok(std::uint32_t addr, std::uint32_t n) {
    return guestos::guest_range_ok(guestos::sign_extend_addr(addr), n);
}

// Starts the commentary `script` with picture offset `offset` when the pointer is free and no
// replay runs.
void post_commentary(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t script, std::int32_t offset) {
    if (lw(rdram, commentary_pointer) == 0 && replay_event(rdram, ctx) == 0) {
        sw(rdram, commentary_pointer, script);
        sh(rdram, commentary_offset, static_cast<std::uint16_t>(offset));
    }
}

void post_message(std::uint8_t* rdram, GuestContext* ctx, std::int32_t id, std::int32_t value = 0) {
    call(rdram, ctx, func_800EF698, static_cast<std::uint32_t>(id), static_cast<std::uint32_t>(value));
}

// Picture index of a message's list entry m.
std::int32_t picture_index(std::int32_t m) {
    return static_cast<std::int8_t>(static_cast<std::uint8_t>((m & 0xFF) + 88)) / 2;
}

// Entry `pos` of message `id`'s picture list and its display time; false when the tables do not
// lead to readable memory.
bool message_entry(const std::uint8_t* rdram, std::int32_t id, std::int32_t pos, std::int16_t& entry,
                   std::uint8_t& time) {
    const std::uint32_t pictures = lw(rdram, ribbon::picture_lists + 4u * static_cast<std::uint32_t>(id & 0xFF));
    const std::uint32_t times = lw(rdram, ribbon::time_lists + 4u * static_cast<std::uint32_t>(id & 0xFF));
    const std::uint32_t at = pictures + 2u * static_cast<std::uint32_t>(pos);
    if (!bytes_ok(at, 2) || (at & 1u) != 0 || !bytes_ok(times + static_cast<std::uint32_t>(pos), 1)) {
        return false;
    }
    entry = lh(rdram, at);
    time = lbu(rdram, times + static_cast<std::uint32_t>(pos));
    return true;
}

void set_picture(std::uint8_t* rdram, std::int32_t m) {
    const std::int32_t t = picture_index(m);
    sb(rdram, ribbon::picture, static_cast<std::uint8_t>(t));
    sh(rdram, ribbon::y, t < 5 ? 80 : 111);
}

Style count_style() {
    Style s;
    s.x = 240;
    s.anchor_x = 0.5f;
    s.anchor_y = 0.0f;
    return s;
}

std::uint32_t digit_layer_a(std::uint32_t i) {
    return numbered::layers_a + layer_size * i;
}
std::uint32_t digit_layer_b(std::uint32_t i) {
    return numbered::layers_b + layer_size * i;
}

// Lays out digit d in numbered-count slot i at x when it differs from the slot's digit.
void lay_out_digit(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t i, std::int32_t d, std::int32_t slot_number,
                   std::uint32_t x_word) {
    if (lh(rdram, numbered::digits + 2 * i) == d) {
        return;
    }
    sh(rdram, numbered::digits + 2 * i, static_cast<std::uint16_t>(d));
    sh(rdram, numbered::slots + 2 * i, static_cast<std::uint16_t>(slot_number));
    Style s = count_style();
    s.x = static_cast<std::int16_t>(lhu(rdram, x_word));
    s.y = 12;
    s.a = 0;
    const std::uint32_t off = numbered::slot_stride * i + he::size * static_cast<std::uint32_t>(d);
    lay_out(rdram, ctx, digit_layer_a(i), numbered::elements_a + off, s);
    s.g = s.b = 0;
    lay_out(rdram, ctx, digit_layer_b(i), numbered::elements_b + off, s);
}
} // namespace

// Match clock (a0 minutes, a1 seconds): starts the timed call due at this time, shows a hidden
// clock again with every digit redrawn, starts the time-up commentary at 0:00 and redraws the
// digits that changed.
void func_800EE37C(std::uint8_t* rdram, GuestContext* ctx) {
    namespace tc = timed_call;
    namespace mc = match_clock_display;
    std::int32_t minutes = static_cast<std::int16_t>(ctx->r4);
    std::int32_t seconds = static_cast<std::int16_t>(ctx->r5);
    StackFrame frame(ctx, 0x28);
    if (minutes == 0 && seconds == 0) {
        sw(rdram, tc::index, 0); // the bytes 0x80152030-0x80152033
    }
    if ((lw(rdram, match_mode_word) & 0x10000u) == 0 && lh(rdram, match_decided_flag) == 0 &&
        replay_event(rdram, ctx) == 0) {
        const std::uint32_t k = lbu(rdram, time_limit_code);
        const std::uint32_t i = lbu(rdram, tc::index);
        const std::uint32_t j = lbu(rdram, tc::second_index);
        const std::uint32_t ids = lw(rdram, tc::ids + 4 * k);
        const std::uint32_t mins = lw(rdram, tc::minutes + 4 * k);
        const std::uint32_t secs = lw(rdram, tc::seconds + 4 * k);
        if (bytes_ok(ids + i, 1) && bytes_ok(mins + i, 1) && bytes_ok(secs + j, 1)) {
            const std::int32_t e = s8_at(rdram, ids + i);
            if (e >= 0 && s8_at(rdram, secs + j) == seconds && s8_at(rdram, mins + i) == minutes) {
                sb(rdram, tc::second_index, static_cast<std::uint8_t>(j + 1));
                sh(rdram, tc::id, static_cast<std::uint16_t>(e));
                sh(rdram, tc::frame, 0);
                std::uint32_t next = i + 1;
                if (static_cast<std::int32_t>(next) >= static_cast<std::int32_t>(lbu(rdram, tc::counts + k))) {
                    next = 10;
                }
                sb(rdram, tc::index, static_cast<std::uint8_t>(next));
            }
        }
    }
    if (seconds >= 61) {
        minutes = 0;
        seconds = 60;
    }
    if (layer_hidden(rdram, mc::nodes)) {
        for (std::uint32_t k = 0; k < 5; ++k) {
            sb(rdram, mc::cache + k, 0xFF);
            show_layer(rdram, mc::nodes + layer_size * k);
        }
    }
    if (minutes == 0 && seconds == 0 && lh(rdram, count_value) == 0 && lh(rdram, count_commented) != 0) {
        sh(rdram, count_commented, 0);
        post_commentary(rdram, ctx, script_time_up, 0);
        sh(rdram, count_commentary, 0);
    }
    const std::int32_t digits[5] = {(seconds % 100) / 10, seconds % 10, 10, (minutes % 100) / 10, minutes % 10};
    for (std::uint32_t k = 0; k < 5; ++k) {
        const std::int32_t d = digits[k];
        if (static_cast<std::int8_t>(lbu(rdram, mc::cache + k)) == d) {
            continue;
        }
        sb(rdram, mc::cache + k, static_cast<std::uint8_t>(d));
        call(rdram, ctx, func_8000F8D0, mc::nodes + layer_size * k, mc::sprites + 8u * static_cast<std::uint32_t>(d),
             bits_of(static_cast<float>(lhu(rdram, mc::x_table + 2 * k))), bits_of(208.0f));
    }
}

// Stops the 1-2-3 count: hides both layers while it shows 1 or 2, and ends message 1.
void func_800EE774(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    if (!layer_hidden(rdram, count123::layer_a) && lh(rdram, count123::shown) <= 2) {
        hide_layer(rdram, count123::layer_a);
        hide_layer(rdram, count123::layer_b);
    }
    if (s8_at(rdram, ribbon::message) == 1) {
        call(rdram, ctx, func_800EFBAC);
    }
}

// Starts the 1-2-3 count at a0 (1-3) while the match is undecided: a new number plays its sound
// and is laid out (white and red, transparent) from frame 0; message 1 is posted.
void func_800EE7E8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t n = static_cast<std::int16_t>(ctx->r4);
    StackFrame frame(ctx, 0x30);
    if (lh(rdram, match_decided_flag) != 0 || n < 1 || n > 3) {
        return;
    }
    if (layer_hidden(rdram, count123::layer_a)) {
        sh(rdram, count123::shown, 0);
    }
    if (n != lh(rdram, count123::shown)) {
        play_sound(rdram, ctx,
                   static_cast<std::uint32_t>(lh(rdram, count123::sounds + 2u * static_cast<std::uint32_t>(n))));
        sh(rdram, count123::shown, static_cast<std::uint16_t>(n));
        sh(rdram, count123::frame, 0);
        Style s = count_style();
        s.y = 10;
        s.a = 15;
        lay_out(rdram, ctx, count123::layer_a, count123::elements_a + he::size * static_cast<std::uint32_t>(n), s);
        s.g = s.b = s.a = 0;
        lay_out(rdram, ctx, count123::layer_b, count123::elements_b + he::size * static_cast<std::uint32_t>(n), s);
    }
    post_message(rdram, ctx, 1);
}

// An empty routine of the caption set.
void func_800EEE6C(std::uint8_t* rdram, GuestContext* ctx) {
    (void)rdram;
    (void)ctx;
}

// Stops the numbered count: below the limit (20, or 10) both slots forget their digits and their
// visible layers are hidden; the count shown becomes 0 and message 6 ends.
void func_800EEE7C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    const std::int32_t limit = lbu(rdram, option_bytes) == 2 ? 20 : 10;
    if (lh(rdram, numbered::shown) < limit) {
        for (std::uint32_t i = 0; i < 2; ++i) {
            sh(rdram, numbered::digits + 2 * i, 0xFFFF);
            for (const std::uint32_t layer : {digit_layer_a(i), digit_layer_b(i)}) {
                if (!layer_hidden(rdram, layer)) {
                    hide_layer(rdram, layer);
                }
            }
        }
    }
    sh(rdram, numbered::shown, 0);
    if (s8_at(rdram, ribbon::message) == 6) {
        call(rdram, ctx, func_800EFBAC);
    }
}

// Shows the numbered count a0 (1-20) while the match is undecided: a new count plays its sound,
// changed digits are laid out (two digits in slots 0 and 1, one digit in slot 1 at its own x with
// slot 0 hidden), the slots are shown and message 6 is posted.
void func_800EEF44(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t n = static_cast<std::int16_t>(ctx->r4);
    StackFrame frame(ctx, 0x30);
    if (lh(rdram, match_decided_flag) != 0 || n < 1 || n > 20) {
        return;
    }
    if (n != lh(rdram, numbered::shown)) {
        play_sound(rdram, ctx,
                   static_cast<std::uint32_t>(lh(rdram, numbered::sounds + 2u * static_cast<std::uint32_t>(n))));
    }
    sh(rdram, numbered::shown, static_cast<std::uint16_t>(n));
    sh(rdram, numbered::frame, 0);
    const std::int32_t tens = n / 10;
    const std::int32_t ones = n % 10;
    if (tens > 0) {
        for (std::uint32_t i = 0; i < 2; ++i) {
            lay_out_digit(rdram, ctx, i, i == 0 ? tens : ones, static_cast<std::int32_t>(i), numbered::x_two + 2 * i);
            show_layer(rdram, digit_layer_a(i));
            show_layer(rdram, digit_layer_b(i));
        }
    } else {
        hide_layer(rdram, digit_layer_a(0));
        hide_layer(rdram, digit_layer_b(0));
        lay_out_digit(rdram, ctx, 1, ones, 2, numbered::x_one);
        show_layer(rdram, digit_layer_a(1));
        show_layer(rdram, digit_layer_b(1));
    }
    post_message(rdram, ctx, 6);
}

// Result call (a0 result flags) while the match is undecided: the timer restarts at 30 and the
// first matching flag gives the call's kind and message; a decided result then locks the match.
void func_800EF294(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t flags = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    if (lh(rdram, match_decided_flag) != 0) {
        return;
    }
    sh(rdram, result_timer, 30);
    struct Row {
        std::uint32_t bits;
        std::uint16_t kind;
        std::int32_t message;
    };
    constexpr Row rows[] = {{0x4000u, 4, 10}, {0xD0000u, 2, 7}, {0x20000u, 5, 7}, {0x800u, 6, 10},
                            {0x2000u, 0, 3},  {0x1000u, 1, 5},  {0x8000u, 3, 10}};
    for (const Row& r : rows) {
        if ((flags & r.bits) != 0) {
            sh(rdram, result_kind, r.kind);
            if (r.bits == 0x800u) {
                sh(rdram, result_timer, 0);
            }
            post_message(rdram, ctx, r.message);
            break;
        }
    }
    if ((lw(rdram, match::result_flags) & 0x100000u) != 0) {
        sh(rdram, match_decided_flag, 1);
        sh(rdram, pause_lock_flag, 1);
    }
}

// An empty routine (the target switch calls it).
void func_800EF3B4(std::uint8_t* rdram, GuestContext* ctx) {
    (void)rdram;
    (void)ctx;
}

// One frame of the message ribbon: steps the message's picture list, hides the ribbon while a
// replay runs, slides it in by halves or out by 20 (hiding it once out) and rebuilds its sprite
// list in the next of its three buffers.
void func_800EF3BC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    std::int32_t p = lh(rdram, ribbon::slide);
    if ((lh(rdram, ribbon::slid_out) & 0x80) != 0 && p <= 0) {
        return;
    }
    std::int32_t left = s8_at(rdram, ribbon::frames_left);
    if (left > 0) {
        --left;
        sb(rdram, ribbon::frames_left, static_cast<std::uint8_t>(left));
        if (left == 0) {
            const std::int32_t id = s8_at(rdram, ribbon::message);
            std::int32_t pos = s8_at(rdram, ribbon::position) + 1;
            std::int16_t entry = 0;
            std::uint8_t time = 0;
            bool ok = message_entry(rdram, id, pos, entry, time);
            if (ok && entry == -1) {
                pos = 0;
                ok = message_entry(rdram, id, pos, entry, time);
            }
            sb(rdram, ribbon::position, static_cast<std::uint8_t>(pos));
            if (!ok || entry == 0) {
                call(rdram, ctx, func_800EFBAC);
            } else {
                set_picture(rdram, entry);
                sb(rdram, ribbon::frames_left, time);
            }
        }
    }
    if (replay_event(rdram, ctx) != 0) {
        hide_layer(rdram, ribbon::node);
    } else {
        show_layer(rdram, ribbon::node);
    }
    if (s8_at(rdram, ribbon::message) != 0) {
        p = 128 - p <= 1 ? 128 : p + (128 - p) / 2;
    } else if (p >= 20) {
        p -= 20;
    } else {
        p = 0;
        sh(rdram, ribbon::slid_out, 0x80);
        hide_layer(rdram, ribbon::node);
    }
    sh(rdram, ribbon::slide, static_cast<std::uint16_t>(p));
    const std::int32_t b = lh(rdram, ribbon::buffer_index);
    sw(rdram, ribbon::node + layer_list, lw(rdram, ribbon::buffers + 4u * static_cast<std::uint32_t>(b % 3)));
    sh(rdram, ribbon::buffer_index, static_cast<std::uint16_t>((b + 1) % 3));
    const std::int32_t t = s8_at(rdram, ribbon::picture);
    call(rdram, ctx, func_8000F8D0, ribbon::node, ribbon::sprites + 8u * static_cast<std::uint32_t>(t),
         bits_of(static_cast<float>(480 - p)), bits_of(static_cast<float>(lh(rdram, ribbon::y))));
}

// Posts message a0 (a1 the value of message 9): a count value of 1 or more shows as message 11
// and, once per value, starts its commentary; with messages switched off the post ends the
// current message instead.
void func_800EF698(std::uint8_t* rdram, GuestContext* ctx) {
    std::int32_t id = static_cast<std::int16_t>(ctx->r4);
    const std::int32_t value = static_cast<std::int16_t>(ctx->r5);
    StackFrame frame(ctx, 0x20);
    if (id == 9) {
        sh(rdram, count_value, static_cast<std::uint16_t>(value));
        if (value < 1) {
            sh(rdram, count_commented, 0xFFFF);
        } else {
            id = 11;
            if (value != lh(rdram, count_commented)) {
                sh(rdram, count_commented, static_cast<std::uint16_t>(value));
                const std::int32_t limit =
                    s8_at(rdram, count_limit_table + static_cast<std::uint32_t>(s8_at(rdram, period_count_code)));
                if (value < limit) {
                    post_commentary(rdram, ctx, script_count_value, 4 * (value - 1));
                } else {
                    post_commentary(rdram, ctx, script_count_limit, 0);
                }
                sh(rdram, count_commentary, 0);
            }
        }
    }
    if (lh(rdram, message_display_flag) == 0) {
        call(rdram, ctx, func_800EFBAC);
        return;
    }
    sb(rdram, ribbon::message, static_cast<std::uint8_t>(id));
    sb(rdram, ribbon::position, 0);
    std::int16_t entry = 0;
    std::uint8_t time = 0;
    if (message_entry(rdram, id, 0, entry, time)) {
        set_picture(rdram, entry);
        sb(rdram, ribbon::frames_left, time);
    } else {
        set_picture(rdram, 0);
        sb(rdram, ribbon::frames_left, 1); // the next ribbon frame finds no list and ends it
    }
    sh(rdram, ribbon::slid_out, 0);
}

namespace {
void message_with_commentary(std::uint8_t* rdram, GuestContext* ctx, std::int32_t id, std::uint32_t script_word) {
    StackFrame frame(ctx, 0x18);
    post_message(rdram, ctx, id);
    post_commentary(rdram, ctx, lw(rdram, script_word), 0);
}
// Message `id`, then the commentary of `counted` (offset 4 x (count - 1)) or of `plain` for 0.
void counted_message(std::uint8_t* rdram, GuestContext* ctx, std::int32_t id, std::uint32_t counted,
                     std::uint32_t plain) {
    const std::int32_t count = static_cast<std::int16_t>(ctx->r4);
    StackFrame frame(ctx, 0x18);
    post_message(rdram, ctx, id);
    if (count != 0) {
        post_commentary(rdram, ctx, lw(rdram, counted), 4 * (count - 1));
    } else {
        post_commentary(rdram, ctx, lw(rdram, plain), 0);
    }
}
} // namespace

// Message 8 with the commentary of the first script word.
void func_800EF834(std::uint8_t* rdram, GuestContext* ctx) {
    message_with_commentary(rdram, ctx, 8, script_words + 0x00);
}

// Message 2 with the commentary of the second script word.
void func_800EF898(std::uint8_t* rdram, GuestContext* ctx) {
    message_with_commentary(rdram, ctx, 2, script_words + 0x04);
}

// Message 1.
void func_800EF8FC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    post_message(rdram, ctx, 1);
}

// Message 6.
void func_800EF91C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    post_message(rdram, ctx, 6);
}

// Message 6 with a count's commentary (a0 the count).
void func_800EF93C(std::uint8_t* rdram, GuestContext* ctx) {
    counted_message(rdram, ctx, 6, script_words + 0x14, script_words + 0x08);
}

// Message 8 with a count's commentary (a0 the count).
void func_800EFA0C(std::uint8_t* rdram, GuestContext* ctx) {
    counted_message(rdram, ctx, 8, script_words + 0x18, script_words + 0x0C);
}

// Message 8 with a count's commentary of the second kind (a0 the count).
void func_800EFADC(std::uint8_t* rdram, GuestContext* ctx) {
    counted_message(rdram, ctx, 8, script_words + 0x1C, script_words + 0x10);
}

// Ends the ribbon's message: its id is cleared and the picture stays 120 frames more.
void func_800EFBAC(std::uint8_t* rdram, GuestContext* ctx) {
    (void)ctx;
    if (s8_at(rdram, ribbon::message) != 0) {
        sb(rdram, ribbon::message, 0);
        sb(rdram, ribbon::frames_left, 120);
    }
}

// Message 9 with the last count value, unless a0 is 2.
void func_800EFBD4(std::uint8_t* rdram, GuestContext* ctx) {
    const auto a0 = static_cast<std::int16_t>(ctx->r4);
    StackFrame frame(ctx, 0x18);
    if (a0 != 2) {
        post_message(rdram, ctx, 9, lh(rdram, count_value));
    }
}
