// Theme tables, the base style sheet and the colour parser installed into the engine.
#include "quorixui/theme.h"

#include "trellis/property.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace quorixui {
namespace theme {
namespace {

// Holds the theme's colour and typography tables, builds the base style sheet and turns colour
// text into Color values. The tables are indexed by the color and Typography enums, so their row
// order is part of the contract. parse_color tries hex, then rgb, then a keyword map that joins
// common colour names with the theme's own; engine_colour_parser offers it to the engine, which is
// how a sheet rule can say PrimaryL. The primary font has to be registered before the base sheet
// is first requested, because that sheet is built once and kept.
struct NamedColor {
    const char* name;
    Color value;
};

// The casts keep the low eight bits of each shift: 0x1D5DE2 gives 29, 93, 226. Alpha is a separate
// argument, not a part of hex.
constexpr Color rgb(std::uint32_t hex, std::uint8_t alpha = 255) {
    return {static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8), static_cast<std::uint8_t>(hex),
            alpha};
}

// Indexed by the color enum's value, so a new row has to go at the enum's matching place. The row
// count must equal color_count: a missing row would leave a null name, which get_theme_color_name
// would turn into a string_view. The alphas are rounded shares of 255, for example 5% is 13, 20%
// is 51, 50% is 128 and 80% is 204.
const std::array<NamedColor, color_count> colors = {{
    {"Background1", rgb(0x020712)},
    {"Background2", rgb(0x070F22)},
    {"Background3", rgb(0x121826)},
    {"BGOverlay", rgb(0xB6C2DD, 26)},
    {"ModalOverlay", rgb(0x020712, 229)},
    {"BGShadow", rgb(0x000000, 89)},
    {"BGShadow2", rgb(0x020712, 184)},
    {"Text", rgb(0xF2F2F2)},
    {"TextActive", rgb(0xF5F5F5)},
    {"TextDim", rgb(0xCCCCCC)},
    {"TextInactive", rgb(0xFFFFFF, 153)},
    {"TextA5", rgb(0xF2F2F2, 13)},
    {"TextA20", rgb(0xF2F2F2, 51)},
    {"TextA30", rgb(0xF2F2F2, 77)},
    {"TextA50", rgb(0xF2F2F2, 128)},
    {"TextA80", rgb(0xF2F2F2, 204)},
    {"Primary", rgb(0x1D5DE2)},
    {"PrimaryL", rgb(0xA7BFF1)},
    {"PrimaryD", rgb(0x002675)},
    {"PrimaryA5", rgb(0x1D5DE2, 13)},
    {"PrimaryA20", rgb(0x1D5DE2, 51)},
    {"PrimaryA30", rgb(0x1D5DE2, 77)},
    {"PrimaryA50", rgb(0x1D5DE2, 128)},
    {"PrimaryA80", rgb(0x1D5DE2, 204)},
    {"Secondary", rgb(0xF79E08)},
    {"SecondaryL", rgb(0xFFD794)},
    {"SecondaryD", rgb(0xE08D00)},
    {"SecondaryA5", rgb(0xF79E08, 13)},
    {"SecondaryA20", rgb(0xF79E08, 51)},
    {"SecondaryA30", rgb(0xF79E08, 77)},
    {"SecondaryA50", rgb(0xF79E08, 128)},
    {"SecondaryA80", rgb(0xF79E08, 204)},
    {"Warning", rgb(0xFFFE00)},
    {"WarningL", rgb(0xFFFE8F)},
    {"WarningD", rgb(0xC5A302)},
    {"WarningA5", rgb(0xFFFE00, 13)},
    {"WarningA20", rgb(0xFFFE00, 51)},
    {"WarningA30", rgb(0xFFFE00, 77)},
    {"WarningA50", rgb(0xFFFE00, 128)},
    {"WarningA80", rgb(0xFFFE00, 204)},
    {"Danger", rgb(0xFF351F)},
    {"DangerL", rgb(0xFF958A)},
    {"DangerD", rgb(0xA31000)},
    {"DangerA5", rgb(0xFF351F, 13)},
    {"DangerA20", rgb(0xFF351F, 51)},
    {"DangerA30", rgb(0xFF351F, 77)},
    {"DangerA50", rgb(0xFF351F, 128)},
    {"DangerA80", rgb(0xFF351F, 204)},
    {"Success", rgb(0x28EE20)},
    {"SuccessL", rgb(0x9BF797)},
    {"SuccessD", rgb(0x129D0C)},
    {"SuccessA5", rgb(0x28EE20, 13)},
    {"SuccessA20", rgb(0x28EE20, 51)},
    {"SuccessA30", rgb(0x28EE20, 77)},
    {"SuccessA50", rgb(0x28EE20, 128)},
    {"SuccessA80", rgb(0x28EE20, 204)},
    {"Border", rgb(0xFFFFFF, 51)},
    {"BorderSoft", rgb(0xFFFFFF, 26)},
    {"BorderHard", rgb(0xFFFFFF, 77)},
    {"BorderSolid", rgb(0xFFFFFF, 153)},
    {"Elevated", rgb(0xB6C2DD, 26)},
    {"ElevatedSoft", rgb(0xB6C2DD, 13)},
    {"ElevatedBorder", rgb(0xB6C2DD, 204)},
    {"ElevatedBorderHard", rgb(0xB6C2DD, 255)},
    {"Transparent", rgb(0x000000, 0)},
    {"A", rgb(0x3333FF)},
    {"AL", rgb(0xB2B2FF)},
    {"AD", rgb(0x2020AC)},
    {"AA5", rgb(0x3333FF, 13)},
    {"AA20", rgb(0x3333FF, 51)},
    {"AA30", rgb(0x3333FF, 77)},
    {"AA50", rgb(0x3333FF, 128)},
    {"AA80", rgb(0x3333FF, 204)},
    {"White", rgb(0xFFFFFF)},
    {"WhiteA5", rgb(0xFFFFFF, 13)},
    {"WhiteA20", rgb(0xFFFFFF, 51)},
    {"WhiteA30", rgb(0xFFFFFF, 77)},
    {"WhiteA50", rgb(0xFFFFFF, 128)},
    {"WhiteA80", rgb(0xFFFFFF, 204)},
    {"BW05", rgb(0x0D0D0D)},
    {"BW10", rgb(0x1A1A1A)},
    {"BW25", rgb(0x404040)},
    {"BW50", rgb(0x808080)},
    {"BW75", rgb(0xBFBFBF)},
    {"BW90", rgb(0xE5E5E5)},
    {"Player1", rgb(0x00B9FD)},
    {"Player2", rgb(0xFD4C00)},
    {"Player3", rgb(0xFDC200)},
    {"Player4", rgb(0x93FD00)},
    {"Player5", rgb(0x00FDA4)},
    {"Player6", rgb(0xFD00BD)},
    {"Player7", rgb(0x8C4AFF)},
    {"Player8", rgb(0xFFBA76)},
}};

// Indexed by the Typography enum in this order; get_base_style_sheet also takes row 7 by number
// for the body text, so moving rows changes the page's default font. In the first seven rows the
// third number is 0.07, 0.11 or 0.14 times the first: 68 x 0.07 = 4.76, 28 x 0.11 = 3.08, 20 x
// 0.14 = 2.8.
const std::array<TypographyRow, typography_count> typography = {{
    {68, 68, 4.76f, 700, 0},
    {52, 52, 3.64f, 700, 0},
    {36, 36, 2.52f, 700, 0},
    {36, 36, 3.96f, 700, 0},
    {28, 28, 3.08f, 700, 0},
    {20, 20, 2.8f, 700, 0},
    {18, 18, 2.52f, 400, 0},
    {20, 20, 0.0f, 400, 0},
}};

// The part of the base sheet that depends on neither the tables nor the font. PrimaryL is no
// standard colour name, so these rules need the parser from register_color_parser. The slider bar
// rises from opacity 0.1 to 0.2 under the pointer and 0.3 while pressed; :not(:active) keeps the
// hover rule from applying during a press.
constexpr std::string_view fixed_rules =
    "\n"
    "*, *:before, *:after {\n  box-sizing: border-box;\n}\n"
    "\n"
    "div, p, h1 { display: block; }\n"
    "\n"
    "em { font-style: italic; }\n"
    "strong { font-weight: bold; }\n"
    "select { text-align: left; }\n"
    "\n"
    "p { text-align: left; }\n"
    "\n"
    "input.text,\ninput.password,\nselect,\ntextarea {\n  height: auto;\n}\n"
    "\n"
    "input.radio {\n  flex: 0;\n  width: 0dp;\n  nav-up: auto;\n  nav-right: auto;\n  nav-down: auto;\n"
    "  nav-left: auto;\n  tab-index: auto;\n  focus: auto;\n}\n"
    "\n"
    "input.checkbox {\n  width: 20dp;\n  height: 20dp;\n  nav-up: auto;\n  nav-right: auto;\n  nav-down: auto;\n"
    "  nav-left: auto;\n  tab-index: auto;\n  focus: auto;\n}\n"
    "\n"
    "scrollbarvertical,\nscrollbarhorizontal {\n  margin: 0;\n  border: 0;\n}\n"
    "\n"
    "scrollbarvertical slidertrack,\nscrollbarhorizontal slidertrack {\n  background: PrimaryL;\n  opacity: 0.05;\n}\n"
    "\n"
    "scrollbarvertical sliderbar,\nscrollbarhorizontal sliderbar {\n  border-radius: 5dp;\n  background: PrimaryL;\n"
    "  opacity: 0.1;\n}\n"
    "\n"
    "scrollbarvertical sliderbar:hover:not(:active),\nscrollbarhorizontal sliderbar:hover:not(:active) {\n"
    "  opacity: 0.2;\n}\n"
    "\n"
    "scrollbarvertical sliderbar:active,\nscrollbarhorizontal sliderbar:active {\n  opacity: 0.3;\n}\n"
    "\n"
    "scrollbarvertical sliderarrowdec,\nscrollbarvertical sliderarrowinc,\nscrollbarhorizontal sliderarrowdec,\n"
    "scrollbarhorizontal sliderarrowinc {\n  width: 0;\n  height: 0;\n}\n"
    "\n"
    "scrollbarvertical {\n  width: 12dp;\n}\n"
    "\n"
    "scrollbarvertical slidertrack {\n  width: 12dp;\n}\n"
    "\n"
    "scrollbarvertical sliderbar {\n  width: 12dp;\n}\n"
    "\n"
    "scrollbarhorizontal {\n  height: 12dp;\n}\n"
    "\n"
    "scrollbarhorizontal slidertrack {\n  height: 12dp;\n}\n"
    "\n"
    "scrollbarhorizontal sliderbar {\n  height: 12dp;\n}\n";

} // namespace

