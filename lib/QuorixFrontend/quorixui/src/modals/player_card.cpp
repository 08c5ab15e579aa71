// The player card: layout of both forms, the controls page's profile chooser, icon states, the spinner,
// the 250 ms pop and the multiplayer pill.
#include "quorixui/player_card.h"

#include "quorixui/pill_button.h"
#include "quorixui/select.h"
#include "quorixui/ui_context.h"

#include "platform/clock.h"
#include "quorixinput/controllers.h"
#include "quorixinput/players.h"
#include "quorixinput/profiles.h"

#include <string>
#include <vector>

namespace quorixui {

using quorixinput::DeviceType;
using theme::color;

// Shows one player's input device as a card, either in a small assign form or in a wide form with
// a profile chooser and an edit button. The constructor lays out the elements; update() then
// re-reads the player state from quorixinput, lets update_icon() pick the icon, and sets rotation,
// scale and colours to match. The card stores no assignment data itself, just icon_state and
// was_being_assigned, which let it notice a change between two calls. Choices made on the card go
// out through on_profile_changed and on_edit_profile, both called with player_index.
PlayerCard::PlayerCard(ResourceId id, Element* parent, int player, bool assign)
    : Element(id, parent, event_bit(EventType::Focus), "div"), player_index(player), assign_mode(assign) {
    const float width = assign_mode ? 128.0f : 256.0f;
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Column);
    set_align_items(AlignItems::FlexStart);
    set_justify_content(JustifyContent::FlexStart);
    set_height_auto();
    set_gap(8);
    set_width(width);

    ContextId context = get_current_context();
    // player_index counts from zero and the caption from one, so index 0 reads "Player 1", or "P1"
    // in the assign form.
    const std::string number = std::to_string(player + 1);
    if (!assign_mode) {
        set_as_navigation_container(NavigationType::GridVertical);
        set_padding_top(64);
        set_padding_bottom(64);
        context.create_element<Label>(this, "Player " + number, LabelStyle::Normal);
    }

    icon_box = context.create_element<Element>(this, 0, "div");
    icon_box->set_display(Display::Flex);
    // Relative positioning makes this box the reference for its absolutely placed children, the
    // "P" tag at the top left and the multiplayer pill at the bottom right.
    icon_box->set_position(Position::Relative);
    icon_box->set_flex_direction(FlexDirection::Column);
    icon_box->set_align_items(AlignItems::Center);
    icon_box->set_justify_content(JustifyContent::Center);
    icon_box->set_width(width);
    icon_box->set_height(width);
    icon_box->set_border_color(color::BorderSoft);
    icon_box->set_border_width(theme::border_width);
    icon_box->set_border_radius(theme::border_radius_sm);
    icon_box->set_background_color(color::Transparent);

    if (assign_mode) {
        auto* tag = context.create_element<Label>(icon_box, "P" + number, LabelStyle::Small);
        tag->set_position(Position::Absolute);
        tag->set_top(8);
        tag->set_left(8);
        tag->set_color(color::TextDim);
    }

    device_icon = context.create_element<Svg>(icon_box, "icons/RecordBorder.svg");
    const float icon_side = assign_mode ? 64.0f : 128.0f;
    device_icon->set_width(icon_side);
    device_icon->set_height(icon_side);
    device_icon->set_color(color::TextDim);
    // Hidden until update_icon() has chosen a source. The wide form does that a few lines below;
    // the assign form first shows its icon when update() runs.
    device_icon->set_display(Display::None);

    if (!assign_mode) {
        update_icon();
        auto* profile_label = context.create_element<Label>(this, "Profile", LabelStyle::Normal);
        profile_label->set_margin_top(8);
        build_profile_chooser();
        edit_profile_button = context.create_element<Button>(this, "Edit Profile", ButtonStyle::Secondary, 48);
        edit_profile_button->set_width(100, Unit::Percent);
        // The callback is looked up at press time, so on_edit_profile may be assigned after
        // construction, and an empty one makes the press do nothing.
        edit_profile_button->add_pressed_callback([this] {
            if (on_edit_profile)
                on_edit_profile(player_index);
        });
        // The second argument false asks for the regular player slots, not the assignment table.
        // Without a valid slot the two controls stay visible but disabled.
        const bool has_slot = quorixinput::is_player_index_valid(player_index, false);
        profile_select->set_enabled(has_slot);
        edit_profile_button->set_enabled(has_slot);
    }
}

