// The node drawers of the menu's second part (sub-overlay B, section 4): the tables they read by
// address, and the placement rules that every drawer shares (a text image fitted into a box, the
// order in which list rows are visited, a row's offset by the node's scale).
//
// Index: section-4 tables | section-2 tables | rules
#pragma once

#include "tvn2/characters.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_edit_character.h"
#include "tvn2/menu_value_editor.h"

#include <cstdint>

namespace tvn2::menu::drawers {

// --- Section-4 tables ---------------------------------------------------------------------------
inline constexpr std::uint32_t frame_list = 0x0016B460u;        // physical, the nine-part frame's list
inline constexpr std::uint32_t panel_entries = 0x8016A5D0u;     // PanelEntryTable, 4 bytes
inline constexpr std::uint32_t value_labels = 0x8016F984u;      // ValueLabelTable, 4 bytes
inline constexpr std::uint32_t caption_frame = 0x8016E234u;     // 4 s16, kind 0x09's frame
inline constexpr std::uint32_t panel_brightness = 0x80170048u;  // words by direction & 15, kind 0x21
inline constexpr std::uint32_t band_images = 0x8016E444u;       // u16 image keys, kind 0x75
inline constexpr std::uint32_t grid_scale = 0x80175100u;        // f64 C0
inline constexpr std::uint32_t grid_row_pitch = 0x80175108u;    // f64 C1
inline constexpr std::uint32_t grid_column_pitch = 0x80175110u; // f64 C2
// ImageKindTable entries the drawers read by their own index.
inline constexpr std::uint32_t tile_keys = image_kind_table + 2 * 5; // from entry 5: tiles and backdrops by index
inline constexpr std::uint32_t slot_backdrop_keys = image_kind_table + 2 * 6; // from entry 6: backdrops by slot
inline constexpr std::uint32_t gauge_zero_label = 0x801752ACu;                // text, the gauge label of index 0
// ListLayoutConstants (f64): the row steps of the list entries and the picture mesh's scale.
namespace list_layout {
inline constexpr std::uint32_t d0 = 0x801752B8u; // unselected rows
inline constexpr std::uint32_t d1 = 0x801752C0u;
inline constexpr std::uint32_t d2 = 0x801752C8u; // the selected row
inline constexpr std::uint32_t d3 = 0x801752D0u;
inline constexpr std::uint32_t mesh_scale = 0x801752D8u;
} // namespace list_layout
namespace list_entry {
inline constexpr std::uint32_t frame_words = 0x8016E2FCu;     // 4 s16: top, bottom, left, right of row 0
inline constexpr std::uint32_t icon_quad_table = 0x8016E1D4u; // IconQuadTable: 4 point indexes by quad row
// EntryNameRowTable: 3-byte rows {top point, bottom point, column}, two, four or three of them.
inline constexpr std::uint32_t name_rows_two = 0x8016E428u;
inline constexpr std::uint32_t name_rows_four = 0x8016E42Eu;
inline constexpr std::uint32_t name_rows_three = 0x8016E43Au;
} // namespace list_entry
namespace cell_grid {
inline constexpr std::uint32_t pair_table = 0x8016F7F8u;   // s8 cx, cy by pair
inline constexpr std::uint32_t first_pairs = 0x8016F824u;  // u8 by cell count: mode 4's first pair
inline constexpr std::uint32_t cell_records = 0x8016F82Cu; // 4 s8 frames
inline constexpr std::uint32_t cell_record_index = setup::option_gate_table + setup::option_gate::cell; // u8 by variant
inline constexpr std::uint32_t strip_key = image_kind_table + 2 * 0x12;
inline constexpr std::uint32_t picture_key = image_kind_table + 2 * 0x13;
} // namespace cell_grid
namespace info_panel {
inline constexpr std::uint32_t figure_half_a = 0x8009C388u; // u16 figures of the ProgressRecord
inline constexpr std::uint32_t figure_half_c = 0x8009C394u;
inline constexpr std::uint32_t row_keys = 0x8016E1BCu; // 3 u16 image keys
} // namespace info_panel
namespace member_strip {
inline constexpr std::uint32_t stage_of_code = 0x8016E420u;  // u8 stage value by stage code & 15
inline constexpr std::uint32_t stage_captions = 0x8016E400u; // u16 message ids by stage value
} // namespace member_strip
namespace name_tile {
inline constexpr std::uint32_t grid_constants = 0x80175058u; // C0-C5, f64
} // namespace name_tile
namespace pairing_diagram {
inline constexpr std::uint32_t highlight_mask = 0x801760F0u; // u32: bit m keeps member m unlit
inline constexpr std::uint32_t plate_layout_word = node_shape_entry(13) + node_shape::points;
inline constexpr std::uint32_t constants = 0x80175128u; // K0-K5, f64
} // namespace pairing_diagram
namespace row_label {
inline constexpr std::uint32_t icon_name = 0x80175088u;     // text, the icon between two cells
inline constexpr std::uint32_t no_value_name = 0x8017508Cu; // text, a row without a value
} // namespace row_label
namespace saved_line {
inline constexpr std::uint32_t extra_layout_word = node_shape_entry(48) + node_shape::points; // the extra line's layout
} // namespace saved_line
namespace ten_row {
inline constexpr std::uint32_t main_messages = 0x8016E3CCu; // u16 by code >> 4
inline constexpr std::uint32_t side_messages = 0x8016E3E0u; // u16 by code & 15
inline constexpr std::uint32_t main_flags = 0x8016E3F0u;    // u16 by code & 15
} // namespace ten_row
namespace panel_entry {
inline constexpr std::uint32_t image = 0x0u;   // u16, 0 = shaded panel
inline constexpr std::uint32_t caption = 0x3u; // u8, CaptionEntryTable index
} // namespace panel_entry
namespace caption_entry {
inline constexpr std::uint32_t message = 0x0u; // u16
inline constexpr std::uint32_t flags = 0x2u;   // u16 TextBoxFlags
} // namespace caption_entry
namespace option_value = tvn2::menu::setup::option_value; // OptionValueTable rows (tvn2/menu.h)
// TextBoxFlags: the bits of 0xFFF0 are the image fetch's load flags.
namespace text_box {
inline constexpr std::uint16_t centred = 0x0001u;
inline constexpr std::uint16_t right = 0x0002u;
inline constexpr std::uint16_t narrow = 0x0004u;
inline constexpr std::uint16_t keep_width = 0x8000u;
inline constexpr std::uint16_t load_flags = 0xFFF0u;
} // namespace text_box
// The four frame boxes of the list kinds' cursor frame.
inline constexpr std::uint32_t list_frame_57 = 0x8016E274u;
inline constexpr std::uint32_t list_frame_59 = 0x8016E294u;
inline constexpr std::uint32_t list_frame_5a = 0x8016E29Cu;
inline constexpr std::uint32_t list_frame_5b = 0x8016E2A4u;

// The text table (kind 0x7C) and the slider (kind 0x7D).
inline constexpr std::uint32_t ring_list = 0x0016E480u;    // physical, the red ring from slots 24-31
inline constexpr std::uint32_t table_frames = 0x801700F8u; // s32, counted up by every table draw
// The table reads the words of screen 8's pair swap that the value editor uses as its cursor column
// (frames left; t above 14: no cursor nor range), row (blend) and line count (first other).
inline constexpr std::uint32_t table_column = tvn2::menu::setup::swap::frames_left; // s32 t
inline constexpr std::uint32_t table_row = tvn2::menu::setup::swap::blend;          // s32
inline constexpr std::uint32_t table_lines = tvn2::menu::setup::swap::first_other;  // s32, the scroll bar's total
// The slider reads the shared word as the selected entry of kind 0x7A.
inline constexpr std::uint32_t slider_range_at = tvn2::menu::value_editor::part; // s32 w
inline constexpr std::uint32_t slider_range_pairs = 0x8016E1CCu;                 // u8 start, u8 end by w
// The slider entry's level (byte 1) and range bits (byte 2), by (kind 0x5100 | e).

// The saved record lists (kinds 0x78 and 0x79): SavedRecord (tvn2/menu.h) and the row step by
// the node's level.
namespace saved_record = tvn2::menu::saved_record;
inline constexpr std::uint32_t line_step_open = 0x80175098u; // f64, level 1 or more
inline constexpr std::uint32_t line_step_rest = 0x801750A0u; // f64, level 0 or below

namespace list_record {
inline constexpr std::uint32_t bytes = 34u;
inline constexpr std::uint32_t number = 0x1Au;       // u16
inline constexpr std::uint32_t date = 0x1Cu;         // u16
inline constexpr std::uint32_t eighths = 0x1Eu;      // u8
inline constexpr std::uint32_t short_record = 0x1Fu; // u8, 0-4, larger none
} // namespace list_record
inline constexpr std::uint32_t no_short_record_text = 0x80175158u;

// The row table (kind 0x5C): descriptors by option 0, 1, 2 and more ({word rows, u16 bar image,
// u16 content flags}; rows of 4 bytes: u16 message, 0 none, u16 position) and the row values.
inline constexpr std::uint32_t row_table_0 = 0x8016E144u;
inline constexpr std::uint32_t row_table_1 = 0x8016E14Cu;
inline constexpr std::uint32_t row_table_2 = 0x8016E154u;
// u16 by row, in the halfwords from the B handler's copied value on.
inline constexpr std::uint32_t marked_rows = copied_value;

// UiNode fields as the drawers read them: the core's names in tvn2/menu.h.
namespace node_field = tvn2::menu::node;

// The table lists (kinds 0x58-0x5B) and the row-bar list (kind 0x57).
namespace table_list {
inline constexpr std::uint32_t line_messages = 0x8016E15Cu; // u16 by variant, kind 0x58's line
inline constexpr std::uint32_t header_message = 0xF2CDu;    // + variant, kind 0x59's header
inline constexpr std::uint32_t row_messages = 0x80109386u;  // u16 by 4 x variant, kind 0x59's base
inline constexpr std::uint32_t collapsed_grade_text = 0x8016E16Cu;
inline constexpr std::uint32_t group_mark_text = 0x8016E170u;
inline constexpr std::uint32_t flag_text = 0x8016E174u;
inline constexpr std::uint32_t second_mark_text = 0x8016E178u;
inline constexpr std::uint32_t first_mark_text = 0x8016E17Cu;
inline constexpr std::uint32_t marker_texts = 0x8016E180u; // texts of record bits 0x80, 0x200, neither
inline constexpr std::uint32_t grade_texts = 0x8016E1A4u;  // six text words by grade
// Kind 0x57: choice entries by variant (10 bytes: u16 title, u16 first record, s8 count), choice
// records (8 bytes: word item list, u16 heading, u16 item count), entry bytes by first + row and
// the overlay's doubles K1-K5.
inline constexpr std::uint32_t k1 = 0x80175258u;
inline constexpr std::uint32_t k2 = 0x80175260u;
inline constexpr std::uint32_t k3 = 0x80175268u;
inline constexpr std::uint32_t k4 = 0x80175270u;
inline constexpr std::uint32_t k5 = 0x80175278u;
} // namespace table_list
namespace choice_entry {
inline constexpr std::uint32_t bytes = 10u;
inline constexpr std::uint32_t title = 0x0u; // u16 message id
inline constexpr std::uint32_t first = 0x2u; // u16 first choice record
inline constexpr std::uint32_t count = 0x4u; // s8
} // namespace choice_entry
namespace choice_record {
inline constexpr std::uint32_t bytes = 8u;
inline constexpr std::uint32_t items = 0x0u;   // word, address of 6-byte items
inline constexpr std::uint32_t heading = 0x4u; // u16 message id
inline constexpr std::uint32_t count = 0x6u;   // u16
} // namespace choice_record
namespace choice_item {
inline constexpr std::uint32_t bytes = 6u;
inline constexpr std::uint32_t id = 0x0u;     // u16
inline constexpr std::uint32_t number = 0x2u; // u16
inline constexpr std::uint32_t text = 0x4u;   // u16, text of asset file 106's bank
} // namespace choice_item

// The colour swatch rows (kind 0x54): colour tables of 12, 4 and 8 colour words (5 bits each of
// red, green, blue from bit 0; 16 words per colour group), picture numbers by colour byte and
// the overlay's doubles G0-G2 (label rows), H0-H2 (swatch strips), J0-J2 (current swatches).
namespace swatch {
inline constexpr std::uint32_t colours_12 = 0x8016E320u;
inline constexpr std::uint32_t colours_4 = 0x8016E380u;
inline constexpr std::uint32_t colours_8 = 0x8016E38Au;
inline constexpr std::uint32_t g0 = 0x80175210u;
inline constexpr std::uint32_t h0 = 0x80175228u;
inline constexpr std::uint32_t j0 = 0x80175240u;
inline constexpr std::uint32_t label_image = 52u;
inline constexpr std::uint32_t plate_image = 55u; // kind 0x55's plate
inline constexpr std::uint32_t cap_image = 70u;   // kind 0x55's end caps
} // namespace swatch

// The value cells (kind 0x51): panel entries by variant, picture rows (6 bytes: s16 vertical
// factor, u16 pictures of variants 0x04 and 0x05), the frame of a selected list row (4 s16 top,
// bottom, left, right), the grid's marker messages and the overlay's doubles A0-A1 (frame width),
// B0-B5 (grid cells), C0-C1 (picture rows), D0-D3 (list rows), E0-E1 (scroll bar).
namespace value_cell {
inline constexpr std::uint32_t panels = 0x8016ABBCu; // u16 by variant, low byte a PanelEntryTable index
inline constexpr std::uint32_t picture_rows = 0x8016E4B8u;
inline constexpr std::uint32_t row_frame = 0x8016E25Cu;
inline constexpr std::uint32_t marker_messages = 0x8016E3E8u; // u16 by marker 0-3
inline constexpr std::uint32_t a0 = 0x80175160u;
inline constexpr std::uint32_t b0 = 0x80175170u;
inline constexpr std::uint32_t c0 = 0x801751A0u;
inline constexpr std::uint32_t d0 = 0x801751B0u;
inline constexpr std::uint32_t e0 = 0x801751D0u;
inline constexpr std::uint32_t plate_image = 57u;
inline constexpr std::uint32_t no_picture_message = 0xF340u;
} // namespace value_cell

// --- Section-2 tables ---------------------------------------------------------------------------
// The drawers read the appearance editor's edited-variant word as the address of the caption text of
// kind 0x84.
inline constexpr std::uint32_t caption_text_word = tvn2::menu::edit::edited_variant_word;

// --- Rules --------------------------------------------------------------------------------------
// A text image of content width w fitted into the box x0..x1 with the limit m: the box and the
// width handed to the text-image quad.
struct Fit {
    std::int32_t x0, x1, width;
};
// 32-bit arithmetic that wraps as the console's does (the front end's own).
using tvn2::frontend::add_s32;
using tvn2::frontend::mul_s32;
using tvn2::frontend::sub_s32;
// Truncating division; a divisor of 0 gives 0 and the one overflowing quotient wraps.
inline constexpr std::int32_t trunc_div(std::int32_t a, std::int32_t b) {
    if (b == 0) {
        return 0;
    }
    if (b == -1) {
        return sub_s32(0, a);
    }
    return a / b;
}
// Centred: a narrower image keeps the middle of the box, of its share of the span. A limit of 0
// keeps the box and hands width 0.
inline constexpr Fit fit_centred(std::int32_t x0, std::int32_t x1, std::int32_t w, std::int32_t m) {
    if (m == 0 || w >= m) {
        return {x0, x1, m};
    }
    const std::int32_t span = sub_s32(x1, x0);
    const std::int32_t e = sub_s32(span, trunc_div(mul_s32(span, w), m)) / 2;
    return {add_s32(x0, e), sub_s32(x1, e), w};
}
// Right-aligned: a narrower image keeps the right end of the box.
inline constexpr Fit fit_right(std::int32_t x0, std::int32_t x1, std::int32_t w, std::int32_t m) {
    if (m == 0 || w >= m) {
        return {x0, x1, m};
    }
    const std::int32_t span = sub_s32(x1, x0);
    return {add_s32(x0, sub_s32(span, trunc_div(mul_s32(span, w), m))), x1, w};
}
// The row of step n (n = L .. 1) of a list visit around the cursor row c: the rows farthest from
// the cursor come first and the cursor row last.
inline constexpr std::int32_t visited_row(std::int32_t c, std::int32_t n) {
    return n % 2 == 0 ? c + n / 2 : c - n / 2;
}
// The scale of a node by its opening level a: a itself above 0, else a + 127.
inline constexpr std::int32_t opening_scale(std::int32_t a) {
    return a >= 1 ? a : a + 127;
}
// A list row's vertical offset.
inline constexpr std::int32_t row_offset(std::int32_t pitch, std::int32_t scale, std::int32_t row) {
    return mul_s32(mul_s32(pitch, scale), row) / 127;
}

// The grade (0-5) of a listed entry's record byte: 0 is 5, below 6 (negatives too) 4, then one
// less for every ten up to 36 and above, 0.
inline constexpr std::int32_t record_grade(std::int8_t b) {
    return b == 0 ? 5 : b < 6 ? 4 : b < 16 ? 3 : b < 26 ? 2 : b < 36 ? 1 : 0;
}

// The text table's cursor: half-column h of column t for the variants without their own divisor
// (a half column skipped after columns 4 and 9; variants with 0x80 have none).
inline constexpr std::int32_t table_column_half(std::uint32_t v, std::int32_t t) {
    const std::int32_t h = mul_s32(2, t);
    if ((v & 0x80u) != 0) {
        return add_s32(h, 2);
    }
    return add_s32(h, (t > 4 ? 1 : 0) + (t > 9 ? 1 : 0));
}
struct Span {
    std::int32_t x0, x1;
};
// The cursor cell's x span of column t: fifths, sixths, sevenths or thirds of 208 for variants
// 0x40, 0x44 and 0x48, 0x45 and 0x49, else half-columns of 208 / 32.
inline constexpr Span table_cell_span(std::uint32_t v, std::int32_t t) {
    const std::int32_t divisor = v == 0x40 ? 5 : v == 0x44 || v == 0x48 ? 6 : v == 0x45 ? 7 : v == 0x49 ? 3 : 0;
    if (divisor != 0) {
        return {mul_s32(208, t) / divisor, mul_s32(208, add_s32(t, 1)) / divisor};
    }
    const std::int32_t h = table_column_half(v, t);
    return {mul_s32(208, h) / 32, mul_s32(208, add_s32(h, 2)) / 32};
}
// The ring's pulse for frame count c: 3 .. 6, changing every two frames.
inline constexpr std::int32_t table_pulse(std::int32_t c) {
    return ((c / 2) & 3) + 3;
}
// The slider's caption message by entry e (variants without 0x80; entry 0x17 shows a number).
inline constexpr std::uint32_t slider_caption(std::uint32_t e) {
    switch (e) {
    case 0x0D: return 0xF186u;
    case 0x0E: return 0xF187u;
    case 0x0F: return 0xF18Au;
    case 0x11: return 0xF189u;
    case 0x12: return 0xF18Bu;
    case 0x13: return 0xF194u;
    case 0x14: return 0xF195u;
    case 0x15: return 0xF196u;
    case 0x16: return 0xF1C6u;
    default: return 0xF15Bu;
    }
}

} // namespace tvn2::menu::drawers
