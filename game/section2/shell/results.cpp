// Front-end shell: the results presentation of screen states 37-40 (rows, step, outcome and the
// hand-over to the set-up), the scene preparation for an entry of the list browser, the text
// pages of states 91-92 and the mode code stored when the front end is left by state 1.
//
// The results array, its count and the message texts are guest data: loops over the results
// stop at their count, and a text page draws at most `page_line_limit` lines.
#include "../shell_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/progress_record.h"
#include "tvn2/text.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::frontend;
using namespace tvn2::frontend::shell;
using namespace tvn2::frontend::shell::detail;

namespace {

constexpr std::uint32_t page_line_limit = 64;
constexpr std::uint32_t title_flags = 0x8030;
constexpr std::uint32_t title_extra = 0xC22;

std::uint8_t kind_of(const std::uint8_t* rdram, std::int32_t i) {
    return lbu(rdram, results_array + 2 * u32(i));
}
std::uint8_t index_of(const std::uint8_t* rdram, std::int32_t i) {
    return lbu(rdram, results_array + 2 * u32(i) + 1);
}
std::int32_t results_count(const std::uint8_t* rdram) {
    return lh(rdram, member_count);
}
std::int32_t count_kind(const std::uint8_t* rdram, std::uint8_t kind) {
    std::int32_t c = 0;
    for (std::int32_t i = 0; i < results_count(rdram); ++i) {
        c += kind_of(rdram, i) == kind ? 1 : 0;
    }
    return c;
}

// Whether row i is one of the marked rows, and how many are marked.
bool marked(const std::uint8_t* rdram, std::int32_t i) {
    const std::int32_t b = load_s32(rdram, argument_b);
    if (b == -2) {
        return kind_of(rdram, i) == 2;
    }
    if (b == -1) {
        return kind_of(rdram, i) == 1;
    }
    return i < ((lw(rdram, sub_state) & 0x2u) != 0 ? 2 : 1);
}

// Steps 1-2 of the scene preparation for entry e: v0 = its descriptor.
std::uint32_t prepare_entry(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t e) {
    const std::uint32_t d = call(rdram, ctx, func_800FFB5C, e);
    sw(rdram, scene_step, d & 0xFF00u);
    sw(rdram, frontend::scene_value_word, call(rdram, ctx, func_800FFDAC, 0xFFFFFFFFu, e));
    const std::uint32_t first = (d & 0x400u) != 0 && e % 10 == 0 ? e + 2 : e;
    sw(rdram, waypoint_word, call(rdram, ctx, func_800FF9F8, 0xFFFFFFFFu, first));
    sw(rdram, waypoint_word + 4, call(rdram, ctx, func_800FF9F8, 0xFFFFFFFFu, first + 1));
    return d;
}

// Draws the lines of text `id` from line number `first`, 14 pixels apart from y0; a line is
// shown once the frame counter reaches its number, and a line that starts with a line feed is
// skipped without a number.
void page_lines(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t id, std::int32_t x, std::int32_t y0,
                std::int32_t first) {
    std::uint32_t p = call(rdram, ctx, func_800E9EE8, id);
    std::int32_t line = first;
    for (std::uint32_t k = 0; k < page_line_limit && word_ok(p & ~3u); ++k) {
        const std::uint8_t c = lbu(rdram, p);
        if (c == 0) {
            return;
        }
        if (c != tvn2::line_feed) {
            if (line <= frames(rdram)) {
                image(rdram, ctx, p, x, y0 + 14 * (line - first), 0x31, 4);
            }
            ++line;
        }
        const std::uint32_t next = call(rdram, ctx, func_80006CD4, p);
        if (next == p) {
            return;
        }
        p = next;
    }
}

} // namespace

