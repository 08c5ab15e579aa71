// The 3D play mode's screen on the cartridge: one table of every picture, palette and table of the
// 3D overlay's data that the screen's routines draw from, each with its reason.
//
// The mode draws its screen in a 2D layer of 480 x 240 units, shown 4:3: a unit is two thirds as
// wide as it is tall on the screen. The pictures' letters are the image's block glyphs (5 x 7
// cells); drawn at two texels across for one down they look as the menus' do. Colour index 0 of
// every palette is clear.
//
// What the screen shows on the image's one-on-one match:
// - the HUD: the two participants' panels at the top corners, the player's ("PLAYER", blue) left
//   and the computer's ("CPU", red) right, each with its meter's bar (the HUD step shows them on
//   a paused frame, so they come up with the match's first pause); the match clock (MM:SS) at the
//   bottom; the ribbon's calls at the right; the counts' big digits;
// - the commentary cards in the middle of the upper screen: "1 ON 1" as the match begins, the
//   result ("TIME UP" over "DRAW" on
//   a dark plate when the time limit decides the match, as it does on the image: the match set-up
//   gives no judgment rule, so a match on time is a draw), "NO CONTEST" for a match left through
//   the pause screen, "MATCH OVER" for the other results;
// - the pause screen: "PAUSE" in the title bar, the six entries on the panel with the yellow arrow
//   at the chosen one and a hint line below them, the pausing player in the bottom bar.
#include "play_screen_image.h"

#include "block_glyphs.h"

#include "tvn2/guest_abi.h"
#include "tvn2/play/screen.h"
#include "tvn2_cartridge_data/model_files.h"

#include <array>
#include <bit>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

namespace tvn2_cartridge::detail {
namespace {

namespace ps = tvn2::play;
using Bytes = std::vector<std::uint8_t>;

// --- Bytes as the ROM holds them ------------------------------------------------------------------

void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xFFFFu);
}
Bytes be16s(std::initializer_list<std::int32_t> values) {
    Bytes b;
    for (const std::int32_t v : values) {
        put16(b, static_cast<std::uint32_t>(v) & 0xFFFFu);
    }
    return b;
}
Bytes be32s(std::initializer_list<std::uint32_t> values) {
    Bytes b;
    for (const std::uint32_t v : values) {
        put32(b, v);
    }
    return b;
}
Bytes f64(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    Bytes b;
    put32(b, static_cast<std::uint32_t>(bits >> 32));
    put32(b, static_cast<std::uint32_t>(bits));
    return b;
}
Bytes f32s(std::initializer_list<float> values) {
    Bytes b;
    for (const float v : values) {
        put32(b, std::bit_cast<std::uint32_t>(v));
    }
    return b;
}

// --- Colours and pictures -------------------------------------------------------------------------

// RGBA 5551 of 8-bit channels, opaque.
constexpr std::uint16_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | 1);
}
constexpr std::uint16_t clear = 0;

// A palette file: `first` colours from index 0, the rest clear.
Bytes palette(std::initializer_list<std::uint16_t> first) {
    std::vector<std::uint16_t> colours(first);
    colours.resize(16, clear);
    return tvn2_testing::palette_file(colours);
}

// A picture of 4-bit colour indices.
class Canvas {
public:
    Canvas(std::uint32_t width, std::uint32_t height, std::uint8_t fill = 0)
        : width_(width), height_(height), texels_(width * height, fill) {
        if (width == 0 || height == 0 || width % 2 != 0 || width > 256 || height > 256) {
            throw std::logic_error("a picture is 2 to 256 texels across (an even number) and 1 to 256 down");
        }
    }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }

    void put(std::int32_t x, std::int32_t y, std::uint8_t index) {
        if (x < 0 || y < 0 || x >= static_cast<std::int32_t>(width_) || y >= static_cast<std::int32_t>(height_)) {
            throw std::logic_error("a picture's ink lies outside the picture");
        }
        texels_[static_cast<std::uint32_t>(y) * width_ + static_cast<std::uint32_t>(x)] = index;
    }
    // The rectangle [x0, x1) x [y0, y1).
    void fill(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint8_t index) {
        for (std::int32_t y = y0; y < y1; ++y) {
            for (std::int32_t x = x0; x < x1; ++x) {
                put(x, y, index);
            }
        }
    }
    // A border one texel wide round the rectangle [x0, x1) x [y0, y1).
    void frame(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint8_t index) {
        fill(x0, y0, x1, y0 + 1, index);
        fill(x0, y1 - 1, x1, y1, index);
        fill(x0, y0, x0 + 1, y1, index);
        fill(x1 - 1, y0, x1, y1, index);
    }
    // `text` in block glyphs from (x, y), each glyph cell `cw` x `ch` texels, one cell between
    // glyphs.
    void text(std::int32_t x, std::int32_t y, const std::string& text, std::uint8_t index, std::int32_t cw,
              std::int32_t ch) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const BlockGlyph* g = block_glyph(text[i]);
            if (g == nullptr && text[i] != ' ') {
                throw std::logic_error(std::string("the block glyphs have no '") + text[i] + "'");
            }
            for (std::uint32_t row = 0; row < 7; ++row) {
                for (std::uint32_t column = 0; column < 5; ++column) {
                    if (ink(g, row, column)) {
                        const std::int32_t gx = x + (static_cast<std::int32_t>(6 * i + column)) * cw;
                        const std::int32_t gy = y + static_cast<std::int32_t>(row) * ch;
                        fill(gx, gy, gx + cw, gy + ch, index);
                    }
                }
            }
        }
    }
    static std::int32_t text_width(const std::string& text, std::int32_t cw) {
        return text.empty() ? 0 : (6 * static_cast<std::int32_t>(text.size()) - 1) * cw;
    }

    // The picture file: its 8-byte head (width - 1, height - 1, 4-bit indices, the sizes' base-2
    // logarithms for the pictures drawn as textures) and the indices, two a byte, the first high.
    Bytes file() const {
        tvn2_testing::ImageFileFields out;
        out.width = static_cast<std::uint16_t>(width_);
        out.height = static_cast<std::uint16_t>(height_);
        out.eight_bit = false;
        out.log2_width = std::has_single_bit(width_) ? static_cast<std::uint8_t>(std::countr_zero(width_)) : 0;
        out.log2_height = std::has_single_bit(height_) ? static_cast<std::uint8_t>(std::countr_zero(height_)) : 0;
        for (std::uint32_t i = 0; i < texels_.size(); i += 2) {
            out.texels.push_back(static_cast<std::uint8_t>(texels_[i] << 4 | texels_[i + 1]));
        }
        return out.bytes();
    }

