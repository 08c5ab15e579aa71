// The assign-players modal: a page in its own UI context showing one card per player slot while the
// input layer fills the slots, with Keep players, Retry/Reassign and Confirm. While the assignment still
// needs players, focus sits on an invisible sink and menu actions are ignored, so the presses that claim
// slots do not work the buttons.
#pragma once

#include "quorixui/basic_elements.h"
#include "quorixui/player_card.h"

#include <vector>

namespace quorixui {

class AssignPlayersModal : public Element {
public:
    // Builds the page under the document and registers itself as the one modal. UI thread, context open.
    AssignPlayersModal(ResourceId id, Document* parent);
    ~AssignPlayersModal() override;

    // Rebuilds the rows of cards for the input layer's maximum player count.
    void rebuild_player_cards();
    // Shows the footer buttons of an assignment in progress, or of the committed players.
    void update_buttons();
    // Active: the sink takes focus. Inactive: the sink stops taking focus unless it holds it now.
    void set_focus_sink_active(bool active);
    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "AssignPlayersModal"; }

    bool get_is_open() const { return is_open; }
    void set_is_open(bool open) { is_open = open; }
    Element* get_cards_container() const { return cards_container; }
    Element* get_focus_sink() const { return focus_sink; }
    const std::vector<PlayerCard*>& get_player_cards() const { return player_cards; }
    Button* get_keep_button() const { return keep_button; }
    Button* get_retry_button() const { return retry_button; }
    Button* get_confirm_button() const { return confirm_button; }

private:
    bool is_open = false;
    Element* cards_container = nullptr;
    Element* focus_sink = nullptr;
    std::vector<PlayerCard*> player_cards;
    Button* keep_button = nullptr;
    Button* retry_button = nullptr;
    Button* confirm_button = nullptr;
};

// Creates the modal's context and the modal; records the calling thread as the UI thread. Once, at UI start.
void init_assign_players_modal();
// Shows the modal with fresh cards. Any thread: off the UI thread the work is posted to the UI task
// queue. Nothing before init_assign_players_modal.
void open_assign_players_modal();
// Hides the modal. Any thread (the input layer calls it from its event handling): off the UI thread the
// change is posted to the UI task queue. Nothing before init_assign_players_modal.
void close_assign_players_modal();
// The modal's context and the modal (null before init).
ContextId get_assign_players_context();
AssignPlayersModal* get_assign_players_modal();

} // namespace quorixui
