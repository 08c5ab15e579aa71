// Sub-overlay B: the bracket of node kind 0x12. Its lines are shaded quads from the section-4 line
// lists (two quads a line, placed by a corner table and an offset set, coloured by the normal or
// the lit colour table), the anchor points of one match, and the path animation that the fourth
// controller drives: Z shows the lit lines and runs the animation, A or B plays the current match
// for its first or second contestant, whose path then lights up line by line over 64 frames.
//
// Every table here is section-4 data: a side size or total with no table entry selects nothing, a
// list, slot or path record outside guest memory is not read, a line walk stops when the vertex
// pool is full (at most as many lines as the pool holds), a match or slot index outside the
// bracket's matches moves no winner, a winner that is no member of its side has no path, and a
// segment's line past its list lights nothing. Lines of a kind other than 0-3 are not drawn.
#include "../menu_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_results.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace bk = tvn2::menu::bracket;

namespace {

constexpr std::uint32_t line_vertices = 8u;
constexpr std::uint32_t quad_vertices = 4u;
// A list never has more lines than the vertex pool has room for.
constexpr std::uint32_t max_line_items = vertex_block_bytes / (line_vertices * vertex_bytes);

// Entry i of a table of `count` words, 0 for an index with no entry.
std::uint32_t table_word(const std::uint8_t* rdram, std::uint32_t table, std::int32_t i, std::uint32_t count) {
    return i >= 0 && u32(i) < count ? lw(rdram, table + 4u * u32(i)) : 0u;
}
std::uint32_t first_list(const std::uint8_t* rdram, std::int32_t a) {
    return table_word(rdram, bk::first_lists, a, bk::side_table_entries);
}
std::uint32_t second_list(const std::uint8_t* rdram, std::int32_t b) {
    return table_word(rdram, bk::second_lists, b, bk::side_table_entries);
}
std::uint32_t path_records_of(const std::uint8_t* rdram, std::int32_t n) {
    return table_word(rdram, bk::path_records, n, bk::side_table_entries);
}

bool horizontal(std::uint32_t kind) {
    return kind < 2;
}

// Where the vertices of the next line go, or 0 when there is no room for them: the pool's room
// when the cursor word is the pool's, else guest memory.
std::uint32_t line_vertex_block(const std::uint8_t* rdram, std::uint32_t vertex_word) {
    const std::uint32_t v = lw(rdram, vertex_word);
    if ((vertex_word == vtx_cursor && !pool_room(rdram, line_vertices)) || !readable(v, line_vertices * vertex_bytes)) {
        report_drop(Drop::vertices);
        return 0;
    }
    return v;
}

// The tables one line is drawn from.
struct LineTables {
    std::uint32_t colours = 0, corners = 0, offsets = 0;
    bool ok(std::uint8_t* /*rdram*/) const {
        return readable(colours, 16u * line_vertices) && readable(corners, 8u * line_vertices) &&
               readable(offsets, 8u * line_vertices);
    }
};

// The moving end of a growing line: none for a whole line.
struct Growth {
    bool on = false;
    float part = 0.0f; // f for kinds 0/1, g for kinds 2/3
};

// Two quads of line `item` at vertex block v, with the three commands after each quad.
void emit_line(std::uint8_t* rdram, frontend::DlCursor& dl, std::uint32_t item, std::uint32_t v, const LineTables& t,
               const Growth& grow) {
    const std::uint32_t kind = lbu(rdram, item + bk::item::kind);
    const float ax = lwf(rdram, item + bk::item::ax), ay = lwf(rdram, item + bk::item::ay);
    const float bx = lwf(rdram, item + bk::item::bx), by = lwf(rdram, item + bk::item::by);
    for (std::uint32_t q = 0; q < 2; ++q) {
        const std::uint32_t block = v + q * quad_vertices * vertex_bytes;
        for (std::uint32_t k = 0; k < quad_vertices; ++k) {
            const std::uint32_t i = quad_vertices * q + k;
            const std::uint32_t vx = block + vertex_bytes * k;
            // The s32 sums of corner and offset (wrapping, as the guest's adds do).
            const float cx = static_cast<float>(s32(lw(rdram, t.corners + 8u * i) + lw(rdram, t.offsets + 8u * i)));
            const float cy =
                static_cast<float>(s32(lw(rdram, t.corners + 8u * i + 4u) + lw(rdram, t.offsets + 8u * i + 4u)));
            const bool at_b = horizontal(kind) ? (k & 1u) != 0 : (k & 2u) != 0;
            float x = cx + (at_b ? bx : ax);
            float y = cy + (at_b ? by : ay);
            if (grow.on) {
                switch (kind) {
                case 0: // the odd vertices move from a toward b
                    if (at_b) {
                        x = (cx + ax) + (bx - ax) * grow.part;
                    }
                    break;
                case 1: // the even vertices move from b toward a
                    if (!at_b) {
                        x = (cx + bx) - (bx - ax) * grow.part;
                    }
                    break;
                case 2:
                    if (at_b) {
                        x = cx + bx;
                        y = (cy + ay) + (by - ay) * grow.part;
                    }
                    break;
                default:
                    if (!at_b) {
                        x = cx + ax;
                        y = (cy + by) - (by - ay) * grow.part;
                    }
                    break;
                }
            }
            sh(rdram, vx + 0, static_cast<std::uint16_t>(trunc_s32(x)));
            sh(rdram, vx + 2, static_cast<std::uint16_t>(trunc_s32(y)));
            sh(rdram, vx + 4, 0);
            for (std::uint32_t c = 0; c < 4; ++c) {
                sb(rdram, vx + 12u + c, static_cast<std::uint8_t>(lw(rdram, t.colours + 16u * i + 4u * c)));
            }
        }
        dl.append(bk::vertex_load, block & 0x7FFFFFFFu);
        dl.append(bk::combine_w0, bk::combine_w1);
        dl.append(bk::quad_w0, bk::quad_w1);
    }
}

// Draws one line at the vertex cursor and moves the cursor on; false when there is no room.
bool draw_line(std::uint8_t* rdram, frontend::DlCursor& dl, std::uint32_t vertex_word, std::uint32_t item,
               const LineTables& t, const Growth& grow) {
    if (!t.ok(rdram) || !dl_fits(dl.at(), 6u * 8u)) {
        return true; // nothing to draw this line from; the walk goes on
    }
    const std::uint32_t v = line_vertex_block(rdram, vertex_word);
    if (v == 0) {
        return false;
    }
    emit_line(rdram, dl, item, v, t, grow);
    sw(rdram, vertex_word, v + line_vertices * vertex_bytes);
    return true;
}

std::uint32_t corner_table(const std::uint8_t* rdram, std::uint32_t kind) {
    return lw(rdram, bk::corners + 4u * kind);
}

// The animation's view of one bracket: the sizes, lists, path records and match slots.
struct Bracket {
    std::int32_t total = 0, first = 0, second = 0;
    std::uint32_t first_list = 0, second_list = 0, first_paths = 0, second_paths = 0, slots = 0;
    std::int32_t choice = 0, step = 0;
};

// The bracket as the animation's routines take it: ten argument words from word i on (T, A, B,
// the two lists, the two sides' path records, the match slots, the winner choice, the step).
Bracket bracket_args(const std::uint8_t* rdram, const GuestContext* ctx, int i) {
    Bracket b;
    b.total = s32(arg(rdram, ctx, i));
    b.first = s32(arg(rdram, ctx, i + 1));
    b.second = s32(arg(rdram, ctx, i + 2));
    b.first_list = arg(rdram, ctx, i + 3);
    b.second_list = arg(rdram, ctx, i + 4);
    b.first_paths = arg(rdram, ctx, i + 5);
    b.second_paths = arg(rdram, ctx, i + 6);
    b.slots = arg(rdram, ctx, i + 7);
    b.choice = s32(arg(rdram, ctx, i + 8));
    b.step = s32(arg(rdram, ctx, i + 9));
    return b;
}

// The current match slot, 0 when the step names none of the bracket's matches.
std::uint32_t slot_at(const Bracket& b, std::int32_t i) {
    if (i < 0 || i >= std::int64_t{b.total} - 1) {
        return 0;
    }
    const std::uint32_t m = b.slots + bk::match_slot_bytes * u32(i);
    return readable(m, bk::match_slot_bytes) ? m : 0u;
}

// Moves the current match's winner into its place in the next match; v = the winner, -1 when the
// step names no match.
std::int32_t move_winner(std::uint8_t* rdram, const Bracket& b) {
    const std::uint32_t m = slot_at(b, b.step);
    if (m == 0) {
        return -1;
    }
    namespace ms = bk::match_slot;
    const std::int32_t w = s32(lw(rdram, m + (b.choice == 1 ? ms::first : ms::second)));
    const std::int32_t next = s32(lw(rdram, m + ms::next));
    if (next != -1) {
        const std::uint32_t n = slot_at(b, next);
        if (n != 0) {
            sw(rdram, n + (lw(rdram, m + ms::place) != 0 ? ms::second : ms::first), u32(w));
        }
    }
    sw(rdram, m + ms::winner, u32(w));
    return w;
}

// The winner's path: its record, which done-counter it uses and the list its lines come from.
struct PathPlace {
    bool any = false;       // false: the two-sided final, which has no path
    std::uint32_t done = 0; // address of the done-counter
    std::uint32_t list = 0;
    std::uint32_t segment = 0; // address of the current segment, 0 when none is left
    bool first_side = true;
};
PathPlace path_of(std::uint8_t* rdram, const Bracket& b, std::int32_t w) {
    PathPlace p;
    const std::uint32_t m = slot_at(b, b.step);
    const bool two_sided = b.first < b.total;
    if (m == 0 || w < 0 || (two_sided && s32(lw(rdram, m + bk::match_slot::next)) == -1)) {
        return p;
    }
    p.first_side = !two_sided || w < b.first;
    // The records hold one entry per member of a side: a winner number from the match slots that
    // is no member of its side (w >= A on the first side, w - A >= B on the second) has no record
    // and so no path; its lines neither grow nor light, and no done-counter moves.
    if (p.first_side ? w >= b.first : std::int64_t{w} - b.first >= std::int64_t{b.second}) {
        return p;
    }
    const std::uint32_t record = p.first_side ? b.first_paths + bk::path_record_bytes * u32(w)
                                              : b.second_paths + bk::path_record_bytes * (u32(w) - u32(b.first));
    if (!readable(record, bk::path_record_bytes)) {
        return p;
    }
    p.any = true;
    p.done = record + (p.first_side ? bk::path::done_first : bk::path::done_second);
    p.list = p.first_side ? b.first_list : b.second_list;
    const std::int32_t done = s32(lw(rdram, p.done));
    const std::int32_t count = s32(lw(rdram, record + bk::path::count));
    const bool left = two_sided ? done < count : done != count;
    const std::uint32_t segment = lw(rdram, record + bk::path::segments) + 8u * u32(done);
    if (left && readable(segment, 8)) {
        p.segment = segment;
    }
    return p;
}

// Line `index` of the list from `list`, 0 when the list has no such line: a segment's index is
// section-4 data, and one past the list's last item (the first whose "more" byte is not 1) would
// light a byte of whatever follows the list.
std::uint32_t line_of(const std::uint8_t* rdram, std::uint32_t list, std::int32_t index) {
    if (index < 0 || u32(index) >= max_line_items) {
        return 0;
    }
    std::uint32_t item = list;
    for (std::int32_t k = 0;; ++k, item += bk::item_bytes) {
        if (!readable(item, bk::item_bytes)) {
            return 0;
        }
        if (k == index) {
            return item;
        }
        if (lbu(rdram, item + bk::item::more) != 1) {
            return 0;
        }
    }
}

// Calls with stack words from sp+16 on, stored in this frame's outgoing area.
template <std::size_t N>
void call_with_stack(std::uint8_t* rdram, GuestContext* ctx, NativeFunction fn, const std::uint32_t (&a)[N]) {
    for (std::size_t i = 4; i < N; ++i) {
        set_stack_arg(rdram, ctx, static_cast<int>(i), a[i]);
    }
    call(rdram, ctx, fn, a[0], a[1], a[2], a[3]);
}

} // namespace