private:
    std::uint32_t width_, height_;
    std::vector<std::uint8_t> texels_;
};

// A picture drawn as a texture (HUD elements, commentary panels): both sizes powers of two. Such
// a quad's texture runs from 1.5 texels in to half a texel short of the far edges, so its shown
// part is [2, width - 1) x [2, height - 1) whole.
Canvas texture(std::uint32_t width, std::uint32_t height) {
    if (!std::has_single_bit(width) || !std::has_single_bit(height) || width * height > 4096) {
        throw std::logic_error("a texture picture's sizes are powers of two within 4096 texels");
    }
    return Canvas(width, height);
}
constexpr std::int32_t shown_from = 2; // the first texel a texture picture shows whole

// One line of text in the small glyphs (cells 2 x 1) or the large (3 x 2), as wide as it is plus a
// clear column (a picture drawn as texture rectangles leaves out its last column), in `index`.
Canvas small_text(const std::string& text, std::uint8_t index = 1) {
    Canvas c(static_cast<std::uint32_t>(Canvas::text_width(text, 2) + 2), 7);
    c.text(0, 0, text, index, 2, 1);
    return c;
}
Canvas large_text(const std::string& text, std::uint8_t index = 1) {
    Canvas c(static_cast<std::uint32_t>(Canvas::text_width(text, 3) + 1), 14);
    c.text(0, 0, text, index, 3, 2);
    return c;
}
// `text` centred in the shown part of a texture picture, cells `cw` x `ch`, over a plate of colour
// `plate` (0: clear).
Canvas centred_text(std::uint32_t width, std::uint32_t height, const std::string& text, std::uint8_t index,
                    std::int32_t cw, std::int32_t ch, std::uint8_t plate = 0) {
    Canvas c = texture(width, height);
    const std::int32_t shown_w = static_cast<std::int32_t>(width) - 3, shown_h = static_cast<std::int32_t>(height) - 3;
    const std::int32_t w = Canvas::text_width(text, cw), h = 7 * ch;
    if (w > shown_w || h > shown_h) {
        throw std::logic_error("a texture picture's text does not fit its shown part: " + text);
    }
    c.fill(shown_from, shown_from, shown_from + shown_w, shown_from + shown_h, plate);
    c.text(shown_from + (shown_w - w) / 2, shown_from + (shown_h - h) / 2, text, index, cw, ch);
    return c;
}

// --- The table ------------------------------------------------------------------------------------

class Choices {
public:
    void table(const char* reason, std::uint32_t at, Bytes bytes) {
        list_.push_back(PlayScreenChoice{reason, at, 0, std::move(bytes)});
    }
    void file(const char* reason, std::uint32_t number, Bytes bytes) {
        list_.push_back(PlayScreenChoice{reason, 0, number, std::move(bytes)});
    }
    std::vector<PlayScreenChoice> take() { return std::move(list_); }

private:
    std::vector<PlayScreenChoice> list_;
};

// --- The HUD ----------------------------------------------------------------------------------------

// Panel places (the flags' low two bits): the two-panel layout puts panel 0 at place 1 and panel 1
// at place 3; the four-panel layout panel i at place i. The panels' top-left corners, and each
// panel's picture (128 x 32 texels, drawn a unit a texel).
constexpr std::int32_t panel_x[4] = {24, 24, 328, 328};
constexpr std::int32_t panel_y[4] = {44, 8, 44, 8};
// The meter's bar: in the panel's lower half, from its outer end on the left panels, from the
// right on the right ones, 1.2 units a meter point (120 when full), 6 units high.
constexpr std::int32_t panel_width = 128, panel_height = 32;
constexpr std::int32_t bar_inset = 4, bar_centre = 23;
constexpr double bar_units_per_point = 1.2, bar_height = 6.0;

// Panel picture colours: 1 plate, 2 border, 3 the edge of the bar's track, 4 the label. The colour
// styles replace the whole palette, so each style's palette keeps that order.
Bytes panel_palette(std::uint16_t border, std::uint16_t label) {
    return palette({clear, rgb(16, 24, 96), border, rgb(64, 72, 128), label});
}
// A panel's picture: the plate and its border, the label right-aligned in the upper half (the
// full-meter badge sits on the top-left corner), the bar's track below it.
Canvas panel_picture(const std::string& label) {
    Canvas c = texture(panel_width, panel_height);
    c.fill(shown_from, shown_from, panel_width - 1, panel_height - 1, 1);
    c.frame(shown_from, shown_from, panel_width - 1, panel_height - 1, 2);
    c.fill(bar_inset, bar_centre - 2, panel_width - bar_inset, bar_centre + 2, 3);
    c.text(panel_width - 4 - Canvas::text_width(label, 2), 3, label, 4, 2, 1);
    return c;
}

