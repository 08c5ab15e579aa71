// Sub-overlay B: the row-bar list (kind 0x57) and the table lists (kinds 0x58-0x5B). Kind 0x57
// shows a window of up to eight bars, each with a picture or a sub-entry on it; kind 0x58 is one
// text line, and kinds 0x59, 0x5B and 0x5A are scrolling tables of 8, 9 and 6 rows built from the
// list cells, row bars, passes and scroll bar, with the two row drawers of kinds 0x5B and 0x5A.
//
// The entry lists, group words, item and picture ids are read through words of the list tables:
// an entry past its list (kind 0x57's 128 values, the 256 bytes of kinds 0x59 and 0x5A, the 172 groups, the
// tables' entry count) and a list or record outside guest memory read as 0, and the sub-entry
// search of kind 0x57 stops at the end of guest memory.
#include "menu_drawer_internal.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace dr = tvn2::menu::drawers;
namespace tl = tvn2::menu::drawers::table_list;

namespace {

constexpr std::uint32_t bar_image_57 = 0x37u;
constexpr std::uint32_t entry_bytes_59 = 256u; // a list of each kind's lists, numbered by a byte
constexpr std::uint32_t entry_bytes_5a = 256u;

std::uint32_t u8_at(const std::uint8_t* rdram, std::uint32_t a) {
    return readable(a, 1) ? lbu(rdram, a) : 0u;
}
std::uint32_t u16_at(const std::uint8_t* rdram, std::uint32_t a) {
    return readable(a, 2) ? lhu(rdram, a) : 0u;
}
std::uint32_t u32_at(const std::uint8_t* rdram, std::uint32_t a) {
    return readable(a, 4) ? lw(rdram, a) : 0u;
}
// Element i of the u16 list of `count` elements whose address the word at `word` holds; 0 past it.
std::uint32_t listed_u16(const std::uint8_t* rdram, std::uint32_t word, std::uint32_t i, std::uint32_t count) {
    return i < count ? u16_at(rdram, lw(rdram, word) + 2u * i) : 0u;
}
// The group word of group b (the 172 groups).
std::uint32_t group_word(const std::uint8_t* rdram, std::uint32_t b) {
    return listed_u16(rdram, tvn2::frontend::shell::lists::group_values_word, b, frontend::shell::lists::groups);
}
// Kind 0x5B's item id and picture id of entry e (as many as the list tables hold).
std::uint32_t listed_entry(const std::uint8_t* rdram, std::uint32_t word, std::uint32_t e) {
    return listed_u16(rdram, word, e, lhu(rdram, frontend::shell::lists::entry_count));
}

// The cell of points k .. k + span of P with the key, width limit m, baseline y and flags f.
void cell(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, const Layout& p, std::uint32_t k, std::uint32_t span,
          std::uint32_t key, std::int32_t m, std::int32_t y, std::uint32_t f) {
    dl.nested([&](std::uint32_t w) {
        set_stack_arg(rdram, ctx, 4, u32(m));
        set_stack_arg(rdram, ctx, 5, u32(y));
        set_stack_arg(rdram, ctx, 6, f);
        call(rdram, ctx, func_8013C35C, w, p.address() + 8u * k, span, key);
    });
}
void row_bar(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t n, std::uint32_t kind_word,
             std::int32_t y, std::uint32_t f) {
    dl.nested([&](std::uint32_t w) {
        set_stack_arg(rdram, ctx, 4, f);
        call(rdram, ctx, func_8013CBA0, w, n, kind_word, u32(y));
    });
}
void pass(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t n, std::uint32_t mode) {
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8013CF54, w, n, mode); });
}
void scroll_bar(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t n, std::int32_t length) {
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8013CDF4, w, n, u32(length)); });
}

// The marker text of an entry's record word +4: bit 0x80, else bit 0x200, else neither.
std::uint32_t marker_text(std::uint32_t bits) {
    return tl::marker_texts + ((bits & 0x80u) != 0 ? 0u : (bits & 0x200u) != 0 ? 4u : 8u);
}
// The grade text of an entry's record byte +0.
std::uint32_t grade_text(const std::uint8_t* rdram, std::uint32_t r) {
    const auto b = static_cast<std::int8_t>(u8_at(rdram, r));
    return lw(rdram, tl::grade_texts + 4u * u32(dr::record_grade(b)));
}

