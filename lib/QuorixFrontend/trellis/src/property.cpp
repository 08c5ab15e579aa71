// Property names, value accessors and the parsing of declarations and shorthands from sheet text.
#include "trellis/property.h"

#include "text_util.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <unordered_map>

namespace trellis {
namespace {

// Turns property names and value text into typed Property values, and those values back into text.
// One table, indexed by PropertyId, gives each property its name, inheritance and Kind; the Kind
// decides how parse_value reads the text and how to_string writes keywords. parse_declaration is
// the way in for sheet text: it tries the name as a single property first and then as a shorthand,
// which parse_shorthand expands into several declarations. A declaration that fails to parse adds
// nothing to the caller's list. The colour parser is shared state that can be replaced at run
// time.
enum class Kind : std::uint8_t {
    Length,
    LengthAuto,
    LengthNone,
    Number,
    Colour,
    Keywords,
    FontFamily,
    FontWeight,
    LineHeight,
    LetterSpacing,
    Transform,
    String,
    Nav
};

// A keyword's position in the list is the number a parsed value stores, so reordering a list
// changes the meaning of stored values. The views refer to string literals and stay valid for the
// whole run.
struct Definition {
    std::string_view name;
    Kind kind;
    bool inherited;
    std::vector<std::string_view> keywords;
};

const std::vector<Definition>& definitions() {
    static const std::vector<Definition> table = [] {
        // Every id has a slot whether or not it is defined below. Slot 0 stays empty, and the
        // lookups further down treat it as no property.
        std::vector<Definition> t(property_count);
        auto def = [&](PropertyId id, std::string_view name, Kind kind, bool inherited = false,
                       std::vector<std::string_view> keywords = {}) {
            t[static_cast<int>(id)] = Definition{name, kind, inherited, std::move(keywords)};
        };
        using P = PropertyId;
        def(P::Left, "left", Kind::LengthAuto);
        def(P::Top, "top", Kind::LengthAuto);
        def(P::Right, "right", Kind::LengthAuto);
        def(P::Bottom, "bottom", Kind::LengthAuto);
        def(P::Width, "width", Kind::LengthAuto);
        def(P::Height, "height", Kind::LengthAuto);
        // Minimum sizes take a plain length with no keyword, while the maximum sizes accept "none"
        // for no limit.
        def(P::MinWidth, "min-width", Kind::Length);
        def(P::MinHeight, "min-height", Kind::Length);
        def(P::MaxWidth, "max-width", Kind::LengthNone);
        def(P::MaxHeight, "max-height", Kind::LengthNone);
        def(P::PaddingLeft, "padding-left", Kind::Length);
        def(P::PaddingTop, "padding-top", Kind::Length);
        def(P::PaddingRight, "padding-right", Kind::Length);
        def(P::PaddingBottom, "padding-bottom", Kind::Length);
        def(P::MarginLeft, "margin-left", Kind::LengthAuto);
        def(P::MarginTop, "margin-top", Kind::LengthAuto);
        def(P::MarginRight, "margin-right", Kind::LengthAuto);
        def(P::MarginBottom, "margin-bottom", Kind::LengthAuto);
        def(P::BorderLeftWidth, "border-left-width", Kind::Length);
        def(P::BorderTopWidth, "border-top-width", Kind::Length);
        def(P::BorderRightWidth, "border-right-width", Kind::Length);
        def(P::BorderBottomWidth, "border-bottom-width", Kind::Length);
        def(P::BorderLeftColor, "border-left-color", Kind::Colour);
        def(P::BorderTopColor, "border-top-color", Kind::Colour);
        def(P::BorderRightColor, "border-right-color", Kind::Colour);
        def(P::BorderBottomColor, "border-bottom-color", Kind::Colour);
        def(P::BorderTopLeftRadius, "border-top-left-radius", Kind::Length);
        def(P::BorderTopRightRadius, "border-top-right-radius", Kind::Length);
        def(P::BorderBottomRightRadius, "border-bottom-right-radius", Kind::Length);
        def(P::BorderBottomLeftRadius, "border-bottom-left-radius", Kind::Length);
        def(P::BoxSizing, "box-sizing", Kind::Keywords, false, {"content-box", "border-box"});
        // The order has to match the enumeration that the stored number is converted to; a new
        // keyword needs its place in both.
        def(P::Display, "display", Kind::Keywords, false,
            {"none", "block", "inline", "inline-block", "flow-root", "flex", "inline-flex", "table", "inline-table",
             "table-row", "table-row-group", "table-column", "table-column-group", "table-cell"});
        def(P::Position, "position", Kind::Keywords, false, {"static", "relative", "absolute", "fixed"});
        def(P::Visibility, "visibility", Kind::Keywords, true, {"visible", "hidden"});
        def(P::FlexDirection, "flex-direction", Kind::Keywords, false,
            {"row", "row-reverse", "column", "column-reverse"});
        def(P::FlexGrow, "flex-grow", Kind::Number);
        def(P::FlexShrink, "flex-shrink", Kind::Number);
        def(P::FlexBasis, "flex-basis", Kind::LengthAuto);
        def(P::JustifyContent, "justify-content", Kind::Keywords, false,
            {"flex-start", "flex-end", "center", "space-between", "space-around", "space-evenly"});
        def(P::AlignItems, "align-items", Kind::Keywords, false,
            {"flex-start", "flex-end", "center", "baseline", "stretch"});
        def(P::RowGap, "row-gap", Kind::Length);
        def(P::ColumnGap, "column-gap", Kind::Length);
        def(P::OverflowX, "overflow-x", Kind::Keywords, false, {"visible", "hidden", "auto", "scroll"});
        def(P::OverflowY, "overflow-y", Kind::Keywords, false, {"visible", "hidden", "auto", "scroll"});
        def(P::Color, "color", Kind::Colour, true);
        def(P::FontFamily, "font-family", Kind::FontFamily, true);
        def(P::FontSize, "font-size", Kind::Length, true);
        def(P::FontWeight, "font-weight", Kind::FontWeight, true);
        def(P::FontStyle, "font-style", Kind::Keywords, true, {"normal", "italic"});
        def(P::LetterSpacing, "letter-spacing", Kind::LetterSpacing, true);
        def(P::LineHeight, "line-height", Kind::LineHeight, true);
        def(P::TextAlign, "text-align", Kind::Keywords, true, {"left", "right", "center", "justify"});
        def(P::TextTransform, "text-transform", Kind::Keywords, true, {"none", "capitalize", "uppercase", "lowercase"});
        def(P::WhiteSpace, "white-space", Kind::Keywords, true, {"normal", "pre", "nowrap", "pre-wrap", "pre-line"});
        def(P::TextOverflow, "text-overflow", Kind::Keywords, true, {"clip", "ellipsis"});
        def(P::BackgroundColor, "background-color", Kind::Colour);
        // The value is not limited to 0 to 1 when parsed, so users of it have to clamp.
        def(P::Opacity, "opacity", Kind::Number);
        def(P::ImageColor, "image-color", Kind::Colour);
        def(P::Transform, "transform", Kind::Transform);
        def(P::PointerEvents, "pointer-events", Kind::Keywords, true, {"none", "auto"});
        def(P::Cursor, "cursor", Kind::String, true);
        def(P::Drag, "drag", Kind::Keywords, false, {"none", "drag", "drag-drop", "block", "clone"});
        def(P::TabIndex, "tab-index", Kind::Keywords, false, {"none", "auto"});
        def(P::Focus, "focus", Kind::Keywords, true, {"none", "auto"});
        // The four navigation properties take "none", "auto" or any other text, which is kept as a
        // string.
        def(P::NavUp, "nav-up", Kind::Nav);
        def(P::NavRight, "nav-right", Kind::Nav);
        def(P::NavDown, "nav-down", Kind::Nav);
        def(P::NavLeft, "nav-left", Kind::Nav);
        return t;
    }();
    return table;
}

const std::unordered_map<std::string_view, PropertyId>& ids_by_name() {
    static const auto map = [] {
        std::unordered_map<std::string_view, PropertyId> m;
        // Starts at 1 to leave the empty slot out of the map. The keys are views into the table's
        // names, which are static and outlive the map.
        for (int i = 1; i < property_count; ++i)
            m.emplace(definitions()[i].name, static_cast<PropertyId>(i));
        return m;
    }();
    return map;
}

// Null means that parse_colour_default is used. It is a plain global without locking, so set it
// before parsing starts on other threads.
ColourParser g_colour_parser = nullptr;

// Returns -1 for anything that is not a hex digit, which the colour parser tests before combining
// digits.
int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::uint8_t clamp_channel(float v) {
    // Written as a negated comparison so that NaN also ends up as 0; converting NaN to an integer
    // would be undefined.
    if (!(v >= 0.0f))
        return 0;
    return v > 255.0f ? 255 : static_cast<std::uint8_t>(v);
}

// A length: "12px", "3dp", "50%", "1.5em", or a bare number (read as px).
bool parse_length(std::string_view text, Property& out) {
    float number = 0.0f;
    std::string_view suffix;
    if (!parse_number_prefix(text, number, suffix))
        return false;
    Unit unit;
    // Suffixes must match exactly and in lower case, so "12pt" and "12PX" are refused. The output
    // is written only once the unit is known.
    if (suffix.empty() || suffix == "px")
        unit = Unit::Px;
    else if (suffix == "dp")
        unit = Unit::Dp;
    else if (suffix == "%")
        unit = Unit::Percent;
    else if (suffix == "em")
        unit = Unit::Em;
    else
        return false;
    out = Property(number, unit);
    return true;
}

bool parse_angle(std::string_view text, float& radians) {
    float number = 0.0f;
    std::string_view suffix;
    if (!parse_number_prefix(text, number, suffix))
        return false;
    // A bare number counts as degrees: "90" and "90deg" both give about 1.5708 radians. Other
    // units are refused.
    if (suffix == "deg" || suffix.empty())
        radians = number * std::numbers::pi_v<float> / 180.0f;
    else if (suffix == "rad")
        radians = number;
    else
        return false;
    return true;
}

bool parse_transform(std::string_view text, Property& out) {
    auto transform = std::make_shared<Transform>();
    text = trim(text);
    // "none" yields an existing but empty transform, not a null pointer, so it differs from a
    // property that holds no transform.
    if (text == "none") {
        out = Property(transform);
        return true;
    }
    // Each round takes one function off the front, as in "translate(10px, 5dp) rotate(45deg)". A
    // comma between functions would become part of the next name and fail.
    while (!text.empty()) {
        const auto open = text.find('(');
        const auto close = text.find(')');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open)
            return false;
        const std::string name(trim(text.substr(0, open)));
        const auto args = split(text.substr(open + 1, close - open - 1), ',');
        text = trim(text.substr(close + 1));
        std::vector<Property> lengths;
        // Reports a missing argument and an unreadable one alike, and leaves the target untouched
        // in both cases, so defaults set beforehand survive.
        auto length_arg = [&](std::size_t i, NumericValue& v) {
            Property p;
            if (i >= args.size() || !parse_length(args[i], p))
                return false;
            v = {p.get_float(), p.unit};
            return true;
        };
        if (name == "translate" || name == "translateX" || name == "translateY") {
            // Both axes start at 0px, so "translate(10px)" and "translateX(10px)" move along x
            // alone.
            Translate2D t{{0, Unit::Px}, {0, Unit::Px}};
            if (name == "translateY") {
                if (args.size() != 1 || !length_arg(0, t.y))
                    return false;
            } else {
                if (!length_arg(0, t.x))
                    return false;
                if (name == "translate" && args.size() > 1 && !length_arg(1, t.y))
                    return false;
            }
            transform->primitives.emplace_back(t);
        } else if (name == "scale" || name == "scaleX" || name == "scaleY") {
            float x = 1, y = 1;
            std::string_view rest;
            if (args.empty() || !parse_number_prefix(args[0], x, rest) || !rest.empty())
                return false;
            // A single factor applies to both axes: "scale(2)" gives 2, 2. The copy has to come
            // before the second argument is read, which may then replace it.
            y = x;
            if (args.size() > 1 && (!parse_number_prefix(args[1], y, rest) || !rest.empty()))
                return false;
            if (name == "scaleX")
                y = 1;
            // The factor was read into x, so it is moved to y here: "scaleY(2)" becomes 1, 2.
            if (name == "scaleY") {
                y = x;
                x = 1;
            }
            transform->primitives.emplace_back(Scale2D{x, y});
        } else if (name == "rotate" || name == "rotateZ") {
            float radians = 0;
            if (args.size() != 1 || !parse_angle(args[0], radians))
                return false;
            transform->primitives.emplace_back(Rotate2D{radians});
        } else {
            return false;
        }
    }
    // Assigned at the very end, so a list with one bad function is refused as a whole and leaves
    // the output unchanged. Primitives keep the order of the text.
    out = Property(transform);
    return true;
}

// The id indexes the table without a range check, so callers must pass a valid one;
// parse_declaration tests for Invalid beforehand. Empty text fails for every kind.
bool parse_value(PropertyId id, std::string_view text, Property& out) {
    const Definition& d = definitions()[static_cast<int>(id)];
    text = trim(text);
    if (text.empty())
        return false;
    switch (d.kind) {
    case Kind::Length: return parse_length(text, out);
    case Kind::LengthAuto:
        if (text == "auto") {
            out = Property::keyword(style::auto_keyword);
            return true;
        }
        return parse_length(text, out);
    case Kind::LengthNone:
        if (text == "none") {
            // "none" becomes keyword 0, which readers must tell from a length by its unit;
            // to_string recognises it through the kind.
            out = Property::keyword(0);
            return true;
        }
        return parse_length(text, out);
    // Anything after the number, such as a unit, makes the value invalid.
    case Kind::Number: {
        float v = 0;
        std::string_view rest;
        if (!parse_number_prefix(text, v, rest) || !rest.empty())
            return false;
        out = Property::number(v);
        return true;
    }
    case Kind::Colour: {
        Colourb c;
        // The parser is chosen on each call, so a change through set_colour_parser affects values
        // parsed afterwards but not those already stored.
        const ColourParser parser = g_colour_parser ? g_colour_parser : parse_colour_default;
        if (!parser(text, c))
            return false;
        out = Property(c);
        return true;
    }
    // The match is exact and case-sensitive, and the index found becomes the stored value:
    // "center" in text-align gives 2.
    case Kind::Keywords:
        for (std::size_t i = 0; i < d.keywords.size(); ++i) {
            if (d.keywords[i] == text) {
                out = Property::keyword(static_cast<int>(i));
                return true;
            }
        }
        return false;
    case Kind::FontFamily: out = Property(std::string(unquote(text)), Unit::Unknown); return true;
    // Names and numbers end up as the same kind of value, so "bold" and "700" compare equal.
    // Numbers must lie from 1 to 1000, and a fraction is cut off: 450.7 becomes 450.
    case Kind::FontWeight: {
        if (text == "normal") {
            out = Property::keyword(400);
            return true;
        }
        if (text == "bold") {
            out = Property::keyword(700);
            return true;
        }
        float v = 0;
        std::string_view rest;
        if (!parse_number_prefix(text, v, rest) || !rest.empty() || v < 1 || v > 1000)
            return false;
        out = Property::keyword(static_cast<int>(v));
        return true;
    }
    case Kind::LineHeight: {
        if (text == "normal") {
            out = Property::number(1.2f);
            return true;
        }
        float v = 0;
        std::string_view rest;
        // A bare number is a multiplier here, so "1.5" is stored as 1.5 without a unit and
        // "normal" as 1.2. Plain "0" is the exception and goes on to parse_length, which makes it
        // 0px.
        if (parse_number_prefix(text, v, rest) && rest.empty() && text != "0") {
            out = Property::number(v);
            return true;
        }
        return parse_length(text, out);
    }
    case Kind::LetterSpacing:
        if (text == "normal") {
            out = Property::px(0);
            return true;
        }
        return parse_length(text, out);
    case Kind::Transform: return parse_transform(text, out);
    case Kind::String: out = Property(std::string(unquote(text)), Unit::String); return true;
    case Kind::Nav:
        if (text == "none") {
            out = Property::keyword(0);
            return true;
        }
        if (text == "auto") {
            out = Property::keyword(1);
            return true;
        }
        // Text other than the two keywords is kept as it stands, quotes included, unlike the font
        // family and string kinds, which are unquoted.
        out = Property(std::string(text), Unit::String);
        return true;
    }
    return false;
}

// Expands box shorthands of 1-4 values (top, right, bottom, left) over the four ids given in that order.
bool parse_box_shorthand(std::string_view value, std::array<PropertyId, 4> trbl,
                         std::vector<PropertyDeclaration>& out) {
    const auto parts = split_whitespace(value);
    if (parts.empty() || parts.size() > 4)
        return false;
    std::array<Property, 4> v;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Each part is parsed as the property it lands on, so "auto" works for margins but is
        // refused for paddings.
        if (!parse_value(trbl[i], parts[i], v[i]))
            return false;
    }
    // Missing values come from the opposite side: "4px 8px" gives top and bottom 4px, right and
    // left 8px. With three values only the left is missing and copies the right.
    if (parts.size() == 1)
        v[1] = v[2] = v[3] = v[0];
    else if (parts.size() == 2) {
        v[2] = v[0];
        v[3] = v[1];
    } else if (parts.size() == 3)
        v[3] = v[1];
    // Nothing is appended until every part has parsed, so a bad part leaves the list as it was.
    for (int i = 0; i < 4; ++i)
        out.push_back({trbl[i], v[i]});
    return true;
}