// Clock digits: 18 x 16 sprites, a dark box with the glyph (cells 3 x 2), side by side.
constexpr std::int32_t clock_digit_width = 18;
constexpr std::int32_t clock_left = 240 - 5 * clock_digit_width / 2;

void add_hud(Choices& c) {
    const auto table = [&](const char* reason, std::uint32_t at, Bytes b) { c.table(reason, at, std::move(b)); };
    const auto file = [&](const char* reason, std::uint32_t n, Bytes b) { c.file(reason, n, std::move(b)); };

    table("HUD participant count by the mode's participant count (0-4): the same count, so a "
          "one-on-one match has the two-panel layout. The entry of 4 is also the ribbon's picture set "
          "for OptionBytes +3 = 0, which turns the ribbon's messages off.",
          ps::match_hud::counts_by_participants, {0, 1, 2, 3, 4});
    table("Panel places 0-3: x of the top-left corner. The two-panel layout uses place 1 (the "
          "player's panel, top left) and 3 (the computer's, top right); the four-panel layout adds "
          "places 0 and 2 in a row below.",
          ps::match_hud::panel_x, be16s({panel_x[0], panel_x[1], panel_x[2], panel_x[3]}));
    table("Panel places 0-3: y of the top-left corner.", ps::match_hud::panel_y,
          be16s({panel_y[0], panel_y[1], panel_y[2], panel_y[3]}));
    table("The meter bar's x by place: the left panels' bars start at their left end, the right "
          "panels' end at their right end, inside the track of the panel's picture.",
          ps::match_hud::bar_x,
          be16s({panel_x[0] + bar_inset, panel_x[1] + bar_inset, panel_x[2] + panel_width - bar_inset,
                 panel_x[3] + panel_width - bar_inset}));
    table("The meter bar's y (its centre) by place: the track's centre.", ps::match_hud::bar_y,
          be16s({panel_y[0] + bar_centre, panel_y[1] + bar_centre, panel_y[2] + bar_centre, panel_y[3] + bar_centre}));
    table("The meter bar's horizontal anchor by place: 0 on the left (it grows rightward), 1 on the "
          "right (leftward), so both bars grow from the screen's edges.",
          ps::match_hud::bar_anchor, f32s({0.0f, 0.0f, 1.0f, 1.0f}));
    table("Units of bar width per meter point (a full meter is as long as the track) and the bar's "
          "height.",
          ps::match_hud::k_bar_scale_x, [] {
              Bytes b = f64(bar_units_per_point);
              const Bytes h = f64(bar_height);
              b.insert(b.end(), h.begin(), h.end());
              return b;
          }());
    {
        // The colour ramps: blue at 0 through green at 40 to red at 100, every channel at most 255.
        Bytes b;
        for (const double k : {1.0 / 40.0, 1.0 / 40.0, 1.0 / 60.0, 1.0 / 60.0}) {
            const Bytes d = f64(k);
            b.insert(b.end(), d.begin(), d.end());
        }
        table("The meter colour's ramps (kC, kD below 40, kA, kB from 40): 1/40 and 1/60, so the "
              "bar is blue when empty, green at 40 and red when full, each channel reaching 255 at "
              "the ramp's end and never above it.",
              ps::match_hud::k_c, b);
    }
    table("The change flash's weight: 1, less 1/6 of it a frame of the flash's six.", ps::match_hud::k_flash_w,
          f64(1.0));
    table("The change flash's step: 1/6 a frame, so the flash starts at the flash colour and fades into "
          "the meter's over its six frames.",
          ps::match_hud::k_flash_u, f64(1.0 / 6.0));
    table("The number animation's length kE (100 - v) + kF: 0.2 and 4, from 4 frames (full) to 24.", ps::match_hud::k_e,
          [] {
              Bytes b = f64(0.2);
              const Bytes f = f64(4.0);
              b.insert(b.end(), f.begin(), f.end());
              return b;
          }());
    table("The full meter's blink lengths by the seconds of its timer (0-2): longer as it runs.",
          ps::match_hud::blink_lengths, {4, 8, 12});

    // The panels' pictures: which picture each slot's panel takes is 964 plus the entry of table A
    // (the first participant) or B (the others) at the slot's word 0x800A24B0, which is 1 for the
    // player's slot and 0 for the computer's.
    table("Panel picture table A by the slot's word 0x800A24B0: 1 (a player's slot) the PLAYER "
          "panel 964, 0 (the computer's) the CPU panel 965. The panels are the participants' names on "
          "the HUD: the player's panel is the PLAYER one, blue.",
          ps::match_hud::panel_pictures_a, {1, 0, 0, 0, 0, 0, 0, 0});
    table("Panel picture table B: as A.", ps::match_hud::panel_pictures_b, {1, 0, 0, 0, 0, 0, 0, 0});
    file("Panel picture 964: the player's panel, labelled PLAYER.", 964, panel_picture("PLAYER").file());
    file("Panel picture 965: the computer's panel, labelled CPU.", 965, panel_picture("CPU").file());
    file("Panel picture 970: the panel of an empty entry, unlabelled.", 970, panel_picture("").file());
    file("Panel picture 971: the spare panel picture, unlabelled.", 971, panel_picture("").file());
    const Bytes blue = panel_palette(rgb(96, 160, 255), rgb(160, 208, 255));
    const Bytes red = panel_palette(rgb(255, 96, 80), rgb(255, 176, 160));
    const Bytes grey = panel_palette(rgb(128, 128, 144), rgb(200, 200, 208));
    const Bytes gold_blue = panel_palette(rgb(255, 224, 64), rgb(160, 208, 255));
    const Bytes gold_red = panel_palette(rgb(255, 224, 64), rgb(255, 176, 160));
    file("Panel palette 944 (the first panel under MatchRuleWord bit 0x100, which the one-on-one match "
         "has): blue. The panel's colour style replaces it on the first frame it is drawn.",
         944, blue);
    file("Panel palette 945 (the first two panels otherwise): blue.", 945, blue);
    file("Panel palette 948 (the other panels under bit 0x100): red.", 948, red);
    file("Panel palette 949 (the last two panels otherwise): red.", 949, red);
    file("Palette 960 of the spare panel pictures: grey.", 960, grey);
    file("Palette 961 of an empty entry's panel: all clear. The two-panel layout leaves panels 2 and 3 at "
         "place 0 with this palette, and the first pause shows every panel's body: they draw nothing.",
         961, palette({}));
    file("Colour style palette 946: the player's side (styles 2 and 3), blue border and label.", 946, blue);
    file("Colour style palette 947: the computer's side (styles 4 and 5), red.", 947, red);
    file("Colour style palette 950: the player's side with a full meter (styles 12 and 13), a gold "
         "border.",
         950, gold_blue);
    file("Colour style palette 951: the computer's side with a full meter (styles 14 and 15), gold.", 951, gold_red);
    file("Colour style palette 952: every other style, grey.", 952, grey);
    {
        std::initializer_list<std::int32_t> styles = {952, 952, 946, 946, 947, 947, 952, 952, 952, 952,
                                                      952, 952, 950, 950, 951, 951, 952, 952, 952, 952};
        table("Colour style palettes by style code 0-19: the two-panel layout's codes are 3 (the "
              "player's panel) and 5 (the computer's), 13 and 15 with a full meter; the four-panel "
              "layout's 2-5 and 12-15 alike.",
              ps::match_hud::style_palettes, be16s(styles));
    }
    {
        // The full-meter badges, drawn centred on the panel's top-left corner.
        const Canvas max = centred_text(32, 16, "MAX", 2, 1, 1, 1);
        file("Full-meter badge 973 (boosted): MAX in yellow on dark, centred on the panel's top-left "
             "corner.",
             973, max.file());
        file("Full-meter badge 975: as 973.", 975, max.file());
        file("Palette 972 of badge 973: dark plate, yellow letters.", 972,
             palette({clear, rgb(48, 16, 16), rgb(255, 224, 64)}));
        file("Palette 974 of badge 975: dark plate, white letters.", 974,
             palette({clear, rgb(16, 16, 48), rgb(255, 255, 255)}));
        const Canvas empty = centred_text(64, 16, "EMPTY", 2, 2, 1, 1);
        file("Empty-meter badge 977 (drawn at 0.47): EMPTY in grey on dark.", 977, empty.file());
        file("Palette 976 of badge 977.", 976, palette({clear, rgb(16, 16, 16), rgb(176, 176, 176)}));
    }
    table("Sign pictures of a replay (image, palette): REPLAY, 981 with 980.", ps::match_hud::sign_pictures,
          be16s({981, 980}));
    table("Sign pictures of the demonstration: DEMO, 983 with 982.", ps::match_hud::demonstration_sign_pictures,
          be16s({983, 982}));
    file("Sign 981: REPLAY, at the top left while a replay runs.", 981, centred_text(64, 16, "REPLAY", 1, 1, 1).file());
    file("Sign 983: DEMO, at the top left of the demonstration.", 983, centred_text(32, 16, "DEMO", 1, 1, 1).file());
    file("Palette 980 of the replay sign: white letters.", 980, palette({clear, rgb(255, 255, 255)}));
    file("Palette 982 of the demonstration sign: yellow letters.", 982, palette({clear, rgb(255, 224, 64)}));
    table("The pair-rule marker's x by place (a point at y 32 under the panel's outer end).", ps::match_hud::points_x,
          be16s({panel_x[0] + 2, panel_x[1] + 2, panel_x[2] + panel_width - 4, panel_x[3] + panel_width - 4}));

    // The match clock.
    table("The clock's digit slots' x, side by side and centred: slots 0-1 hold the minutes' digits (the "
          "time-limit check hands the clock routine the seconds first), 2 the colon, 3-4 the seconds', so "
          "the clock reads MM:SS.",
          ps::match_clock_display::x_table,
          be16s({clock_left, clock_left + clock_digit_width, clock_left + 2 * clock_digit_width,
                 clock_left + 3 * clock_digit_width, clock_left + 4 * clock_digit_width}));
    table("The clock's digit nodes' first list size (8 bytes a command, no sprite yet): 64 commands, "
          "room for a digit's sprite list.",
          ps::match_hud::clock_x, f64(64.0));
    for (std::uint32_t d = 0; d <= 10; ++d) {
        Canvas digit(clock_digit_width, 16, 1);
        digit.text(2, 1, d == 10 ? ":" : std::string(1, static_cast<char>('0' + d)), 2, 3, 2);
        file("A clock digit (864-873 the digits 0-9, 874 the colon): white on a dark box, side by side a "
             "dark strip.",
             864 + d, digit.file());
    }
    file("Palette 863 of the clock's digits.", 863, palette({clear, rgb(16, 16, 40), rgb(255, 255, 255)}));

    // The counts.
    table("The colour channels' shifts of a tinted window's palette (red, green, blue in RGBA 5551).",
          ps::channel_shifts, {11, 6, 1});
    table("The 1-2-3 count's starting width factor (K2 - t over its first six frames): 7, so it "
          "narrows from 7 to its width at 2.",
          ps::count_scale, f64(7.0));
    for (std::uint32_t m = 1; m <= 3; ++m) {
        const std::string digit(1, static_cast<char>('0' + m));
        file("A 1-2-3 count digit of layer A (880-882) and B (876-878): a big digit, tinted white and red.", 879 + m,
             centred_text(32, 32, digit, 1, 3, 2).file());
        file("A 1-2-3 count digit of layer B.", 875 + m, centred_text(32, 32, digit, 1, 3, 2).file());
    }
    file("Palette 879 of the 1-2-3 count's layer A: white ink.", 879, palette({clear, rgb(255, 255, 255)}));
    file("Palette 875 of its layer B: white ink (the layer is drawn red).", 875, palette({clear, rgb(255, 255, 255)}));
    for (std::uint32_t d = 0; d <= 9; ++d) {
        const std::string digit(1, static_cast<char>('0' + d));
        file("A numbered count digit (layer A 904 + 2d, B 884 + 2d): a big digit.", 904 + 2 * d,
             centred_text(32, 32, digit, 1, 3, 2).file());
        file("A numbered count digit of layer B.", 884 + 2 * d, centred_text(32, 32, digit, 1, 3, 2).file());
        file("The palette of a numbered count digit (903 + 2d, 883 + 2d): white ink.", 903 + 2 * d,
             palette({clear, rgb(255, 255, 255)}));
        file("The palette of a numbered count digit of layer B.", 883 + 2 * d, palette({clear, rgb(255, 255, 255)}));
    }
    table("The numbered count's x: tens and ones of a two-digit count, then a one-digit count. 160 "
          "units left of these (without the ribbon's messages) they stand between the panels.",
          ps::numbered::x_two, be16s({320, 344, 332}));

    // The ribbon.
    table("The ribbon's picture set by OptionBytes +3 (1-3, the values that show the messages): set 0.",
          ps::match_hud::ribbon_sets + 1, {0, 0, 0});
}