PlayerCard::~PlayerCard() = default;

// Fills the chooser in a fixed order: the player's own profile, the single-player profile for the
// same kind of device, then the custom ones. The device kind is read once here, so the list does
// not follow a later change of device.
void PlayerCard::build_profile_chooser() {
    const bool controller = quorixinput::get_player_device_kind(player_index, false) == 0;
    const DeviceType device = controller ? DeviceType::Controller : DeviceType::Keyboard;
    std::vector<int> profiles;
    const int own =
        controller ? quorixinput::get_controller_profile(quorixinput::get_player_slot(player_index, false).controller)
                   : quorixinput::get_mp_keyboard_profile(player_index);
    // A negative id means the player has no profile of their own, so the list then starts with the
    // single-player profile.
    if (own >= 0)
        profiles.push_back(own);
    profiles.push_back(controller ? quorixinput::get_sp_controller_profile() : quorixinput::get_sp_keyboard_profile());
    for (int custom : quorixinput::get_custom_profiles(device))
        profiles.push_back(custom);

    std::vector<SelectOption> options;
    for (int profile : profiles)
        options.push_back({quorixinput::get_profile_name(profile), std::to_string(profile), 0});
    // Option values are profile ids written as decimal text, so the current id must be converted
    // the same way to match its entry.
    const int current = quorixinput::get_player_profile(player_index, device);
    profile_select = get_current_context().create_element<Select>(this, std::move(options), std::to_string(current));
    profile_select->set_width(100, Unit::Percent);
    profile_select->add_change_callback([this](SelectOption& option, int) {
        // Reverses the std::to_string used for the option values. std::stoi throws on text that is
        // not a number, so the values must stay plain ids.
        const int profile = std::stoi(option.value);
        if (on_profile_changed)
            on_profile_changed(player_index, profile);
    });
}

// Both conditions matter: a wide card keeps reading the regular slots while an assignment runs,
// and an assign card returns to them once it has ended.
bool PlayerCard::uses_assignment_table() const {
    return assign_mode && quorixinput::is_assigning_players();
}

// Picks state and icon by priority: a valid player shows its device, then a wide card shows
// nothing, then an assign card shows the spinner or the empty ring. The display value is compared
// along with the state because a matching icon_state does not prove that the icon was ever made
// visible, as the constructor leaves it hidden.
void PlayerCard::update_icon() {
    const bool table = uses_assignment_table();
    PlayerCardIconState state;
    const char* src = nullptr;
    if (quorixinput::is_player_index_valid(player_index, table)) {
        const bool controller = quorixinput::get_player_device_kind(player_index, table) == 0;
        state = controller ? PlayerCardIconState::Controller : PlayerCardIconState::Keyboard;
        src = controller ? "icons/Cont.svg" : "icons/Keyboard.svg";
    } else if (!assign_mode) {
        // src stays null here, and that is what hides the icon further down.
        state = PlayerCardIconState::Hidden;
    } else if (quorixinput::is_player_being_assigned(player_index)) {
        state = PlayerCardIconState::Assigning;
        src = "icons/RecordSpinner.svg";
    } else {
        state = PlayerCardIconState::Waiting;
        src = "icons/RecordBorder.svg";
    }
    // Only a change touches the element, so an unchanged icon is not reloaded every frame.
    if (state == icon_state && device_icon->get_display() == (src ? Display::Block : Display::None))
        return;
    icon_state = state;
    if (src) {
        device_icon->set_src(src);
        device_icon->set_display(Display::Block);
    } else {
        device_icon->set_display(Display::None);
    }
}

