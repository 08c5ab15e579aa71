// Style: typed setters over the engine's properties. A plain Style records properties in its own map
// (a bundle an element switches on and off); an Element applies each one to its engine element too.
#pragma once

#include "quorixui/ids.h"
#include "quorixui/theme.h"

#include "trellis/property.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace quorixui {

enum class Unit : std::uint32_t { Px = 0, Dp = 1, Percent = 2 };
enum class Position : std::uint32_t { Absolute = 0, Relative = 1 };
enum class Display : std::uint32_t {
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
enum class JustifyContent : std::uint32_t { FlexStart, FlexEnd, Center, SpaceBetween, SpaceAround, SpaceEvenly };
enum class AlignItems : std::uint32_t { FlexStart, FlexEnd, Center, Baseline, Stretch };
enum class FlexDirection : std::uint32_t { Row = 0, Column = 1, RowReverse = 2, ColumnReverse = 3 };
enum class Overflow : std::uint32_t { Visible, Hidden, Auto, Scroll };
enum class TextAlign : std::uint32_t { Left, Right, Center, Justify };
enum class TextTransform : std::uint32_t { None, Capitalize, Uppercase, Lowercase };
enum class WhiteSpace : std::uint32_t { Normal, Pre, Nowrap, PreWrap, PreLine };
enum class TextOverflow : std::uint32_t { Clip, Ellipsis };
enum class Drag : std::uint32_t { None, Drag, DragDrop, Block, Clone };
enum class TabIndex : std::uint32_t { None, Auto };
enum class Focus : std::uint32_t { None, Auto };
enum class FontStyle : std::uint32_t { Normal, Italic };
enum class PointerEvents : std::uint32_t { None, Auto };
enum class Cursor : std::uint32_t { None, Pointer };
enum class NavDirection : std::uint32_t { Up = 0, Right = 1, Down = 2, Left = 3 };

class Style {
public:
    explicit Style(ResourceId id) : resource_id(id) {}
    virtual ~Style() = default;
    Style(const Style&) = delete;
    Style& operator=(const Style&) = delete;

    // ---- Overridable operations ----
    virtual void set_property(trellis::PropertyId id, const trellis::Property& property);
    virtual void remove_property(trellis::PropertyId id);
    virtual void set_nav_auto(NavDirection side);
    virtual void set_nav_none(NavDirection side);
    // "#" and the target's id; the target must already be a context resource (not null).
    virtual void set_nav(NavDirection side, Element* target);
    virtual void set_nav_manual(NavDirection side, const std::string& target);
    virtual bool is_element() const { return false; }

    ResourceId get_resource_id() const { return resource_id; }
    const std::map<trellis::PropertyId, trellis::Property>& get_property_map() const { return property_map; }

    // ---- Lengths ----
    void set_left(float v, Unit u = Unit::Dp);
    void set_top(float v, Unit u = Unit::Dp);
    void set_right(float v, Unit u = Unit::Dp);
    void set_bottom(float v, Unit u = Unit::Dp);
    void set_width(float v, Unit u = Unit::Dp);
    void set_height(float v, Unit u = Unit::Dp);
    void set_min_width(float v, Unit u = Unit::Dp);
    void set_min_height(float v, Unit u = Unit::Dp);
    void set_max_width(float v, Unit u = Unit::Dp);
    void set_max_height(float v, Unit u = Unit::Dp);
    void set_padding_left(float v, Unit u = Unit::Dp);
    void set_padding_top(float v, Unit u = Unit::Dp);
    void set_padding_right(float v, Unit u = Unit::Dp);
    void set_padding_bottom(float v, Unit u = Unit::Dp);
    void set_margin_left(float v, Unit u = Unit::Dp);
    void set_margin_top(float v, Unit u = Unit::Dp);
    void set_margin_right(float v, Unit u = Unit::Dp);
    void set_margin_bottom(float v, Unit u = Unit::Dp);
    void set_border_left_width(float v, Unit u = Unit::Dp);
    void set_border_top_width(float v, Unit u = Unit::Dp);
    void set_border_bottom_width(float v, Unit u = Unit::Dp);
    void set_border_top_left_radius(float v, Unit u = Unit::Dp);
    void set_border_top_right_radius(float v, Unit u = Unit::Dp);
    void set_border_bottom_left_radius(float v, Unit u = Unit::Dp);
    void set_border_bottom_right_radius(float v, Unit u = Unit::Dp);
    void set_flex_basis(float v, Unit u = Unit::Dp);
    void set_font_size(float v, Unit u = Unit::Dp);
    void set_line_height(float v, Unit u = Unit::Dp);
    void set_row_gap(float v, Unit u = Unit::Dp);
    void set_column_gap(float v, Unit u = Unit::Dp);
    void set_letter_spacing(float v, Unit u = Unit::Dp);
    void set_inset(float v, Unit u = Unit::Dp);
    void set_padding(float v, Unit u = Unit::Dp);
    void set_margin(float v, Unit u = Unit::Dp);
    void set_border_width(float v, Unit u = Unit::Dp);
    void set_border_radius(float v, Unit u = Unit::Dp);
    void set_gap(float v, Unit u = Unit::Dp);
    void set_width_auto();
    void set_height_auto();
    void set_flex_basis_auto();
    void set_margin_auto();
    void set_margin_left_auto();
    void set_margin_right_auto();

