// The node drawers of the menu's second part (sub-overlay B, section 4): the tables they read by
// address, and the placement rules that every drawer shares (a text image fitted into a box, the
// order in which list rows are visited, a row's offset by the node's scale).
//
// Index: section-4 tables | section-2 tables | rules
#pragma once

#include "tvn2/menu.h"

#include <cstdint>

namespace tvn2::menu::drawers {

// --- Section-4 tables ---------------------------------------------------------------------------
inline constexpr std::uint32_t frame_image_key = menu::frame_image_key; // u16, the selection frame's texture
inline constexpr std::uint32_t frame_list = 0x0016B460u;        // physical, the nine-part frame's list
inline constexpr std::uint32_t panel_entries = 0x8016A5D0u;     // PanelEntryTable, 4 bytes
inline constexpr std::uint32_t caption_entries = text_kind_table; // CaptionEntryTable, 4 bytes
inline constexpr std::uint32_t value_labels = 0x8016F984u;      // ValueLabelTable, 4 bytes
inline constexpr std::uint32_t frame_boxes = frame_box_table;    // FrameBoxTable, 4 s16 {t, b, l, r}
inline constexpr std::uint32_t caption_frame = 0x8016E234u;     // 4 s16, kind 0x09's frame
inline constexpr std::uint32_t panel_brightness = 0x80170048u;  // words by direction & 15, kind 0x21
inline constexpr std::uint32_t band_images = 0x8016E444u;       // u16 image keys, kind 0x75
inline constexpr std::uint32_t option_values = setup::option_values; // OptionValueTable, 10 bytes
inline constexpr std::uint32_t grid_scale = 0x80175100u;        // f64 C0
inline constexpr std::uint32_t grid_row_pitch = 0x80175108u;    // f64 C1
inline constexpr std::uint32_t grid_column_pitch = 0x80175110u; // f64 C2
namespace panel_entry {
inline constexpr std::uint32_t image = 0x0u;   // u16, 0 = shaded panel
inline constexpr std::uint32_t caption = 0x3u; // u8, CaptionEntryTable index
} // namespace panel_entry
namespace caption_entry {
inline constexpr std::uint32_t message = 0x0u; // u16
inline constexpr std::uint32_t flags = 0x2u;   // u16 TextBoxFlags
} // namespace caption_entry
namespace option_value {
inline constexpr std::uint32_t label_base = 0x0u; // u16, first ValueLabelTable entry
inline constexpr std::uint32_t count = 0x2u;      // u16
inline constexpr std::uint32_t panel = 0x9u;      // u8, PanelEntryTable index
inline constexpr std::uint32_t bytes = 10u;
} // namespace option_value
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
inline constexpr std::uint32_t ring_list = 0x0016E480u;          // physical, the red ring from slots 24-31
inline constexpr std::uint32_t table_frames = 0x801700F8u;       // s32, counted up by every table draw
inline constexpr std::uint32_t table_column = 0x80176568u;       // s32 t, above 14 no cursor (nor range)
inline constexpr std::uint32_t table_row = 0x8017656Cu;          // s32
inline constexpr std::uint32_t table_lines = 0x801764BCu;        // s32, the scroll bar's total
inline constexpr std::uint32_t slider_range_at = 0x80176574u;    // s32 w
inline constexpr std::uint32_t slider_range_gate = 0x80176480u;  // u8, the range only from 0x40
inline constexpr std::uint32_t slider_range_pairs = 0x8016E1CCu; // u8 start, u8 end by w
// The slider entry's level (byte 1) and range bits (byte 2), by (kind 0x5100 | e).
inline constexpr std::uint32_t slider_level = later::slider_level;
inline constexpr std::uint32_t slider_range_bits = step::music_flags;

// The saved record lists (kinds 0x78 and 0x79): SavedRecord fields beside the core's
// user_records, and the row step by the node's level.
namespace saved_record {
inline constexpr std::uint32_t line_bytes = 20u; // SavedRecordLine 0-5 from +0
inline constexpr std::uint32_t name = 0x78u;     // text, first byte 0 = empty
inline constexpr std::uint32_t plate = 0x8Du;    // u8, 0 plate 0x33, else 0x34
inline constexpr std::uint32_t cells = 0x8Eu;    // u8 wide-image selector, below 23 drawn
inline constexpr std::uint32_t lines = 0x90u;    // u16
} // namespace saved_record
inline constexpr std::uint32_t line_step_open = 0x80175098u; // f64, level 1 or more
inline constexpr std::uint32_t line_step_rest = 0x801750A0u; // f64, level 0 or below

// ListRecordTable: the listed records whose fields the value cells show.
inline constexpr std::uint32_t list_records = groups::kind11_names;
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
inline constexpr std::uint32_t marked_rows = copied_value; // u16 by row

// UiNode fields as the drawers read them (beside the core's names in tvn2/menu.h).
namespace node_field {
inline constexpr std::uint32_t opening = 0x48u;    // s16
inline constexpr std::uint32_t cursor_row = 0x4Cu; // s8, also the value being edited
inline constexpr std::uint32_t marked = 0x4Du;     // s8
inline constexpr std::uint32_t direction = 0x54u;  // s16
inline constexpr std::uint32_t parameter = 0x62u;  // u16
inline constexpr std::uint32_t first = 0x74u;      // s16, first visible entry
inline constexpr std::uint32_t count = 0x76u;      // s16, number of entries
inline constexpr std::uint32_t page = 0x78u;       // s16
inline constexpr std::uint32_t index = 0x7Au;      // s16
} // namespace node_field

// --- Section-2 tables ---------------------------------------------------------------------------
inline constexpr std::uint32_t cell_entries = 0x80108C58u; // 4 bytes: u16 image key, s8 +3
inline constexpr std::uint32_t caption_text_word = 0x80119170u;
inline constexpr std::uint32_t slider_text_wide = 0x801189E0u; // value text of variants with 0x80
inline constexpr std::uint32_t slider_text = 0x80118A02u;      // of the others

// --- Rules --------------------------------------------------------------------------------------
// A text image of content width w fitted into the box x0..x1 with the limit m: the box and the
// width handed to the text-image quad.
struct Fit {
    std::int32_t x0, x1, width;
};
inline constexpr std::int32_t wrap_mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
inline constexpr std::int32_t wrap_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline constexpr std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
// Truncating division; a divisor of 0 gives 0 and the one overflowing quotient wraps.
inline constexpr std::int32_t trunc_div(std::int32_t a, std::int32_t b) {
    if (b == 0) {
        return 0;
    }
    if (b == -1) {
        return wrap_sub(0, a);
    }
    return a / b;
}
// Centred: a narrower image keeps the middle of the box, of its share of the span. A limit of 0
// keeps the box and hands width 0.
inline constexpr Fit fit_centred(std::int32_t x0, std::int32_t x1, std::int32_t w, std::int32_t m) {
    if (m == 0 || w >= m) {
        return {x0, x1, m};
    }
    const std::int32_t span = wrap_sub(x1, x0);
    const std::int32_t e = wrap_sub(span, trunc_div(wrap_mul(span, w), m)) / 2;
    return {wrap_add(x0, e), wrap_sub(x1, e), w};
}
// Right-aligned: a narrower image keeps the right end of the box.
inline constexpr Fit fit_right(std::int32_t x0, std::int32_t x1, std::int32_t w, std::int32_t m) {
    if (m == 0 || w >= m) {
        return {x0, x1, m};
    }
    const std::int32_t span = wrap_sub(x1, x0);
    return {wrap_add(x0, wrap_sub(span, trunc_div(wrap_mul(span, w), m))), x1, w};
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
    return wrap_mul(wrap_mul(pitch, scale), row) / 127;
}

// The text table's cursor: half-column h of column t for the variants without their own divisor
// (a half column skipped after columns 4 and 9; variants with 0x80 have none).
inline constexpr std::int32_t table_column_half(std::uint32_t v, std::int32_t t) {
    const std::int32_t h = wrap_mul(2, t);
    if ((v & 0x80u) != 0) {
        return wrap_add(h, 2);
    }
    return wrap_add(h, (t > 4 ? 1 : 0) + (t > 9 ? 1 : 0));
}
struct Span {
    std::int32_t x0, x1;
};
// The cursor cell's x span of column t: fifths, sixths, sevenths or thirds of 208 for variants
// 0x40, 0x44 and 0x48, 0x45 and 0x49, else half-columns of 208 / 32.
inline constexpr Span table_cell_span(std::uint32_t v, std::int32_t t) {
    const std::int32_t divisor = v == 0x40 ? 5 : v == 0x44 || v == 0x48 ? 6 : v == 0x45 ? 7 : v == 0x49 ? 3 : 0;
    if (divisor != 0) {
        return {wrap_mul(208, t) / divisor, wrap_mul(208, wrap_add(t, 1)) / divisor};
    }
    const std::int32_t h = table_column_half(v, t);
    return {wrap_mul(208, h) / 32, wrap_mul(208, wrap_add(h, 2)) / 32};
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
