// Style setters: each builds one engine property and passes it through set_property.
#include "quorixui/style.h"

#include "quorixui/element.h"

#include <numbers>

namespace quorixui {

using P = trellis::PropertyId;
using trellis::Property;

namespace {
// Turns typed style calls into engine properties, held in a map with one entry per property id.
// Setters end in set_property, directly or through set_length, set_keyword and set_colour, so a
// later call for an id replaces the earlier one, and shorthands such as set_padding just write
// several ids. Enum setters translate their value to the engine's keyword number, many of them
// through clamp_keyword. Two things reach beyond a single write: last_display, which lets show
// undo hide, and the transform list, which add_transform rebuilds on each call.
trellis::Unit engine_unit(Unit u) {
    switch (u) {
    case Unit::Px: return trellis::Unit::Px;
    case Unit::Dp: return trellis::Unit::Dp;
    case Unit::Percent: return trellis::Unit::Percent;
    }
    return trellis::Unit::Unknown;
}

// Maps a side to the id shared by the four nav setters, so automatic, none and an explicit target
// overwrite one another for that side. A value outside the enum gives P::Invalid.
P nav_property(NavDirection side) {
    switch (side) {
    case NavDirection::Up: return P::NavUp;
    case NavDirection::Right: return P::NavRight;
    case NavDirection::Down: return P::NavDown;
    case NavDirection::Left: return P::NavLeft;
    }
    return P::Invalid;
}

// Passes the enum's number on as the keyword, so the enum's order has to match the engine's. count
// is the number of valid keywords: with count 4, 3 passes and 4 gives the fallback. The unsigned
// cast turns a negative value into a large one, which also gives the fallback.
template <typename E> int clamp_keyword(E v, std::uint32_t count, int fallback) {
    const auto raw = static_cast<std::uint32_t>(v);
    return raw < count ? static_cast<int>(raw) : fallback;
}
} // namespace

// An alpha of -1 keeps the alpha from the theme table; other values replace it with their low
// eight bits. PrimaryA20 with -1 stays at 51, with 128 it becomes 128. The table entry is
// untouched, as out is a copy.
Color theme_color_with_alpha(theme::color c, int alpha) {
    Color out = theme::get_theme_color(c);
    if (alpha != -1)
        out.a = static_cast<std::uint8_t>(alpha & 0xFF);
    return out;
}

void Style::set_property(P id, const Property& property) {
    property_map[id] = property;
}
// Erasing an id that was never set does nothing.
void Style::remove_property(P id) {
    property_map.erase(id);
}

void Style::set_nav_auto(NavDirection side) {
    set_property(nav_property(side), Property::keyword(1));
}
void Style::set_nav_none(NavDirection side) {
    set_property(nav_property(side), Property::keyword(0));
}
// Stores the target's id as a "#id" selector, read at this moment: the target must not be null,
// and an id it is given later is not followed.
void Style::set_nav(NavDirection side, Element* target) {
    set_property(nav_property(side), Property("#" + target->get_id(), trellis::Unit::String));
}
// Takes the text as it is, so the caller supplies the "#" of an id selector.
void Style::set_nav_manual(NavDirection side, const std::string& target) {
    set_property(nav_property(side), Property(target, trellis::Unit::String));
}

void Style::set_length(P id, float v, Unit u) {
    set_property(id, Property(v, engine_unit(u)));
}
void Style::set_keyword(P id, int keyword) {
    set_property(id, Property::keyword(keyword));
}
void Style::set_colour(P id, const Color& c) {
    set_property(id, Property(trellis::Colourb{c.r, c.g, c.b, c.a}));
}

// The length setters from here down to set_letter_spacing each write a single id, so changing one
// side or corner leaves the others as they were.
void Style::set_left(float v, Unit u) {
    set_length(P::Left, v, u);
}
void Style::set_top(float v, Unit u) {
    set_length(P::Top, v, u);
}
void Style::set_right(float v, Unit u) {
    set_length(P::Right, v, u);
}
void Style::set_bottom(float v, Unit u) {
    set_length(P::Bottom, v, u);
}
void Style::set_width(float v, Unit u) {
    set_length(P::Width, v, u);
}
void Style::set_height(float v, Unit u) {
    set_length(P::Height, v, u);
}
void Style::set_min_width(float v, Unit u) {
    set_length(P::MinWidth, v, u);
}
void Style::set_min_height(float v, Unit u) {
    set_length(P::MinHeight, v, u);
}
void Style::set_max_width(float v, Unit u) {
    set_length(P::MaxWidth, v, u);
}
void Style::set_max_height(float v, Unit u) {
    set_length(P::MaxHeight, v, u);
}
void Style::set_padding_left(float v, Unit u) {
    set_length(P::PaddingLeft, v, u);
}
void Style::set_padding_top(float v, Unit u) {
    set_length(P::PaddingTop, v, u);
}
void Style::set_padding_right(float v, Unit u) {
    set_length(P::PaddingRight, v, u);
}
void Style::set_padding_bottom(float v, Unit u) {
    set_length(P::PaddingBottom, v, u);
}
void Style::set_margin_left(float v, Unit u) {
    set_length(P::MarginLeft, v, u);
}
void Style::set_margin_top(float v, Unit u) {
    set_length(P::MarginTop, v, u);
}
void Style::set_margin_right(float v, Unit u) {
    set_length(P::MarginRight, v, u);
}
void Style::set_margin_bottom(float v, Unit u) {
    set_length(P::MarginBottom, v, u);
}
void Style::set_border_left_width(float v, Unit u) {
    set_length(P::BorderLeftWidth, v, u);
}
void Style::set_border_top_width(float v, Unit u) {
    set_length(P::BorderTopWidth, v, u);
}
void Style::set_border_bottom_width(float v, Unit u) {
    set_length(P::BorderBottomWidth, v, u);
}
void Style::set_border_top_left_radius(float v, Unit u) {
    set_length(P::BorderTopLeftRadius, v, u);
}
void Style::set_border_top_right_radius(float v, Unit u) {
    set_length(P::BorderTopRightRadius, v, u);
}
void Style::set_border_bottom_left_radius(float v, Unit u) {
    set_length(P::BorderBottomLeftRadius, v, u);
}
void Style::set_border_bottom_right_radius(float v, Unit u) {
    set_length(P::BorderBottomRightRadius, v, u);
}
void Style::set_flex_basis(float v, Unit u) {
    set_length(P::FlexBasis, v, u);
}
void Style::set_font_size(float v, Unit u) {
    set_length(P::FontSize, v, u);
}
void Style::set_line_height(float v, Unit u) {
    set_length(P::LineHeight, v, u);
}
void Style::set_row_gap(float v, Unit u) {
    set_length(P::RowGap, v, u);
}
void Style::set_column_gap(float v, Unit u) {
    set_length(P::ColumnGap, v, u);
}
void Style::set_letter_spacing(float v, Unit u) {
    set_length(P::LetterSpacing, v, u);
}

// Writes the four offsets only; the position keyword is left to set_position.
void Style::set_inset(float v, Unit u) {
    set_top(v, u);
    set_left(v, u);
    set_right(v, u);
    set_bottom(v, u);
}
// Overwrites sides set earlier. To give one side its own value, call the shorthand first and
// set_padding_left or its like afterwards.
void Style::set_padding(float v, Unit u) {
    for (P id : {P::PaddingLeft, P::PaddingTop, P::PaddingRight, P::PaddingBottom})
        set_length(id, v, u);
}
void Style::set_margin(float v, Unit u) {
    for (P id : {P::MarginLeft, P::MarginTop, P::MarginRight, P::MarginBottom})
        set_length(id, v, u);
}
void Style::set_border_width(float v, Unit u) {
    for (P id : {P::BorderTopWidth, P::BorderBottomWidth, P::BorderLeftWidth, P::BorderRightWidth})
        set_length(id, v, u);
}
// All four corners get the same radius; the single-corner setters can then change one of them.
void Style::set_border_radius(float v, Unit u) {
    for (P id :
         {P::BorderTopLeftRadius, P::BorderTopRightRadius, P::BorderBottomLeftRadius, P::BorderBottomRightRadius}) {
        set_length(id, v, u);
    }
}
// Goes through the row and column setters, so either gap can still be changed alone afterwards.
void Style::set_gap(float v, Unit u) {
    set_row_gap(v, u);
    set_column_gap(v, u);
}

// Shares the Width id with set_width, so the last of the two calls decides between a fixed length
// and auto.
void Style::set_width_auto() {
    set_keyword(P::Width, trellis::style::auto_keyword);
}
void Style::set_height_auto() {
    set_keyword(P::Height, trellis::style::auto_keyword);
}
void Style::set_flex_basis_auto() {
    set_keyword(P::FlexBasis, trellis::style::auto_keyword);
}
// Replaces lengths set by set_margin on all four sides, not just left and right.
void Style::set_margin_auto() {
    for (P id : {P::MarginLeft, P::MarginTop, P::MarginRight, P::MarginBottom})
        set_keyword(id, trellis::style::auto_keyword);
}
void Style::set_margin_left_auto() {
    set_keyword(P::MarginLeft, trellis::style::auto_keyword);
}
void Style::set_margin_right_auto() {
    set_keyword(P::MarginRight, trellis::style::auto_keyword);
}

void Style::set_opacity(float v) {
    set_property(P::Opacity, Property::number(v));
}
void Style::set_flex_grow(float v) {
    set_property(P::FlexGrow, Property::number(v));
}
void Style::set_flex_shrink(float v) {
    set_property(P::FlexShrink, Property::number(v));
}
// Also resets the basis to auto, so a set_flex_basis meant to last has to come after this call.
void Style::set_flex(float grow, float shrink) {
    set_flex_grow(grow);
    set_flex_shrink(shrink);
    set_flex_basis_auto();
}

// Written out by hand because the engine's numbers are given here directly. A value other than
// these two writes nothing, and an earlier position stays in force.
void Style::set_position(Position v) {
    if (v == Position::Absolute)
        set_keyword(P::Position, 2);
    else if (v == Position::Relative)
        set_keyword(P::Position, 1);
}
// Out-of-range values are written as keyword 1.
void Style::set_display(Display v) {
    set_keyword(P::Display, clamp_keyword(v, 14, 1));
    // None is not remembered, so hiding through set_display(Display::None) still lets show bring
    // back the display used before.
    if (v != Display::None)
        last_display = v;
}
void Style::set_justify_content(JustifyContent v) {
    set_keyword(P::JustifyContent, clamp_keyword(v, 6, 0));
}
void Style::set_align_items(AlignItems v) {
    set_keyword(P::AlignItems, clamp_keyword(v, 5, 0));
}
// The engine numbers the reversed row before the column, so each value is mapped by name: Row 0,
// RowReverse 1, Column 2, ColumnReverse 3.
void Style::set_flex_direction(FlexDirection v) {
    switch (v) {
    case FlexDirection::Row: set_keyword(P::FlexDirection, 0); break;
    case FlexDirection::Column: set_keyword(P::FlexDirection, 2); break;
    case FlexDirection::RowReverse: set_keyword(P::FlexDirection, 1); break;
    case FlexDirection::ColumnReverse: set_keyword(P::FlexDirection, 3); break;
    }
}
// Sets both axes to one keyword; a set_overflow_y that should differ has to follow it.
void Style::set_overflow(Overflow v) {
    const int k = clamp_keyword(v, 4, 0);
    set_keyword(P::OverflowX, k);
    set_keyword(P::OverflowY, k);
}
void Style::set_overflow_y(Overflow v) {
    set_keyword(P::OverflowY, clamp_keyword(v, 4, 0));
}
void Style::set_text_align(TextAlign v) {
    set_keyword(P::TextAlign, clamp_keyword(v, 4, 0));
}
void Style::set_text_transform(TextTransform v) {
    set_keyword(P::TextTransform, clamp_keyword(v, 4, 0));
}
void Style::set_white_space(WhiteSpace v) {
    set_keyword(P::WhiteSpace, clamp_keyword(v, 5, 0));
}

void Style::set_text_overflow(TextOverflow v) {
    set_keyword(P::TextOverflow, clamp_keyword(v, 2, 0));
}
void Style::set_drag(Drag v) {
    set_keyword(P::Drag, clamp_keyword(v, 5, 0));
}
// Anything but Auto is written as 0, the same keyword set_tab_index_none uses.
void Style::set_tab_index(TabIndex v) {
    set_keyword(P::TabIndex, v == TabIndex::Auto ? 1 : 0);
}
void Style::set_tab_index_auto() {
    set_keyword(P::TabIndex, 1);
}
void Style::set_tab_index_none() {
    set_keyword(P::TabIndex, 0);
}
void Style::set_focus(Focus v) {
    set_keyword(P::Focus, static_cast<int>(static_cast<std::uint32_t>(v) & 0xFF));
}
// A value that is neither Normal nor Italic leaves the current font style in place, which also
// holds for the cast in set_typography.
void Style::set_font_style(FontStyle v) {
    if (v == FontStyle::Normal)
        set_keyword(P::FontStyle, 0);
    else if (v == FontStyle::Italic)
        set_keyword(P::FontStyle, 1);
}
// Auto is 1 and None is 0; other values write nothing.
void Style::set_pointer_events(PointerEvents v) {
    if (v == PointerEvents::Auto)
        set_keyword(P::PointerEvents, 1);
    else if (v == PointerEvents::None)
        set_keyword(P::PointerEvents, 0);
}
// The weight itself, such as 400 or 700, is stored as the keyword number, without a range check.
void Style::set_font_weight(std::uint16_t weight) {
    set_keyword(P::FontWeight, weight);
}
void Style::set_cursor(Cursor v) {
    if (v == Cursor::Pointer)
        set_property(P::Cursor, Property(std::string("pointer"), trellis::Unit::String));
    else if (v == Cursor::None)
        set_property(P::Cursor, Property(std::string(), trellis::Unit::String));
}
void Style::set_font_family(std::string_view family) {
    set_property(P::FontFamily, Property(std::string(family), trellis::Unit::Unknown));
}

void Style::set_color(const Color& c) {
    set_colour(P::Color, c);
}
// The theme overloads resolve the colour now and store plain channel values, so nothing in the
// property refers back to the theme entry.
void Style::set_color(theme::color c, int alpha) {
    set_color(theme_color_with_alpha(c, alpha));
}
void Style::set_background_color(const Color& c) {
    set_colour(P::BackgroundColor, c);
}
void Style::set_background_color(theme::color c, int alpha) {
    set_background_color(theme_color_with_alpha(c, alpha));
}
// Overwrites colours set for single sides, so set_border_top_color and its like have to come after
// it.
void Style::set_border_color(const Color& c) {
    for (P id : {P::BorderTopColor, P::BorderBottomColor, P::BorderLeftColor, P::BorderRightColor})
        set_colour(id, c);
}
void Style::set_border_color(theme::color c, int alpha) {
    set_border_color(theme_color_with_alpha(c, alpha));
}
void Style::set_border_top_color(theme::color c, int alpha) {
    set_colour(P::BorderTopColor, theme_color_with_alpha(c, alpha));
}
void Style::set_border_bottom_color(theme::color c, int alpha) {
    set_colour(P::BorderBottomColor, theme_color_with_alpha(c, alpha));
}
void Style::set_border_left_color(theme::color c, int alpha) {
    set_colour(P::BorderLeftColor, theme_color_with_alpha(c, alpha));
}
void Style::set_image_color(theme::color c, int alpha) {
    set_colour(P::ImageColor, theme_color_with_alpha(c, alpha));
}

// Writes size, spacing, line height, weight and style in one go, the three lengths in dp. Called
// after set_font_size it replaces that size; called before, it supplies defaults that single
// setters can then change.
void Style::set_typography(theme::Typography row) {
    const theme::TypographyRow& t = theme::get_typography(row);
    set_font_size(t.font_size, Unit::Dp);
    set_letter_spacing(t.letter_spacing, Unit::Dp);
    set_line_height(t.line_height, Unit::Dp);
    set_keyword(P::FontWeight, t.font_weight);
    set_font_style(static_cast<FontStyle>(t.font_style));
}

// Reads the stored property back as an enum. No entry means Block, an entry that is not an integer
// counts as None, and a number outside 0 to 13 falls back to Block.
Display Style::get_display() const {
    const auto it = property_map.find(P::Display);
    if (it == property_map.end())
        return Display::Block;
    if (!it->second.is_integer())
        return Display::None;
    const int v = it->second.get_int();
    return (v < 0 || v >= 14) ? Display::Block : static_cast<Display>(v);
}

// Saves the current display in last_display and writes keyword 0, so that show can restore it.
void Style::hide() {
    const auto it = property_map.find(P::Display);
    // An element that is already hidden must return here. Otherwise a second hide would save None
    // as last_display, and flex, hide, hide, show would leave the element hidden. Non-integer
    // entries count as hidden, as in get_display.
    if (it != property_map.end() && (!it->second.is_integer() || it->second.get_int() == 0))
        return;
    // get_display is used so that an element without a display entry is remembered as Block.
    last_display = get_display();
    set_keyword(P::Display, 0);
}

// Writes last_display whether or not the element is hidden now.
void Style::show() {
    set_display(last_display);
}

// Null when no transform was set; add_transform then starts from an empty list.
std::shared_ptr<trellis::Transform> Style::get_transform() const {
    const auto it = property_map.find(P::Transform);
    if (it == property_map.end())
        return nullptr;
    return it->second.get_transform();
}

// Keeps one primitive of each kind. A kind already in the list is replaced in its old place, since
// the order of transforms affects the result; a new kind goes to the end. Translate, scale, then
// translate again gives the new translate followed by the scale.
void Style::add_transform(const trellis::TransformPrimitive& primitive) {
    // A new list is built and the old one is not edited, so a pointer obtained earlier from
    // get_transform keeps its contents.
    auto next = std::make_shared<trellis::Transform>();
    bool replaced = false;
    if (const auto current = get_transform()) {
        for (const auto& p : current->primitives) {
            // index() tells which kind of primitive is held, not its values, so a translate by
            // other amounts still matches.
            if (p.index() == primitive.index()) {
                next->primitives.push_back(primitive);
                replaced = true;
            } else {
                next->primitives.push_back(p);
            }
        }
    }
    if (!replaced)
        next->primitives.push_back(primitive);
    set_property(P::Transform, Property(trellis::TransformPtr(std::move(next))));
}

// Both axes share one unit. The values replace the earlier translation and do not add to it.
void Style::set_translate_2d(float x, float y, Unit u) {
    const trellis::Unit eu = engine_unit(u);
    add_transform(trellis::Translate2D{{x, eu}, {y, eu}});
}
void Style::set_scale_2d(float x, float y) {
    add_transform(trellis::Scale2D{x, y});
}
// The engine primitive gets radians: 90 degrees become about 1.571. Like the other transforms, a
// new angle replaces the old one.
void Style::set_rotation(float degrees) {
    add_transform(trellis::Rotate2D{degrees * std::numbers::pi_v<float> / 180.0f});
}

} // namespace quorixui
