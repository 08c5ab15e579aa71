// The assign-players modal: layout, rows of cards, the focus sink, the footer buttons, per-frame polling
// of the assignment, and opening and closing from any thread.
#include "quorixui/assign_players_modal.h"

#include "dialog_frame.h"
#include "quorixui/ui_context.h"
#include "shown_contexts.h"
#include "ui_thread.h"

#include "quorixinput/players.h"
#include "trellis/context.h"
#include "trellis/element_document.h"

#include <string>

namespace quorixui {

using theme::color;

namespace {

// Shows a window in its own context where players are matched to devices, and keeps it in step
// with the assignment state held by quorixinput. The init function builds the one modal into that
// context, and the open and close functions reach it through the file-level pointer on the UI
// thread. Opening rebuilds the cards, sets the buttons and queues the first update; each update
// then polls quorixinput and queues the next until the modal is closed. An invisible focus sink
// holds focus while the footer buttons can't be used.
ContextId assign_players_context;
AssignPlayersModal* assign_players_modal = nullptr;

// Compares against the focused element of the owning context. An element not yet attached to a
// document or context counts as unfocused, which avoids following a null pointer.
bool has_focus(const Element* element) {
    trellis::Element* base = element->get_base();
    if (!base || !base->GetOwnerDocument() || !base->GetOwnerDocument()->GetOwnerContext())
        return false;
    return base->GetOwnerDocument()->GetOwnerContext()->GetFocusElement() == base;
}

Container* make_footer_group(Element* footer, JustifyContent justify) {
    auto* group = get_current_context().create_element<Container>(footer, FlexDirection::Row, justify);
    group->set_align_items(AlignItems::Center);
    group->set_width_auto();
    group->set_height_auto();
    group->set_flex_basis_auto();
    group->set_gap(12);
    return group;
}

} // namespace

AssignPlayersModal::AssignPlayersModal(ResourceId id, Document* parent)
    : Element(id, parent, event_bit(EventType::MenuAction), "div") {
    set_name("AssignPlayersModal");
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Column);
    set_background_color(color::Transparent);
    set_display(Display::None);
    set_as_navigation_container(NavigationType::Geometric);

    ContextId c = get_current_context();
    Element* window = modals::build_dialog_window(this, color::Border);
    window->set_gap(20);

    // The sink takes no space in the window and can't be seen, yet can hold focus. It is needed
    // because all three footer buttons are disabled while an assignment still lacks players.
    focus_sink = c.create_element<Element>(window, 0, "button");
    focus_sink->set_position(Position::Absolute);
    focus_sink->set_width(0);
    focus_sink->set_height(0);
    focus_sink->set_opacity(0);
    focus_sink->enable_focus();

    auto* title = c.create_element<Element>(window, 0, "div");
    title->set_display(Display::Block);
    title->set_width(100, Unit::Percent);
    title->set_height_auto();
    title->set_padding_top(16);
    title->set_padding_left(20);
    title->set_padding_right(20);
    c.create_element<Label>(title, "Assign Players", LabelStyle::Large);

    cards_container = c.create_element<Element>(window, 0, "div");
    cards_container->set_width(100, Unit::Percent);
    cards_container->set_padding_left(20);
    cards_container->set_padding_right(20);
    cards_container->set_padding_top(0);
    cards_container->set_padding_bottom(0);

    auto* footer = c.create_element<Element>(window, 0, "div");
    footer->set_display(Display::Flex);
    footer->set_position(Position::Relative);
    footer->set_flex_direction(FlexDirection::Row);
    footer->set_as_navigation_container(NavigationType::Horizontal);
    footer->set_align_items(AlignItems::Center);
    footer->set_justify_content(JustifyContent::SpaceBetween);
    footer->set_width(100, Unit::Percent);
    footer->set_height_auto();
    footer->set_padding_top(0);
    footer->set_padding_bottom(20);
    footer->set_padding_left(20);
    footer->set_padding_right(20);

    Container* left = make_footer_group(footer, JustifyContent::FlexStart);
    keep_button = c.create_element<Button>(left, "Keep players", ButtonStyle::Tertiary);
    keep_button->set_name("KeepPlayersButton");
    // The footer buttons start disabled; update_buttons and the per-frame update enable them once
    // the assignment state is known.
    keep_button->set_enabled(false);
    keep_button->add_pressed_callback([] { quorixinput::stop_player_assignment(); });

