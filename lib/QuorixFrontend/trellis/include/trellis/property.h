// Style properties: their ids, units, values and keyword lists, and the transform value.
#pragma once

#include "trellis/types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace trellis {

// Every property the engine knows. Shorthands are expanded by the sheet parser and never stored.
enum class PropertyId : std::uint8_t {
    Invalid = 0,
    Left,
    Top,
    Right,
    Bottom,
    Width,
    Height,
    MinWidth,
    MinHeight,
    MaxWidth,
    MaxHeight,
    PaddingLeft,
    PaddingTop,
    PaddingRight,
    PaddingBottom,
    MarginLeft,
    MarginTop,
    MarginRight,
    MarginBottom,
    BorderLeftWidth,
    BorderTopWidth,
    BorderRightWidth,
    BorderBottomWidth,
    BorderLeftColor,
    BorderTopColor,
    BorderRightColor,
    BorderBottomColor,
    BorderTopLeftRadius,
    BorderTopRightRadius,
    BorderBottomRightRadius,
    BorderBottomLeftRadius,
    BoxSizing,
    Display,
    Position,
    Visibility,
    FlexDirection,
    FlexGrow,
    FlexShrink,
    FlexBasis,
    JustifyContent,
    AlignItems,
    RowGap,
    ColumnGap,
    OverflowX,
    OverflowY,
    Color,
    FontFamily,
    FontSize,
    FontWeight,
    FontStyle,
    LetterSpacing,
    LineHeight,
    TextAlign,
    TextTransform,
    WhiteSpace,
    BackgroundColor,
    Opacity,
    ImageColor,
    Transform,
    PointerEvents,
    Cursor,
    Drag,
    TabIndex,
    Focus,
    NavUp,
    NavRight,
    NavDown,
    NavLeft,
    TextOverflow,
    Count
};

inline constexpr int property_count = static_cast<int>(PropertyId::Count);

// The unit of a property value. Unknown (0) is a value without a unit.
enum class Unit : std::uint8_t {
    Unknown = 0,
    Keyword,
    String,
    Number,
    Px,
    Dp,
    Percent,
    Em,
    Deg,
    Rad,
    Colour,
    Transform,
};

// Keyword indices, in the order each property lists its keywords.
namespace style {
enum class Position : int { Static, Relative, Absolute, Fixed };
enum class Display : int {
    None,
    Block,
    Inline,
    InlineBlock,
    FlowRoot,
    Flex,
    InlineFlex,
    Table,
    InlineTable,
    TableRow,
    TableRowGroup,
    TableColumn,
    TableColumnGroup,
    TableCell
};
enum class FlexDirection : int { Row, RowReverse, Column, ColumnReverse };
enum class JustifyContent : int { FlexStart, FlexEnd, Center, SpaceBetween, SpaceAround, SpaceEvenly };
enum class AlignItems : int { FlexStart, FlexEnd, Center, Baseline, Stretch };
enum class Overflow : int { Visible, Hidden, Auto, Scroll };
enum class TextAlign : int { Left, Right, Center, Justify };
enum class TextTransform : int { None, Capitalize, Uppercase, Lowercase };
enum class WhiteSpace : int { Normal, Pre, Nowrap, PreWrap, PreLine };
enum class TextOverflow : int { Clip, Ellipsis };
enum class Drag : int { None, Drag, DragDrop, Block, Clone };
enum class TabIndex : int { None, Auto };
enum class Focus : int { None, Auto };
enum class FontStyle : int { Normal, Italic };
enum class PointerEvents : int { None, Auto };
enum class BoxSizing : int { ContentBox, BorderBox };
enum class Visibility : int { Visible, Hidden };
inline constexpr int auto_keyword = 0; // "auto" of lengths, margins and flex-basis; "none" of max sizes
} // namespace style

// A number with a unit, as transforms carry them.
struct NumericValue {
    float number = 0.0f;
    Unit unit = Unit::Px;
    friend bool operator==(const NumericValue&, const NumericValue&) = default;
};

