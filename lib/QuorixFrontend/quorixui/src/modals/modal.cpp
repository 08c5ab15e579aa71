// The modal: layout, menu-action bindings, the prompt bar and its per-frame device poll, open and close.
#include "quorixui/modal.h"

#include "quorixui/ui_context.h"
#include "shown_contexts.h"

#include "quorixinput/players.h"
#include "quorixinput/profiles.h"

#include <array>

namespace quorixui {

using theme::color;

namespace {

// Runs a full-size modal window whose actions are looked up in a map of callbacks and labels, and
// shows a bar of input prompts for the labelled ones. Menu events go through that map, while each
// update compares the active device and profile with those last drawn and redraws the bar if they
// differ. Opening and closing show or hide the modal's context along with the element itself.
// Device 0 stands for a controller, 1 for a keyboard and 2 for none, which leaves the bar empty.
struct PromptTarget {
    int device = 2;
    int profile = -1;
};

// Single-player mode follows the input mode; otherwise player 0's committed device.
PromptTarget choose_prompt_target() {
    if (quorixinput::is_single_player_mode()) {
        if (is_controller_navigation_active())
            return {0, quorixinput::get_sp_controller_profile()};
        return {1, quorixinput::get_sp_keyboard_profile()};
    }
    const int device = quorixinput::get_player_device_kind(0, false);
    // With no committed device there is no profile to look up, so this returns early instead of
    // casting 2 to a DeviceType.
    if (device == 2)
        return {2, -1};
    return {device, quorixinput::get_player_profile(0, static_cast<quorixinput::DeviceType>(device))};
}

// Prompts appear in this fixed sequence, whatever order the actions were bound in. An action
// absent from the list can still run its callback but gets no prompt.
constexpr std::array<MenuAction, 6> prompt_order = {MenuAction::Accept,  MenuAction::Back,     MenuAction::Toggle,
                                                    MenuAction::TabLeft, MenuAction::TabRight, MenuAction::Apply};

void set_inset_zero(Style& s) {
    s.set_inset(0);
}

} // namespace

ModalOverlay::ModalOverlay(ResourceId id, Element* parent, Element* owner)
    : Element(id, parent,
              event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                  event_bit(EventType::Enable),
              "div"),
      modal(owner) {
    set_display(Display::Block);
    set_position(Position::Absolute);
    set_inset_zero(*this);
    set_background_color(color::BGOverlay);
}

// Nests the elements as overlay, padded wrapper, window, then header and body. The prompt bar
// isn't built here; the first render creates it under the overlay, outside the window.
Modal::Modal(ResourceId id, Document* parent, ContextId ctx, ModalType type)
    : Element(id, parent, event_bit(EventType::MenuAction), "div"), modal_type(type), context(ctx) {
    set_display(Display::None);
    set_position(Position::Absolute);
    set_inset_zero(*this);

    ContextId current = get_current_context();
    overlay = current.create_element<ModalOverlay>(this, this);

    auto* wrapper = current.create_element<Element>(overlay, 0, "div");
    wrapper->set_display(Display::Flex);
    wrapper->set_position(Position::Absolute);
    set_inset_zero(*wrapper);
    wrapper->set_padding(64);
    wrapper->set_align_items(AlignItems::Center);
    wrapper->set_justify_content(JustifyContent::Center);

    window = current.create_element<Element>(wrapper, 0, "div");
    window->set_display(Display::Flex);
    window->set_position(Position::Relative);
    window->set_flex(1, 1);
    window->set_flex_basis(100, Unit::Percent);
    window->set_flex_direction(FlexDirection::Column);
    window->set_width(100, Unit::Percent);
    window->set_max_width(1920);
    window->set_height(100, Unit::Percent);
    window->set_margin_auto();
    window->set_border_width(theme::border_width);
    window->set_border_radius(theme::border_radius_lg);
    window->set_border_color(color::Border);
    window->set_background_color(color::ModalOverlay);
    window->set_as_navigation_container(NavigationType::Vertical);
    window->set_nav_wrapping(true);

    header = current.create_element<ConfigHeaderFooter>(window, true);
    header->set_padding_top(0);
    header->set_padding_bottom(0);
    header->set_padding_left(8);
    header->set_padding_right(8);
    header->set_border_top_left_radius(theme::border_radius_lg);
    header->set_border_top_right_radius(theme::border_radius_lg);

    body = current.create_element<Element>(window, 0, "div");
    body->set_display(Display::Flex);
    body->set_position(Position::Relative);
    body->set_flex(1, 1);
    body->set_flex_basis_auto();
    body->set_flex_direction(FlexDirection::Row);
    body->set_width(100, Unit::Percent);

    // Toggle closes the modal by default; binding it again replaces this callback and label.
    bind_menu_action(
        MenuAction::Toggle, [this] { close(); }, "Close");
}

Modal::~Modal() = default;

// Stores the binding without redrawing, so a changed label isn't visible until the next render.
// Use set_menu_action when the bar should change at once.
void Modal::bind_menu_action(MenuAction action, std::function<void()> callback, std::string label) {
    menu_actions[action] = MenuActionBinding{std::move(callback), std::move(label)};
}

void Modal::set_menu_action(MenuAction action, std::function<void()> callback, std::string label) {
    bind_menu_action(action, std::move(callback), std::move(label));
    render_menu_action_prompts();
}

// Creates the bar on the first call and only empties it on later ones, then adds one prompt for
// each action that has a label and a usable binding. New elements come from the current context,
// so one must be open.
void Modal::render_menu_action_prompts() {
    ContextId current = get_current_context();
    if (prompt_bar) {
        prompt_bar->clear_children();
    } else {
        prompt_bar = current.create_element<Element>(overlay, 0, "div");
        prompt_bar->set_position(Position::Absolute);
        prompt_bar->set_bottom(0);
        prompt_bar->set_margin_left_auto();
        prompt_bar->set_margin_right_auto();
        prompt_bar->set_padding_left(64);
        prompt_bar->set_padding_right(64);
        prompt_bar->set_width(100, Unit::Percent);
        prompt_bar->set_max_width(2048);
        prompt_bar->set_height(64);
        prompt_bar->set_display(Display::Flex);
        prompt_bar->set_justify_content(JustifyContent::FlexStart);
        prompt_bar->set_align_items(AlignItems::Center);
        prompt_bar->set_gap(32);
    }

    const PromptTarget target = choose_prompt_target();
    // Recorded before the early return below, so that having no device also counts as drawn and
    // the update handler doesn't redraw on every frame.
    prompt_device = target.device;
    prompt_profile = target.profile;
    if (target.device == 2)
        return;

    for (MenuAction action : prompt_order) {
        const auto it = menu_actions.find(action);
        // An empty label hides the prompt while its callback stays active.
        if (it == menu_actions.end() || it->second.label.empty())
            continue;
        const quorixinput::GameInput input = get_menu_action_input(action);
        if (input == quorixinput::GameInput::COUNT)
            continue;
        std::vector<quorixinput::InputField> kept;
        // Both binding slots are read, so an action bound to two inputs shows two glyphs after one
        // label.
        for (std::size_t slot = 0; slot < 2; ++slot) {
            const quorixinput::InputField field = quorixinput::read_input_binding(target.profile, input, slot);
            if (field.input_type == quorixinput::input_type_none)
                continue;
            // Keyboard keys reserved for the menus are left out of the prompt, even if the profile
            // binds them to this action.
            if (field.input_type == quorixinput::input_type_keyboard && is_reserved_menu_scancode(field.input_id)) {
                continue;
            }
            kept.push_back(field);
        }
        // If neither slot yields an input, no prompt is made, which avoids a label with nothing
        // after it.
        if (kept.empty())
            continue;

        auto* prompt = current.create_element<Element>(prompt_bar, 0, "span");
        prompt->set_display(Display::Flex);
        prompt->set_flex_direction(FlexDirection::Row);
        prompt->set_align_items(AlignItems::Center);
        prompt->set_gap(4);
        prompt->set_color(color::TextA80);
        current.create_element<Label>(prompt, it->second.label + ":", theme::Typography::LabelSmall);
        for (const quorixinput::InputField& field : kept) {
            auto* glyph = current.create_element<Label>(prompt, field.to_string(), theme::Typography::LabelSmall);
            // The field's text is drawn in the prompt font, with normal style and weight 400 set
            // explicitly rather than taken from the label's typography.
            glyph->set_font_family("promptfont");
            glyph->set_font_style(FontStyle::Normal);
            glyph->set_font_weight(400);
        }
    }
}

void Modal::process_event(const Event& event) {
    switch (event.type) {
    case EventType::MenuAction: {
        const auto it = menu_actions.find(std::get<EventMenuAction>(event.variant).action);
        // Actions without a binding, or bound to an empty function, are ignored; calling an empty
        // std::function would throw.
        if (it != menu_actions.end() && it->second.callback)
            it->second.callback();
        break;
    }
    case EventType::Update:
        if (is_open) {
            const PromptTarget target = choose_prompt_target();
            // Redraws only on a change, such as moving from keyboard to controller or switching
            // profile, so the elements aren't rebuilt every frame.
            if (target.device != prompt_device || target.profile != prompt_profile)
                render_menu_action_prompts();
        }
        // Queued even while the modal is closed, so the polling continues and open doesn't have to
        // restart it.
        queue_update();
        break;
    default: break;
    }
}

void Modal::open() {
    // Skipping a context that is already shown makes a second open harmless.
    if (!is_context_shown(context))
        show_context(context);
    is_open = true;
    set_display(Display::Block);
}

bool Modal::close() {
    if (is_context_shown(context)) {
        set_display(Display::None);
        hide_context(context);
    }
    is_open = false;
    // Runs last, so the callback sees the modal already hidden and marked closed. It also runs
    // when close is called on a modal that wasn't shown.
    if (on_close_callback)
        on_close_callback();
    return true;
}

} // namespace quorixui