// --- The ribbon's messages --------------------------------------------------------------------------

// Where the screen's lists and scripts lie in the overlay's data: after the count commentary's
// scripts (an area of the image's own choosing), before the result scripts' words.
constexpr std::uint32_t lists_at = 0x80151880u;
constexpr std::uint32_t lists_end = ps::result_scripts;

// A ribbon message's picture index t is (entry + 88) / 2 of the entry's low byte: entry 168 + 2t.
constexpr std::int32_t ribbon_entry(std::int32_t t) {
    return 168 + 2 * t;
}
struct RibbonMessage {
    std::int32_t id;
    std::int32_t picture; // the picture index t (y 80 below 5, else 111)
    const char* text;
    std::uint8_t frames;
};
constexpr RibbonMessage ribbon_messages[] = {
    {9, 5, "FIGHT", 90}, // the match's start
    {1, 0, "DOWN", 60},  // the 1-2-3 count of a participant that stays down
    {6, 1, "COUNT", 60}, // the countdown's numbers
};

// A ribbon picture: 128 x 18, a coloured band with the text (cells 3 x 2) in white.
Bytes ribbon_picture(const std::string& text) {
    Canvas c(128, 18, 1);
    c.fill(0, 0, 128, 1, 2);
    c.fill(0, 17, 128, 18, 2);
    c.text(12, 2, text, 3, 3, 2);
    return c.file();
}