void PlayerCard::update() {
    update_icon();

    // Zero is applied for the other states too, so an icon that replaces the spinner does not stay
    // tilted at its last angle.
    float degrees = 0.0f;
    if (icon_state == PlayerCardIconState::Assigning) {
        // Whole milliseconds become half a turn per second: 500 ms gives 90 degrees and 2000 ms a
        // full 360. The angle is worked out in double and narrowed at the end, which keeps
        // precision when the running time is long.
        const std::int64_t ms = platform::time_since_start() / 1'000'000;
        degrees = static_cast<float>(static_cast<double>(ms) * 0.001 * 360.0 * 0.5);
    }
    device_icon->set_rotation(degrees);

    const bool being_assigned = quorixinput::is_player_being_assigned(player_index);
    if (being_assigned) {
        // The pointer doubles as the "already created" flag, so repeated calls during one
        // assignment add a single pill.
        if (!multiplayer_pill && quorixinput::assignment_has_keyboard_player()) {
            multiplayer_pill = get_current_context().create_element<PillButton>(
                icon_box, std::string(), "icons/PlusKeyboard.svg", ButtonStyle::Tertiary, 32);
            multiplayer_pill->set_name("AddMultiplayerPill");
            multiplayer_pill->set_position(Position::Absolute);
            multiplayer_pill->set_right(4);
            multiplayer_pill->set_bottom(4);
            multiplayer_pill->add_pressed_callback([] { quorixinput::add_keyboard_player(); });
        }
        // Scrolls just on the step from not assigned to being assigned; doing it on each call
        // would fight the player's own scrolling.
        if (!was_being_assigned)
            scroll_into_view(true);
    } else if (multiplayer_pill) {
        // The pointer must be cleared along with the removal, or the next assignment would take
        // the pill for still present and not create it.
        icon_box->remove_child(multiplayer_pill->get_resource_id());
        multiplayer_pill = nullptr;
    }
    was_being_assigned = being_assigned;

    if (quorixinput::is_player_index_valid(player_index, uses_assignment_table())) {
        icon_box->set_background_color(color::PrimaryA20);
        const auto elapsed_ms = quorixinput::get_assignment_elapsed(player_index).count() / 1'000'000;
        const double t = static_cast<double>(elapsed_ms) / 1000.0;
        // The pop runs while t, in seconds, lies strictly between 0 and 0.25; an elapsed time of
        // zero gets the resting look.
        if (t > 0.0 && t < 0.25) {
            // k falls from 1 to 0 over the quarter second, so the pop ends exactly on the resting
            // values. At 125 ms k is 0.5, the scale 1.075 and the alpha 200 + 27 = 227.
            const double k = 1.0 - 4.0 * t;
            const auto scale = static_cast<float>(1.0 + 0.15 * k);
            device_icon->set_scale_2d(scale, scale);
            device_icon->set_color(color::Text, 200 + static_cast<int>(55.0 * k));
        } else {
            device_icon->set_scale_2d(1.0f, 1.0f);
            device_icon->set_color(color::Text, 200);
        }
    } else if (being_assigned) {
        device_icon->set_scale_2d(1.1f, 1.1f);
        icon_box->set_background_color(color::PrimaryL, 51);
        device_icon->set_color(color::PrimaryL);
    } else {
        // Restores scale and colours in full, since the branches above may have left the icon
        // enlarged or tinted.
        device_icon->set_scale_2d(1.0f, 1.0f);
        icon_box->set_background_color(color::Transparent);
        device_icon->set_color(color::TextDim);
    }
}

void PlayerCard::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Update:
        if (focus_edit_on_update) {
            // Cleared before the focus call, so one request moves the focus once.
            focus_edit_on_update = false;
            if (edit_profile_button) {
                // Must be set before focus(), because the Focus case below reads it to pass false
                // to scroll_into_view() and then resets it.
                skip_smooth_scroll = true;
                edit_profile_button->focus();
            }
        }
        break;
    case EventType::Focus:
        if (!assign_mode && std::get<EventFocus>(event.variant).active) {
            scroll_into_view(!skip_smooth_scroll);
            skip_smooth_scroll = false;
        }
        break;
    default: break;
    }
}

} // namespace quorixui