struct ListNode {
    std::int32_t a, s, c, first, count;
    std::uint32_t option, v;
};
ListNode list_node(const std::uint8_t* rdram, std::uint32_t n, std::uint32_t v) {
    const std::int32_t a = lh(rdram, n + node::opening);
    return {a,
            dr::opening_scale(a),
            static_cast<std::int8_t>(lbu(rdram, n + node::cursor_row)),
            lh(rdram, n + node::first),
            lh(rdram, n + node::count),
            lhu(rdram, n + node::parameter),
            v};
}

void line_58(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t n, const Layout& p,
             const ListNode& l) {
    row_bar(rdram, ctx, dl, n, 0x5800u, 0, l.v == 6 ? 4u : 0u);
    pass(rdram, ctx, dl, n, 1);
    const std::uint32_t key = call(rdram, ctx, func_800E9EE8, lhu(rdram, tl::line_messages + 2u * l.v));
    cell(rdram, ctx, dl, p, 12, 1, key, 0x90, 0, 0x8033u);
}

void table_59(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t n, const Layout& p, const ListNode& l,
              std::uint32_t temp, std::uint32_t box) {
    if (l.a == 0 || l.option != 0) {
        row_bar(rdram, ctx, dl, n, 0x5800u, 0, 1);
        pass(rdram, ctx, dl, n, 1);
        cell(rdram, ctx, dl, p, 12, 2, call(rdram, ctx, func_800E9EE8, tl::header_message + l.v), 0x90, 0, 0x8033u);
    }
    const std::uint32_t base = lhu(rdram, tl::row_messages + 4u * l.v);
    visit_rows(std::min(l.count, 8), l.c, 16, [&](std::int32_t r) {
        const std::int32_t y = dr::row_offset(19, l.s, r);
        if (l.a == 0 && r == l.c) {
            list_cursor_frame(rdram, ctx, dl, temp, box, dr::list_frame_59, y, n);
        }
        row_bar(rdram, ctx, dl, n, 0x5900u, y, r != l.c ? 2u : l.a == 0 ? 0u : 1u);
        pass(rdram, ctx, dl, n, 1);
        const std::uint32_t i = u32(dr::add_s32(l.first, r));
        const std::uint32_t id =
            base + (i < entry_bytes_59 ? lbu(rdram, tvn2::frontend::shell::lists::kind_lists + i) : 0u);
        cell(rdram, ctx, dl, p, 14, 1, call(rdram, ctx, func_800E9EE8, id), 0x90, y, 0x8031u);
    });
    if (l.count >= 9) {
        scroll_bar(rdram, ctx, dl, n, dr::mul_s32(152, l.s) / 127);
    }
}

// A list of kind 0x5B or 0x5A shows one row, of entry first + c, when it is collapsed (option bit
// 15 at rest) or empty, and then no scroll bar.
struct Window {
    std::int32_t rows, first, count;
};
Window window_of(const ListNode& l, std::int32_t visible) {
    if (((l.option & 0x8000u) != 0 && l.a == 0) || l.count == 0) {
        return {1, dr::add_s32(l.first, l.c), 0};
    }
    return {std::min(l.count, visible), l.first, l.count};
}