// Bracket lines (a0 display-list cursor word, a1 vertex cursor word, a2 CompetitionRecord): the
// record's alpha as primitive colour, Z on the fourth controller flips the toggle, then both
// sides' lines and, while the toggle is on, the path animation.
// @size 0x15C
void func_80168D40(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t dl_word = reg32(ctx->r4), vertex_word = reg32(ctx->r5), record = reg32(ctx->r6);
    StackFrame frame(ctx, 0x28);
    frontend::DlCursor dl(rdram, dl_word);
    dl.append(0xFA000000u, lbu(rdram, record + bk::alpha_byte));
    dl.store();
    if ((lhu(rdram, bk::fourth_pad_pressed) & button::z) != 0) {
        sw(rdram, bk::toggle, lw(rdram, bk::toggle) ^ 1u);
    }
    const std::int32_t a = s32(lw(rdram, record + bk::first_size));
    const std::int32_t b = s32(lw(rdram, record + bk::second_size));
    const std::uint32_t sides[2][3] = {{first_list(rdram, a), bk::first_offsets_h, bk::first_offsets_v},
                                       {second_list(rdram, b), bk::second_offsets_h, bk::second_offsets_v}};
    for (std::uint32_t side = 0; side < (b != 0 ? 2u : 1u); ++side) {
        const auto& s = sides[side];
        call_with_stack(rdram, ctx, func_80168E9C,
                        {dl_word, vertex_word, s[0], lw(rdram, s[1]), lw(rdram, s[2]), 0, lw(rdram, bk::toggle)});
    }
    if ((lw(rdram, bk::toggle) & 1u) != 0) {
        call(rdram, ctx, func_8016918C, dl_word, vertex_word, record);
    }
}

