// The launcher's column of game entries: the entry element, the column, the start-or-load-ROM entry
// with its ROM check, and the entries that open the config modal or quit.
#include "menus/launcher_internal.h"

#include "quorixui/config_registry.h"
#include "quorixui/game_mode_menu.h"
#include "quorixui/mod_menu_hooks.h"
#include "quorixui/program_config.h"
#include "quorixui/ui_context.h"
#include "quorixui/ui_state.h"

#include "quorix/game_registry.h"
#include "quorix/mods/facades.h"

#include <algorithm>

namespace quorixui {

using theme::color;

namespace {

// Builds the launcher's entries and decides what a press does. GameOption turns click, focus,
// hover and enable events into styles and a callback; GameOptionsMenu creates the entries and
// shares its game ids and rom_valid flag with their callbacks. The start entry either asks for a
// ROM, opens the game-mode chooser or starts the game, depending on that flag and the installed
// mods. Entries are created in the current context, so one must be open while they are added.
constexpr std::uint32_t launcher_option_events = event_bit(EventType::Click) | event_bit(EventType::Focus) |
                                                 event_bit(EventType::Hover) | event_bit(EventType::Enable);

constexpr std::string_view launcher_hover_disabled_states[] = {"hover", "disabled"};

// Takes the same number as the column's placement: 0 aligns the text to the start, 1 to the
// centre, 2 to the end. Other values fall back to the start.
JustifyContent justify_for(int alignment) {
    switch (alignment) {
    case 1: return JustifyContent::Center;
    case 2: return JustifyContent::FlexEnd;
    default: return JustifyContent::FlexStart;
    }
}

} // namespace

// ---- GameOption ----

GameOption::GameOption(ResourceId id, Element* parent, const std::string& text, std::function<void()> pressed,
                       int alignment)
    : Element(id, parent, launcher_option_events, "button"), label_text(text), pressed_callback(std::move(pressed)) {
    set_opacity(1.0f);
    set_cursor(Cursor::Pointer);
    enable_focus();
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_align_items(AlignItems::Center);
    set_justify_content(justify_for(alignment));
    set_height_auto();
    set_width(100.0f, Unit::Percent);
    set_padding(16.0f);
    set_border_radius(8.0f);
    set_background_color(color::Transparent);
    set_color(color::TextDim);

    label = get_current_context().create_element<Label>(this, label_text, theme::Typography::LabelLarge);

    // The styles are members because add_style is given their addresses; they have to live as long
    // as the element does.
    hover_style.set_background_color(color::Elevated);
    hover_style.set_color(color::TextActive);
    focus_style.set_background_color(color::Elevated);
    focus_style.set_color(color::TextActive);
    disabled_style.set_tab_index(TabIndex::None);
    disabled_style.set_cursor(Cursor::None);
    disabled_style.set_opacity(0.5f);
    disabled_style.set_background_color(color::Transparent);
    // Covers an entry that is disabled while the pointer is on it: its hover state stays set until
    // the next hover event, and this combined style keeps it dim and transparent instead of
    // highlighted.
    hover_disabled_style.set_opacity(0.5f);
    hover_disabled_style.set_background_color(color::Transparent);
    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");
    add_style(&hover_disabled_style, launcher_hover_disabled_states);
}

void GameOption::set_label(const std::string& text) {
    label_text = text;
    label->set_text(text);
}

void GameOption::set_pressed_callback(std::function<void()> pressed) {
    pressed_callback = std::move(pressed);
}

void GameOption::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Click:
        // A disabled entry ignores clicks, and so does one without a callback, as the start entry
        // is between its creation and set_pressed_callback.
        if (is_enabled() && pressed_callback) {
            // A copy: the callback may replace itself (the start entry after a ROM is accepted).
            const std::function<void()> callback = pressed_callback;
            callback();
        }
        break;
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.variant).active;
        set_style_enabled("focus", active);
        // Gaining focus queues an update, and the Update case below then pulses the focus colour.
        if (active)
            queue_update();
        break;
    }
    case EventType::Hover:
        // Entering a disabled entry does not highlight it, while leaving clears the state whether
        // or not the entry is enabled.
        set_style_enabled("hover", std::get<EventHover>(event.variant).active && is_enabled());
        break;
    case EventType::Enable: {
        const bool active = std::get<EventEnable>(event.variant).active;
        set_style_enabled("disabled", !active);
        set_cursor(active ? Cursor::Pointer : Cursor::None);
        // Besides the dimmed look, a disabled entry gives up focus so that navigation does not
        // stop on it; enabling restores it.
        set_focus(active ? Focus::Auto : Focus::None);
        break;
    }
    case EventType::Update: pulse_focus_color(*this, focus_style); break;
    default: break;
    }
}

// ---- GameOptionsMenu ----