// There is no range check, so c has to be a real entry below color_count. The reference points
// into the static table and stays valid.
const Color& get_theme_color(color c) {
    return colors[static_cast<std::uint32_t>(c)].value;
}
std::string_view get_theme_color_name(color c) {
    return colors[static_cast<std::uint32_t>(c)].name;
}
// As with the colours, row is used as an index unchecked.
const TypographyRow& get_typography(Typography row) {
    return typography[static_cast<std::uint32_t>(row)];
}

// Leaves out the body rule, which holds the font family and is added only by get_base_style_sheet.
std::string_view get_base_style_sheet_fixed_part() {
    return fixed_rules;
}

const std::string& get_base_style_sheet() {
    // Built on the first call and then reused. The family name is copied in at that point, so a
    // later register_primary_font does not change the sheet.
    static const std::string sheet = [] {
        const TypographyRow& body = typography[7];
        std::string s = "body {\n  width: 100%;\n  height: 100%;\n  color: Text;\n  font-size: ";
        // The cast to int makes to_string print 20 and not 20.000000. It drops fractions, which
        // costs nothing for row 7, whose values are whole.
        s += std::to_string(static_cast<int>(body.font_size));
        s += "dp;\n  letter-spacing: ";
        s += std::to_string(static_cast<int>(body.letter_spacing));
        s += "dp;\n  line-height: ";
        s += std::to_string(static_cast<int>(body.line_height));
        s += "dp;\n  font-style: ";
        s += body.font_style == 0 ? "normal" : "italic";
        s += ";\n  font-weight: ";
        s += std::to_string(body.font_weight);
        s += ";\n  font-family: \"";
        s += get_primary_font_family();
        s += "\";\n}\n";
        s += "\n";
        s += fixed_rules;
        return s;
    }();
    return sheet;
}

} // namespace theme