// One list of lines (a0 display-list cursor word, a1 vertex cursor word, a2 first item, a3 offset
// base of kinds 0/1; sp+16 offset base of kinds 2/3, sp+24 the toggle word): two quads a line, in
// the lit colours for a lit line while toggle bit 0 is set, while the items continue.
// @size 0x2F0
void func_80168E9C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t dl_word = reg32(ctx->r4), vertex_word = reg32(ctx->r5);
    std::uint32_t item = reg32(ctx->r6);
    const std::uint32_t base_h = reg32(ctx->r7), base_v = arg(rdram, ctx, 4);
    const bool lit_on = (arg(rdram, ctx, 6) & 1u) != 0;
    frontend::DlCursor dl(rdram, dl_word);
    for (std::uint32_t n = 0; n < max_line_items && readable(item, bk::item_bytes); ++n, item += bk::item_bytes) {
        const std::uint32_t kind = lbu(rdram, item + bk::item::kind);
        if (kind <= 3) {
            const bool lit = lit_on && lbu(rdram, item + bk::item::lit) != 0;
            LineTables t;
            t.colours = horizontal(kind) ? (lit ? bk::colours_h_lit : bk::colours_h)
                                         : (lit ? bk::colours_v_lit : bk::colours_v);
            t.corners = corner_table(rdram, kind);
            t.offsets =
                (horizontal(kind) ? base_h : base_v) + bk::offset_set_bytes * lbu(rdram, item + bk::item::offsets);
            if (!draw_line(rdram, dl, vertex_word, item, t, Growth{})) {
                break;
            }
        }
        if (lbu(rdram, item + bk::item::more) != 1) {
            break;
        }
    }
    dl.store();
}

