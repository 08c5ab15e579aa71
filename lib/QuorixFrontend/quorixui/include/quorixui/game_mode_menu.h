// The game-mode chooser the launcher shows when enabled mods bring game modes of their own: one entry
// for the base game and one per such mod, the latest chosen mode preselected, and "Go back". It lives in
// the launcher's context, made on first use and reused. UI thread, with the launcher context open.
#pragma once

#include "quorixui/element.h"
#include "quorixui/launcher_menu.h"

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace quorixui {

class Image;
class Label;

// One game mode: thumbnail and name; a click chooses it.
class GameModeOption : public Element {
public:
    // `mode_id` is empty for the base game, else the mod id.
    GameModeOption(ResourceId id, Element* parent, std::function<void(const std::string&)> chosen,
                   const std::string& mode_id, const std::string& name, const std::string& thumbnail_src);
    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "GameModeOption"; }

    const std::string& get_mode_id() const { return mode_id; }
    Image* get_thumbnail() const { return thumbnail; }
    Label* get_name_label() const { return name_label; }
    // The next Focus event scrolls the entry into view at once instead of smoothly.
    void set_instant_scroll(bool instant) { instant_scroll = instant; }
    bool get_instant_scroll() const { return instant_scroll; }

private:
    std::string mode_id;
    std::function<void(const std::string&)> chosen_callback;
    Image* thumbnail = nullptr;
    Element* text_column = nullptr;
    Label* name_label = nullptr;
    Style hover_style{null_resource};
    Style focus_style{null_resource};
    bool instant_scroll = false;
};

class GameModeMenu : public Element {
public:
    GameModeMenu(ResourceId id, Element* parent);
    ~GameModeMenu() override;
    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "GameModeMenu"; }

    // Stores the game, shows the menu, drops the old entries and builds the new ones on the next update.
    void set_game(const std::string& game_id, const std::string& display_name, ThumbnailBytes thumbnail);
    // Rebuilds the entries from the enabled mods and focuses the latest chosen mode's entry (the base
    // game's when none matches).
    void make_options();
    // Closes the chooser, starts the game with the selected mode and hides every context.
    void start_game();
    // Releases every image source this menu registered.
    void release_thumbnails();

    const std::vector<GameModeOption*>& get_options() const { return options; }
    const std::string& get_selected_mode_id() const { return selected_mode_id; }
    const std::unordered_set<std::string>& get_registered_thumbnails() const { return registered_thumbnails; }
    bool is_rebuild_pending() const { return rebuild_pending; }
    int get_scroll_countdown() const { return scroll_countdown; }

private:
    Element* body = nullptr;
    Element* options_container = nullptr;
    std::vector<GameModeOption*> options;
    bool rebuild_pending = false;
    int scroll_countdown = 0;
    std::string game_id;
    std::string display_name;
    ThumbnailBytes thumbnail;
    std::string selected_mode_id;
    std::unordered_set<std::string> registered_thumbnails;
};

} // namespace quorixui