// --- Commentary cards ---------------------------------------------------------------------------------

// A script word: a picture for panel k (its asset id + 1 is the picture, the id the palette), or a
// move of panel k to (x, y) with `alpha` over 4n - 3 frames.
constexpr std::uint32_t picture_word(std::uint32_t k, std::uint32_t id) {
    return k << 30 | id << 8;
}
constexpr std::uint32_t move_word(std::uint32_t k, std::uint32_t n, std::int32_t x, std::int32_t y,
                                  std::uint32_t alpha) {
    return k << 30 | n << 24 | static_cast<std::uint32_t>(x / 2) << 16 | static_cast<std::uint32_t>(y) << 8 | alpha;
}
// The cards' pictures (palette id, picture id + 1).
constexpr std::uint32_t card_plate = 1100, card_opening = 1102, card_time_up = 1104, card_draw = 1106,
                        card_no_contest = 1108, card_match_over = 1110;
// The card's place: the middle of the upper screen, over the backdrop, below the panels.
constexpr std::int32_t card_x = 240, card_y = 72;
// The panels' scale once moved (the targets every move eases to): three units across and two down
// a texel, so the glyphs (a texel a cell) keep their shape.
constexpr double card_scale_x = 3.0, card_scale_y = 2.0;

// Scripts: the opening, then the result cards by result kind.
std::vector<std::uint32_t> result_card(std::uint32_t title, std::uint32_t decision) {
    std::vector<std::uint32_t> w{picture_word(0, card_plate), picture_word(1, title)};
    if (decision != 0) {
        w.push_back(picture_word(2, decision));
    }
    w.push_back(move_word(0, 3, card_x, card_y, 208));
    w.push_back(move_word(1, 3, card_x, decision != 0 ? card_y - 12 : card_y, 255));
    if (decision != 0) {
        w.push_back(move_word(2, 3, card_x, card_y + 12, 255));
    }
    w.push_back(0);
    return w;
}