// Path animation, once a frame (a0 display-list cursor word, a1 vertex cursor word, a2 the
// record): a new member total starts it over; then, with a winner chosen on the fourth controller
// (A first contestant, B second), the winner's path grows for 64 frames and the next match waits.
// @size 0x4F8
void func_8016918C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t dl_word = reg32(ctx->r4), vertex_word = reg32(ctx->r5), record = reg32(ctx->r6);
    StackFrame frame(ctx, 0x60);
    const std::int32_t a = s32(lw(rdram, record + bk::first_size));
    const std::int32_t b = s32(lw(rdram, record + bk::second_size));
    const std::int32_t total = static_cast<std::int32_t>(u32(a) + u32(b));
    if (total != s32(lw(rdram, bk::anim_total))) {
        const std::int32_t old_a = s32(lw(rdram, bk::anim_first)), old_b = s32(lw(rdram, bk::anim_second));
        if (old_a > 0) {
            call(rdram, ctx, func_80169684, first_list(rdram, old_a), path_records_of(rdram, old_a), u32(old_a), 0);
        }
        if (old_b > 0) {
            call(rdram, ctx, func_80169684, second_list(rdram, old_b), path_records_of(rdram, old_b), u32(old_b), 1);
        }
        sw(rdram, bk::anim_step, 0);
        sw(rdram, bk::anim_total, u32(total));
        sw(rdram, bk::anim_first, u32(a));
        sw(rdram, bk::anim_second, u32(b));
        call(rdram, ctx, func_801696DC, table_word(rdram, bk::working_slots, total, bk::slot_tables_entries),
             table_word(rdram, bk::template_slots, total, bk::slot_tables_entries), u32(total));
    }
    if (s32(lw(rdram, bk::anim_step)) == -1) {
        return;
    }
    std::uint32_t choice = lw(rdram, bk::anim_choice);
    if (choice == 0) {
        const std::uint16_t pressed = lhu(rdram, bk::fourth_pad_pressed);
        choice = (pressed & button::a) != 0 ? 1u : (pressed & button::b) != 0 ? 2u : 0u;
        sw(rdram, bk::anim_choice, choice);
    }
    // The lists, path records and match slots of the bracket being animated.
    const std::int32_t sa = s32(lw(rdram, bk::anim_first)), sb2 = s32(lw(rdram, bk::anim_second));
    const std::uint32_t lists[2] = {first_list(rdram, sa), second_list(rdram, sb2)};
    const std::uint32_t paths[2] = {path_records_of(rdram, sa), path_records_of(rdram, sb2)};
    const std::uint32_t slots =
        table_word(rdram, bk::working_slots, s32(lw(rdram, bk::anim_total)), bk::slot_tables_entries);
    const std::uint32_t step = lw(rdram, bk::anim_step);
    if (choice != 0) {
        if (choice == 1 || choice == 2) {
            call_with_stack(rdram, ctx, func_80169960,
                            {dl_word, vertex_word, lw(rdram, bk::anim_total), lw(rdram, bk::anim_first),
                             lw(rdram, bk::anim_second), lists[0], lists[1], paths[0], paths[1], slots, choice, step,
                             lw(rdram, bk::first_offsets_h), lw(rdram, bk::first_offsets_v),
                             lw(rdram, bk::second_offsets_h), lw(rdram, bk::second_offsets_v), record,
                             lw(rdram, bk::anim_frame)});
        }
        sw(rdram, bk::anim_frame, lw(rdram, bk::anim_frame) + 1u);
    }
    const std::uint32_t c = lw(rdram, bk::anim_frame);
    if ((c == bk::half_frames || c == bk::step_frames) && (choice == 1 || choice == 2)) {
        call_with_stack(rdram, ctx, func_80169734,
                        {lw(rdram, bk::anim_total), lw(rdram, bk::anim_first), lw(rdram, bk::anim_second), lists[0],
                         lists[1], paths[0], paths[1], slots, choice, step, c});
    }
    if (c == bk::step_frames) {
        sw(rdram, bk::anim_frame, 0);
        sw(rdram, bk::anim_choice, 0);
        const std::int64_t step = std::int64_t{s32(lw(rdram, bk::anim_step))} + 1;
        sw(rdram, bk::anim_step,
           step >= std::int64_t{s32(lw(rdram, bk::anim_total))} - 1 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(step));
    }
}