GameOptionsMenu::GameOptionsMenu(ResourceId id, Element* parent, std::string game, std::string mod_game,
                                 std::string name, ThumbnailBytes thumbnail_bytes, int menu_placement)
    : Element(id, parent, 0, "div"), game_id(std::move(game)), mod_game_id(std::move(mod_game)),
      display_name(std::move(name)), thumbnail(thumbnail_bytes), rom_valid(quorix::is_rom_valid(game_id)),
      placement(menu_placement) {
    // rom_valid was computed from the game_id member, as the parameter had been moved from by
    // then. The class must therefore keep game_id declared before rom_valid.
    set_position(Position::Absolute);
    set_display(Display::Flex);
    set_height_auto();
    set_width(50.0f, Unit::Percent);
    set_flex_direction(FlexDirection::Column);
    set_gap(8.0f);
    set_align_items(AlignItems::Center);
    set_as_navigation_container(NavigationType::Vertical);
    set_nav_wrapping(true);
    // 0 is the bottom left corner, 2 the bottom right. 1 is centred: half the area wide, it spans
    // 25% to 75%, with its lower edge a quarter of the way up, so added entries make it grow
    // upwards. Other values set no offsets.
    switch (placement) {
    case 0:
        set_left(24.0f);
        set_bottom(24.0f);
        break;
    case 1:
        set_left(50.0f, Unit::Percent);
        set_bottom(25.0f, Unit::Percent);
        set_translate_2d(-50.0f, 0.0f, Unit::Percent);
        break;
    case 2:
        set_right(24.0f);
        set_bottom(24.0f);
        break;
    default: break;
    }
}

// The column's placement is also the entry's text alignment, so a centred column has centred
// labels.
GameOption* GameOptionsMenu::add_option(const std::string& label, std::function<void()> pressed) {
    GameOption* option = get_current_context().create_element<GameOption>(this, label, std::move(pressed), placement);
    options.push_back(option);
    return option;
}

GameOption* GameOptionsMenu::add_start_game_or_load_rom_option(const std::string& load_rom_text,
                                                               const std::string& start_game_text) {
    // Created without a callback because the callback needs the entry's own pointer, which exists
    // only after creation.
    GameOption* option = add_option(rom_valid ? start_game_text : load_rom_text, nullptr);
    option->set_as_primary_focus(true);
    get_current_context().set_autofocus_element(option);
    option->set_pressed_callback([this, option, start_game_text] { start_pressed(option, start_game_text); });
    // Remembered for LauncherMenu, which focuses this entry again after the game-mode chooser
    // closes.
    start_option = option;
    return option;
}

void GameOptionsMenu::start_pressed(GameOption* entry, const std::string& start_game_text) {
    if (rom_valid) {
        set_current_mod_game_id(mod_game_id);
        // With at least one custom game-mode mod for this game the press opens the chooser and
        // returns: the game is not started here and the contexts stay visible.
        if (quorix::mods::count_custom_game_mode_mods(mod_game_id, false) > 0) {
            if (LauncherMenu* launcher = get_launcher_menu())
                launcher->open_game_mode_menu(game_id, display_name, thumbnail);
            return;
        }
        detail::launcher_start_game(game_id, "");
        hide_all_contexts();
        return;
    }
    select_rom([this, entry, start_game_text, token = std::weak_ptr<int>(alive)](bool accepted) {
        // The column may have been replaced while the dialog was open; then nothing of it is left to change.
        if (!accepted || token.expired())
            return;
        // The dialog may answer while the launcher context is open or while it is not. It is
        // opened only if needed and closed only if opened here, so a caller's open context stays
        // open.
        ContextId launcher = get_launcher_context_id();
        const bool opened = launcher.open_if_not_already();
        // start_pressed reads this flag on each press, so the next press of the same entry starts
        // the game rather than opening the dialog again.
        rom_valid = true;
        entry->set_label(start_game_text);
        if (opened)
            launcher.close();
    });
}

void GameOptionsMenu::select_rom(std::function<void(bool)> done) {
    // The dialog's callback holds a copy of the id and not the column, which may be gone by the
    // time the user answers.
    const std::string game = game_id;
    open_rom_file_dialog([game, done = std::move(done)](bool chosen, const std::filesystem::path& path) {
        // Each path calls done exactly once: false on cancel, true on a good ROM, and false after
        // a message box for any other check result.
        if (!chosen) {
            done(false);
            return;
        }
        const quorix::RomCheckResult result = quorix::select_rom(path, game);
        if (result == quorix::RomCheckResult::Good) {
            done(true);
            return;
        }
        message_box(quorix::rom_check_message(result).c_str());
        done(false);
    });
}

GameOption* GameOptionsMenu::add_config_option(const std::string& text, const char* tab_id) {
    // The lambda keeps the bare tab_id pointer, so the text must outlive the entry; the callers
    // below pass string literals.
    return add_option(text, [this, tab_id] {
        set_current_mod_game_id(mod_game_id);
        // The order matters: the tab is chosen before the modal appears, and the other contexts
        // are hidden before it opens so that the modal is not hidden with them.
        config::set_tab(tab_id);
        hide_all_contexts();
        config::open_modal();
    });
}

GameOption* GameOptionsMenu::add_setup_controls_option(const std::string& text) {
    return add_config_option(text, "controls");
}

GameOption* GameOptionsMenu::add_settings_option(const std::string& text) {
    // The Settings entry opens the tab with the id "general"; the id, unlike the label, has to
    // match a tab of the config modal.
    return add_config_option(text, "general");
}

GameOption* GameOptionsMenu::add_mods_option(const std::string& text) {
    return add_config_option(text, "mods");
}

GameOption* GameOptionsMenu::add_exit_option(const std::string& text) {
    // Captures nothing, so it does not depend on the column, and it has no effect when no quit
    // hook is installed.
    return add_option(text, [] { detail::launcher_quit_game(); });
}

} // namespace quorixui
