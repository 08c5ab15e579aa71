// The mod menu: the page of the config modal's "mods" tab. A vertical list of the current game's mods in
// load order (entries with animated spacers between them), the details panel of the selected mod, and a
// floating copy of an entry while the player drags it to a new place in the order.
// UI thread, with the menu's context open, unless a function says otherwise.
#pragma once

#include "quorix/mods/mod_context.h"
#include "quorixui/basic_elements.h"
#include "quorixui/mod_details_panel.h"
#include "quorixui/mod_menu_hooks.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace quorixui {

class Modal;
class TabbedModal;

// One mod's look in the list: thumbnail, name and short description.
class ModEntryView : public Element {
public:
    ModEntryView(ResourceId id, Element* parent);
    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "ModEntryView"; }

    // Name, short description, thumbnail source and opacity (1 when enabled, else 0.5).
    void set_mod(const quorix::mods::ModDetails& mod, const std::string& thumbnail_source, bool enabled);

    Image* thumbnail = nullptr;
    Element* text_column = nullptr;
    Label* name_label = nullptr;
    Label* description_label = nullptr;

private:
    Style checked_style{null_resource};
    Style hover_style{null_resource};
    Style checked_hover_style{null_resource};
    Style focus_style{null_resource};
};

// A focusable, draggable list entry around a ModEntryView.
class ModEntryButton : public Element {
public:
    ModEntryButton(ResourceId id, Element* parent, std::uint32_t mod_index);
    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "ModEntryButton"; }

    std::uint32_t mod_index;
    ModEntryView* view = nullptr;
    std::function<void(std::uint32_t)> selected_callback;
    std::function<void(std::uint32_t, EventDrag)> drag_callback;
};

// The gap before an entry; grows toward its target height at 1000 dp per second.
class ModEntrySpacer : public Element {
public:
    ModEntrySpacer(ResourceId id, Element* parent);
    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "ModEntrySpacer"; }

    // Moves toward `target` from the next update; an almost equal height takes it at once.
    void set_target_height(float target);
    // Height and target at once.
    void set_height_now(float value);
    void set_highlighted(bool on);

    float height = 0.0f;        // dp
    float target_height = 0.0f; // dp
    bool highlighted = false;
    std::int64_t last_update_time = 0; // nanoseconds of the runtime clock

private:
    void apply_height();
};

// "?/mods/" + the mod id + "/thumb".
std::string get_mod_thumbnail_src(const quorix::mods::ModDetails& mod);

class ModMenu : public Element, public ModMenuListener {
public:
    // Builds the frame and the list of the mods of `mod_game_id` (the folder is not rescanned), and
    // registers the menu with the mod list hooks until it is destroyed.
    ModMenu(ResourceId id, Element* parent, std::string mod_game_id);
    ~ModMenu() override;
    std::string_view get_type_name() override { return "ModMenu"; }

    // Releases the thumbnails, rescans the mods folder when asked and no game runs, reloads the list.
    void refresh_mods(bool rescan);
    void create_mod_list();
    void mod_selected(int index);
    void mod_dragged(std::uint32_t index, EventDrag drag);
    // Enables or disables the selected mod and refreshes every entry's opacity.
    void mod_toggled(bool enabled);
    // Shows the selected mod's options in the mod configuration modal; nothing when no mod is selected.
    void mod_configure_requested();
    // Switches the selected mod's texture pack when `option` is its texture-pack switch; true then, even
    // when the value is of the wrong kind or no mod is selected.
    bool apply_texture_pack_option(const quorix::config::ConfigOption& option,
                                   const quorix::config::ConfigValueVariant& value);

    // ModMenuListener (any thread): the work is posted to the UI task queue and done on the menu alive
    // when it runs; these two touch no member.
    void mod_list_changed(bool rescan) override;
    void game_state_changed() override;

    ContextId get_context() const { return context; }

    Element* list_body = nullptr;
    Element* list_container = nullptr;
    ModDetailsPanel* details_panel = nullptr;
    Element* empty_notice = nullptr;
    int selected_index = -1;
    std::vector<ModEntryButton*> entries;
    std::vector<ModEntrySpacer*> spacers;
    std::vector<float> entry_positions;
    ModEntryView* floating_view = nullptr;
    float drag_start_x = 0.0f, drag_start_y = 0.0f;
    float dragged_left = 0.0f, dragged_top = 0.0f;
    std::uint32_t gap_index = 0;
    std::vector<quorix::mods::ModDetails> mods;
    std::unordered_set<std::string> registered_thumbnails;
    std::string mod_game_id;
    Button* refresh_button = nullptr;
    Button* open_folder_button = nullptr;
    Modal* config_modal = nullptr; // in a context of its own, made on the first configure

private:
    bool mod_shown_enabled(const quorix::mods::ModDetails& mod) const;
    // The spacer of a gap: the dragged entry's own slot is hidden, so gaps after it sit one further down.
    ModEntrySpacer* gap_spacer(std::uint32_t gap, std::uint32_t dragged) const;

    ContextId context;
    bool drag_active = false; // between a drag's start and its end
};

// The index of the position nearest `p`, walking from the first while the next is strictly closer.
std::size_t nearest_position(const std::vector<float>& positions, float p);

// Appends the "Mods" tab (id "mods") whose page is a ModMenu of the current mod game id. The modal's
// context must be open. The program's own start-up adds no such tab.
void add_mods_tab(TabbedModal& modal);

// Shows the mods folder in the system file browser ("xdg-open" with the folder as its one argument,
// started without a shell). False when it could not be started. Any thread.
bool open_mods_folder();

} // namespace quorixui