// Reset of one side (a0 first line, a1 first path record, a2 n, a3 side 0 or 1): the lines lit by
// the animation go dark (those lit by the data stay), and the side's done-counters of the n path
// records go back to 0.
// @size 0x58
void func_80169684(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t item = reg32(ctx->r4);
    const std::uint32_t records = reg32(ctx->r5);
    const std::int32_t n = s32(reg32(ctx->r6));
    const std::uint32_t field = reg32(ctx->r7) != 0 ? bk::path::done_second : bk::path::done_first;
    for (std::uint32_t k = 0; k < max_line_items && readable(item, bk::item_bytes); ++k, item += bk::item_bytes) {
        if (lbu(rdram, item + bk::item::lit) == 2) {
            sb(rdram, item + bk::item::lit, 0);
        }
        if (lbu(rdram, item + bk::item::more) != 1) {
            break;
        }
    }
    for (std::int32_t i = 0; i < n && i < s32(bk::side_table_entries); ++i) {
        const std::uint32_t r = records + bk::path_record_bytes * u32(i);
        if (readable(r, bk::path_record_bytes)) {
            sw(rdram, r + field, 0);
        }
    }
}

// Copy of a match table (a0 destination, a1 source, a2 n): the n - 1 matches of 20 bytes.
// @size 0x58
void func_801696DC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t to = reg32(ctx->r4), from = reg32(ctx->r5);
    const std::int32_t n = s32(reg32(ctx->r6));
    for (std::int32_t i = 0; i < n - 1 && i < s32(bk::slot_tables_entries); ++i) {
        const std::uint32_t d = to + bk::match_slot_bytes * u32(i), s = from + bk::match_slot_bytes * u32(i);
        if (!readable(d, bk::match_slot_bytes) || !readable(s, bk::match_slot_bytes)) {
            return;
        }
        for (std::uint32_t w = 0; w < bk::match_slot_bytes; w += 4) {
            sw(rdram, d + w, lw(rdram, s + w));
        }
    }
}

