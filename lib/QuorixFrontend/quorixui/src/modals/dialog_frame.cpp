// The shared dialog frame: backdrop, centring wrapper and the 700 dp window.
#include "dialog_frame.h"

#include "quorixui/ui_context.h"

namespace quorixui::modals {

// Builds a dialog frame as two absolutely positioned siblings under the root: a backdrop that
// covers it and a flex wrapper that centres the window. The caller gets only the window and adds
// its content there, stacked in a column.
Element* build_dialog_window(Element* root, theme::color border) {
    ContextId c = get_current_context();
    auto* backdrop = c.create_element<Element>(root, 0, "div");
    backdrop->set_background_color(theme::color::BGOverlay);
    backdrop->set_position(Position::Absolute);
    backdrop->set_inset(0);

    // Created after the backdrop so that it is painted on top of it.
    auto* wrapper = c.create_element<Element>(root, 0, "div");
    wrapper->set_display(Display::Flex);
    wrapper->set_position(Position::Absolute);
    wrapper->set_inset(0);
    wrapper->set_align_items(AlignItems::Center);
    wrapper->set_justify_content(JustifyContent::Center);

    auto* window = c.create_element<Element>(wrapper, 0, "div");
    window->set_display(Display::Flex);
    window->set_position(Position::Relative);
    window->set_flex(1, 1);
    window->set_flex_basis(100, Unit::Percent);
    window->set_flex_direction(FlexDirection::Column);
    // The window fills narrow screens and stops growing at 700; its height follows its content.
    window->set_width(100, Unit::Percent);
    window->set_max_width(700);
    window->set_height_auto();
    window->set_margin_auto();
    window->set_border_width(theme::border_width);
    window->set_border_radius(theme::border_radius_lg);
    window->set_border_color(border);
    window->set_background_color(theme::color::ModalOverlay);
    return window;
}

} // namespace quorixui::modals
