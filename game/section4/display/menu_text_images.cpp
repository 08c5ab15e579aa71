// Sub-overlay B: menu texts drawn as images, and the information panel. The text drawer asks the
// resource cache for a text's image, squeezes it to a maximum width or scales it to 20 or 32 rows,
// aligns it and draws it as texture rectangles (native size) or textured quads (scaled). The panel
// is a title line naming the mode, a header text, a list of names (or two opposing names with a
// second line each) and its frame image.
//
// Text images and the layout tables are guest data: an image of height 0 that would be scaled is
// not drawn (its width would be divided by its height), and table reads outside guest memory read
// 0. The texts of new slots are cut at the slot's 80 bytes.
#include "menu_groups_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_dl.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/text.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
using tvn2::frontend::div_s32;
using tvn2::frontend::DlCursor;
using tvn2::frontend::mul_s32;

namespace {

namespace g = groups;

constexpr std::uint32_t flag_scale_32 = 0x01u;
constexpr std::uint32_t flag_scale_20 = 0x02u;
constexpr std::uint32_t flag_right = 0x10u;
constexpr std::uint32_t flag_left = 0x20u;
constexpr std::uint32_t flag_load_plus = 0x40u;
constexpr std::uint32_t title_slot_key = 23u;
constexpr std::uint32_t mode_bit_title = 0x2000u;

// The title text built for value v: the text slot (v | 0x10000, 23), filled on first use.
std::uint32_t built_title(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t v) {
    const Slot s = text_slot(rdram, ctx, v | 0x10000u, title_slot_key);
    if (s.address == 0) {
        return tvn2::menu::prompt_empty_text;
    }
    if (s.fresh) {
        call(rdram, ctx, func_801273C0, s.address, v);
    }
    return s.address;
}

std::uint32_t title_text(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t mode = lhu(rdram, tvn2::frontend::shell::mode_half);
    if ((mode & mode_bit_title) != 0) {
        return message(rdram, ctx, (mode & 0x10u) != 0 ? 0xF0ECu : 0xF0EDu);
    }
    const std::uint32_t kind = call(rdram, ctx, func_8011BB50_s4);
    switch (kind) {
    case 1: {
        const std::int32_t row = static_cast<std::int8_t>(lbu(rdram, tvn2::frontend::shell::user_record_choice));
        const std::uint32_t b = lbu(rdram, frontend::shell::user_record_flags +
                                               u32(mul_s32(static_cast<std::int32_t>(g::title_row_bytes), row)));
        if ((b & 0x7Cu) == 0) {
            return message(rdram, ctx, lhu(rdram, g::title_messages + 2u * (b & 3u)));
        }
        return built_title(rdram, ctx, b);
    }
    case 4:
    case 5: {
        const bool kind4 = kind == 4;
        const std::uint32_t b = lbu(rdram, g::chosen_entry_byte);
        const bool second = lh(rdram, tvn2::frontend::shell::member_count) - 2 == s32(lw(rdram, setup_side_word));
        const std::uint32_t high = kind4 ? (second ? 0x600u : 0x500u) : (second ? 0x200u : 0x100u);
        return built_title(rdram, ctx, b | high);
    }
    case 6: return built_title(rdram, ctx, lw(rdram, setup_code_word) | 0x700u);
    case 7: return call(rdram, ctx, func_80127144, lw(rdram, tvn2::fesave::stage_word));
    default: {
        const std::int32_t w = s32(lw(rdram, tvn2::frontend::shell::user_record_index));
        if (w >= 0) {
            return built_title(rdram, ctx, u32(w) | 0x400u);
        }
        const std::uint32_t id = (mode & 0x10u) != 0   ? 0xF0ECu
                                 : (mode & 0x80u) != 0 ? 0xF0F0u
                                 : (mode & 0x40u) != 0 ? 0xF0EEu
                                                       : 0xF0EDu;
        return message(rdram, ctx, id);
    }
    }
}

// A NameLayoutTable row: s8 dx, s8 dy, u16 f.
struct LayoutRow {
    std::int32_t dx = 0, dy = 0;
    std::uint32_t f = 0;
};
LayoutRow layout_row(const std::uint8_t* rdram, std::uint32_t at) {
    return {signed_byte_or_0(rdram, at), signed_byte_or_0(rdram, at + 1), half_or_0(rdram, at + 2)};
}

// The name row of member half `half` in mode kind 7: the half itself with two members, else its
// name index from the member table.
std::uint32_t kind7_name(const std::uint8_t* rdram, std::uint32_t half) {
    std::int32_t i = lh(rdram, half);
    if (lh(rdram, tvn2::frontend::shell::member_count) != 2) {
        i = byte_or_0(rdram, tvn2::fesave::member_index_map + u32(i));
    }
    return fesave::roster_members + u32(mul_s32(static_cast<std::int32_t>(g::name_row_bytes), i));
}

// The second line of side j in mode kind 7: p with q in separators, in the slot keyed (p, q).
std::uint32_t second_line(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t j) {
    const std::uint32_t p = call(rdram, ctx, func_8011DC08, 2u * j);
    const std::uint32_t q = call(rdram, ctx, func_8011DC08, 2u * j + 1u);
    if (byte_or_0(rdram, p) == 0) {
        return tvn2::menu::prompt_empty_text;
    }
    const Slot s = text_slot(rdram, ctx, p, q);
    if (s.address == 0) {
        return tvn2::menu::prompt_empty_text;
    }
    if (s.fresh) {
        SlotText t(rdram, s.address);
        t.add(p);
        if (q != 0 && byte_or_0(rdram, q) != 0) {
            t.add(g::open_separator);
            t.add(q);
            t.add(g::close_separator);
        }
    }
    return s.address;
}

} // namespace