void add_commentary(Choices& c) {
    c.table("The quad's far edge factor K: 1, so an element spans its width (x1 = x + W (1 - anchor)).",
            ps::quad_far_edge, f64(1.0));
    c.table("The commentary panels' target scales K3 and K4: 3 across and 2 down.", ps::panel_scale_x, [] {
        Bytes b = f64(card_scale_x);
        const Bytes y = f64(card_scale_y);
        b.insert(b.end(), y.begin(), y.end());
        return b;
    }());
    {
        Canvas plate = texture(64, 32);
        plate.fill(shown_from, shown_from, 63, 31, 1);
        plate.frame(shown_from, shown_from, 63, 31, 2);
        c.file("Card plate 1101 (palette 1100): a dark blue plate with a lighter edge, behind the card's "
               "texts.",
               card_plate + 1, plate.file());
        c.file("Palette 1100 of the plate: blue, drawn translucent.", card_plate,
               palette({clear, rgb(0, 40, 136), rgb(64, 112, 224)}));
    }
    const std::pair<std::uint32_t, const char*> texts[] = {{card_opening, "1 ON 1"},
                                                           {card_time_up, "TIME UP"},
                                                           {card_draw, "DRAW"},
                                                           {card_no_contest, "NO CONTEST"},
                                                           {card_match_over, "MATCH OVER"}};
    for (const auto& [id, text] : texts) {
        c.file("A card text (1 ON 1, TIME UP, DRAW, NO CONTEST, MATCH OVER): 64 x 16, a texel a glyph cell.", id + 1,
               centred_text(64, 16, text, 1, 1, 1).file());
    }
    c.file("Palette of 1 ON 1: white.", card_opening, palette({clear, rgb(255, 255, 255)}));
    c.file("Palette of TIME UP: yellow, the card's title.", card_time_up, palette({clear, rgb(255, 232, 0)}));
    c.file("Palette of DRAW: white, the decision.", card_draw, palette({clear, rgb(255, 255, 255)}));
    c.file("Palette of NO CONTEST: yellow.", card_no_contest, palette({clear, rgb(255, 232, 0)}));
    c.file("Palette of MATCH OVER: yellow.", card_match_over, palette({clear, rgb(255, 232, 0)}));

    const std::vector<std::uint32_t> opening{picture_word(1, card_opening), move_word(1, 3, card_x, card_y, 255),
                                             move_word(1, 7, card_x, card_y, 0), 0};
    Bytes opening_bytes;
    for (const std::uint32_t w : opening) {
        put32(opening_bytes, w);
    }
    c.table("The opening commentary (played at 0:00, when the match begins): 1 ON 1, the match's kind, "
            "eases in over 9 frames and fades out over 25, while the ribbon calls FIGHT.",
            ps::script_time_up, opening_bytes);

    // The result cards by kind: 0-3 and 5 the results by a participant, 4 the decision on time, 6
    // no contest.
    std::uint32_t at = lists_at + 0x100u;
    std::uint32_t scripts[7] = {};
    for (std::uint32_t kind = 0; kind < 7; ++kind) {
        const std::vector<std::uint32_t> words = kind == 4   ? result_card(card_time_up, card_draw)
                                                 : kind == 6 ? result_card(card_no_contest, 0)
                                                             : result_card(card_match_over, 0);
        Bytes b;
        for (const std::uint32_t w : words) {
            put32(b, w);
        }
        scripts[kind] = at;
        c.table("A result card's script: the plate and its title (and the decision) ease in over 9 frames "
                "and stay while the result is shown.",
                at, b);
        at += static_cast<std::uint32_t>(b.size());
    }
    if (at > lists_end) {
        throw std::logic_error("the result scripts run into the result scripts' words");
    }
    Bytes words;
    for (const std::uint32_t s : scripts) {
        put32(words, s);
    }
    c.table("The result cards' scripts by result kind: 4 (on time) TIME UP over DRAW, the image's matches "
            "having no judgment rule; 6 (no contest, a match left from the pause screen) NO CONTEST; "
            "the others MATCH OVER.",
            ps::result_scripts, words);
    c.table("The same cards under MatchRuleWord bit 0x400.", ps::result_scripts_team, words);

    // The ribbon's messages: their picture and time lists in the lists' area.
    std::uint32_t list = lists_at;
    for (const RibbonMessage& m : ribbon_messages) {
        c.table("A ribbon message's picture list: its one picture, then the end.", list,
                be16s({ribbon_entry(m.picture), 0}));
        c.table("A ribbon message's display times: the picture's frames.", list + 4, {m.frames, 0});
        c.table("The ribbon message's picture list word.",
                ps::ribbon::picture_lists + 4u * static_cast<std::uint32_t>(m.id), be32s({list}));
        c.table("The ribbon message's time list word.", ps::ribbon::time_lists + 4u * static_cast<std::uint32_t>(m.id),
                be32s({list + 4}));
        const std::uint32_t t = static_cast<std::uint32_t>(m.picture);
        c.file("A ribbon picture (1193 + 2t): FIGHT at the match's start, DOWN with the 1-2-3 count, COUNT "
               "with the countdown, on a red band that slides in from the right.",
               1193 + 2 * t, ribbon_picture(m.text));
        c.file("A ribbon picture's palette (1192 + 2t): red band, light edge, white letters.", 1192 + 2 * t,
               palette({clear, rgb(176, 24, 24), rgb(255, 144, 112), rgb(255, 255, 255)}));
        list += 8;
    }
}

