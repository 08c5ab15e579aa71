// The controls page: the bindings of an input profile, edited through binding scans of the input layer,
// in single-player mode (device toggle and one profile) or multiplayer mode (players overview, then one
// player's profile). It holds no binding data: everything is read from and written to the input layer.
// Built, updated and destroyed on the UI thread; force_update_controls_page is the one cross-thread entry.
#pragma once

#include "quorixui/config_page.h"
#include "quorixui/game_input_row.h"
#include "quorixui/toggle.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace quorixui {

class PlayerCard;

class ConfigPageControls : public ConfigPage {
public:
    // Renders header, body and footer, then sets controls_page_instance. UI thread, context open.
    ConfigPageControls(ResourceId id, Element* parent);
    // Clears controls_page_instance (under controls_page_mutex) before anything is torn down.
    ~ConfigPageControls() override;

    // Asks for header, body and footer to be rebuilt at the next update. Any thread.
    void force_update() { update_count.fetch_add(1, std::memory_order_relaxed); }
    // Update events only: ends a finished scan, re-renders after force_update or a mode change, and queues
    // the next update.
    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "ConfigPageControls"; }

    void render_header();
    void render_body();
    void render_footer();
    void render_body_players();
    void render_control_mappings();
    // Shows the current bindings of the selected profile in every row.
    void update_control_mappings();
    void build_game_input_contexts();
    // Every context of the groups in order: game inputs, menu inputs, extra groups.
    std::vector<GameInputContext*> get_game_input_contexts();
    // The first context of `input` in that order, or null.
    GameInputContext* find_game_input_context(quorixinput::GameInput input);

    // ---- State, for the tabs and tests ----
    bool is_multiplayer() const { return multiplayer; }
    bool is_editing_player() const { return editing_player; }
    int get_selected_player() const { return selected_player; }
    int get_selected_profile() const { return selected_profile; }
    std::uint8_t get_sp_device_type() const { return sp_device_type; }
    bool is_awaiting_binding_scan() const { return awaiting_binding_scan; }
    const std::vector<PlayerCard*>& get_player_cards() const { return player_cards; }
    const std::vector<GameInputRowsWrapper*>& get_input_row_wrappers() const { return input_row_wrappers; }
    const std::vector<GameInputRow*>& get_input_rows() const { return input_rows; }
    IconToggle* get_device_toggle() const { return device_toggle; }
    Element* get_description_element() const { return description_element; }
    Label* get_editing_label() const { return editing_label; }
    Button* get_go_back_button() const { return go_back_button; }
    Button* get_assign_players_button() const { return assign_players_button; }
    Button* get_reset_button() const { return reset_button; }

private:
    int device_kind() const;
    void on_go_back();
    void on_assign();
    void on_profile(int player, int profile);
    void on_edit(int player);
    void on_device_toggle(bool checked);
    void on_reset();
    void on_description(quorixinput::GameInput input);
    void on_bind(quorixinput::GameInput input, int index);
    void on_clear(quorixinput::GameInput input, bool reset);

    std::int32_t last_update_count = 0;
    std::atomic<std::int32_t> update_count{0}; // bumped from the main thread, read on the UI thread
    std::int32_t selected_player = 0;
    std::int32_t selected_profile = -1;
    std::uint64_t player_count = 1;
    bool multiplayer = false;
    bool editing_player = false;
    std::uint8_t sp_device_type = 0; // 0 controller, 1 keyboard
    bool awaiting_binding_scan = false;
    bool scanned_menu_input = false;
    bool focus_first_binding = false;
    bool focus_selected_player_card = false;
    GameInputGroup input_contexts;
    GameInputGroup menu_input_contexts;
    std::vector<GameInputGroup> extra_input_groups;
    std::vector<PlayerCard*> player_cards;
    std::vector<GameInputRowsWrapper*> input_row_wrappers;
    std::vector<GameInputRow*> input_rows;
    IconToggle* device_toggle = nullptr;
    Element* description_element = nullptr;
    Label* editing_label = nullptr;
    std::string editing_label_text;
    Button* go_back_button = nullptr;
    Button* assign_players_button = nullptr;
    Button* reset_button = nullptr;
};

// The live controls page, or null. Written by the page's constructor and destructor and read by
// force_update_controls_page, all under controls_page_mutex.
extern ConfigPageControls* controls_page_instance;
extern std::mutex controls_page_mutex;

// Calls force_update on the live controls page, holding controls_page_mutex so that the page cannot be
// destroyed meanwhile; true when a page was alive. Any thread (the input layer calls it on the main
// thread after it closes the assign-players modal).
bool force_update_controls_page();

} // namespace quorixui
