// The launcher: its full-window menu, the module state (context, menu, set-up and update callbacks,
// runtime hooks), its creation, and the default and program set-ups.
#include "menus/launcher_internal.h"

#include "quorixui/game_mode_menu.h"
#include "quorixui/mod_menu_hooks.h"
#include "quorixui/program_config.h"
#include "quorixui/ui_context.h"
#include "quorixui/ui_state.h"

#include "quorix/game_registry.h"

#include <stdexcept>

namespace quorixui {

using theme::color;

namespace {

// Keeps one module-wide state and builds the launcher from it. Callbacks and runtime hooks are
// registered first; init_launcher_menu then creates a context, puts the menu in it and hands the
// menu to the registered set-up callback, or to default_launcher_init when there is none. The
// set-up adds a column of entries, which later reach the runtime through the hooks. While the
// game-mode chooser is open the column is hidden, not removed, and closing the chooser brings it
// back and refocuses its start entry.
struct LauncherState {
    ContextId context;
    LauncherMenu* menu = nullptr;
    LauncherCallback init_callback;
    LauncherCallback update_callback;
    LauncherRuntimeHooks hooks;
};

// Built on first use, so a callback can be registered from another file's static initialiser,
// before main runs.
LauncherState& launcher_state() {
    static LauncherState state;
    return state;
}

// Throws both when the hook is unset and when it returns null. The reference points at the hook's
// own entry, so that entry must outlive the set-up that reads it.
const quorix::GameEntry& first_game() {
    const auto& hook = launcher_state().hooks.first_game;
    const quorix::GameEntry* game = hook ? hook() : nullptr;
    if (game == nullptr) {
        throw std::runtime_error("No game has been registered for the launcher. Call "
                                 "quorixui::set_launcher_runtime_hooks with the first registered game first.");
    }
    return *game;
}

} // namespace

namespace detail {

// An empty game_mode is what the start entry passes when it starts a game without going through
// the chooser.
void launcher_start_game(const std::string& game_id, const std::string& game_mode) {
    if (launcher_state().hooks.start_game)
        launcher_state().hooks.start_game(game_id, game_mode);
}

void launcher_quit_game() {
    if (launcher_state().hooks.quit_game)
        launcher_state().hooks.quit_game();
}

} // namespace detail

// ---- LauncherMenu ----

LauncherMenu::LauncherMenu(ResourceId id, Element* parent, ContextId launcher_context)
    : Element(id, parent, 0, "div"), context(launcher_context) {
    set_position(Position::Relative);
    set_width(100.0f, Unit::Percent);
    set_height(100.0f, Unit::Percent);
    set_background_color(color::Background1);

    background = context.create_element<Element>(this, 0u, "div");
    background->set_position(Position::Absolute);
    background->set_top(0.0f);
    background->set_left(0.0f);
    background->set_height(100.0f, Unit::Percent);
    background->set_width(100.0f, Unit::Percent);

    title_block = context.create_element<Element>(this, 0u, "div");
    title_block->set_position(Position::Absolute);
    // The offsets place the block's top left corner and the translation moves it back by half its
    // own size, which centres it on that point. In a 1280 by 720 window a 400 by 80 title has its
    // corner at (640, 180), then moves to (440, 140).
    title_block->set_top(25.0f, Unit::Percent);
    title_block->set_left(50.0f, Unit::Percent);
    title_block->set_translate_2d(-50.0f, -50.0f, Unit::Percent);
    title_block->set_width_auto();
    title_block->set_height_auto();
    Label* title =
        context.create_element<Label>(title_block, programconfig::get_program_name(), theme::Typography::Header1);
    title->set_color(color::Primary);

    menu_area = context.create_element<Element>(this, 0u, "div");
    // Insets on all four sides stretch the area with the window instead of giving it a size: 1280
    // by 720 leaves 1232 by 672 for the column of entries.
    menu_area->set_position(Position::Absolute);
    menu_area->set_top(24.0f);
    menu_area->set_right(24.0f);
    menu_area->set_bottom(24.0f);
    menu_area->set_left(24.0f);

    version_label =
        context.create_element<Label>(this, "v" + quorix::get_project_version().to_string(), LabelStyle::Normal);
    version_label->set_position(Position::Absolute);
    version_label->set_bottom(4.0f);
    version_label->set_left(4.0f);
}

LauncherMenu::~LauncherMenu() = default;

// May be called repeatedly: the pointer is cleared after the removal, so a second call returns
// early instead of using a removed element.
void LauncherMenu::remove_default_title() {
    if (title_block == nullptr)
        return;
    remove_child(title_block->get_resource_id(), true);
    title_block = nullptr;
}

GameOptionsMenu* LauncherMenu::init_game_options_menu(std::string game_id, std::string mod_game_id,
                                                      std::string display_name, ThumbnailBytes thumbnail,
                                                      int placement) {
    // Only one column exists at a time. Pointers to the old column or its entries must not be used
    // after this call.
    if (game_options_menu != nullptr) {
        menu_area->remove_child(game_options_menu->get_resource_id(), true);
        game_options_menu = nullptr;
    }
    // mod_game_id is passed without a move because set_current_mod_game_id still needs it below;
    // the other two strings are not used again.
    game_options_menu = context.create_element<GameOptionsMenu>(menu_area, std::move(game_id), mod_game_id,
                                                                std::move(display_name), thumbnail, placement);
    set_current_mod_game_id(mod_game_id);
    return game_options_menu;
}

void LauncherMenu::open_game_mode_menu(std::string game_id, std::string display_name, ThumbnailBytes thumbnail) {
    if (game_options_menu != nullptr)
        game_options_menu->hide();
    // The chooser is created on first opening and reused afterwards; set_game points it at the
    // requested game each time.
    if (game_mode_menu == nullptr)
        game_mode_menu = context.create_element<GameModeMenu>(this);
    game_mode_menu->set_game(game_id, display_name, thumbnail);
}

void LauncherMenu::close_game_mode_menu() {
    if (game_mode_menu != nullptr) {
        game_mode_menu->hide();
        game_mode_menu->release_thumbnails();
    }
    if (game_options_menu != nullptr) {
        game_options_menu->show();
        // Allows three attempts in all: one right now and up to two more on later updates. If none
        // takes, the count runs 3, 2, 1, 0 and the retries end.
        start_focus_attempts = 3;
        focus_start_option();
    }
}

void LauncherMenu::focus_start_option() {
    GameOption* start = game_options_menu ? game_options_menu->get_start_option() : nullptr;
    // Without a column or a start entry there is nothing to focus, so pending retries are dropped
    // as well.
    if (start == nullptr) {
        start_focus_attempts = 0;
        return;
    }
    start->focus();
    // A focus request may not take effect at once on an element that was hidden until now, so the
    // result is read back and another update is queued while attempts remain.
    if (context.get_focused_element() == start) {
        start_focus_attempts = 0;
    } else if (--start_focus_attempts > 0) {
        queue_update();
    }
}

void LauncherMenu::process_event(const Event& event) {
    // The counter is zero outside a refocus, so other updates do not pull the focus back to the
    // start entry.
    if (event.type == EventType::Update && start_focus_attempts > 0)
        focus_start_option();
}

// ---- The launcher module ----

void register_launcher_init_callback(LauncherCallback callback) {
    // Has to be registered before init_launcher_menu, which reads it once. A later registration
    // replaces the earlier one.
    launcher_state().init_callback = std::move(callback);
}

void register_launcher_update_callback(LauncherCallback callback) {
    launcher_state().update_callback = std::move(callback);
}

void set_launcher_runtime_hooks(LauncherRuntimeHooks hooks) {
    // Replaces the whole set: a hook left empty in the argument is unset afterwards, even if it
    // was set before.
    launcher_state().hooks = std::move(hooks);
}

void init_launcher_menu() {
    LauncherState& s = launcher_state();
    ContextId context = create_context();
    // Stored before the set-up runs, so code called from it can already use
    // get_launcher_context_id.
    s.context = context;
    context.open();
    // Closes the context on the way out, also when a set-up throws.
    struct Close {
        ContextId context;
        ~Close() { context.close(); }
    } close{context};
    // The element is created while the context is open, and s.menu is assigned before the
    // callback, so get_launcher_menu works during the set-up but still gives null inside the
    // LauncherMenu constructor.
    s.menu = context.create_element<LauncherMenu>(context.get_root_element(), context);
    if (s.init_callback) {
        // A registered callback replaces the default set-up entirely; one that wants the usual
        // entries has to add them itself, for example with add_default_launcher_options.
        s.init_callback(s.menu);
    } else {
        default_launcher_init(s.menu);
    }
}

void run_launcher_update_callback() {
    LauncherState& s = launcher_state();
    // Before init_launcher_menu the context is null and the call does nothing, so it can run from
    // the first frame.
    if (s.context.is_null())
        return;
    s.context.open();
    if (s.update_callback)
        s.update_callback(s.menu);
    s.context.close();
}

ContextId get_launcher_context_id() {
    return launcher_state().context;
}

LauncherMenu* get_launcher_menu() {
    return launcher_state().menu;
}

void reset_launcher_state() {
    // Callbacks and hooks go too, not just the context and menu. They must be set again before
    // another init; until then first_game throws.
    launcher_state() = LauncherState{};
}

// ---- Set-ups ----

void default_launcher_init(LauncherMenu* launcher) {
    // Fetched before any element is added, so a missing game throws while the launcher has no
    // column yet.
    const quorix::GameEntry& game = first_game();
    GameOptionsMenu* menu =
        launcher->init_game_options_menu(game.game_id, game.mod_game_id, game.display_name, game.thumbnail, 1);
    set_current_mod_game_id(game.mod_game_id);
    add_default_launcher_options(menu);
}

void add_default_launcher_options(GameOptionsMenu* menu) {
    menu->add_start_game_or_load_rom_option("Load ROM", "Start Game");
    menu->add_setup_controls_option("Controls");
    menu->add_settings_option("Settings");
    menu->add_mods_option("Mods");
    menu->add_exit_option("Exit");
}

void program_launcher_init(LauncherMenu* launcher) {
    const quorix::GameEntry& game = first_game();
    // The logo created below takes the same centred spot, a quarter of the way down, that the text
    // title held.
    launcher->remove_default_title();

    const std::string game_id = "tvn.tvn2.jp";
    // This name links the two steps below: the bytes are queued under it and the image element
    // then asks for it, so both must use the same string and the queueing comes first.
    const std::string logo_source = "?/game/" + game_id + "/logo";
    const std::span<const std::uint8_t> logo = game_logo_png();
    queue_image_from_bytes(logo_source, std::vector<char>(logo.begin(), logo.end()));
    Image* image = launcher->get_context().create_element<Image>(launcher, logo_source);
    image->set_position(Position::Absolute);
    image->set_top(25.0f, Unit::Percent);
    image->set_left(50.0f, Unit::Percent);
    image->set_translate_2d(-50.0f, -50.0f, Unit::Percent);
    image->set_width(520.0f);
    image->set_height(215.36667f);

    // Placement 1 centres the column under the logo. Unlike the default set-up, this one adds no
    // Mods entry.
    GameOptionsMenu* menu =
        launcher->init_game_options_menu(game.game_id, game.mod_game_id, game.display_name, game.thumbnail, 1);
    menu->add_start_game_or_load_rom_option("Load ROM", "Start Game");
    menu->add_setup_controls_option("Controls");
    menu->add_settings_option("Settings");
    menu->add_exit_option("Exit");
}

} // namespace quorixui
