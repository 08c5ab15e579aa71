// The UI's fixed look: 93 named colours, eight typography rows, length constants, the primary font,
// the base style sheet, and the colour parser that lets style sheets name theme colours.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorixui {

// Four 8-bit channels, straight alpha.
struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(Color, Color) = default;
};

namespace theme {

enum class color : std::uint32_t {
    Background1,
    Background2,
    Background3,
    BGOverlay,
    ModalOverlay,
    BGShadow,
    BGShadow2,
    Text,
    TextActive,
    TextDim,
    TextInactive,
    TextA5,
    TextA20,
    TextA30,
    TextA50,
    TextA80,
    Primary,
    PrimaryL,
    PrimaryD,
    PrimaryA5,
    PrimaryA20,
    PrimaryA30,
    PrimaryA50,
    PrimaryA80,
    Secondary,
    SecondaryL,
    SecondaryD,
    SecondaryA5,
    SecondaryA20,
    SecondaryA30,
    SecondaryA50,
    SecondaryA80,
    Warning,
    WarningL,
    WarningD,
    WarningA5,
    WarningA20,
    WarningA30,
    WarningA50,
    WarningA80,
    Danger,
    DangerL,
    DangerD,
    DangerA5,
    DangerA20,
    DangerA30,
    DangerA50,
    DangerA80,
    Success,
    SuccessL,
    SuccessD,
    SuccessA5,
    SuccessA20,
    SuccessA30,
    SuccessA50,
    SuccessA80,
    Border,
    BorderSoft,
    BorderHard,
    BorderSolid,
    Elevated,
    ElevatedSoft,
    ElevatedBorder,
    ElevatedBorderHard,
    Transparent,
    A,
    AL,
    AD,
    AA5,
    AA20,
    AA30,
    AA50,
    AA80,
    White,
    WhiteA5,
    WhiteA20,
    WhiteA30,
    WhiteA50,
    WhiteA80,
    BW05,
    BW10,
    BW25,
    BW50,
    BW75,
    BW90,
    Player1,
    Player2,
    Player3,
    Player4,
    Player5,
    Player6,
    Player7,
    Player8,
    size
};
inline constexpr std::uint32_t color_count = static_cast<std::uint32_t>(color::size);
static_assert(color_count == 93);

// One typography row: sizes in dp, weight 100-900, style 0 normal or 1 italic.
struct TypographyRow {
    float font_size;
    float line_height;
    float letter_spacing;
    std::int32_t font_weight;
    std::int32_t font_style;
};
enum class Typography : std::uint32_t {
    Header1,
    Header2,
    Header3,
    LabelLarge,
    LabelMedium,
    LabelSmall,
    LabelXSmall,
    Body
};
inline constexpr std::uint32_t typography_count = 8;

inline constexpr float border_width = 1.1f;
inline constexpr float border_radius_sm = 8.0f;
inline constexpr float border_radius_md = 12.0f;
inline constexpr float border_radius_lg = 16.0f;

// The colour, name and row for an index in range (not checked).
const Color& get_theme_color(color c);
std::string_view get_theme_color_name(color c);
const TypographyRow& get_typography(Typography row);

// The base style sheet: the body rule from row 7 and the primary font, then the fixed rules.
// Built on first use and kept for the life of the process. UI thread.
const std::string& get_base_style_sheet();
// The fixed rules that follow the body rule (1523 characters).
std::string_view get_base_style_sheet_fixed_part();

} // namespace theme

// The primary UI font; register before the UI starts.
void register_primary_font(const std::string& file_name, const std::string& family_name);
const std::string& get_primary_font_file();
const std::string& get_primary_font_family();

// Parses colour text: #rgb, #rgba, #rrggbb, #rrggbbaa, rgb(...), rgba(...), the HTML colour names,
// "whitesmoke" and every theme colour name (any case). False, leaving `out` alone, for anything else.
bool parse_color(std::string_view text, Color& out);
// Makes the engine parse every colour value with parse_color. Call on the UI thread before documents load.
void register_color_parser();

} // namespace quorixui