    // ---- Numbers ----
    void set_opacity(float v);
    void set_flex_grow(float v);
    void set_flex_shrink(float v);
    void set_flex(float grow, float shrink);

    // ---- Keywords (out-of-range values fall back or do nothing, per setter) ----
    void set_position(Position v);
    void set_display(Display v);
    void set_justify_content(JustifyContent v);
    void set_align_items(AlignItems v);
    void set_flex_direction(FlexDirection v);
    void set_overflow(Overflow v);
    void set_overflow_y(Overflow v);
    void set_text_align(TextAlign v);
    void set_text_transform(TextTransform v);
    void set_white_space(WhiteSpace v);
    // A line that does not wrap and is wider than its box ends in an ellipsis; inherited.
    void set_text_overflow(TextOverflow v);
    void set_drag(Drag v);
    void set_tab_index(TabIndex v);
    void set_tab_index_auto();
    void set_tab_index_none();
    void set_focus(Focus v);
    void set_font_style(FontStyle v);
    void set_pointer_events(PointerEvents v);
    void set_font_weight(std::uint16_t weight);
    void set_cursor(Cursor v);
    void set_font_family(std::string_view family);

    // ---- Colours: alpha -1 keeps the theme colour's alpha, otherwise its low 8 bits are used ----
    void set_color(const Color& c);
    void set_color(theme::color c, int alpha = -1);
    void set_background_color(const Color& c);
    void set_background_color(theme::color c, int alpha = -1);
    void set_border_color(const Color& c);
    void set_border_color(theme::color c, int alpha = -1);
    void set_border_top_color(theme::color c, int alpha = -1);
    void set_border_bottom_color(theme::color c, int alpha = -1);
    void set_border_left_color(theme::color c, int alpha = -1);
    void set_image_color(theme::color c, int alpha = -1);

    void set_typography(theme::Typography row);

    // ---- Display ----
    Display get_display() const;
    void hide();
    void show();
    Display get_last_display() const { return last_display; }

    // ---- Transforms: one primitive of each kind, in the order the kinds first appeared ----
    std::shared_ptr<trellis::Transform> get_transform() const;
    void add_transform(const trellis::TransformPrimitive& primitive);
    void set_translate_2d(float x, float y, Unit u = Unit::Dp);
    void set_scale_2d(float x, float y);
    void set_rotation(float degrees);

protected:
    std::map<trellis::PropertyId, trellis::Property> property_map;
    Display last_display = Display::Block;
    ResourceId resource_id;

private:
    void set_length(trellis::PropertyId id, float v, Unit u);
    void set_keyword(trellis::PropertyId id, int keyword);
    void set_colour(trellis::PropertyId id, const Color& c);
};

// The colour sent for a theme colour and an alpha argument.
Color theme_color_with_alpha(theme::color c, int alpha);

} // namespace quorixui
