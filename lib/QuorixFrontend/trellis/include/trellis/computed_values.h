// The computed style of an element after the cascade, and the box an element's layout produces.
#pragma once

#include "trellis/property.h"

#include <array>
#include <string>

namespace trellis {

// A length after the cascade: pixels, a percentage left for layout, or auto / none.
struct Length {
    enum class Type : std::uint8_t { Px, Percent, Auto };
    Type type = Type::Auto;
    float value = 0.0f;
    bool is_auto() const { return type == Type::Auto; }
    // Pixels against `base` (a percentage of it); `fallback` for auto or a percentage of an unknown base (< 0).
    float resolve(float base, float fallback) const {
        if (type == Type::Px)
            return value;
        if (type == Type::Percent && base >= 0.0f)
            return value * base / 100.0f;
        return fallback;
    }
};

// Sides in this order everywhere: top, right, bottom, left. Corners: top-left, top-right, bottom-right, bottom-left.
enum Side : int { SideTop = 0, SideRight = 1, SideBottom = 2, SideLeft = 3 };

struct ComputedValues {
    Length left, top, right, bottom;
    Length width, height;
    Length min_width{Length::Type::Px, 0}, min_height{Length::Type::Px, 0};
    Length max_width, max_height; // auto means none
    std::array<Length, 4> padding{Length{Length::Type::Px, 0}, Length{Length::Type::Px, 0}, Length{Length::Type::Px, 0},
                                  Length{Length::Type::Px, 0}};
    std::array<Length, 4> margin{Length{Length::Type::Px, 0}, Length{Length::Type::Px, 0}, Length{Length::Type::Px, 0},
                                 Length{Length::Type::Px, 0}};
    std::array<float, 4> border_width{};
    std::array<Colourb, 4> border_colour{Colourb{0, 0, 0, 0}, Colourb{0, 0, 0, 0}, Colourb{0, 0, 0, 0},
                                         Colourb{0, 0, 0, 0}};
    std::array<float, 4> border_radius{};
    style::BoxSizing box_sizing = style::BoxSizing::ContentBox;
    style::Display display = style::Display::Inline;
    style::Position position = style::Position::Static;
    style::Visibility visibility = style::Visibility::Visible;
    style::FlexDirection flex_direction = style::FlexDirection::Row;
    float flex_grow = 0.0f;
    float flex_shrink = 1.0f;
    Length flex_basis;
    style::JustifyContent justify_content = style::JustifyContent::FlexStart;
    style::AlignItems align_items = style::AlignItems::Stretch;
    float row_gap = 0.0f, column_gap = 0.0f;
    style::Overflow overflow_x = style::Overflow::Visible, overflow_y = style::Overflow::Visible;
    Colourb color{255, 255, 255, 255};
    std::string font_family;
    float font_size = 12.0f;
    int font_weight = 400;
    style::FontStyle font_style = style::FontStyle::Normal;
    float letter_spacing = 0.0f;
    float line_height = 14.4f; // pixels
    style::TextAlign text_align = style::TextAlign::Left;
    style::TextTransform text_transform = style::TextTransform::None;
    style::WhiteSpace white_space = style::WhiteSpace::Normal;
    // Inherited here (unlike CSS), so that content a control copies, such as a drop-down's shown value,
    // follows the control's setting.
    style::TextOverflow text_overflow = style::TextOverflow::Clip;
    Colourb background_color{0, 0, 0, 0};
    float opacity = 1.0f;
    Colourb image_color{255, 255, 255, 255};
    TransformPtr transform;
    style::PointerEvents pointer_events = style::PointerEvents::Auto;
    std::string cursor;
    style::Drag drag = style::Drag::None;
    style::TabIndex tab_index = style::TabIndex::None;
    style::Focus focus = style::Focus::Auto;
    std::array<Property, 4> nav{Property::keyword(0), Property::keyword(0), Property::keyword(0), Property::keyword(0)};
};

enum class BoxArea { Margin, Border, Padding, Content };

// Sizes of the layers of an element's box, in pixels.
struct Box {
    Vector2f content;              // content width and height
    std::array<float, 4> margin{}; // top, right, bottom, left
    std::array<float, 4> border{};
    std::array<float, 4> padding{};

    // Size of the given area.
    Vector2f GetSize(BoxArea area = BoxArea::Content) const;
    // Offset of the given area's top-left corner from the border box's top-left corner.
    Vector2f GetPosition(BoxArea area = BoxArea::Content) const;
};

} // namespace trellis