void table_5b(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t n, const ListNode& l,
              std::uint32_t temp, std::uint32_t box) {
    const Window w = window_of(l, 9);
    const bool collapsed_bits = (l.option & 0x8000u) != 0;
    visit_rows(w.rows, l.c, 19, [&](std::int32_t r) {
        const std::int32_t y = dr::row_offset(13, l.s, r);
        if (l.a == 0 && w.count != 0 && r == l.c) {
            list_cursor_frame(rdram, ctx, dl, temp, box, dr::list_frame_5b, y, n);
        }
        const std::uint32_t f = (collapsed_bits ? 3u : 0u) | (r != l.c ? 2u : l.a != 0 ? 1u : 0u);
        row_bar(rdram, ctx, dl, n, 0x5B00u, y, f);
        for (std::uint32_t p = 0; p < 2; ++p) {
            pass(rdram, ctx, dl, n, p);
            dl.nested([&](std::uint32_t cw) {
                set_stack_arg(rdram, ctx, 4, 0x30u | p);
                call(rdram, ctx, func_8013C984, cw, n, u32(dr::add_s32(w.first, r)), u32(y));
            });
        }
    });
    if (w.count >= 10) {
        scroll_bar(rdram, ctx, dl, n, dr::mul_s32(117, l.s) / 127);
    }
}

void table_5a(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t n, const ListNode& l,
              std::uint32_t temp, std::uint32_t box) {
    const Window w = window_of(l, 6);
    const bool collapsed_bits = (l.option & 0x8000u) != 0;
    visit_rows(w.rows, l.c, 12, [&](std::int32_t r) {
        const std::int32_t y = dr::row_offset(25, l.s, r);
        if (l.a == 0 && !collapsed_bits && r == l.c) {
            list_cursor_frame(rdram, ctx, dl, temp, box, dr::list_frame_5a, y, n);
        }
        std::uint32_t f = collapsed_bits ? 3u : r != l.c ? 2u : l.a != 0 ? 1u : 0u;
        const std::int32_t e = dr::add_s32(w.first, r);
        const std::uint32_t b =
            u32(e) < entry_bytes_5a ? u8_at(rdram, lw(rdram, tvn2::frontend::shell::lists::scratch_word) + u32(e)) : 0u;
        if ((group_word(rdram, b) & 0x1000u) != 0) {
            f |= 4u;
        }
        row_bar(rdram, ctx, dl, n, 0x5A00u, y, f);
        const std::uint32_t t = 2u * call(rdram, ctx, func_800FF878, b);
        for (std::uint32_t p = 0; p < 2; ++p) {
            pass(rdram, ctx, dl, n, p | t);
            dl.nested([&](std::uint32_t cw) {
                set_stack_arg(rdram, ctx, 4, u32(y));
                set_stack_arg(rdram, ctx, 5, p);
                call(rdram, ctx, func_8013C614, cw, n, u32(dr::add_s32(e, 1)), b);
            });
        }
    });
    if (w.count >= 7) {
        scroll_bar(rdram, ctx, dl, n, dr::mul_s32(150, l.s) / 127);
    }
}

} // namespace