// Text image (a0 cursor word, a1 text or 0, a2 x, a3 y, sp+16 maximum width M, sp+20 flags F): the
// text's image squeezed to M, scaled to 20 rows (F 0x02) or 32 rows (F 0x01, which also asks the
// cache for the 320-wide layout), left- (0x20) or right-aligned (0x10) at x or centred on it, and
// centred on y. v0 = the drawn width; 0 and nothing drawn without a text or an image, and for a
// scaled image of height 0.
// @size 0x294
void func_80128620(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t text = reg32(ctx->r5);
    const std::int32_t x = s32(reg32(ctx->r6));
    const std::int32_t y = s32(reg32(ctx->r7));
    const std::int32_t max_width = s32(arg(rdram, ctx, 4));
    const std::uint32_t flags = arg(rdram, ctx, 5);
    set_result32(ctx, 0);
    if (text == 0) {
        return;
    }
    StackFrame frame(ctx, 0x48);
    std::uint32_t load_flags = 0x30u;
    if ((flags & flag_scale_32) != 0) {
        load_flags += 0x8000u;
    }
    if ((flags & flag_load_plus) != 0) {
        load_flags += 1u;
    }
    const std::uint32_t r = call(rdram, ctx, func_800F0C80, text, load_flags);
    if (r == 0 || !readable(r, 0x14)) {
        set_result32(ctx, 0);
        return;
    }
    const std::uint32_t pixels = lw(rdram, r + text_image::pixels);
    const std::int32_t stride = lh(rdram, r + text_image::stride);
    const std::int32_t height = lh(rdram, r + text_image::height);
    const std::int32_t visible = lh(rdram, r + text_image::width);
    bool scaled = false;
    std::int32_t h = height;
    std::int32_t w = visible;
    if ((flags & (flag_scale_20 | flag_scale_32)) != 0) {
        if (height == 0) {
            set_result32(ctx, 0);
            return;
        }
        const bool twenty = (flags & flag_scale_20) != 0;
        h = twenty ? 20 : 32;
        w = div_s32(mul_s32(visible, twenty ? 30 : 48), height);
        scaled = true;
    }
    if (w > max_width) {
        w = max_width;
        scaled = true;
    }
    std::int32_t left = x - w / 2;
    if ((flags & flag_left) != 0) {
        left = x;
    } else if ((flags & flag_right) != 0) {
        left = x - w;
    }
    const std::int32_t top = y - h / 2;
    DlCursor dl(rdram, word);
    if (!scaled) {
        dl.append(0xE3000C00u, 0);
        dl.nested([&](std::uint32_t c) {
            call_stack(rdram, ctx, func_800E7768, c, pixels, 0, u32(left),
                       {u32(top), u32(stride), u32(height), u32(stride), u32(height)});
        });
    } else {
        dl.call_list(frontend::quad_setup_list);
        dl.append(0xE3000C00u, 0x00080000u);
        dl.nested([&](std::uint32_t c) {
            call_stack(rdram, ctx, func_800E7D34, c, pixels, 0, u32(left),
                       {u32(top), u32(visible), u32(height), u32(w), u32(h), u32(stride)});
        });
    }
    dl.store();
    set_result32(ctx, u32(w));
}