// Lighting and moving on (a0 T, a1 A, a2 B, a3 first-side list; sp+16 second-side list, first- and
// second-side path records, match slots, winner choice, step, frame counter 32 or 64): the
// winner moves on, the line of its segment that has grown is lit, and at 64 its path advances.
// @size 0x22C
void func_80169734(std::uint8_t* rdram, GuestContext* ctx) {
    const Bracket b = bracket_args(rdram, ctx, 0);
    const std::uint32_t c = arg(rdram, ctx, 10);
    const PathPlace p = path_of(rdram, b, move_winner(rdram, b));
    if (!p.any) {
        return;
    }
    if (p.segment != 0) {
        const std::int32_t index = s32(lw(rdram, p.segment + (c == bk::half_frames ? 0u : 4u)));
        const std::uint32_t line = line_of(rdram, p.list, index);
        if (line != 0 && (c == bk::half_frames || c == bk::step_frames)) {
            sb(rdram, line + bk::item::lit, 2);
        }
    }
    if (c == bk::step_frames) {
        sw(rdram, p.done, lw(rdram, p.done) + 1u);
    }
}

// The growing line (a0 display-list cursor word, a1 vertex cursor word, a2 T, a3 A; sp+16 B, the
// two lists, the two sides' path records, match slots, winner choice, step, the four offset bases,
// the record, the frame counter): the winner moves on, and line a of its segment (frames 0-31)
// or line b (32-63) is drawn in the lit colours with its moving end at the frame's share.
// @size 0x75C
void func_80169960(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t dl_word = reg32(ctx->r4), vertex_word = reg32(ctx->r5);
    const Bracket b = bracket_args(rdram, ctx, 2);
    const std::uint32_t bases[2][2] = {{arg(rdram, ctx, 12), arg(rdram, ctx, 13)},
                                       {arg(rdram, ctx, 14), arg(rdram, ctx, 15)}};
    const std::int32_t c = s32(arg(rdram, ctx, 17));
    const PathPlace p = path_of(rdram, b, move_winner(rdram, b));
    if (!p.any || p.segment == 0) {
        return; // the final of a two-sided bracket, or no segment left: nothing to draw
    }
    const std::uint32_t line = line_of(rdram, p.list, s32(lw(rdram, p.segment + (c < s32(bk::half_frames) ? 0u : 4u))));
    if (line == 0) {
        return;
    }
    const std::uint32_t kind = lbu(rdram, line + bk::item::kind);
    if (kind > 3) {
        return;
    }
    const std::uint32_t side = p.first_side ? 0u : 1u;
    LineTables t;
    t.colours = horizontal(kind) ? bk::colours_h_lit : bk::colours_v_lit;
    t.corners = corner_table(rdram, kind);
    t.offsets = bases[side][horizontal(kind) ? 0 : 1] + bk::offset_set_bytes * lbu(rdram, line + bk::item::offsets);
    Growth grow;
    grow.on = true;
    grow.part = horizontal(kind) ? static_cast<float>(c - 32) * 0.03125f : static_cast<float>(c) * 0.03125f;
    frontend::DlCursor dl(rdram, dl_word);
    draw_line(rdram, dl, vertex_word, line, t, grow);
    dl.store();
}

