// The game-mode chooser: its layout, the entries of the base game and of the enabled mods that bring a
// game mode, the preselection of the latest mode, the delayed scroll and the start of the game.
#include "quorixui/game_mode_menu.h"

#include "menus/launcher_internal.h"

#include "quorixui/basic_elements.h"
#include "quorixui/mod_menu_hooks.h"
#include "quorixui/ui_context.h"
#include "quorixui/ui_state.h"

#include "quorix/mods/facades.h"

namespace quorixui {

using theme::color;

namespace {

// Event types an entry subscribes to. A type handled in GameModeOption::process_event() also has
// to be listed here.
constexpr std::uint32_t option_events = event_bit(EventType::Click) | event_bit(EventType::Focus) |
                                        event_bit(EventType::Hover) | event_bit(EventType::Update);

void close_chooser() {
    // Does nothing when no launcher menu exists.
    if (LauncherMenu* launcher = get_launcher_menu())
        launcher->close_game_mode_menu();
}

} // namespace

// ---- GameModeOption ----

GameModeOption::GameModeOption(ResourceId id, Element* parent, std::function<void(const std::string&)> chosen,
                               const std::string& mode, const std::string& name, const std::string& thumbnail_src)
    : Element(id, parent, option_events, "div"), mode_id(mode), chosen_callback(std::move(chosen)) {
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_width(100.0f, Unit::Percent);
    // The row height is the 120 of the thumbnail plus 8 of padding above and below: 120 + 16 =
    // 136.
    set_height(136.0f);
    set_padding(8.0f);
    set_border_left_width(2.0f);
    // The border keeps its width while transparent, so colouring it later does not shift the
    // contents.
    set_border_color(color::Transparent);
    set_background_color(color::Transparent);
    set_cursor(Cursor::Pointer);
    set_color(color::Text);
    set_focus(Focus::Auto);
    set_tab_index(TabIndex::Auto);
    hover_style.set_background_color(color::Elevated);
    focus_style.set_color(color::SecondaryA80);

    // Children are created through the context open on this thread, so an entry can only be
    // constructed while one is open.
    ContextId context = get_current_context();
    thumbnail = context.create_element<Image>(this, thumbnail_src);
    thumbnail->set_width(120.0f);
    thumbnail->set_height(120.0f);
    // The minimum size keeps the flex row from squeezing the image when a mode's name is long.
    thumbnail->set_min_width(120.0f);
    thumbnail->set_min_height(120.0f);

    text_column = context.create_element<Element>(this, 0u, "div");
    text_column->set_display(Display::Flex);
    text_column->set_flex_direction(FlexDirection::Column);
    text_column->set_justify_content(JustifyContent::Center);
    text_column->set_align_items(AlignItems::FlexStart);
    text_column->set_width_auto();
    text_column->set_margin_left(16.0f);
    text_column->set_padding_top(8.0f);
    text_column->set_padding_bottom(8.0f);
    text_column->set_height(120.0f);
    text_column->set_max_height(120.0f);
    // The column is limited to the thumbnail's height, so a long name that wraps is cut off
    // instead of growing the row.
    text_column->set_overflow_y(Overflow::Hidden);
    name_label = context.create_element<Label>(text_column, name, theme::Typography::Header2);

    // The styles are members passed by address and switched by name in process_event(), so the
    // names here and there must match.
    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
}

void GameModeOption::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Click:
        if (chosen_callback) {
            // Copies: choosing starts the game, which may rebuild or destroy this entry.
            const auto callback = chosen_callback;
            // The id is copied as well as the callback, because a reference into this object would
            // dangle if the entry is destroyed during the call.
            const std::string mode = mode_id;
            callback(mode);
        }
        break;
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.variant).active;
        set_style_enabled("focus", active);
        // The argument is the opposite of instant_scroll: a preselected entry passes false, and
        // ordinary navigation passes true.
        scroll_into_view(!instant_scroll);
        // The flag counts for one focus event only, so the next move through the list scrolls
        // normally again.
        instant_scroll = false;
        // Requests the Update event whose handler below pulses the focus colour.
        queue_update();
        break;
    }
    case EventType::Hover: set_style_enabled("hover", std::get<EventHover>(event.variant).active); break;
    case EventType::Update: pulse_focus_color(*this, focus_style); break;
    default: break;
    }
}

// ---- GameModeMenu ----