// Row-bar list (kind 0x57; a0 cursor word, a1 node, a2 variant v): the visible window of at most
// eight bars (image 0x37), the cursor row on top and moved by the node's direction, each bar with
// the picture of its entry byte or, when the variant's choice record has sub-entries, the
// sub-entry of that id (the first when none has it); a scroll bar first for more than eight.
// @size 0x544
void func_8013BE18(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t v = reg32(ctx->r6) & 0xFFu;
    const Layout p = Layout::of(rdram, n);
    const ListNode l = list_node(rdram, n, v);
    const Choice choice = choice_of(rdram, v, lh(rdram, n + node::page));
    const std::uint32_t q = choice.record;
    const std::int32_t h = choice.count >= 2 ? 1 : 0;
    StackFrame frame(ctx, list_frame::frame_bytes);
    const std::uint32_t temp = frame.at(list_frame::temp_at), box = frame.at(list_frame::box_at);
    const std::uint32_t xs = frame.at(list_frame::xs_at), ys = frame.at(list_frame::ys_at);
    DlCursor dl(rdram, word);
    dl.append(combine_texture_w0, combine_texture_w1);
    std::int32_t rows = l.count;
    if (l.count > 8) {
        rows = 8;
        const double s = l.s;
        const std::int32_t y0 = h == 1 ? trunc_s32(p.y(6) + ldf(rdram, tl::k1) * s) : p.y(6);
        const double k = 7 + h;
        const double k3 = ldf(rdram, tl::k3);
        const std::int32_t y1 = trunc_s32(p.y(7) + k3 * (k * (ldf(rdram, tl::k2) * s)));
        put_pair(rdram, xs, p.x(6), p.x(7));
        put_pair(rdram, ys, y0, y1);
        dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_8012DE64, w, u32(l.first), 8, u32(l.count), xs, ys); });
    }
    const std::uint32_t items = u32_at(rdram, q + dr::choice_record::items);
    const std::uint32_t item_count = u16_at(rdram, q + dr::choice_record::count);
    visit_rows(rows, l.c, 18, [&](std::int32_t r) {
        const double k4 = ldf(rdram, tl::k4);
        const double k5 = ldf(rdram, tl::k5);
        const std::int32_t y = trunc_s32(k5 * (static_cast<double>(r + h) * (k4 * l.s)));
        if (l.a == 0 && r == l.c) {
            list_cursor_frame(rdram, ctx, dl, temp, box, dr::list_frame_57, y, n);
        }
        row_bar_image(rdram, ctx, dl, n, p, xs, ys, y, bar_image_57, r == l.c);
        const std::uint32_t i = u32(dr::add_s32(l.first, r));
        const std::uint32_t b = i < frontend::shell::options::value_list_bytes
                                    ? lbu(rdram, tvn2::frontend::shell::options::value_list + i)
                                    : 0u;
        if (item_count == 0) {
            const std::uint32_t image = call(rdram, ctx, func_800F0E44, b, 0);
            if (image != 0) {
                put_pair(rdram, xs, p.x(4), p.x(3));
                put_pair(rdram, ys, dr::add_s32(p.y(4), y), dr::add_s32(p.y(3), y));
                dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_8012CEB4, w, image, xs, ys, 0, 0x30); });
            }
            return;
        }
        const std::uint32_t e = choice_item(rdram, items, item_count, b);
        dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8013B5B4, w, n, e, u32(y)); });
    });
    dl.store();
}

// Row of kind 0x5A (a0 cursor word, a1 node, a2 number, a3 entry byte b; stack words y and pass
// p): two lines of cells for group b's entry, its number, name, marker, grade and the two marks on
// the first, its item picture and text on the second (y + 12); a collapsed list at rest shows the
// collapsed grade text and neither marker nor marks.
// @size 0x370
void func_8013C614(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t number = reg32(ctx->r6);
    const std::uint32_t b = reg32(ctx->r7);
    const std::int32_t y = s32(arg(rdram, ctx, 4));
    const std::uint32_t p = arg(rdram, ctx, 5);
    const Layout pts = Layout::of(rdram, n);
    const std::int32_t y2 = dr::add_s32(y, 12);
    const std::uint32_t f = p | 0x30u;
    StackFrame frame(ctx, 0x28);
    DlCursor dl(rdram, word);
    const std::uint32_t g = group_word(rdram, b);
    const std::uint32_t r = call(rdram, ctx, func_800FFCD0, b, g & 0xFFFu);
    const std::uint32_t bits = u32_at(rdram, r + 4);
    std::uint32_t k = 0x1E80u;
    if (call(rdram, ctx, func_800FF9F8, b, 0xFFFFFFFFu) != 0 && call(rdram, ctx, func_800FFF10, b) != 0) {
        k = bits & 0x1E80u;
    }
    const bool collapsed_at_rest =
        (lhu(rdram, n + node::parameter) & 0x8000u) != 0 && lh(rdram, n + node::opening) == 0;
    const std::uint32_t marker = collapsed_at_rest ? 0u : marker_text(bits);
    const std::uint32_t grade = collapsed_at_rest ? tl::collapsed_grade_text : grade_text(rdram, r);
    if (p == 1 && (g & 0x8000u) != 0) {
        cell(rdram, ctx, dl, pts, 5, 1, tl::group_mark_text, 8, y2, p | 0x100u);
    }
    if (number != 0) {
        cell(rdram, ctx, dl, pts, 0, 1, number | 0x40000000u, 0x18, y, f);
    }
    cell(rdram, ctx, dl, pts, 1, 3, call(rdram, ctx, func_800FF8BC, b, 0xFFFFFFFFu), 0x140, y, f);
    cell(rdram, ctx, dl, pts, 10, 1, marker, 8, y2, f);
    cell(rdram, ctx, dl, pts, 7, 1, grade, 8, y2, f);
    if (!collapsed_at_rest) {
        cell(rdram, ctx, dl, pts, 8, 1, k == 0 ? tl::first_mark_text : 0u, 8, y2,
             f | 0x400u | ((g & 0x2000u) == 0 ? 0x100u : 0u));
        cell(rdram, ctx, dl, pts, 9, 1, k == 0 ? tl::second_mark_text : 0u, 8, y2,
             f | 0x100u | ((g & 0x4000u) == 0 ? 0x400u : 0u));
    }
    cell(rdram, ctx, dl, pts, 5, 1, (g & 0xFFFu) | 0x40000000u, 0x18, y2, f);
    cell(rdram, ctx, dl, pts, 6, 1, call(rdram, ctx, func_800FF8BC, b, g & 0xFFFu), 0x100, y2, f | 0x700u);
    dl.store();
}