bool parse_shorthand(std::string_view name, std::string_view value, std::vector<PropertyDeclaration>& out) {
    using P = PropertyId;
    if (name == "margin")
        return parse_box_shorthand(value, {P::MarginTop, P::MarginRight, P::MarginBottom, P::MarginLeft}, out);
    if (name == "padding")
        return parse_box_shorthand(value, {P::PaddingTop, P::PaddingRight, P::PaddingBottom, P::PaddingLeft}, out);
    if (name == "border-width")
        return parse_box_shorthand(
            value, {P::BorderTopWidth, P::BorderRightWidth, P::BorderBottomWidth, P::BorderLeftWidth}, out);
    if (name == "border-color")
        return parse_box_shorthand(
            value, {P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor}, out);
    // Here the four places are corners, clockwise from the top left. Two values therefore pair
    // opposite corners: the first goes to top left and bottom right, the second to the other two.
    if (name == "border-radius")
        return parse_box_shorthand(
            value,
            {P::BorderTopLeftRadius, P::BorderTopRightRadius, P::BorderBottomRightRadius, P::BorderBottomLeftRadius},
            out);
    if (name == "inset")
        return parse_box_shorthand(value, {P::Top, P::Right, P::Bottom, P::Left}, out);
    if (name == "overflow") {
        const auto parts = split_whitespace(value);
        if (parts.empty() || parts.size() > 2)
            return false;
        Property x, y;
        // With one part, front and back are the same element, so "hidden" sets both axes; with
        // two, the first is horizontal.
        if (!parse_value(P::OverflowX, parts[0], x) || !parse_value(P::OverflowY, parts.back(), y))
            return false;
        out.push_back({P::OverflowX, x});
        out.push_back({P::OverflowY, y});
        return true;
    }
    if (name == "gap") {
        const auto parts = split_whitespace(value);
        if (parts.empty() || parts.size() > 2)
            return false;
        Property row, column;
        // The first value is the row gap and the last the column gap, so "4px 8px" puts 4px
        // between rows and a single value serves both.
        if (!parse_value(P::RowGap, parts[0], row) || !parse_value(P::ColumnGap, parts.back(), column))
            return false;
        out.push_back({P::RowGap, row});
        out.push_back({P::ColumnGap, column});
        return true;
    }
    // Accepts a colour and nothing else; any other background text fails.
    if (name == "background") {
        Property colour;
        if (!parse_value(P::BackgroundColor, value, colour))
            return false;
        out.push_back({P::BackgroundColor, colour});
        return true;
    }
    const bool border_all = name == "border";
    std::array<P, 4> sides_w{P::BorderTopWidth, P::BorderRightWidth, P::BorderBottomWidth, P::BorderLeftWidth};
    std::array<P, 4> sides_c{P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor};
    // Index of the one side to set, in the order of sides_w and sides_c; -1 leaves all four sides
    // in play for "border".
    int single = -1;
    if (name == "border-top")
        single = 0;
    else if (name == "border-right")
        single = 1;
    else if (name == "border-bottom")
        single = 2;
    else if (name == "border-left")
        single = 3;
    if (border_all || single >= 0) {
        // width, an optional style word (only solid and none are drawn alike: as solid), colour; any order.
        std::optional<Property> width, colour;
        for (auto part : split_whitespace(value)) {
            Property p;
            if (part == "solid" || part == "none") {
                // "none" stores a width of 0, so "border: none" passes the check below and removes
                // the border without touching its colour.
                if (part == "none")
                    width = Property::px(0);
                continue;
            }
            // The length is tried first, so a bare number counts as a width. A second length is
            // then tried as a colour, and the declaration fails if that does not parse either.
            if (!width && parse_length(part, p))
                width = p;
            else if (!colour && parse_value(P::BorderTopColor, part, p))
                colour = p;
            else
                return false;
        }
        // A style word such as "solid" on its own gives nothing to store and is refused.
        if (!width && !colour)
            return false;
        for (int i = 0; i < 4; ++i) {
            if (single >= 0 && i != single)
                continue;
            // A missing width is written as 0, so "border: red" stores a colour on a border of no
            // width. A missing colour is not written, which leaves the colour to other
            // declarations.
            out.push_back({sides_w[i], width.value_or(Property::px(0))});
            if (colour)
                out.push_back({sides_c[i], *colour});
        }
        return true;
    }
    if (name == "flex") {
        const auto parts = split_whitespace(value);
        // These hold for whatever is left out: "2" alone becomes grow 2, shrink 1, basis 0px. The
        // two keywords differ in grow and shrink but both use an automatic basis.
        float grow = 0, shrink = 1;
        Property basis = Property::px(0);
        std::string_view rest;
        if (parts.size() == 1 && parts[0] == "none") {
            shrink = 0;
            basis = Property::keyword(style::auto_keyword);
        } else if (parts.size() == 1 && parts[0] == "auto") {
            grow = 1;
            basis = Property::keyword(style::auto_keyword);
        } else {
            if (parts.empty() || parts.size() > 3)
                return false;
            if (!parse_number_prefix(parts[0], grow, rest) || !rest.empty())
                return false;
            // A second part that is a plain number is the shrink factor; otherwise, with exactly
            // two parts, it is the basis: "1 100px" gives grow 1, basis 100px.
            if (parts.size() > 1 && (!parse_number_prefix(parts[1], shrink, rest) || !rest.empty())) {
                if (parts.size() != 2 || !parse_value(P::FlexBasis, parts[1], basis))
                    return false;
                // Reading "100px" as a number may have left 100 in shrink, so the default is
                // restored.
                shrink = 1;
            } else if (parts.size() > 2 && !parse_value(P::FlexBasis, parts[2], basis)) {
                return false;
            }
        }
        out.push_back({P::FlexGrow, Property::number(grow)});
        out.push_back({P::FlexShrink, Property::number(shrink)});
        out.push_back({P::FlexBasis, basis});
        return true;
    }
    return false;
}

} // namespace

