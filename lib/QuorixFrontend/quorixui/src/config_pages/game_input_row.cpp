// The rows of the controls page's binding list, their group wrappers and the scroll buffers.
#include "quorixui/game_input_row.h"

#include "quorixui/ui_context.h"

#include <algorithm>

namespace quorixui {

using quorixinput::GameInput;
using quorixinput::InputField;

namespace {
// Focus and hover switch this one state, so whichever event came last decides whether the row is
// highlighted.
constexpr std::string_view active_state = "cont_opt_active";
}

// Negative offsets stretch the box past its parent by the margin on each side. With a margin of 16
// around a row 64 high, the box is 96 high.
ScrollBuffer::ScrollBuffer(ResourceId id, Element* parent, float margin) : Element(id, parent, 0, "div") {
    set_position(Position::Absolute);
    set_top(-margin);
    set_right(-margin);
    set_bottom(-margin);
    set_left(-margin);
    // The box overlaps neighbouring rows, so it must not take pointer events meant for them.
    set_pointer_events(PointerEvents::None);
}

// on_bind and on_clear are called without a check, so both must hold a function; on_hover may be
// empty. Inside this body the name on_hover means the parameter, which has already been moved
// from, not the member.
GameInputRow::GameInputRow(ResourceId id, Element* parent, const GameInputContext& context,
                           std::function<void()> on_hover, std::function<void(GameInput, int)> on_bind,
                           std::function<void(GameInput, bool)> on_clear)
    : Element(id, parent, event_bit(EventType::Hover) | event_bit(EventType::Focus), "div"), input(context.input),
      on_hover(std::move(on_hover)) {
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_direction(FlexDirection::Row);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::SpaceBetween);
    set_width(100, Unit::Percent);
    set_height(64);
    set_padding_top(4);
    set_padding_right(16);
    set_padding_bottom(4);
    set_padding_left(20);
    set_border_radius(theme::border_radius_sm);
    set_background_color(theme::color::Transparent);
    active_style.set_background_color(theme::color::ElevatedSoft);
    add_style(&active_style, active_state);
    set_name("GameInputRow (" + context.name + ")");

    ContextId ui = get_current_context();
    Label* label = ui.create_element<Label>(this, context.name, theme::Typography::LabelMedium);
    label->set_flex_grow(2);
    label->set_flex_shrink(1);
    label->set_flex_basis(300, Unit::Percent);
    label->set_height_auto();

    Element* buttons = ui.create_element<Element>(this, 0, "div");
    buttons->set_display(Display::Flex);
    buttons->set_position(Position::Relative);
    buttons->set_flex_grow(2);
    buttons->set_flex_shrink(1);
    buttons->set_flex_basis(400, Unit::Percent);
    buttons->set_flex_direction(FlexDirection::Row);
    buttons->set_align_items(AlignItems::Center);
    buttons->set_justify_content(JustifyContent::SpaceBetween);
    buttons->set_width(100, Unit::Percent);
    buttons->set_height(56);
    buttons->set_padding_right(12);
    buttons->set_padding_left(4);
    buttons->set_gap(4);

    // The position in binding_buttons equals the binding number k passed to on_bind, and
    // update_bindings relies on the same order. The first button takes the primary focus.
    for (int k = 0; k < 2; ++k) {
        auto* button = ui.create_element<BindingButton>(buttons, "");
        // The input is captured by value, so the callback does not reach back into the row for it.
        button->add_pressed_callback([on_bind, in = input, k] { on_bind(in, k); });
        button->set_name("BindingButton (" + context.name + " Binding " + std::to_string(k) + ")");
        if (k == 0)
            button->set_as_primary_focus(true);
        binding_buttons.push_back(button);
    }

    // Both kinds of button call on_clear, and the flag tells them apart: false for a clearable
    // input, true for one that can only be reset.
    if (context.clearable) {
        clear_button = ui.create_element<IconButton>(this, "icons/Trash.svg", ButtonStyle::Danger, 56);
        clear_button->add_pressed_callback([on_clear, in = input] { on_clear(in, false); });
    } else {
        clear_button = ui.create_element<IconButton>(this, "icons/Reset.svg", ButtonStyle::Warning, 56);
        clear_button->add_pressed_callback([on_clear, in = input] { on_clear(in, true); });
    }

    // Needs one entry per binding button. update_bindings limits its index by the bindings and the
    // buttons, not by this vector, so a third button would need a third entry.
    shown_bindings.assign(2, InputField{});
    scroll_buffer = ui.create_element<ScrollBuffer>(this, 16.0f);
}

GameInputRow::~GameInputRow() = default;

void GameInputRow::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.variant).active;
        set_style_enabled(active_state, active);
        if (active && on_hover)
            on_hover();
        // Scrolls to the buffer rather than the row, so the 16 units around the row are brought
        // into view along with it.
        scroll_buffer->scroll_into_view(false);
        break;
    }
    // Highlights and reports the row as focus does, but leaves the scroll position alone, so the
    // list does not move under the pointer.
    case EventType::Hover: {
        const bool active = std::get<EventHover>(event.variant).active;
        set_style_enabled(active_state, active);
        if (active && on_hover)
            on_hover();
        break;
    }
    default: break;
    }
}

void GameInputRow::update_bindings(const std::vector<InputField>& bindings) {
    // Surplus bindings are ignored, and buttons without a binding stay as they were. Three
    // bindings update both buttons; one binding updates the first and leaves the second's text and
    // recording state unchanged.
    const std::size_t count = std::min(bindings.size(), binding_buttons.size());
    for (std::size_t i = 0; i < count; ++i) {
        // Done before the comparison, so recording also ends when the new binding equals the old
        // one.
        binding_buttons[i]->set_recording(false);
        // The text is rebuilt only when the binding differs from the one last shown.
        if (bindings[i] != shown_bindings[i]) {
            binding_buttons[i]->set_binding(bindings[i].to_string());
            shown_bindings[i] = bindings[i];
        }
    }
}

GameInputRowsWrapper::GameInputRowsWrapper(ResourceId id, Element* parent, const std::string& name,
                                           bool is_menu_input_group)
    : Element(id, parent, 0, "div"), is_menu_input_group(is_menu_input_group) {
    set_display(Display::Block);
    // A group without a name is just a plain block around its rows, with no heading and no heading
    // margins.
    if (name.empty())
        return;
    Label* heading = get_current_context().create_element<Label>(this, name, theme::Typography::LabelSmall);
    heading->set_margin_top(24);
    heading->set_margin_left(20);
    heading->set_margin_bottom(8);
    heading->set_color(theme::color::PrimaryL);
}

} // namespace quorixui
