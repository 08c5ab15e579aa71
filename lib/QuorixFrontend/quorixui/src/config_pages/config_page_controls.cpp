// The controls page: header, body and footer renders for single-player and multiplayer modes, the
// players overview, the binding rows and the actions that drive the input layer.
#include "quorixui/config_page_controls.h"

#include "quorixui/assign_players_modal.h"
#include "quorixui/config_modal_seam.h"
#include "quorixui/player_card.h"
#include "quorixui/tabbed_modal.h"
#include "quorixui/ui_context.h"

#include "quorixinput/players.h"
#include "quorixinput/profiles.h"
#include "quorixinput/scan.h"

#include <map>

namespace quorixui {

using quorixinput::DeviceType;
using quorixinput::GameInput;
using quorixinput::InputField;

namespace {

// Characters of the edited profile's name the header shows in its one line.
constexpr std::size_t editing_name_limit = 48;

} // namespace

// The page that force_update_controls_page reaches, or null. The most recently built page replaces
// an earlier one.
ConfigPageControls* controls_page_instance = nullptr;
// Held for as long as the pointer is in use, not just while it is read. The destructor takes it
// too, so a page cannot go away in the middle of a forced update.
std::mutex controls_page_mutex;

// Returns false when no page exists. The call on the page happens under the lock, so force_update
// must not lock this mutex again: std::mutex is not recursive.
bool force_update_controls_page() {
    std::lock_guard lock(controls_page_mutex);
    if (controls_page_instance == nullptr)
        return false;
    controls_page_instance->force_update();
    return true;
}

ConfigPageControls::ConfigPageControls(ResourceId id, Element* parent) : ConfigPage(id, parent, 0) {
    // The mode is read once and then kept by the page. Single-player starts with editing_player
    // set, so it opens straight on the bindings; multiplayer starts on the players overview.
    const bool single_player = quorixinput::is_single_player_mode();
    multiplayer = !single_player;
    editing_player = single_player;
    player_count = single_player ? 1 : quorixinput::get_max_players();
    set_as_navigation_container(NavigationType::Vertical);
    set_name("ConfigPageControls");
    render_header();
    render_body();
    render_footer();
    // Published last: a render that throws leaves no pointer to a page whose destructor never runs.
    std::lock_guard lock(controls_page_mutex);
    controls_page_instance = this;
}

ConfigPageControls::~ConfigPageControls() {
    std::lock_guard lock(controls_page_mutex);
    // A newer page may already have taken the slot, and its pointer must survive the end of this
    // one.
    if (controls_page_instance == this)
        controls_page_instance = nullptr;
}

// 0 is a controller and 1 a keyboard; 2 is the value that on_profile and on_edit turn away before
// casting to DeviceType. Single-player follows the footer's toggle, multiplayer the device of the
// selected player.
int ConfigPageControls::device_kind() const {
    return multiplayer ? quorixinput::get_player_device_kind(selected_player, false) : sp_device_type;
}

// ---- Update ----

void ConfigPageControls::process_event(const Event& event) {
    if (event.type != EventType::Update)
        return;
    // on_bind only starts a scan, so its end is found by polling here. The flag is cleared first,
    // so the rows are refreshed once per scan.
    if (awaiting_binding_scan && !quorixinput::is_scanning_input()) {
        awaiting_binding_scan = false;
        update_control_mappings();
        // The prompts depend on the menu bindings, so they are drawn again only if the scanned
        // input was one of those.
        if (scanned_menu_input)
            config::get_modal()->render_menu_action_prompts();
    }
    // A changed count asks for a full render. Several requests between two updates merge: going
    // from 5 to 8 renders once. Relaxed order is enough because the number itself is the whole
    // message.
    const std::int32_t count = update_count.load(std::memory_order_relaxed);
    if (count != last_update_count) {
        // Stored before rendering, so a request made during the render is still seen at the next
        // update.
        last_update_count = count;
        render_header();
        render_body();
        render_footer();
    }
    // Queued on each pass to keep the polling for scans and render requests alive.
    queue_update();
}

// ---- Game input groups ----

void ConfigPageControls::build_game_input_contexts() {
    // The groups are rebuilt from nothing, which invalidates pointers handed out earlier by
    // get_game_input_contexts.
    input_contexts.contexts.clear();
    menu_input_contexts.contexts.clear();
    menu_input_contexts.name = "Menu Inputs";
    extra_input_groups.clear();
    for (std::uint32_t i = 0; i < quorixinput::game_input_count; ++i) {
        const auto input = static_cast<GameInput>(i);
        // Hidden inputs get no context and therefore no row, description or binding lookup.
        if (quorixinput::is_game_input_hidden(input))
            continue;
        GameInputContext context{quorixinput::get_game_input_name(input),
                                 quorixinput::get_game_input_description(input), input,
                                 quorixinput::is_input_clearable(input)};
        (quorixinput::is_menu_input(input) ? menu_input_contexts : input_contexts).contexts.push_back(context);
    }
}

// The pointers lead into the group vectors and hold until the next build_game_input_contexts. Game
// inputs come first, then menu inputs, then the extra groups.
std::vector<GameInputContext*> ConfigPageControls::get_game_input_contexts() {
    std::vector<GameInputContext*> out;
    auto add = [&out](GameInputGroup& group) {
        for (GameInputContext& context : group.contexts)
            out.push_back(&context);
    };
    add(input_contexts);
    add(menu_input_contexts);
    for (GameInputGroup& group : extra_input_groups)
        add(group);
    return out;
}

// Returns null for an input without a context, such as a hidden one, so the caller has to check.
GameInputContext* ConfigPageControls::find_game_input_context(GameInput input) {
    for (GameInputContext* context : get_game_input_contexts())
        if (context->input == input)
            return context;
    return nullptr;
}

// ---- Header, body, footer ----

void ConfigPageControls::render_header() {
    if (!multiplayer) {
        remove_header();
        return;
    }
    ConfigHeaderFooter* bar = add_header();
    bar->set_as_navigation_container(NavigationType::Horizontal);
    ContextId context = get_current_context();
    if (editing_player) {
        // The profile's name in the header's one line, however long the player made it.
        const std::string text =
            "Editing: " + one_line_text(quorixinput::get_profile_name(selected_profile), editing_name_limit);
        // The header's elements are created once and afterwards shown or hidden. Setting the text
        // only when it differs from the remembered one avoids needless updates.
        if (editing_label == nullptr)
            editing_label = context.create_element<Label>(bar->left, text, LabelStyle::Large);
        else if (text != editing_label_text)
            editing_label->set_text(text);
        editing_label_text = text;
        editing_label->show();
        if (go_back_button == nullptr) {
            go_back_button = context.create_element<Button>(bar->right, "Go back", ButtonStyle::Tertiary);
            go_back_button->set_as_primary_focus(true);
            // Added only when the button is created; adding it on each render would make one press
            // call on_go_back several times.
            go_back_button->add_pressed_callback([this] { on_go_back(); });
        }
        go_back_button->show();
        if (assign_players_button != nullptr)
            assign_players_button->hide();
    } else {
        if (editing_label != nullptr)
            editing_label->hide();
        if (assign_players_button == nullptr) {
            assign_players_button = context.create_element<Button>(bar->right, "Assign players", ButtonStyle::Primary);
            assign_players_button->set_name("AssignPlayersButton");
            assign_players_button->set_as_primary_focus(true);
            assign_players_button->add_pressed_callback([this] { on_assign(); });
        }
        // The two buttons share the right side of the bar, so showing one goes with hiding the
        // other.
        if (go_back_button != nullptr)
            go_back_button->hide();
        assign_players_button->show();
    }
}

void ConfigPageControls::render_body() {
    if (multiplayer && !editing_player) {
        // Hidden but not cleared, so description_element stays valid while the overview is shown.
        body->right->set_display(Display::None);
        render_body_players();
        return;
    }
    body->right->set_display(Display::Flex);
    body->set_as_navigation_container(NavigationType::Horizontal);
    render_control_mappings();
    // This destroys the previous description element, so the pointer is replaced straight away.
    body->right->clear_children();
    description_element = get_current_context().create_element<Element>(body->right, 0, "p", true);
    description_element->set_text("");
}

void ConfigPageControls::render_footer() {
    if (multiplayer && !editing_player) {
        // The overview has no footer, as device choice and reset apply to a profile being edited.
        remove_footer();
        return;
    }
    ConfigHeaderFooter* bar = add_footer();
    bar->set_as_navigation_container(NavigationType::Horizontal);
    bar->left->clear_children();
    // Clearing the children destroyed the old toggle. In multiplayer no new one is made, so the
    // pointer must not keep its old value.
    device_toggle = nullptr;
    ContextId context = get_current_context();
    if (!multiplayer) {
        device_toggle = context.create_element<IconToggle>(bar->left, "icons/Cont.svg", "icons/Keyboard.svg", 1u);
        // The state is set before the callback is added, so restoring it does not count as a
        // switch by the user.
        device_toggle->set_checked(sp_device_type == 1);
        device_toggle->add_checked_callback([this](bool checked) { on_device_toggle(checked); });
    }
    bar->right->clear_children();
    reset_button = context.create_element<Button>(bar->right, "Reset to defaults", ButtonStyle::Warning);
    reset_button->add_pressed_callback([this] { on_reset(); });
}

void ConfigPageControls::render_body_players() {
    body->set_as_navigation_container(NavigationType::Horizontal);
    body->set_max_height(100, Unit::Percent);
    Element* left = body->left;
    left->clear_children();
    // The cards and rows were destroyed with the children, so the lists pointing at them are
    // emptied too.
    player_cards.clear();
    input_rows.clear();
    input_row_wrappers.clear();
    left->set_display(Display::Block);
    left->set_padding_top(0);
    left->set_padding_bottom(0);
    left->set_padding_left(64);
    left->set_padding_right(64);
    left->set_as_navigation_container(NavigationType::GridVertical);
    left->set_position(Position::Relative);
    left->set_height_auto();
    left->set_max_height(100, Unit::Percent);
    left->set_overflow_y(Overflow::Auto);

    // With no players the loop would create no row, and the margin reset after it would use a null
    // pointer.
    if (player_count == 0)
        return;
    ContextId context = get_current_context();
    Element* row = nullptr;
    // Lays the cards out in rows of four. Six players give a full row and then cards 4 and 5
    // followed by two spacers; three players give a single row of three cards.
    for (std::uint64_t start = 0; start < player_count; start += 4) {
        row = context.create_element<Element>(left, 0, "div");
        row->set_as_navigation_container(NavigationType::GridHorizontal);
        row->set_display(Display::Flex);
        row->set_flex_direction(FlexDirection::Row);
        row->set_justify_content(JustifyContent::Center);
        row->set_align_items(AlignItems::Center);
        row->set_width(100, Unit::Percent);
        row->set_height_auto();
        row->set_gap(64);
        // Pulls the following row up by 64; the last row has none after it and is set back to 0
        // below the loop.
        row->set_margin_bottom(-64);
        for (std::uint64_t e = start; e < start + 4; ++e) {
            // Up to four players need no spacers, so the single row stays centred.
            if (player_count < 5 && e >= player_count)
                break;
            if (e < player_count || e < 4 || player_count < 5) {
                auto* card = context.create_element<PlayerCard>(row, static_cast<int>(e), false);
                card->on_profile_changed = [this](int player, int profile) { on_profile(player, profile); };
                card->on_edit_profile = [this](int player) { on_edit(player); };
                if (e == 0)
                    card->set_as_primary_focus(true);
                player_cards.push_back(card);
            } else {
                // Takes the place of a missing card, which keeps the cards of the last row in line
                // with the columns above.
                Element* spacer = context.create_element<Element>(row, 0, "div");
                spacer->set_width(256);
            }
        }
    }
    row->set_margin_bottom(0);

    // A one-time request from on_go_back that returns focus to the card whose profile was being
    // edited. The index is checked against the cards just built, and the card does the focusing in
    // its own next update.
    if (focus_selected_player_card) {
        focus_selected_player_card = false;
        if (selected_player >= 0 && static_cast<std::size_t>(selected_player) < player_cards.size()) {
            PlayerCard* card = player_cards[static_cast<std::size_t>(selected_player)];
            card->focus_edit_on_update = true;
            card->queue_update();
        }
    }
}

void ConfigPageControls::render_control_mappings() {
    Element* left = body->left;
    left->clear_children();
    player_cards.clear();
    left->set_display(Display::Block);
    left->set_padding(0);
    left->set_as_navigation_container(NavigationType::Vertical);
    left->set_position(Position::Relative);
    left->set_height(100, Unit::Percent);
    left->set_max_height(100, Unit::Percent);
    left->set_overflow_y(Overflow::Auto);

    ContextId context = get_current_context();
    Element* scroll = context.create_element<Element>(left, 0, "div");
    scroll->set_display(Display::Block);
    scroll->set_width(100, Unit::Percent);
    scroll->set_max_height(100, Unit::Percent);
    scroll->set_overflow_y(Overflow::Scroll);
    scroll->set_as_navigation_container(NavigationType::GridVertical);
    scroll->set_padding_left(8);
    scroll->set_padding_right(8);
    scroll->set_name("Mappings Scroll Container");

    input_rows.clear();
    build_game_input_contexts();
    // Single-player derives the profile from the chosen device; multiplayer keeps the one picked
    // in on_edit.
    if (!multiplayer)
        selected_profile =
            sp_device_type == 1 ? quorixinput::get_sp_keyboard_profile() : quorixinput::get_sp_controller_profile();
    input_row_wrappers.clear();

    // Decides the order of the groups on the page; empty ones are skipped below and get no
    // wrapper.
    std::vector<GameInputGroup*> groups = {&input_contexts, &menu_input_contexts};
    for (GameInputGroup& group : extra_input_groups)
        groups.push_back(&group);
    for (GameInputGroup* group : groups) {
        if (group->contexts.empty())
            continue;
        auto* wrapper =
            context.create_element<GameInputRowsWrapper>(scroll, group->name, group == &menu_input_contexts);
        input_row_wrappers.push_back(wrapper);
        for (const GameInputContext& game_input : group->contexts) {
            // Copied so that the description callback holds a value and not a reference into the
            // contexts, which the next build replaces.
            const GameInput input = game_input.input;
            auto* row = context.create_element<GameInputRow>(
                wrapper, game_input, [this, input] { on_description(input); },
                [this](GameInput in, int index) { on_bind(in, index); },
                [this](GameInput in, bool reset) { on_clear(in, reset); });
            row->set_as_navigation_container(NavigationType::GridHorizontal);
            input_rows.push_back(row);
        }
    }

    // Has to follow the loop, since it fills in the bindings of the rows created there.
    update_control_mappings();

    // Set by on_edit to move focus to the first binding once. If there are no rows, the request
    // stays pending for a later render.
    if (focus_first_binding && !input_rows.empty()) {
        const auto& buttons = input_rows.front()->get_binding_buttons();
        if (!buttons.empty())
            buttons.front()->focus();
        focus_first_binding = false;
    }
}

// Refreshes the existing rows in place, which is enough after a bind, clear, reset or device
// switch. In single-player it also picks the profile again, so a device switch changes what is
// shown without a full render.
void ConfigPageControls::update_control_mappings() {
    if (!multiplayer) {
        selected_player = 0;
        selected_profile =
            sp_device_type == 1 ? quorixinput::get_sp_keyboard_profile() : quorixinput::get_sp_controller_profile();
    } else if (!editing_player) {
        // The players overview has no binding rows to refresh.
        return;
    }

    const bool keyboard = device_kind() == 1;
    for (GameInputRowsWrapper* wrapper : input_row_wrappers) {
        // Margins are cleared first because the first and last visible group can change when the
        // menu group is shown or hidden.
        wrapper->set_margin_top(0);
        wrapper->set_margin_bottom(0);
        if (wrapper->is_menu_input_group) {
            if (keyboard)
                wrapper->hide();
            else
                wrapper->show();
        }
    }
    GameInputRowsWrapper* first = nullptr;
    GameInputRowsWrapper* last = nullptr;
    // Finds the outermost visible groups. With a keyboard the menu group is hidden, so the game
    // inputs may be both first and last and get both margins; with a controller the menu group can
    // be last.
    for (GameInputRowsWrapper* wrapper : input_row_wrappers) {
        if (wrapper->get_display() == Display::None)
            continue;
        if (first == nullptr)
            first = wrapper;
        last = wrapper;
    }
    if (first != nullptr)
        first->set_margin_top(8);
    if (last != nullptr)
        last->set_margin_bottom(8);

    std::map<GameInput, std::vector<InputField>> bindings;
    for (GameInputContext* context : get_game_input_contexts()) {
        // Collects the two bindings of an input, slot 0 before slot 1.
        auto& list = bindings[context->input];
        list.clear();
        list.push_back(quorixinput::read_input_binding(selected_profile, context->input, 0));
        list.push_back(quorixinput::read_input_binding(selected_profile, context->input, 1));
    }
    for (GameInputRow* row : input_rows) {
        const auto it = bindings.find(row->get_input());
        if (it != bindings.end())
            row->update_bindings(it->second);
    }
}

// ---- Actions ----

void ConfigPageControls::on_go_back() {
    editing_player = false;
    focus_selected_player_card = true;
    // Asks for a render at the next update instead of rendering inside the button's callback.
    update_count.fetch_add(1, std::memory_order_relaxed);
}

void ConfigPageControls::on_assign() {
    // Assignment starts only if players are still lacking; the modal opens in either case.
    if (!quorixinput::has_enough_players())
        quorixinput::start_player_assignment();
    open_assign_players_modal();
}

void ConfigPageControls::on_profile(int player, int profile) {
    const int kind = quorixinput::get_player_device_kind(player, false);
    if (kind != 2)
        quorixinput::set_player_profile(player, profile, static_cast<DeviceType>(kind));
}

void ConfigPageControls::on_edit(int player) {
    selected_player = player;
    const int kind = quorixinput::get_player_device_kind(player, false);
    // Without a usable device kind there is no profile to look up, so the page stays on the
    // overview.
    if (kind == 2)
        return;
    selected_profile = quorixinput::get_player_profile(player, static_cast<DeviceType>(kind));
    editing_player = true;
    focus_first_binding = true;
    // The render must wait for the next update: it clears the player cards, among them the one
    // whose callback is running now.
    update_count.fetch_add(1, std::memory_order_relaxed);
}

void ConfigPageControls::on_device_toggle(bool checked) {
    sp_device_type = checked ? 1 : 0;
    update_control_mappings();
}

void ConfigPageControls::on_reset() {
    // Resets the whole profile to the defaults for the current device, while on_clear deals with a
    // single input.
    quorixinput::reset_profile_bindings(selected_profile, static_cast<DeviceType>(device_kind()));
    update_control_mappings();
}

void ConfigPageControls::on_description(GameInput input) {
    // Still null until the first render_body has built the rows, because the description is
    // created after them.
    if (description_element == nullptr)
        return;
    const GameInputContext* context = find_game_input_context(input);
    description_element->set_text(context != nullptr ? context->description : std::string());
}

void ConfigPageControls::on_bind(GameInput input, int index) {
    quorixinput::start_scanning_input(selected_player, input, index, static_cast<DeviceType>(device_kind()));
    // The scan finishes later, so process_event needs this flag to know that it should watch for
    // the end.
    awaiting_binding_scan = true;
    // Remembered here because the input is no longer at hand when the scan ends.
    scanned_menu_input = quorixinput::is_menu_input(input);
}

void ConfigPageControls::on_clear(GameInput input, bool reset) {
    // Reset restores the input's defaults, which depend on the device; clear removes its bindings
    // and needs no device.
    if (reset)
        quorixinput::reset_input_bindings(selected_profile, static_cast<DeviceType>(device_kind()), input);
    else
        quorixinput::clear_input_bindings(selected_profile, input);
    update_control_mappings();
}

} // namespace quorixui