    Container* right = make_footer_group(footer, JustifyContent::FlexEnd);
    retry_button = c.create_element<Button>(right, "Retry", ButtonStyle::Warning);
    retry_button->set_name("RetryPlayerAssignmentButton");
    retry_button->set_enabled(false);
    retry_button->add_pressed_callback([this] {
        // Focus goes to the sink before update_buttons disables Retry, the button that was just
        // pressed, so focus isn't left on a disabled element.
        focus_sink->set_enabled(true);
        focus_sink->set_focus(Focus::Auto);
        focus_sink->focus();
        quorixinput::start_player_assignment();
        update_buttons();
    });
    confirm_button = c.create_element<Button>(right, "Confirm", ButtonStyle::Primary);
    confirm_button->set_name("ConfirmPlayerAssignmentButton");
    confirm_button->set_enabled(false);
    confirm_button->add_pressed_callback([] { quorixinput::commit_player_assignment(); });

    // The open and close functions act on the most recently constructed modal.
    assign_players_modal = this;
}

AssignPlayersModal::~AssignPlayersModal() {
    // Clears the pointer only if it still names this instance, so destroying an older modal
    // doesn't unregister a newer one.
    if (assign_players_modal == this)
        assign_players_modal = nullptr;
}

// Recreates the cards from the current player limit, four to a row. It needs an open context,
// because the elements are created through the current one.
void AssignPlayersModal::rebuild_player_cards() {
    // player_cards points at children of the container, so both are emptied together; otherwise
    // the update loop would use pointers to removed cards.
    cards_container->clear_children();
    player_cards.clear();

    const int n = static_cast<int>(quorixinput::get_max_players());
    // Twelve players fill three rows. The thirteenth starts a fourth, and from there the list is
    // capped at 528 high and gains padding and visible borders at top and bottom.
    const bool scrolls = n >= 13;
    cards_container->set_overflow_y(Overflow::Auto);
    cards_container->set_max_height(scrolls ? 528.0f : 1080.0f);
    cards_container->set_padding_top(scrolls ? 20.0f : 0.0f);
    cards_container->set_padding_bottom(scrolls ? 20.0f : 0.0f);
    cards_container->set_border_top_width(scrolls ? theme::border_width : 0.0f);
    cards_container->set_border_bottom_width(scrolls ? theme::border_width : 0.0f);
    cards_container->set_border_color(scrolls ? color::Border : color::Transparent);

    ContextId c = get_current_context();
    Element* row = nullptr;
    for (int i = 0; i < n; ++i) {
        // A new row starts at indexes 0, 4, 8 and so on; card 5 lands in PlayerCardRowWrapper1.
        if (i % 4 == 0) {
            row = c.create_element<Element>(cards_container, 0, "div");
            row->set_name("PlayerCardRowWrapper" + std::to_string(i / 4));
            row->set_display(Display::Flex);
            row->set_flex_direction(FlexDirection::Row);
            row->set_justify_content(JustifyContent::SpaceBetween);
            row->set_align_items(AlignItems::Center);
            row->set_width(100, Unit::Percent);
            row->set_gap(12);
            row->set_as_navigation_container(NavigationType::Horizontal);
        }
        auto* card = c.create_element<PlayerCard>(row, i, true);
        // The negative top margin offsets the equal top padding, so a card's padding overlaps the
        // space above it instead of adding to the row spacing.
        if (scrolls) {
            card->set_margin_top(-20);
            card->set_padding_top(20);
            card->set_padding_bottom(20);
        } else if (i + 4 < n) {
            // Without scrolling, only a card with another directly below it gets bottom padding.
            // With 8 players that is cards 0 to 3, and the last row adds no space under itself.
            card->set_padding_bottom(20);
        }
        player_cards.push_back(card);
    }
    // Empty 128-wide fillers complete a partial last row, so SpaceBetween keeps its cards under
    // the columns above. With 6 players, 6 % 4 is 2 and two fillers are added. A single row of up
    // to 4 has nothing to line up with and gets none.
    if (n > 4 && n % 4 != 0) {
        for (int f = 0; f < 4 - n % 4; ++f)
            c.create_element<Element>(row, 0, "div")->set_width(128);
    }
}

// Switches the footer between its two states: Confirm with a disabled Retry during an assignment,
// or Keep and Reassign otherwise. During an assignment the update handler decides when Confirm and
// Retry become enabled, as that changes while players join.
void AssignPlayersModal::update_buttons() {
    if (quorixinput::is_assigning_players()) {
        keep_button->set_display(Display::None);
        keep_button->set_enabled(false);
        retry_button->set_enabled(false);
        retry_button->set_text("Retry");
        confirm_button->set_display(Display::Flex);
    } else {
        keep_button->set_display(Display::Flex);
        retry_button->set_enabled(true);
        retry_button->set_text("Reassign");
        const bool enough = quorixinput::has_enough_players();
        keep_button->set_enabled(enough);
        // Focus lands on a button that is enabled: Keep if the current players suffice, otherwise
        // Reassign.
        if (enough)
            keep_button->focus();
        else
            retry_button->focus();
        confirm_button->set_display(Display::None);
    }
}

