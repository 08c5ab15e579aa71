// The settings page frame: header and footer bars with left and right groups, and the two-column body.
#include "quorixui/config_page.h"

#include "quorixui/ui_context.h"

namespace quorixui {

using theme::color;

namespace {

// Builds a settings page as a column of header bar, two-column body and footer bar. All three are
// created up front with the page, and adding or removing a bar only toggles its display, so its
// contents survive being hidden. Callers fill the left and right groups of a bar and the columns
// of the body. The page and the footer share the job of rounding the bottom corners, depending on
// which of them is lowest.
void set_bottom_radius(Style& s, float radius) {
    s.set_border_bottom_left_radius(radius);
    s.set_border_bottom_right_radius(radius);
}

// Sized to its content and given its own horizontal navigation, so focus moves along the items
// within one end of a bar.
Container* make_group(Element* bar, JustifyContent justify) {
    auto* group = get_current_context().create_element<Container>(bar, FlexDirection::Row, justify);
    group->set_align_items(AlignItems::Center);
    group->set_width_auto();
    group->set_height_auto();
    group->set_flex_basis_auto();
    group->set_gap(8);
    group->set_as_navigation_container(NavigationType::Horizontal);
    return group;
}

} // namespace

ConfigHeaderFooter::ConfigHeaderFooter(ResourceId id, Element* parent, bool is_header) : Element(id, parent, 0, "div") {
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_direction(FlexDirection::Row);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::SpaceBetween);
    set_width(100, Unit::Percent);
    set_height_auto();
    set_as_navigation_container(NavigationType::Horizontal);
    set_padding(20);
    set_background_color(color::BGShadow);
    // The separator goes on the side that faces the body: below a header, above a footer. The
    // footer also rounds its bottom corners, since it sits on the page's lower edge.
    if (is_header) {
        set_border_bottom_width(theme::border_width);
        set_border_bottom_color(color::BorderSoft);
    } else {
        set_border_top_width(theme::border_width);
        set_border_top_color(color::BorderSoft);
        set_bottom_radius(*this, theme::border_radius_lg);
    }
    // The bar's SpaceBetween layout pushes these two groups to opposite ends, so left must be
    // created first.
    left = make_group(this, JustifyContent::FlexStart);
    right = make_group(this, JustifyContent::FlexEnd);
}

ConfigBody::ConfigBody(ResourceId id, Element* parent) : Element(id, parent, 0, "div") {
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex(1, 1);
    set_flex_basis_auto();
    set_flex_direction(FlexDirection::Row);
    set_width(100, Unit::Percent);
    ContextId context = get_current_context();
    // Iterating over the addresses of the members lets one loop create and store both columns.
    // Equal flex and basis values split the width evenly between them.
    for (Element** column : {&left, &right}) {
        *column = context.create_element<Element>(this, 0, "div");
        (*column)->set_flex(1, 1);
        (*column)->set_flex_basis(100, Unit::Percent);
        (*column)->set_width_auto();
        (*column)->set_height_auto();
        (*column)->set_padding(16);
    }
}

ConfigPage::ConfigPage(ResourceId id, Element* parent, std::uint32_t events_enabled)
    : Element(id, parent, events_enabled, "div") {
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex(1, 1);
    set_flex_basis(100, Unit::Percent);
    set_flex_direction(FlexDirection::Column);
    set_justify_content(JustifyContent::SpaceBetween);
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);
    ContextId context = get_current_context();
    // Creation order is the order on screen: header, body, footer. Both bars start hidden.
    header = context.create_element<ConfigHeaderFooter>(this, true);
    header->set_display(Display::None);
    body = context.create_element<ConfigBody>(this);
    set_bottom_radius(*this, theme::border_radius_lg);
    footer = context.create_element<ConfigHeaderFooter>(this, false);
    footer->set_display(Display::None);
}

// Repeated calls return the same bar, so items added earlier are still in it.
ConfigHeaderFooter* ConfigPage::add_header() {
    header->set_display(Display::Flex);
    return header;
}

void ConfigPage::remove_header() {
    header->set_display(Display::None);
}

ConfigHeaderFooter* ConfigPage::add_footer() {
    footer->set_display(Display::Flex);
    // The visible footer now draws the rounded corners, so the page's own radius is dropped;
    // remove_footer restores it.
    set_bottom_radius(*this, 0);
    return footer;
}

void ConfigPage::remove_footer() {
    footer->set_display(Display::None);
    set_bottom_radius(*this, theme::border_radius_lg);
}

} // namespace quorixui