GameModeMenu::GameModeMenu(ResourceId id, Element* parent)
    : Element(id, parent, event_bit(EventType::MenuAction), "div") {
    // The menu itself is the full-size overlay behind the chooser, and its flex settings centre
    // the body in it.
    set_display(Display::Flex);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);
    set_position(Position::Absolute);
    set_left(0.0f);
    set_top(0.0f);
    set_height(100.0f, Unit::Percent);
    set_width(100.0f, Unit::Percent);
    set_background_color(color::ModalOverlay);

    ContextId context = get_current_context();
    body = context.create_element<Element>(this, 0u, "div");
    body->set_position(Position::Relative);
    body->set_height_auto();
    body->set_width(100.0f, Unit::Percent);
    // The body fills narrow windows and stops growing at 1376.
    body->set_max_width(1376.0f);
    body->set_as_navigation_container(NavigationType::Vertical);

    Element* header = context.create_element<Element>(body, 0u, "div");
    header->set_display(Display::Flex);
    header->set_align_items(AlignItems::Center);
    header->set_justify_content(JustifyContent::Center);
    header->set_height(112.0f);
    header->set_width(100.0f, Unit::Percent);
    header->set_gap(16.0f);
    context.create_element<Label>(header, "Select Game Mode", theme::Typography::Header3);

    Element* scroll_area = context.create_element<Element>(body, 0u, "div");
    scroll_area->set_position(Position::Relative);
    scroll_area->set_height_auto();
    // Only the list scrolls; header and footer stay in view. With both at 112, the body reaches at
    // most 112 + 612 + 112 = 836.
    scroll_area->set_max_height(612.0f);
    scroll_area->set_width(100.0f, Unit::Percent);
    scroll_area->set_overflow_y(Overflow::Scroll);
    // Entries get a container of their own, so a rebuild can clear them without touching the
    // scroll area around them.
    options_container = context.create_element<Element>(scroll_area, 0u, "div");
    options_container->set_position(Position::Relative);
    options_container->set_height_auto();
    options_container->set_width(100.0f, Unit::Percent);
    options_container->set_as_navigation_container(NavigationType::Vertical);

    Element* footer = context.create_element<Element>(body, 0u, "div");
    footer->set_display(Display::Flex);
    footer->set_justify_content(JustifyContent::SpaceBetween);
    footer->set_align_items(AlignItems::Center);
    footer->set_height(112.0f);
    footer->set_width(100.0f, Unit::Percent);
    footer->set_as_navigation_container(NavigationType::Horizontal);
    Element* left = context.create_element<Element>(footer, 0u, "div");
    left->set_flex_grow(1.0f);
    left->set_flex_shrink(1.0f);
    left->set_flex_basis_auto();
    left->set_display(Display::Flex);
    left->set_flex_direction(FlexDirection::Row);
    left->set_justify_content(JustifyContent::FlexStart);
    left->set_align_items(AlignItems::Center);
    Button* back = context.create_element<Button>(left, "Go back", ButtonStyle::Basic, 48);
    back->set_width_auto();
    back->set_white_space(WhiteSpace::Nowrap);
    back->add_pressed_callback(&close_chooser);
}

// Images queued from bytes are registered by name outside this element, so they have to be
// released explicitly when the menu goes.
GameModeMenu::~GameModeMenu() {
    release_thumbnails();
}

void GameModeMenu::release_thumbnails() {
    // Only names that were really queued are in the set; a mode without thumbnail bytes has
    // nothing to release.
    for (const std::string& source : registered_thumbnails)
        release_image(source);
    registered_thumbnails.clear();
}

// Switches the chooser to another game. The entries are not built here but on the next Update
// event, so several calls before that event cause a single rebuild for the last game.
void GameModeMenu::set_game(const std::string& game, const std::string& name, ThumbnailBytes thumbnail_bytes) {
    game_id = game;
    display_name = name;
    thumbnail = thumbnail_bytes;
    show();
    // `options` holds plain pointers to the container's children, so both are emptied together,
    // leaving no stale entry for the scroll step to touch.
    options_container->clear_children();
    options.clear();
    rebuild_pending = true;
    queue_update();
}