void AssignPlayersModal::set_focus_sink_active(bool active) {
    if (active) {
        // The sink is made focusable only on the change from inactive to active, but focus is
        // claimed again on every call, so it can't drift away while players are still needed.
        if (!focus_sink->is_enabled()) {
            focus_sink->set_enabled(true);
            focus_sink->set_focus(Focus::Auto);
        }
        focus_sink->focus();
    } else if (focus_sink->is_enabled() && !has_focus(focus_sink)) {
        focus_sink->set_enabled(false);
        focus_sink->set_focus(Focus::None);
    }
}

void AssignPlayersModal::process_event(const Event& event) {
    // Returning here also skips queue_update, so a closed modal stops polling until it is opened
    // again.
    if (!is_open)
        return;
    switch (event.type) {
    case EventType::MenuAction:
        // Menu actions are ignored while the assignment still needs players, so Back can't end it
        // at that stage.
        if (quorixinput::assignment_needs_players())
            break;
        if (std::get<EventMenuAction>(event.variant).action == MenuAction::Back) {
            // Back takes two presses: the first moves focus to Keep, and the second, with Keep
            // focused, stops the assignment just as pressing that button does.
            if (has_focus(keep_button))
                quorixinput::stop_player_assignment();
            else
                keep_button->focus();
        }
        break;
    case EventType::Update: {
        // The cards are rebuilt when the player limit differs from the number of cards, so a limit
        // changed while the modal is open shows on the next update.
        if (player_cards.empty() || player_cards.size() != quorixinput::get_max_players())
            rebuild_player_cards();
        for (PlayerCard* card : player_cards)
            card->update();
        if (quorixinput::is_assigning_players()) {
            const bool enough = quorixinput::assignment_has_enough_players();
            set_focus_sink_active(!enough);
            confirm_button->set_enabled(enough);
            // After the assignment ends the sink may still be enabled, so it is retired here under
            // the same rule, once it no longer has focus.
            retry_button->set_enabled(enough);
        } else if (focus_sink->is_enabled() && !has_focus(focus_sink)) {
            focus_sink->set_enabled(false);
            focus_sink->set_focus(Focus::None);
        }
        // An update is delivered once per request, so each one has to queue the next to keep the
        // polling going.
        queue_update();
        break;
    }
    default: break;
    }
}

void init_assign_players_modal() {
    modals::note_ui_thread();
    assign_players_context = create_context();
    // Whichever context was open is closed while this one is in use and reopened afterwards, so
    // callers find their own context as they left it. Nothing is reopened if none was open.
    ContextId previous = try_close_current_context();
    assign_players_context.open();
    assign_players_context.create_element<AssignPlayersModal>(assign_players_context.get_root_element());
    assign_players_context.close();
    if (!previous.is_null())
        previous.open();
}

void open_assign_players_modal() {
    // The modal pointer is read inside the posted function, so the check for a missing modal
    // happens on the UI thread at the moment it runs.
    modals::run_on_ui_thread([] {
        AssignPlayersModal* modal = assign_players_modal;
        if (!modal)
            return;
        ContextId previous = try_close_current_context();
        if (!is_context_shown(assign_players_context))
            show_context(assign_players_context);
        assign_players_context.open();
        // The modal must be marked open before its update arrives, as process_event drops events
        // while it is closed. The cards and buttons are refreshed here so the first frame already
        // matches the current assignment.
        modal->set_is_open(true);
        modal->set_display(Display::Block);
        modal->rebuild_player_cards();
        modal->update_buttons();
        modal->queue_update();
        assign_players_context.close();
        if (!previous.is_null())
            previous.open();
    });
}

void close_assign_players_modal() {
    modals::run_on_ui_thread([] {
        AssignPlayersModal* modal = assign_players_modal;
        if (!modal)
            return;
        if (is_context_shown(assign_players_context)) {
            modal->set_display(Display::None);
            hide_context(assign_players_context);
        }
        // Cleared even if the context was already hidden, which ends the update chain in either
        // case.
        modal->set_is_open(false);
    });
}

ContextId get_assign_players_context() {
    return assign_players_context;
}
AssignPlayersModal* get_assign_players_modal() {
    return assign_players_modal;
}

} // namespace quorixui