namespace {
std::string primary_font_file;
std::string primary_font_family;

// Keys are lower case, because parse_color lower-cases its text before the lookup. Built once, on
// first use.
const std::unordered_map<std::string, Color>& keyword_map() {
    static const std::unordered_map<std::string, Color> map = [] {
        std::unordered_map<std::string, Color> m = {
            {"black", {0, 0, 0, 255}},       {"silver", {192, 192, 192, 255}},     {"gray", {128, 128, 128, 255}},
            {"grey", {128, 128, 128, 255}},  {"white", {255, 255, 255, 255}},      {"maroon", {128, 0, 0, 255}},
            {"red", {255, 0, 0, 255}},       {"orange", {255, 165, 0, 255}},       {"purple", {128, 0, 128, 255}},
            {"fuchsia", {255, 0, 255, 255}}, {"green", {0, 128, 0, 255}},          {"lime", {0, 255, 0, 255}},
            {"olive", {128, 128, 0, 255}},   {"yellow", {255, 255, 0, 255}},       {"navy", {0, 0, 128, 255}},
            {"blue", {0, 0, 255, 255}},      {"teal", {0, 128, 128, 255}},         {"aqua", {0, 255, 255, 255}},
            {"transparent", {0, 0, 0, 0}},   {"whitesmoke", {245, 245, 245, 255}},
        };
        // Theme names are added after the common ones and win on a clash. White and Transparent do
        // clash, but carry the same values in both lists.
        for (std::uint32_t i = 0; i < theme::color_count; ++i) {
            const auto c = static_cast<theme::color>(i);
            std::string name(theme::get_theme_color_name(c));
            for (char& ch : name) {
                if (ch >= 'A' && ch <= 'Z')
                    ch = static_cast<char>(ch - 'A' + 'a');
            }
            m[name] = theme::get_theme_color(c);
        }
        return m;
    }();
    return map;
}

// Returns a narrower view of the same characters without copying; text of nothing but spaces gives
// an empty view. The unsigned char cast is needed because isspace is undefined for negative
// values.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// A whole decimal number; false when the text holds anything else.
bool read_number(std::string_view text, double& out) {
    text = trim(text);
    if (text.empty())
        return false;
    // strtod needs a terminating null, which a string_view does not promise, hence the copy.
    const std::string copy(text);
    char* end = nullptr;
    out = std::strtod(copy.c_str(), &end);
    // Parsing has to stop exactly at the end: "12px" stops at the p and is refused. isfinite also
    // refuses inf, nan and numbers too large for a double.
    return end == copy.c_str() + copy.size() && std::isfinite(out);
}

// Limits are applied before the cast, since converting a double outside the target's range is
// undefined. Fractions are cut, not rounded: 254.9 gives 254, -3 gives 0 and 300 gives 255.
std::uint8_t clamp_channel(double v) {
    const double t = std::trunc(v);
    if (t < 1.0)
        return 0;
    if (t > 255.0)
        return 255;
    return static_cast<std::uint8_t>(t);
}

// A channel: "N%" as N x 2.55, otherwise `scale` x N; truncated and clamped.
bool read_channel(std::string_view part, double scale, std::uint8_t& out) {
    part = trim(part);
    double v = 0;
    // A percentage ignores scale, so "50%" means the same for a colour channel and for alpha: 50 x
    // 255 / 100 = 127.5, cut to 127.
    if (!part.empty() && part.back() == '%') {
        if (!read_number(part.substr(0, part.size() - 1), v))
            return false;
        v = v * 255.0 / 100.0;
    } else {
        if (!read_number(part, v))
            return false;
        // parse_rgb passes scale 1 for colours and 255 for alpha, so an alpha of 0.5 becomes 127.5
        // and is stored as 127.
        v *= scale;
    }
    out = clamp_channel(v);
    return true;
}

// Returns -1 for anything that is not a hex digit, which parse_hex uses to check the text before
// it computes any channel.
int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Accepts 3, 4, 6 or 8 digits after the "#"; the caller has already checked that first character.
// out is written only on success.
bool parse_hex(std::string_view text, Color& out) {
    const std::string_view digits = text.substr(1);
    for (char c : digits) {
        if (hex_digit(c) < 0)
            return false;
    }
    // Alpha starts at 255, so the forms without alpha digits come out opaque.
    std::array<std::uint8_t, 4> ch{0, 0, 0, 255};
    if (digits.size() == 3 || digits.size() == 4) {
        // One digit stands for a doubled pair, and 17 x d equals 16 x d + d: "#F80" gives 255,
        // 136, 0, the same as "#FF8800".
        for (std::size_t i = 0; i < digits.size(); ++i)
            ch[i] = static_cast<std::uint8_t>(hex_digit(digits[i]) * 17);
    } else if (digits.size() == 6 || digits.size() == 8) {
        // Two digits form one channel: in "#1D5DE2" the first pair is 1 x 16 + 13 = 29.
        for (std::size_t i = 0; i < digits.size() / 2; ++i) {
            ch[i] = static_cast<std::uint8_t>(hex_digit(digits[2 * i]) * 16 + hex_digit(digits[2 * i + 1]));
        }
    } else {
        return false;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

// Reads the comma-separated parts between the brackets. out is written only after every channel
// has been read, so a failure leaves it alone.
bool parse_rgb(std::string_view text, Color& out) {
    const std::size_t open = text.find('(');
    if (open == std::string_view::npos)
        return false;
    // With no closing bracket after the opening one, the rest of the text counts as the inside.
    std::size_t close = text.rfind(')');
    if (close == std::string_view::npos || close < open)
        close = text.size();
    std::string_view inner = text.substr(open + 1, close - open - 1);
    std::vector<std::string_view> parts;
    // Splits at each comma and keeps empty parts, so "rgb(1,,3)" has three parts and then fails in
    // read_channel, while "rgb()" has a single empty part and fails the count.
    while (true) {
        const std::size_t comma = inner.find(',');
        parts.push_back(inner.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        inner.remove_prefix(comma + 1);
    }
    // The fourth character decides between rgb and rgba, and with it whether three or four parts
    // are required. The count check must come before the parts are indexed below.
    const bool has_alpha = text.size() > 3 && text[3] == 'a';
    if (parts.size() != (has_alpha ? 4u : 3u))
        return false;
    std::array<std::uint8_t, 4> ch{0, 0, 0, 255};
    for (int i = 0; i < 3; ++i) {
        if (!read_channel(parts[i], 1.0, ch[i]))
            return false;
    }
    if (has_alpha && !read_channel(parts[3], 255.0, ch[3]))
        return false;
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

// Adapts parse_color to the engine's callback and colour type; out is left unchanged when the text
// is no colour.
bool engine_colour_parser(std::string_view text, trellis::Colourb& out) {
    Color c;
    if (!parse_color(text, c))
        return false;
    out = {c.r, c.g, c.b, c.a};
    return true;
}

} // namespace

// Only stores the names; create_state loads the file later and throws if none was registered. The
// names must therefore be set before init_ui.
void register_primary_font(const std::string& file_name, const std::string& family_name) {
    primary_font_file = file_name;
    primary_font_family = family_name;
}
const std::string& get_primary_font_file() {
    return primary_font_file;
}
const std::string& get_primary_font_family() {
    return primary_font_family;
}

// Picks the form from the start of the text; whatever is neither "#" nor "rgb" is looked up as a
// name regardless of case, so PrimaryL is found as primaryl. Empty text is refused first, since
// front() needs a character. On failure out keeps its old value.
bool parse_color(std::string_view text, Color& out) {
    if (text.empty())
        return false;
    if (text.front() == '#')
        return parse_hex(text, out);
    if (text.substr(0, 3) == "rgb")
        return parse_rgb(text, out);
    std::string lower(text);
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const auto& map = keyword_map();
    const auto it = map.find(lower);
    if (it == map.end())
        return false;
    out = it->second;
    return true;
}

// Builds the keyword table now, so the first colour parsed does not pay for it, and then installs
// the parser. It has to run before the engine reads a sheet that uses theme names; create_state
// does so before any sheet is loaded.
void register_color_parser() {
    (void)keyword_map();
    trellis::set_colour_parser(&engine_colour_parser);
}

} // namespace quorixui