// Anchor points of match a1 (a signed byte) of the bracket of record a0: three (x, y) s16 points
// into a2. v0 = 1 when written, 0 for a match outside the bracket or a size with no anchor block.
// @size 0x1F8
void func_8016A0BC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t record = reg32(ctx->r4);
    const std::int32_t m = static_cast<std::int8_t>(reg32(ctx->r5) & 0xFFu);
    const std::uint32_t out = reg32(ctx->r6);
    set_result32(ctx, 0);
    const std::int64_t a = s32(lw(rdram, record + bk::first_size));
    const std::int64_t b = s32(lw(rdram, record + bk::second_size));
    // A negative match index names no match.
    if (m < 0) {
        return;
    }
    std::uint32_t block = 0;
    std::int32_t entry = 0;
    bool first_side = true;
    if (b == 0) {
        if (m >= a - 1 || a < 3 || a > 8) {
            return;
        }
        block = bk::first_anchor_blocks[a - 3];
        entry = m;
    } else {
        const std::int64_t total = a + b;
        if (m >= total - 2 || total < 9 || total > 16) {
            return;
        }
        const std::uint32_t pair = bk::pair_tables[total - 9] + 2u * u32(m);
        first_side = static_cast<std::int8_t>(lbu(rdram, pair)) == 1;
        block = first_side ? bk::first_anchor_blocks[(total + 1) / 2 - 3] : bk::second_anchor_blocks[total / 2 - 3];
        entry = static_cast<std::int8_t>(lbu(rdram, pair + 1));
    }
    const std::uint32_t e = block + bk::anchor_entry_bytes * u32(entry);
    if (!readable(e, 0x44) || !readable(out, 12)) {
        return;
    }
    const std::uint32_t at[2][3] = {{0x00, 0x28, 0x3C}, {0x08, 0x30, 0x1C}};
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t p = e + at[first_side ? 0 : 1][k];
        sh(rdram, out + 4u * k, static_cast<std::uint16_t>(trunc_s32(lwf(rdram, p))));
        sh(rdram, out + 4u * k + 2u, static_cast<std::uint16_t>(trunc_s32(lwf(rdram, p + 4u))));
    }
    set_result32(ctx, 1);
}