// Whole numbers are converted and every other type reads as 0, so check the unit where 0 would be
// a meaningful value.
float Property::get_float() const {
    if (auto f = std::get_if<float>(&value))
        return *f;
    if (auto i = std::get_if<int>(&value))
        return static_cast<float>(*i);
    return 0.0f;
}

// A stored float is cut towards zero: 2.9 reads as 2.
int Property::get_int() const {
    if (auto i = std::get_if<int>(&value))
        return *i;
    if (auto f = std::get_if<float>(&value))
        return static_cast<int>(*f);
    return 0;
}

Colourb Property::get_colour() const {
    if (auto c = std::get_if<Colourb>(&value))
        return *c;
    // A property that holds no colour reads as opaque black.
    return {0, 0, 0, 255};
}

std::string Property::get_string() const {
    if (auto s = std::get_if<std::string>(&value))
        return *s;
    return {};
}

// Hands out a shared pointer to the stored transform, not a copy of it; null when another type is
// stored.
TransformPtr Property::get_transform() const {
    if (auto t = std::get_if<TransformPtr>(&value))
        return *t;
    return nullptr;
}

bool operator==(const Property& a, const Property& b) {
    // Units are compared first, so 10px and 10dp differ. Matching type indexes also make the
    // std::get on b below valid.
    if (a.unit != b.unit || a.value.index() != b.value.index())
        return false;
    if (auto ta = std::get_if<TransformPtr>(&a.value)) {
        const auto& tb = std::get<TransformPtr>(b.value);
        // Transforms are compared by content, because two parses of the same text create separate
        // objects. If either pointer is null, they are equal only when both are.
        if (!*ta || !tb)
            return *ta == tb;
        return **ta == *tb;
    }
    return a.value == b.value;
}