// Row of kind 0x5B (a0 cursor word, a1 node, a2 entry e, a3 row baseline y, stack word flags f):
// the entry's picture, text, marker, grade and its two flags, each a cell of one point.
// @size 0x21C
void func_8013C984(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t e = reg32(ctx->r6);
    const std::int32_t y = s32(reg32(ctx->r7));
    const std::uint32_t f = arg(rdram, ctx, 4);
    const Layout p = Layout::of(rdram, n);
    StackFrame frame(ctx, 0x28);
    DlCursor dl(rdram, word);
    const std::uint32_t id = listed_entry(rdram, tvn2::frontend::shell::lists::entries_word, e);
    const std::uint32_t r = call(rdram, ctx, func_800FFCD0, 0xFFFFFFFFu, id);
    cell(rdram, ctx, dl, p, 5, 1, 0x40000000u | listed_entry(rdram, tvn2::frontend::shell::lists::positions_word, e),
         0x18, y, f);
    cell(rdram, ctx, dl, p, 6, 1, call(rdram, ctx, func_800FF8BC, 0xFFFFFFFFu, id), 0x100, y, f);
    cell(rdram, ctx, dl, p, 10, 1, marker_text(u32_at(rdram, r + 4)), 8, y, f);
    cell(rdram, ctx, dl, p, 7, 1, grade_text(rdram, r), 8, y, f);
    cell(rdram, ctx, dl, p, 8, 1, u8_at(rdram, r + 2) != 0 ? tl::flag_text : 0u, 8, y, f | 0x402u);
    cell(rdram, ctx, dl, p, 9, 1, u8_at(rdram, r + 1) != 0 ? tl::flag_text : 0u, 8, y, f | 0x102u);
    dl.store();
}

// Table lists (kinds 0x58-0x5B; a0 cursor word, a1 node, a2 variant v): kind 0x58 one line, 0x59
// an 8-row table under a header, 0x5B a 9-row and 0x5A a 6-row table drawn in a panel and an
// image pass per row; the rows farthest from the cursor row first. Other kinds draw nothing.
// @size 0x8FC
void func_8013D0CC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t v = reg32(ctx->r6) & 0xFFu;
    const Layout p = Layout::of(rdram, n);
    const ListNode l = list_node(rdram, n, v);
    StackFrame frame(ctx, list_frame::frame_bytes);
    const std::uint32_t temp = frame.at(list_frame::temp_at), box = frame.at(list_frame::box_at);
    DlCursor dl(rdram, word);
    switch (lbu(rdram, n + node::kind)) {
    case 0x58u: line_58(rdram, ctx, dl, n, p, l); break;
    case 0x59u: table_59(rdram, ctx, dl, n, p, l, temp, box); break;
    case 0x5Bu: table_5b(rdram, ctx, dl, n, l, temp, box); break;
    case 0x5Au: table_5a(rdram, ctx, dl, n, l, temp, box); break;
    default: break;
    }
    dl.store();
}