// Builds the base game's entry first, then one for each enabled mod with a game mode, and focuses
// the latest mode if it is among them. Runs from the Update event with the menu's context open.
void GameModeMenu::make_options() {
    // Released before anything is queued, because the same source names are used again with newly
    // read bytes.
    release_thumbnails();
    options_container->clear_children();
    options.clear();
    // Each entry gets a copy of this callback. It stores the choice first because start_game()
    // takes the mode from selected_mode_id.
    auto chosen = [this](const std::string& mode) {
        selected_mode_id = mode;
        start_game();
    };
    // The cleared id is also the base game's mode id, so the base entry counts as selected until a
    // mod matches.
    selected_mode_id.clear();
    const std::string latest = quorix::mods::get_latest_game_mode();
    ContextId context = get_current_context();

    const std::string base_source = "?/game/" + game_id + "/thumb";
    // Without bytes nothing is registered, yet the entry is still created with the same source
    // name.
    if (!thumbnail.empty()) {
        queue_image_from_bytes(base_source, std::vector<char>(thumbnail.begin(), thumbnail.end()));
        registered_thumbnails.insert(base_source);
    }
    GameModeOption* base =
        context.create_element<GameModeOption>(options_container, chosen, std::string(), display_name, base_source);
    options.push_back(base);

    bool matched = false;
    for (const quorix::mods::ModDetails& mod : quorix::mods::get_all_mod_details(get_current_mod_game_id())) {
        // Mods without a game mode of their own are not listed, even when enabled.
        if (!mod.custom_gamemode)
            continue;
        // A mod counts as enabled if either the player or the automatic enabling turned it on.
        if (!quorix::mods::is_mod_enabled(mod.id) && !quorix::mods::is_mod_auto_enabled(mod.id))
            continue;
        const std::vector<std::uint8_t> bytes = quorix::mods::get_mod_thumbnail(mod.id);
        const std::string source = "?/mods/" + mod.id + "/thumb";
        if (!bytes.empty()) {
            queue_image_from_bytes(source, std::vector<char>(bytes.begin(), bytes.end()));
            registered_thumbnails.insert(source);
        }
        GameModeOption* option =
            context.create_element<GameModeOption>(options_container, chosen, mod.id, mod.display_name, source);
        options.push_back(option);
        // Only the first match takes the focus. A latest mode whose mod is now disabled or removed
        // never gets this far, and the base game is preselected instead.
        if (!latest.empty() && mod.id == latest && !matched) {
            matched = true;
            // Has to be set before focus(), since the focus event reads the flag to choose how to
            // scroll.
            option->set_instant_scroll(true);
            option->focus();
        }
    }
    if (!matched) {
        base->set_instant_scroll(true);
        base->focus();
    } else {
        // Set only on a match, so the delayed scroll in process_event() looks for the same entry
        // that was focused here.
        selected_mode_id = latest;
    }
}

void GameModeMenu::start_game() {
    // Copies: closing the chooser may be followed by a rebuild before the start reads them.
    const std::string game = game_id;
    const std::string mode = selected_mode_id;
    // The chooser is closed before the game starts, and the remaining contexts are hidden only
    // after the launcher has been told to start.
    close_chooser();
    detail::launcher_start_game(game, mode);
    hide_all_contexts();
}

void GameModeMenu::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Update:
        // A pending rebuild takes priority over a running countdown and restarts it. One
        // set_game() call thus takes three updates: the first builds the entries and sets 2, the
        // second lowers it to 1, the third scrolls and ends at 0.
        if (rebuild_pending) {
            make_options();
            rebuild_pending = false;
            scroll_countdown = 2;
            // Each step has to request the next update itself, or the countdown would stall.
            queue_update();
        } else if (scroll_countdown == 2) {
            --scroll_countdown;
            queue_update();
        } else if (scroll_countdown == 1) {
            scroll_countdown = 0;
            for (GameModeOption* option : options) {
                // Finds the base entry too, since its id equals the cleared selected_mode_id.
                if (option->get_mode_id() == selected_mode_id) {
                    option->scroll_into_view(false);
                    // A chooser shown again takes focus only once the engine has restyled it, which
                    // the rebuild's focus came too early for.
                    if (get_current_context().get_focused_element() != option) {
                        option->set_instant_scroll(true);
                        option->focus();
                    }
                    break;
                }
            }
        }
        break;
    case EventType::MenuAction: {
        const MenuAction action = std::get<EventMenuAction>(event.variant).action;
        // Back and Toggle both only close the chooser; the mode is not started and other menu
        // actions are ignored.
        if (action == MenuAction::Back || action == MenuAction::Toggle)
            close_chooser();
        break;
    }
    default: break;
    }
}

} // namespace quorixui