// One step of a transform. Lengths of a translation may be in px, dp or % of the element's own size.
struct Translate2D {
    NumericValue x, y;
    friend bool operator==(const Translate2D&, const Translate2D&) = default;
};
struct Scale2D {
    float x = 1.0f, y = 1.0f;
    friend bool operator==(const Scale2D&, const Scale2D&) = default;
};
struct Rotate2D {
    float radians = 0.0f;
    friend bool operator==(const Rotate2D&, const Rotate2D&) = default;
};
using TransformPrimitive = std::variant<Translate2D, Scale2D, Rotate2D>;

// A list of transform steps, applied in order about the element's centre.
struct Transform {
    std::vector<TransformPrimitive> primitives;
    friend bool operator==(const Transform&, const Transform&) = default;
};
using TransformPtr = std::shared_ptr<Transform>;

// One property value. Keywords hold their index (font-weight holds the weight itself).
class Property {
public:
    using Value = std::variant<std::monostate, float, int, Colourb, std::string, TransformPtr>;

    Property() = default;
    Property(float number, Unit u) : value(number), unit(u) {}
    Property(int keyword, Unit u) : value(keyword), unit(u) {}
    Property(Colourb colour, Unit u = Unit::Colour) : value(colour), unit(u) {}
    Property(std::string text, Unit u) : value(std::move(text)), unit(u) {}
    Property(TransformPtr t, Unit u = Unit::Transform) : value(std::move(t)), unit(u) {}

    static Property keyword(int index) { return {index, Unit::Keyword}; }
    static Property number(float v) { return {v, Unit::Number}; }
    static Property px(float v) { return {v, Unit::Px}; }
    static Property dp(float v) { return {v, Unit::Dp}; }
    static Property percent(float v) { return {v, Unit::Percent}; }

    // The value as a float (a keyword reads as its index); 0 for colours, strings and transforms.
    float get_float() const;
    // The value as an integer (a number is truncated); 0 for other kinds.
    int get_int() const;
    // The colour, or opaque black when the value is not a colour.
    Colourb get_colour() const;
    // The text, or an empty string.
    std::string get_string() const;
    // The transform, or null.
    TransformPtr get_transform() const;
    // Whether the value can be read as an integer (a keyword or a number).
    bool is_integer() const { return std::holds_alternative<int>(value) || std::holds_alternative<float>(value); }

    // Property text as a sheet would write it ("12dp", "auto", "#ff0000ff"); for tests and debugging.
    std::string to_string(PropertyId id) const;

    friend bool operator==(const Property& a, const Property& b);

    Value value;
    Unit unit = Unit::Unknown;
    int specificity = -1; // -1 for local properties; the rule's specificity when from a sheet
};

// Name of a property ("padding-left"), or "" for Invalid.
std::string_view property_name(PropertyId id);
// Id of a property name; Invalid when unknown (shorthands are not ids).
PropertyId property_id(std::string_view name);
// Whether a property passes from parent to child when the child does not set it.
bool property_inherited(PropertyId id);

// Parses colour text into an 8-bit RGBA colour; a replaceable function (see set_colour_parser).
using ColourParser = bool (*)(std::string_view text, Colourb& out);
// Installs the colour parser used for every colour value from now on (null restores the built-in one,
// which knows #rgb, #rgba, #rrggbb, #rrggbbaa, rgb(), rgba() and a few names). Not thread-safe.
void set_colour_parser(ColourParser parser);
// The built-in colour parser.
bool parse_colour_default(std::string_view text, Colourb& out);

// One declaration parsed from sheet text; a shorthand yields several.
struct PropertyDeclaration {
    PropertyId id;
    Property value;
};
// Parses "name: value" into one or more declarations (shorthands expand). Returns false, adding
// nothing, when the name is unknown or the value does not fit the property.
bool parse_declaration(std::string_view name, std::string_view value, std::vector<PropertyDeclaration>& out);

} // namespace trellis
