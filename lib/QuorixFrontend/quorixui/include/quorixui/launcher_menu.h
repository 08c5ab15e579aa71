// The launcher: the first screen, in a UI context of its own. It shows the program name (or the game's
// logo), a column of game entries (start or load the ROM, controls, settings, mods, exit) and the
// program version. The program registers its own set-up before the UI starts; without one the default
// set-up runs. UI thread (the renderer's presentation thread) unless a function says otherwise.
//
// Sections: entries and menus; the launcher module; set-ups; the program's images.
#pragma once

#include "quorixui/basic_elements.h"
#include "quorixui/element.h"
#include "quorixui/ids.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quorix {
struct GameEntry;
}

namespace quorixui {

class GameModeMenu;

// A game's encoded thumbnail image (PNG bytes stored in the program); not owned.
using ThumbnailBytes = std::span<const std::uint8_t>;

// ---- Entries and menus ----

// One entry of the launcher's column: a button with a label that runs its callback when clicked while
// enabled, and pulses its text while focused.
class GameOption : public Element {
public:
    // `alignment`: 0 label at the start of the row, 1 centred, 2 at the end.
    GameOption(ResourceId id, Element* parent, const std::string& label, std::function<void()> pressed, int alignment);
    void set_label(const std::string& text);
    const std::string& get_label() const { return label_text; }
    void set_pressed_callback(std::function<void()> pressed);
    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "GameOption"; }

private:
    std::string label_text;
    std::function<void()> pressed_callback;
    Label* label = nullptr;
    Style hover_style{null_resource};
    Style focus_style{null_resource};
    Style disabled_style{null_resource};
    Style hover_disabled_style{null_resource};
};

// The column of one game's entries. Up and down walk the entries in the order added, wrapping.
class GameOptionsMenu : public Element {
public:
    // `placement`: 0 bottom-left, 1 bottom-centre, 2 bottom-right of the menu area; others: no offsets.
    // Reads quorix::is_rom_valid(game_id) once.
    GameOptionsMenu(ResourceId id, Element* parent, std::string game_id, std::string mod_game_id,
                    std::string display_name, ThumbnailBytes thumbnail, int placement);
    std::string_view get_type_name() override { return "GameOptionsMenu"; }

    // Appends an entry (owned by the open context); returns it.
    GameOption* add_option(const std::string& label, std::function<void()> pressed);
    // The first entry: `start_game_text` when the game's ROM is valid, else `load_rom_text`. It becomes the
    // column's primary focus and the context's autofocus element. Pressing it starts the game (or opens
    // the game-mode chooser when enabled mods offer game modes); without a valid ROM it asks for one and,
    // once one is accepted, reads `start_game_text`.
    GameOption* add_start_game_or_load_rom_option(const std::string& load_rom_text, const std::string& start_game_text);
    // Entries that open the config modal on tab "controls", "general" or "mods".
    GameOption* add_setup_controls_option(const std::string& text);
    GameOption* add_settings_option(const std::string& text);
    GameOption* add_mods_option(const std::string& text);
    // An entry that quits the program.
    GameOption* add_exit_option(const std::string& text);

    const std::vector<GameOption*>& get_options() const { return options; }
    GameOption* get_start_option() const { return start_option; }
    bool is_rom_valid() const { return rom_valid; }
    const std::string& get_game_id() const { return game_id; }
    const std::string& get_mod_game_id() const { return mod_game_id; }
    const std::string& get_display_name() const { return display_name; }
    ThumbnailBytes get_thumbnail() const { return thumbnail; }

private:
    GameOption* add_config_option(const std::string& text, const char* tab_id);
    // Runs the ROM dialog; `done` gets true once a chosen ROM was accepted and stored.
    void select_rom(std::function<void(bool)> done);
    void start_pressed(GameOption* entry, const std::string& start_game_text);

    std::vector<GameOption*> options;
    GameOption* start_option = nullptr;
    std::string game_id;
    std::string mod_game_id;
    std::string display_name;
    ThumbnailBytes thumbnail;
    bool rom_valid = false;
    int placement = 1;
    // Expires with the menu, so a ROM dialog that answers after the menu was replaced changes nothing.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

// The launcher's full-window element: background, default title, menu area and version label.
class LauncherMenu : public Element {
public:
    // `context` is the context its children are made in (the launcher's).
    LauncherMenu(ResourceId id, Element* parent, ContextId context);
    ~LauncherMenu() override;
    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "LauncherMenu"; }