// Title line (a0 cursor word, a1 x, a2 y): the text that names the current mode (by the mode bits,
// the mode kind, the chosen entry or the built set-up title), drawn 344 wide at most on 20 rows.
// @size 0x34C
void func_801288B4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::int32_t x = s32(reg32(ctx->r5));
    const std::int32_t y = s32(reg32(ctx->r6));
    StackFrame frame(ctx, 0x28);
    const std::uint32_t title = title_text(rdram, ctx);
    if (title != 0) {
        draw_text(rdram, ctx, word, title, x, y, 344, 3);
    }
}

// Name list (a0 cursor word, a1 x0, a2 y0): up to four names at the rows of the layout table the
// mode bits choose (a row with f = 0 ends the list); in mode kind 7 the two opposing names with a
// second line each, right- and left-aligned.
// @size 0x3F8
void func_80128C00(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::int32_t x0 = s32(reg32(ctx->r5));
    const std::int32_t y0 = s32(reg32(ctx->r6));
    StackFrame frame(ctx, 0x38);
    const std::uint32_t mode = lhu(rdram, tvn2::frontend::shell::mode_half);
    if (call(rdram, ctx, func_8011BB50_s4) != 7) {
        const std::uint32_t table = (mode & 0x10u) != 0   ? g::list_layout_members
                                    : (mode & 0x20u) != 0 ? g::list_layout_pairs
                                    : (mode & 0x80u) != 0 ? g::list_layout_order
                                                          : g::list_layout_plain;
        for (std::uint32_t i = 0; i < 4; ++i) {
            const LayoutRow row = layout_row(rdram, table + 4u * i);
            if (row.f == 0) {
                break;
            }
            const std::uint32_t name = call(rdram, ctx, func_8011DBD4, i);
            draw_text(rdram, ctx, word, name, x0 + row.dx, y0 + row.dy, 180, row.f);
        }
        return;
    }
    const LayoutRow rows[2] = {layout_row(rdram, g::list_layout_two), layout_row(rdram, g::list_layout_two + 4)};
    draw_text(rdram, ctx, word, kind7_name(rdram, tvn2::frontend::shell::pair_first), x0 + rows[0].dx, y0 + rows[0].dy,
              180, 0x11);
    draw_text(rdram, ctx, word, kind7_name(rdram, tvn2::frontend::shell::pair_second), x0 + rows[1].dx, y0 + rows[1].dy,
              180, 0x21);
    std::uint32_t lines[2] = {0, 0};
    for (std::uint32_t j = 0; j < 2; ++j) {
        lines[j] = (mode & 0x10u) != 0 ? call(rdram, ctx, func_8011DBD4, j) : second_line(rdram, ctx, j);
    }
    draw_text(rdram, ctx, word, lines[0], x0 + rows[0].dx, y0 + rows[0].dy + s32(rows[0].f), 172, 0x10);
    draw_text(rdram, ctx, word, lines[1], x0 + rows[1].dx, y0 + rows[1].dy + s32(rows[1].f), 172, 0x20);
}

// Information panel (a0 cursor word, a1 grey level, a2 alpha, a3 frame scale, signed 8.8): the
// grey primitive colour, the title line, the header text, the name list and the frame image
// centred on (240, 160).
// @size 0x13C
void func_80128FF8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t grey = reg32(ctx->r5) & 0xFFu;
    const std::uint32_t alpha = reg32(ctx->r6) & 0xFFu;
    const std::uint32_t scale = u32(static_cast<std::int16_t>(reg32(ctx->r7) & 0xFFFFu));
    StackFrame frame(ctx, 0x30);
    DlCursor dl(rdram, word);
    dl.append(0xFA000000u, grey << 24 | grey << 16 | grey << 8 | alpha);
    dl.append(0xFB000000u, 0);
    dl.call_list(frontend::image_setup_list);
    dl.nested([&](std::uint32_t c) {
        if (dl_fits(lw(rdram, c), text_palette_bytes)) {
            call(rdram, ctx, func_80009628, c);
        }
        call(rdram, ctx, func_801288B4, c, 240, 54);
        const std::uint32_t header = call(rdram, ctx, func_801277AC);
        draw_text(rdram, ctx, c, header, 240, 76, 344, 3);
        call(rdram, ctx, func_80128C00, c, 240, 160);
        call_stack(rdram, ctx, func_800E8B6C, c, lhu(rdram, g::panel_frame_image), 240, 160, {scale, 0, 0xC00u});
    });
    dl.call_list(frontend::end_2d_list);
    dl.store();
}