// --- The name panel -----------------------------------------------------------------------------------

constexpr std::uint32_t name_palette_at = lists_at + 0xC0u;

void add_name_panel(Choices& c) {
    Bytes colours;
    put16(colours, clear);
    for (std::uint32_t i = 1; i < 16; ++i) {
        put16(colours, rgb(128 + 8 * i, 128 + 8 * i, 128 + 8 * i));
    }
    c.table("The name panel's palette (index 0, in the overlay's data): clear, then greys up to white for "
            "the text image's shades.",
            name_palette_at, colours);
    c.table("The name panel's palette table: index 0 the palette above.", ps::name_panel::palettes,
            be32s({name_palette_at}));
    c.table("The name panel's centring factor: 0.5, so the name's middle is at the slot's x.", ps::name_panel::centring,
            f64(0.5));
}

// --- The pause screen ---------------------------------------------------------------------------------

// The open panel is 170 wide (155-325) and 10 + 2T high about y 120; the title bar 41-58 and the
// bottom bar 183-200 are 4T and 20 + 6T wide. T = 55 gives a panel from 60 to 180.
constexpr std::int8_t panel_growth[7] = {0, 14, 26, 37, 46, 52, 55};
constexpr std::int32_t entry_x = 185, hint_x = 165;
constexpr std::int32_t row_y(std::int32_t row) {
    return 70 + 14 * row;
}
constexpr std::int32_t hint_y = 158;
constexpr std::int32_t bottom_y = 188;

struct PausePicture {
    std::uint32_t id;
    const char* text; // drawn in the small glyphs, in colour `index`
    std::int32_t x, y;
    const char* reason;
    std::uint8_t index = 1;
};
// The menu's entries (the pictures of one entry's states share its place), the confirmation's, the
// hints (the highlight ids), the bars'.
const PausePicture pause_texts[] = {
    {1312, "RESUME", entry_x, row_y(0), "Entry 0: A resumes the match."},
    {1315, "RESTART", entry_x, row_y(1), "Entry 1: A asks, then restarts the match."},
    {1314, "GIVE UP", entry_x, row_y(1), "Entry 1 under MatchRuleWord bit 0x1000: yes ends the match with its result."},
    {1313, "QUIT", entry_x, row_y(2), "Entry 2: A asks, then leaves the match."},
    {1319, "HUD ON", entry_x, row_y(3), "Entry 3 while OptionBytes +2 is 0: the HUD's panels shown; A hides them."},
    {1318, "HUD OFF", entry_x, row_y(3), "Entry 3 while OptionBytes +2 is set: the panels hidden."},
    {1317, "TEXT ON", entry_x, row_y(4), "Entry 4 while MessageDisplayFlag is set: the ribbon's calls shown."},
    {1316, "TEXT OFF", entry_x, row_y(4), "Entry 4 while MessageDisplayFlag is 0 (or the entry is locked)."},
    {1321, "REPLAY ON", entry_x, row_y(5), "Entry 5 while OptionBytes +4 is 0: replays may start."},
    {1320, "REPLAY OFF", entry_x, row_y(5), "Entry 5 while OptionBytes +4 is set: no replay starts."},
    {1326, "GIVE UP?", entry_x, row_y(1), "The question of entry 1 under bit 0x1000."},
    {1327, "RESTART?", entry_x, row_y(1), "The question of entry 1."},
    {1328, "QUIT?", entry_x, row_y(1), "The question of entry 2."},
    {1329, "YES", entry_x, row_y(3), "The confirmation's yes, below its question."},
    {1330, "NO", entry_x, row_y(4), "The confirmation's no."},
    {1324, "A: CONFIRM", hint_x, hint_y, "The confirmation's hint line.", 2},
    {1325, "A: CHOOSE", hint_x, hint_y, "The hint of entries 0-2, their highlight.", 2},
    {1337, "A: SWITCH", hint_x, hint_y, "The hint of the three settings, their highlight.", 2},
    {1306, "PLAYER", 80, bottom_y, "The pausing player, in the bottom bar in that player's colour."},
    {1307, "1", 80 + 7 * 12, bottom_y, "The pausing player's number (pad 1), after PLAYER."},
    {1308, "2", 80 + 7 * 12, bottom_y, "Pad 2's number."},
    {1309, "3", 80 + 7 * 12, bottom_y, "Pad 3's number."},
    {1310, "4", 80 + 7 * 12, bottom_y, "Pad 4's number."},
    {1323, "START: RESUME", 250, bottom_y, "The bottom bar's hint: Start (or B) closes the pause too."},
};
constexpr std::int32_t title_x = 240 - 44, title_y = 43;