// The id is needed because a keyword is stored as a bare number, whose name depends on the
// property.
std::string Property::to_string(PropertyId id) const {
    char buffer[64];
    switch (unit) {
    case Unit::Keyword: {
        const auto& d = definitions()[static_cast<int>(id)];
        const int k = get_int();
        if (d.kind == Kind::Keywords && k >= 0 && k < static_cast<int>(d.keywords.size()))
            return std::string(d.keywords[k]);
        if (d.kind == Kind::LengthAuto)
            return "auto";
        if (d.kind == Kind::LengthNone)
            return "none";
        if (d.kind == Kind::Nav)
            return k == 1 ? "auto" : "none";
        // Font weights end here, so bold is written as "700", which parse_value reads back as the
        // same value.
        return std::to_string(k);
    }
    case Unit::Colour: {
        const Colourb c = get_colour();
        // Writes all eight digits, alpha included, so opaque red is "#ff0000ff";
        // parse_colour_default accepts that form.
        std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x%02x", c.red, c.green, c.blue, c.alpha);
        return buffer;
    }
    case Unit::Px:
    case Unit::Dp:
    case Unit::Percent:
    case Unit::Em:
    case Unit::Number: {
        const char* suffix = unit == Unit::Px        ? "px"
                             : unit == Unit::Dp      ? "dp"
                             : unit == Unit::Percent ? "%"
                             : unit == Unit::Em      ? "em"
                                                     : "";
        // %g drops trailing zeros and keeps six significant digits: 12.0 gives "12px" and 12.5
        // gives "12.5px".
        std::snprintf(buffer, sizeof buffer, "%g%s", get_float(), suffix);
        return buffer;
    }
    // A fixed word that does not describe the functions, so a transform cannot be restored from
    // this text.
    case Unit::Transform: return "transform";
    default: return get_string();
    }
}