// Prepares the front-end scene to show list entry a0: the descriptor's scene words, the entry's
// two value ids (or those of the group the entry leads to), the placement words.
// @size 0x3FC
void func_80101C84(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    std::uint32_t d = prepare_entry(rdram, ctx, reg32(ctx->r4));
    const std::uint32_t v = call(rdram, ctx, func_800FFC2C, lw(rdram, waypoint_word), lhu(rdram, edit_record_word));
    if (v != 0) {
        d = prepare_entry(rdram, ctx, call(rdram, ctx, func_800FF9F8, v, 0xFFFFFFFFu));
    }
    if ((d & 0x1000u) != 0) {
        sw(rdram, frontend::scene_value_word, lw(rdram, frontend::scene_value_word) | 0x1000000u);
    }
    sh(rdram, scene_records + 0x28, (d & 0x4000u) != 0 ? 200 : 40);
    sh(rdram, scene_records + 0x2C, static_cast<std::uint16_t>(-640 + static_cast<std::int32_t>(d & 0x4000u) / 128));
    sh(rdram, scene_records + 0x2A, (d & 0x2000u) != 0 ? 0 : 64);
    sw(rdram, scene_heading, 0x400);
    sw(rdram, path_words, d);
    sh(rdram, scene_records + 0x14, static_cast<std::uint16_t>(0u - d));
    sh(rdram, scene_records + 0x24, static_cast<std::uint16_t>(0u - d));
    for (std::uint32_t i = 0; i < 3; ++i) {
        sw(rdram, scene_records + 16 * i, 0);
        store_s32(rdram, scene_step_counters + 4 * i, -2);
    }
}

// Draws the results rows, a0 frame value, a1 title image or 0, a2 second title image or 0:
// row i appears at frame value 8i; from 128 to 160 the marked rows move into a block of their own.
// @size 0x338
void func_80102080(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t value = s32(reg32(ctx->r4));
    const std::uint32_t title_a = reg32(ctx->r5);
    const std::uint32_t title_b = reg32(ctx->r6);
    StackFrame frame(ctx, 0x28);
    const std::int32_t count = results_count(rdram);
    std::int32_t marked_count = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        marked_count += marked(rdram, i) ? 1 : 0;
    }
    const bool raised = title_a != 0 && title_b != 0 && marked_count > 9 && value >= 128;
    if (title_a != 0) {
        image(rdram, ctx, title_a, 240, raised ? 25 : 32, raised ? 48 : title_flags, title_extra);
    }
    if (title_b != 0) {
        image(rdram, ctx, title_b, 240, raised ? 39 : 56, raised ? 48 : title_flags, title_extra);
    }
    const std::int32_t start = 48 + 7 * (12 - count);
    const std::int32_t block = 48 + 7 * (12 - marked_count);
    const std::int32_t t = std::clamp(value, 128, 160) - 128;
    std::int32_t m = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (value < 8 * i) {
            break;
        }
        std::int32_t y = start + 14 * i;
        if (marked(rdram, i)) {
            const std::int32_t target = block + 14 * m++;
            y += div_s32(t * (target - y), 32);
        } else if (value >= 128) {
            continue;
        }
        const std::uint32_t index = index_of(rdram, i);
        image(rdram, ctx, 0x1500u | index, 150, y, 48, 0);
        image(rdram, ctx, 0x1300u + ((index << 4) | kind_of(rdram, i)), 150, y, 48, 0);
    }
}

// The results step of state 38: the question first while the flag word 0x80119264 is 0 (v0 -1
// on no), then the rows; v0 = 1 once they are acknowledged, 0 while waiting.
// @size 0x224
void func_801023B8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    if (lw(rdram, results_flag) == 0) {
        image(rdram, ctx, 0xF68B, 240, 72, title_flags, title_extra);
        image(rdram, ctx, 0xF68C, 240, 96, title_flags, title_extra);
        const std::int32_t answer = two_choice(rdram, ctx, choice_image, 140);
        if (answer < 0) {
            set_result32(ctx, -1);
            return;
        }
        if (answer > 0) {
            store_s32(rdram, state_frames, 0);
            sw(rdram, results_flag, 1);
        }
        set_result32(ctx, 0);
        return;
    }
    std::int32_t n = frames(rdram);
    if (n < 128 && n >= 8 * results_count(rdram) + 16) {
        n = 128;
        store_s32(rdram, state_frames, n);
    }
    const std::int32_t value = load_s32(rdram, argument_b) < 0 && n >= 128 ? 127 : n;
    const std::uint32_t title = (lw(rdram, sub_state) & 1u) == 0 ? 0xF68Du : 0u;
    call(rdram, ctx, func_80102080, u32(value), title, 0);
    store_s32(rdram, prompt_flag, 1);
    set_result32(ctx, (pressed(rdram) & button::confirm) != 0 ? 1 : 0);
}

