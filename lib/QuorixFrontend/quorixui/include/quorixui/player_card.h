// PlayerCard: one player slot. On the controls page: the player's number, device icon, profile chooser and
// "Edit Profile" button. In the assign-players modal: a small tile showing whether the slot waits, is being
// claimed (a turning spinner) or is taken (the device icon, popping for 250 ms on each press).
// UI thread, with the card's context open.
#pragma once

#include "quorixui/basic_elements.h"

#include <functional>

namespace quorixui {

class PillButton;
class Select;

enum class PlayerCardIconState : int { Hidden = 0, Keyboard = 1, Controller = 2, Waiting = 3, Assigning = 4 };

class PlayerCard : public Element {
public:
    PlayerCard(ResourceId id, Element* parent, int player, bool assign_mode);
    ~PlayerCard() override;

    // Refreshes icon, tile colours, scale and the multiplayer pill (assign mode, once per frame).
    void update();
    // Refreshes icon_state and the icon from the player tables.
    void update_icon();
    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "PlayerCard"; }

    PlayerCardIconState get_icon_state() const { return icon_state; }
    Element* get_icon_box() const { return icon_box; }
    Svg* get_device_icon() const { return device_icon; }
    PillButton* get_multiplayer_pill() const { return multiplayer_pill; }
    Button* get_edit_profile_button() const { return edit_profile_button; }
    Select* get_profile_select() const { return profile_select; }
    int get_player_index() const { return player_index; }

    bool focus_edit_on_update = false; // the next update focuses the Edit Profile button
    std::function<void(int player, int profile)> on_profile_changed;
    std::function<void(int player)> on_edit_profile;

private:
    void build_profile_chooser();
    bool uses_assignment_table() const;

    Element* icon_box = nullptr;
    Svg* device_icon = nullptr;
    PillButton* multiplayer_pill = nullptr;
    Button* edit_profile_button = nullptr;
    Select* profile_select = nullptr;
    int player_index;
    bool assign_mode;
    PlayerCardIconState icon_state = PlayerCardIconState::Hidden;
    bool was_being_assigned = false;
    bool skip_smooth_scroll = false;
};

} // namespace quorixui