void add_pause(Choices& c) {
    const auto file = [&](const char* reason, std::uint32_t n, Bytes b) { c.file(reason, n, std::move(b)); };
    std::array<std::int32_t, 38> xs{}, ys{}; // ids 1300-1337 (1338 on reads the next tables)
    const auto place = [&](std::uint32_t id, std::int32_t x, std::int32_t y) {
        if (id < ps::pause::first_picture || id >= ps::pause::first_picture + xs.size()) {
            throw std::logic_error("a pause picture drawn at its own place has an id from 1300 to 1337");
        }
        xs[id - ps::pause::first_picture] = x;
        ys[id - ps::pause::first_picture] = y;
    };

    // Palettes.
    file("Pause palette 1300 (normal): clear, white, yellow (the hints and the arrow), light blue.", 1300,
         palette({clear, rgb(255, 255, 255), rgb(255, 216, 0), rgb(128, 184, 255)}));
    file("Pause palette 1301 (a locked entry): grey.", 1301, palette({clear, rgb(112, 112, 128), rgb(112, 112, 128)}));
    const std::uint16_t pads[4] = {rgb(96, 160, 255), rgb(255, 96, 80), rgb(96, 224, 112), rgb(255, 224, 64)};
    for (std::uint32_t p = 0; p < 4; ++p) {
        file("Pause palette 1302-1305: the pausing player's colour (pads 1-4: blue, red, green, yellow).", 1302 + p,
             palette({clear, pads[p]}));
    }
    file("Pause palette 1331 of the divider: light blue.", 1331, palette({clear, rgb(128, 184, 255)}));
    file("Pause palette 1333 of the title's left mark: yellow.", 1333, palette({clear, rgb(255, 216, 0)}));
    file("Pause palette 1335 of the title's right mark: yellow.", 1335, palette({clear, rgb(255, 216, 0)}));

    // Texts.
    for (const PausePicture& p : pause_texts) {
        file(p.reason, p.id, small_text(p.text, p.index).file());
        place(p.id, p.x, p.y);
    }
    file("Pause title 1322: PAUSE in the large glyphs, in the title bar.", 1322, large_text("PAUSE").file());
    place(1322, title_x, title_y);
    {
        // The arrow: a yellow wedge pointing right, 7 rows high, two texels a cell across.
        Canvas arrow(10, 7);
        for (std::int32_t row = 0; row < 7; ++row) {
            const std::int32_t reach = 4 - (row < 4 ? 3 - row : row - 3);
            arrow.fill(0, row, 2 * reach, row + 1, 2);
        }
        file("Pause arrow 1311: a yellow wedge, drawn 16 left of the chosen entry.", 1311, arrow.file());
        Canvas divider(150, 1);
        divider.fill(0, 0, 148, 1, 1);
        file("Pause divider 1332: a light blue line between the entries and the hint.", 1332, divider.file());
        place(1332, hint_x, hint_y - 5);
        Canvas mark(10, 7);
        mark.fill(2, 2, 8, 5, 1);
        file("Pause marks 1334 and 1336: small yellow bars either side of the title.", 1334, mark.file());
        file("Pause mark 1336.", 1336, mark.file());
        place(1334, title_x - 16, title_y + 4);
        place(1336, title_x + 88 + 6, title_y + 4);
        Canvas blank(2, 1);
        file("Pause picture 1338: not drawn by the menu, a clear picture.", 1338, blank.file());
        file("Pause picture 1339: not drawn by the menu, a clear picture.", 1339, blank.file());
        file("Pause picture 1340: not drawn by the menu, a clear picture.", 1340, blank.file());
    }
    Bytes x_table, y_table;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        put16(x_table, static_cast<std::uint32_t>(xs[i]));
        put16(y_table, static_cast<std::uint32_t>(ys[i]));
    }
    c.table("The pause pictures' x by id 1300-1337 (0 for the palettes): the entries in a column on the "
            "panel, the hint below them, the title in the title bar, the player and START: RESUME in the "
            "bottom bar.",
            ps::pause::picture_x, x_table);
    c.table("The pause pictures' y by id 1300-1337.", ps::pause::picture_y, y_table);
    c.table("The highlight of each entry, the hint line below the entries: A: CHOOSE for resume, restart "
            "and quit, A: SWITCH for the three settings.",
            ps::pause::highlights, be16s({1325, 1325, 1325, 1337, 1337, 1337}));
    c.table("The picture whose place each entry's arrow takes: the entry's own.", ps::pause::cursor_pictures,
            be16s({1312, 1315, 1313, 1319, 1317, 1321}));
    {
        Bytes growth;
        for (const std::int8_t t : panel_growth) {
            growth.push_back(static_cast<std::uint8_t>(t));
        }
        c.table("The panel's growth T by step 0-6: it opens in six frames to T 55 (the panel 120 high, "
                "the bars as wide as the entries need).",
                ps::pause::panel_table, growth);
    }
}

std::vector<PlayScreenChoice> build_choices() {
    Choices c;
    add_hud(c);
    add_commentary(c);
    add_name_panel(c);
    add_pause(c);
    return c.take();
}

} // namespace

const std::vector<PlayScreenChoice>& play_screen_choices() {
    static const std::vector<PlayScreenChoice> choices = build_choices();
    return choices;
}

void put_play_screen(std::uint8_t* rdram) {
    for (const PlayScreenChoice& c : play_screen_choices()) {
        if (c.file != 0) {
            continue;
        }
        for (std::size_t i = 0; i < c.bytes.size(); ++i) {
            const std::uint32_t at = c.table + static_cast<std::uint32_t>(i);
            if (tvn2::lbu(rdram, at) != 0) {
                char where[64];
                std::snprintf(where, sizeof where, "0x%08X (0x%02X)", at, tvn2::lbu(rdram, at));
                throw std::logic_error(std::string("the play screen's table at ") + where +
                                       " lands on a byte another builder wrote: " + c.reason);
            }
            tvn2::sb(rdram, at, c.bytes[i]);
        }
    }
}

void add_play_screen_files(std::map<std::uint32_t, std::vector<std::uint8_t>>& files) {
    for (const PlayScreenChoice& c : play_screen_choices()) {
        if (c.file != 0 && !files.emplace(c.file, c.bytes).second) {
            throw std::logic_error("the play screen's asset file " + std::to_string(c.file) + " is taken");
        }
    }
}

} // namespace tvn2_cartridge::detail