// The results outcome of state 37: v0 = the first entry's index byte, -1 or -2; exactly two
// entries of the outcome's kind set sub-state flag 0x4.
// @size 0x104
void func_801025DC(std::uint8_t* rdram, GuestContext* ctx) {
    std::int32_t r = index_of(rdram, 0);
    if ((lw(rdram, sub_state) & 0x2u) == 0) {
        if (kind_of(rdram, 1) == 1) {
            r = -1;
        }
    } else {
        if (kind_of(rdram, 2) == 1) {
            r = -1;
        }
        if (kind_of(rdram, 1) == 2 && kind_of(rdram, 2) == 2) {
            r = -2;
        }
    }
    if (r < 0 && count_kind(rdram, r == -1 ? 1 : 2) == 2) {
        sw(rdram, sub_state, lw(rdram, sub_state) | 0x4u);
    }
    set_result32(ctx, r);
}

// The results hand-over: the set-up step gets the packed results code, and the two entries'
// ids go to the halfwords 0x8009C1CC/0x8009C1CE (0 for a missing one). v0 = the step's result.
// @size 0x144
void func_801026E0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::int32_t b = load_s32(rdram, argument_b);
    const bool has_first = b != -1;
    const bool has_second = b != -1 && b != -2;
    const std::uint32_t first = index_of(rdram, 0);
    const std::uint32_t second = index_of(rdram, 1);
    const std::uint32_t code = has_second ? (0x180u | (second << 4) | first) : 0x188u;
    const std::uint32_t r = call_vram(rdram, ctx, menu::results_setup, code); // menus' overlay
    const std::uint32_t stride = (lhu(rdram, mode_half) & 0x20u) != 0 ? 24u : 12u;
    sh(rdram, tvn2::progress_record::character + 4, has_first ? lhu(rdram, setup_entry_table + stride * first) : 0);
    sh(rdram, tvn2::progress_record::character + 6, has_second ? lhu(rdram, setup_entry_table + stride * second) : 0);
    set_result32(ctx, r);
}

// A text page, a0 text id: its lines appear one more a frame.
// @size 0x2F4
void func_80102824(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t id = reg32(ctx->r4);
    StackFrame frame(ctx, 0x28);
    if (id == 0xF0CFu) {
        const std::uint32_t sub = lw(rdram, sub_state);
        page_lines(rdram, ctx, 0xF4EBu + (sub & 0xFFu), 48, 42, 0);
        const std::uint32_t b = (sub >> 8) & 0xFFu;
        if (b < 63) {
            page_lines(rdram, ctx, 0xF4E9u, 40, 140, 7);
            page_lines(rdram, ctx, lhu(rdram, page_line_texts + 8 * b), 48, 154, 8);
        }
        return;
    }
    page_lines(rdram, ctx, id, 48, 42, 0);
    if (id >= 0xF4AAu && id <= 0xF4E6u) {
        page_lines(rdram, ctx, 0xF0D1u, 48, 168, 9);
    }
}

// The mode code stored when leaving by state 1: (high << 8) | low from FrontEndModeHalf and the
// user records.
// @size 0x164
void func_80102B18(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint16_t m = lhu(rdram, mode_half);
    const std::uint32_t group = m & 0xF0u;
    std::int32_t high = group == 0x10 ? 1 : group == 0x20 ? 2 : group == 0x40 ? 3 : 4;
    std::int32_t low = 0;
    const std::int32_t b = static_cast<std::int8_t>(lbu(rdram, user_record_choice));
    if ((m & 0x2000u) != 0) {
        low = 4;
    } else {
        switch (m & 0xFu) {
        case 2: low = 1; break;
        case 11: {
            std::int32_t k = 0;
            while (k < 10 && lhu(rdram, user_records + user_record_bytes * u32(k)) != 0) {
                ++k;
            }
            low = b == k - 1 ? 3 : b == k - 2 ? 2 : b + 5;
            break;
        }
        case 1: {
            const std::uint8_t flags = lbu(rdram, user_record_flags + user_record_bytes * u32(b));
            low = (flags & 0x40u) != 0 ? 0 : (flags & 0x38u) != 0 ? 3 : b + 5;
            const std::int32_t league = load_s32(rdram, user_record_index);
            if (league >= 0 && league != 3) {
                high = league - 3;
            }
            break;
        }
        default: break;
        }
    }
    set_result32(ctx, (high << 8) | low);
}
