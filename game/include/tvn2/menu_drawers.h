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
    return {x0 + e, x1 - e, w};
}
// Right-aligned: a narrower image keeps the right end of the box.
inline constexpr Fit fit_right(std::int32_t x0, std::int32_t x1, std::int32_t w, std::int32_t m) {
    if (m == 0 || w >= m) {
        return {x0, x1, m};
    }
    const std::int32_t span = wrap_sub(x1, x0);
    return {x0 + wrap_sub(span, trunc_div(wrap_mul(span, w), m)), x1, w};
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

} // namespace tvn2::menu::drawers