std::string_view property_name(PropertyId id) {
    const int i = static_cast<int>(id);
    // Invalid and out-of-range ids give an empty view instead of reading outside the table.
    return i > 0 && i < property_count ? definitions()[i].name : std::string_view{};
}

// Knows single properties only. Shorthands such as "margin" return Invalid, which is what sends
// parse_declaration on to parse_shorthand.
PropertyId property_id(std::string_view name) {
    const auto it = ids_by_name().find(name);
    return it == ids_by_name().end() ? PropertyId::Invalid : it->second;
}

bool property_inherited(PropertyId id) {
    const int i = static_cast<int>(id);
    return i > 0 && i < property_count && definitions()[i].inherited;
}

// Passing null brings back parse_colour_default.
void set_colour_parser(ColourParser parser) {
    g_colour_parser = parser;
}

bool parse_colour_default(std::string_view text, Colourb& out) {
    text = trim(text);
    if (text.empty())
        return false;
    if (text[0] == '#') {
        const auto digits = text.substr(1);
        const std::size_t n = digits.size();
        if (n != 3 && n != 4 && n != 6 && n != 8)
            return false;
        // Alpha starts at 255, so the forms with three or six digits are opaque.
        std::array<int, 4> ch{0, 0, 0, 255};
        const bool shortform = n <= 4;
        const std::size_t count = shortform ? n : n / 2;
        for (std::size_t i = 0; i < count; ++i) {
            // In the short form both halves use the same digit, which doubles it: "#f8a" gives
            // 255, 136, 170, as 8 * 16 + 8 is 136.
            const int hi = hex_digit(digits[shortform ? i : 2 * i]);
            const int lo = hex_digit(digits[shortform ? i : 2 * i + 1]);
            if (hi < 0 || lo < 0)
                return false;
            ch[i] = hi * 16 + lo;
        }
        out = {static_cast<std::uint8_t>(ch[0]), static_cast<std::uint8_t>(ch[1]), static_cast<std::uint8_t>(ch[2]),
               static_cast<std::uint8_t>(ch[3])};
        return true;
    }
    if (text.starts_with("rgb")) {
        const auto open = text.find('(');
        if (open == std::string_view::npos)
            return false;
        // A missing closing bracket is tolerated: the arguments then run to the end of the text.
        auto close = text.rfind(')');
        if (close == std::string_view::npos || close < open)
            close = text.size();
        const auto parts = split(text.substr(open + 1, close - open - 1), ',');
        // The letter after "rgb" fixes the count: exactly four parts for "rgba" and three
        // otherwise.
        const bool has_alpha = text.size() > 3 && text[3] == 'a';
        if (parts.size() != (has_alpha ? 4u : 3u))
            return false;
        std::array<std::uint8_t, 4> ch{0, 0, 0, 255};
        for (std::size_t i = 0; i < parts.size(); ++i) {
            float v = 0;
            std::string_view rest;
            if (!parse_number_prefix(parts[i], v, rest))
                return false;
            // Percentages scale to 0 to 255 for every channel, while a plain fourth number is an
            // alpha from 0 to 1. An alpha of 0.5 gives 127.5, which is cut to 127.
            if (rest == "%")
                v *= 2.55f;
            else if (!rest.empty())
                return false;
            else if (i == 3)
                v *= 255.0f;
            // Values out of range are clamped, not refused: 300 becomes 255 and -5 becomes 0.
            ch[i] = clamp_channel(std::trunc(v));
        }
        out = {ch[0], ch[1], ch[2], ch[3]};
        return true;
    }
    static const std::unordered_map<std::string_view, Colourb> names{
        {"black", {0, 0, 0, 255}},      {"white", {255, 255, 255, 255}}, {"red", {255, 0, 0, 255}},
        {"green", {0, 128, 0, 255}},    {"blue", {0, 0, 255, 255}},      {"yellow", {255, 255, 0, 255}},
        {"gray", {128, 128, 128, 255}}, {"grey", {128, 128, 128, 255}},  {"transparent", {0, 0, 0, 0}}};
    // Names are matched in lower case, so "Red" works. The "rgb" prefix above is tested as written
    // and needs lower case.
    const auto it = names.find(to_lower(text));
    if (it == names.end())
        return false;
    out = it->second;
    return true;
}

bool parse_declaration(std::string_view name, std::string_view value, std::vector<PropertyDeclaration>& out) {
    name = trim(name);
    value = trim(value);
    // The marker is ten characters long and is dropped without being reported, so it gives the
    // declaration no priority.
    if (value.ends_with("!important"))
        value = trim(value.substr(0, value.size() - 10));
    const PropertyId id = property_id(name);
    if (id != PropertyId::Invalid) {
        Property p;
        if (!parse_value(id, value, p))
            return false;
        out.push_back({id, std::move(p)});
        return true;
    }
    // Expansion goes into a separate list first, so the caller's list grows only after the whole
    // shorthand has succeeded.
    std::vector<PropertyDeclaration> expanded;
    if (!parse_shorthand(name, value, expanded))
        return false;
    out.insert(out.end(), expanded.begin(), expanded.end());
    return true;
}

} // namespace trellis