    // Removes and destroys the title block; nothing once removed.
    void remove_default_title();
    // Replaces the game options menu with a new one in the menu area and makes `mod_game_id` the game
    // whose mods the mod menu lists. Returns the new menu (owned by the context).
    GameOptionsMenu* init_game_options_menu(std::string game_id, std::string mod_game_id, std::string display_name,
                                            ThumbnailBytes thumbnail, int placement);
    // Hides the game options menu and shows the game-mode chooser for the game (made on first use).
    void open_game_mode_menu(std::string game_id, std::string display_name, ThumbnailBytes thumbnail);
    // Hides the chooser, releases its thumbnails, shows the game options menu and focuses its start entry.
    void close_game_mode_menu();

    ContextId get_context() const { return context; }
    Element* get_background() const { return background; }
    Element* get_menu_area() const { return menu_area; }
    Label* get_version_label() const { return version_label; }
    Element* get_title_block() const { return title_block; }
    GameOptionsMenu* get_game_options_menu() const { return game_options_menu; }
    GameModeMenu* get_game_mode_menu() const { return game_mode_menu; }

private:
    ContextId context;
    Element* background = nullptr;
    Element* menu_area = nullptr;
    Label* version_label = nullptr;
    Element* title_block = nullptr;
    GameOptionsMenu* game_options_menu = nullptr;
    GameModeMenu* game_mode_menu = nullptr;
    // Updates left in which to focus the start entry: an entry shown again takes focus only once the
    // engine has restyled it.
    int start_focus_attempts = 0;
    void focus_start_option();
};

// ---- The launcher module ----

using LauncherCallback = std::function<void(LauncherMenu*)>;

// The runtime services the launcher calls. Start-up installs quorix::start_game, quorix::quit_game and
// the first registered game; unset, starting and quitting do nothing and the set-ups find no game.
struct LauncherRuntimeHooks {
    std::function<void(const std::string& game_id, const std::string& game_mode)> start_game;
    std::function<void()> quit_game;
    // The first registered game (not owned; must outlive the launcher); null when none.
    std::function<const quorix::GameEntry*()> first_game;
};
// Installs the hooks. Main thread, before the UI starts.
void set_launcher_runtime_hooks(LauncherRuntimeHooks hooks);

// Stores the set-up run when the launcher is built, replacing any earlier one. Main thread, before the
// UI starts.
void register_launcher_init_callback(LauncherCallback callback);
// Stores the callback run_launcher_update_callback calls every frame the launcher is shown (empty: none).
void register_launcher_update_callback(LauncherCallback callback);
// Creates the launcher's context and menu and runs the registered set-up (or default_launcher_init).
// Called once by the UI start-up with no context open; at least one game must be registered.
void init_launcher_menu();
// Opens the launcher context, runs the update callback when set, closes the context.
void run_launcher_update_callback();
// The launcher's context; null before init_launcher_menu.
ContextId get_launcher_context_id();
// The launcher menu (owned by its context); null before init_launcher_menu.
LauncherMenu* get_launcher_menu();
// Forgets the launcher's context, menu and callbacks (the elements belong to the UI contexts). For tests;
// never while the UI runs.
void reset_launcher_state();

// ---- Set-ups (launcher context open) ----

// The default set-up on the first registered game: its options menu (placement 1) and the default
// entries. The default title stays. Throws std::runtime_error when no game is registered.
void default_launcher_init(LauncherMenu* launcher);
// "Load ROM"/"Start Game", "Controls", "Settings", "Mods" and "Exit".
void add_default_launcher_options(GameOptionsMenu* menu);
// The program's own set-up: the game's logo in place of the title, then "Load ROM"/"Start Game",
// "Controls", "Settings" and "Exit" for the first registered game. Register it with
// register_launcher_init_callback. Throws std::runtime_error when no game is registered.
void program_launcher_init(LauncherMenu* launcher);

// ---- The program's images ----

// The game's logo and thumbnail as PNG bytes stored in the program (static storage; any thread).
std::span<const std::uint8_t> game_logo_png();
std::span<const std::uint8_t> game_thumbnail_png();

} // namespace quorixui
