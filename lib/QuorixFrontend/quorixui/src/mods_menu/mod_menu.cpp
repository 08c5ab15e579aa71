// The mod menu: its frame, building and refreshing the list, selection and the details panel, reordering
// by dragging, enabling, the mod list hooks, and the "mods" tab.
#include "quorixui/mod_menu.h"

#include "quorix/mods/facades.h"
#include "quorixui/modal.h"
#include "quorixui/tabbed_modal.h"
#include "quorixui/ui_context.h"
#include "quorixui/ui_state.h"
#include "quorixui/ui_tasks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorixui {

using theme::color;

namespace {

// The height of an open gap. It equals an entry's row: the 120 high thumbnail plus the view's
// padding of 4 above and below.
constexpr float gap_height = 128.0f;

// The menu the hooks reach; read and written only on the UI thread.
ModMenu* live_menu = nullptr;

bool menu_game_started() {
    // An unset hook counts as "not started".
    const auto started = frontend_hooks().is_game_started;
    return started != nullptr && started();
}

} // namespace

// Walks forward while the distance to `p` shrinks, so the positions must be in ascending order.
// With {0, 128, 256} and p = 150 the distances are 150, 22 and 106, which gives 1. An empty list
// gives 0.
std::size_t nearest_position(const std::vector<float>& positions, float p) {
    std::size_t k = 0;
    if (positions.empty()) {
        return k;
    }
    float best = std::fabs(p - positions[0]);
    // Written as a negated comparison so that a NaN distance also ends here with 0, as an infinite
    // one does.
    if (!(best < std::numeric_limits<float>::max())) {
        return k;
    }
    while (k + 1 < positions.size()) {
        const float next = std::fabs(p - positions[k + 1]);
        // A tie stops the walk and keeps the lower index: p = 64 between 0 and 128 gives 0.
        if (!(next < best)) {
            break;
        }
        ++k;
        best = next;
    }
    return k;
}

ModMenu::ModMenu(ResourceId rid, Element* parent_element, std::string game_id)
    : Element(rid, parent_element), mod_game_id(std::move(game_id)) {
    // Kept for later, because create_mod_list adds elements long after construction; callers from
    // outside must open it first, as post_to_menu does.
    context = get_current_context();
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Column);
    set_position(Position::Relative);
    set_width(100.0f, Unit::Percent);
    set_height(100.0f, Unit::Percent);
    set_gap(16.0f);
    set_padding(16.0f);

    Container* actions = context.create_element<Container>(this, FlexDirection::Row, JustifyContent::FlexStart);
    actions->set_gap(16.0f);
    refresh_button = context.create_element<Button>(actions, "Refresh", ButtonStyle::Secondary, 48);
    refresh_button->add_pressed_callback([this] { refresh_mods(true); });
    open_folder_button = context.create_element<Button>(actions, "Open Mods Folder", ButtonStyle::Secondary, 48);
    open_folder_button->add_pressed_callback([] { open_mods_folder(); });

    Container* content = context.create_element<Container>(this, FlexDirection::Row, JustifyContent::FlexStart);
    content->set_flex(1.0f, 1.0f);
    content->set_gap(16.0f);
    list_body = context.create_element<Element>(content, 0u, "div");
    list_body->set_display(Display::Flex);
    list_body->set_flex_direction(FlexDirection::Column);
    list_body->set_width(50.0f, Unit::Percent);
    list_body->set_height(100.0f, Unit::Percent);
    list_container = context.create_element<Element>(list_body, 0u, "div");
    list_container->set_display(Display::Flex);
    list_container->set_flex_direction(FlexDirection::Column);
    list_container->set_height(100.0f, Unit::Percent);
    list_container->set_overflow_y(Overflow::Auto);
    list_container->set_as_navigation_container(NavigationType::Vertical);
    details_panel = context.create_element<ModDetailsPanel>(content);
    details_panel->mod_toggled_callback = [this](bool on) { mod_toggled(on); };
    details_panel->mod_configure_callback = [this] { mod_configure_requested(); };
    empty_notice = context.create_element<Label>(content, "No mods are installed.", LabelStyle::Large);
    empty_notice->set_display(Display::None);

    // The copy of an entry that follows the pointer during a drag. It is placed relative to the
    // menu, and it ignores pointer events so that it does not get in the way of the elements
    // beneath it.
    floating_view = context.create_element<ModEntryView>(this);
    floating_view->set_position(Position::Absolute);
    floating_view->set_pointer_events(PointerEvents::None);
    floating_view->set_display(Display::None);

    mods = quorix::mods::get_all_mod_details(mod_game_id);
    // Needs the list container, the details panel and the empty notice, so it comes after they are
    // created.
    create_mod_list();

    // Registered last, so that the hooks can reach only a menu that is fully built.
    live_menu = this;
    register_mod_menu(this);
}

ModMenu::~ModMenu() {
    if (config_modal != nullptr) {
        config_modal->set_on_close_callback(nullptr); // it would reach this menu
    }
    // A newer menu may have registered itself in the meantime; in that case its registration is
    // left alone.
    if (live_menu == this) {
        live_menu = nullptr;
        register_mod_menu(nullptr);
    }
}

// A mod counts as enabled when it was switched on itself or is auto-enabled.
bool ModMenu::mod_shown_enabled(const quorix::mods::ModDetails& mod) const {
    return quorix::mods::is_mod_enabled(mod.id) || quorix::mods::is_mod_auto_enabled(mod.id);
}

void ModMenu::refresh_mods(bool rescan) {
    // The old thumbnails are released before the list is rebuilt, since create_mod_list registers
    // them again under the same names.
    for (const std::string& source : registered_thumbnails) {
        release_image(source);
    }
    registered_thumbnails.clear();
    // Once the game has started the folder is not scanned again; the list is still rebuilt from
    // the mods already known.
    if (rescan && !menu_game_started()) {
        quorix::mods::scan_mods();
    }
    mods = quorix::mods::get_all_mod_details(mod_game_id);
    create_mod_list();
}

// Rebuilds the list from `mods`. The selection goes back to the first entry, and a drag in
// progress is dropped, so its later Move and End events are ignored.
void ModMenu::create_mod_list() {
    list_container->clear_children();
    entries.clear();
    spacers.clear();
    selected_index = -1;
    drag_active = false;

    for (std::size_t i = 0; i < mods.size(); ++i) {
        const quorix::mods::ModDetails& mod = mods[i];
        const std::vector<std::uint8_t> bytes = quorix::mods::get_mod_thumbnail(mod.id);
        const std::string source = get_mod_thumbnail_src(mod);
        // Only sources that were really registered are remembered for release; a mod without
        // thumbnail bytes still gets its source string.
        if (!bytes.empty()) {
            queue_image_from_bytes(source, std::vector<char>(bytes.begin(), bytes.end()));
            registered_thumbnails.insert(source);
        }
        // Spacer i stands directly before entry i; gap_spacer relies on this.
        spacers.push_back(context.create_element<ModEntrySpacer>(list_container));
        ModEntryButton* entry = context.create_element<ModEntryButton>(list_container, static_cast<std::uint32_t>(i));
        entry->selected_callback = [this](std::uint32_t index) { mod_selected(static_cast<int>(index)); };
        entry->drag_callback = [this](std::uint32_t index, EventDrag drag) { mod_dragged(index, drag); };
        entry->view->set_mod(mod, source, mod_shown_enabled(mod));
        entries.push_back(entry);
    }
    // The first of these is the gap after the last entry. The second, spacers.back(), gives extra
    // room at the end during a drag. Three mods therefore have five spacers.
    spacers.push_back(context.create_element<ModEntrySpacer>(list_container));
    spacers.push_back(context.create_element<ModEntrySpacer>(list_container));
    // Sized here because the start of a drag writes one position per entry by index.
    entry_positions.assign(entries.size(), 0.0f);

    if (mods.empty()) {
        list_body->set_display(Display::None);
        empty_notice->set_display(Display::Flex);
    } else {
        list_body->set_display(Display::Flex);
        empty_notice->set_display(Display::None);
        mod_selected(0);
    }
}

// Moves the checked look and the primary focus to the entry at `index` and refills the details
// panel. A negative or out-of-range index leaves nothing selected, with selected_index at -1 in
// the latter case.
void ModMenu::mod_selected(int index) {
    // The old entry is reset before selected_index changes, as that is the only record of which
    // entry carries the look.
    if (selected_index >= 0 && selected_index < static_cast<int>(entries.size())) {
        entries[selected_index]->view->set_style_enabled("checked", false);
        entries[selected_index]->set_as_primary_focus(false);
    }
    selected_index = index;
    if (index < 0) {
        return;
    }
    if (index >= static_cast<int>(entries.size()) || index >= static_cast<int>(mods.size())) {
        selected_index = -1;
        return;
    }
    const quorix::mods::ModDetails& mod = mods[index];
    const std::string source = get_mod_thumbnail_src(mod);
    const quorix::config::ConfigSchema schema = quorix::mods::get_mod_config_schema(mod.id);
    const bool auto_enabled = quorix::mods::is_mod_auto_enabled(mod.id);
    const bool enabled = quorix::mods::is_mod_enabled(mod.id) || auto_enabled;
    // An auto-enabled mod is locked just like a blocked one, so the user cannot switch it off by
    // itself.
    const bool locked = auto_enabled || quorix::mods::is_mod_blocked(mod.id, mod.version);
    const int reason = quorix::mods::get_mod_block_reason(mod.id);
    // An unlocked mod can be switched before the game starts; after that it must also be runtime
    // toggleable.
    const bool toggle_allowed = !locked && (mod.runtime_toggleable || !menu_game_started());
    const bool has_config = !schema.options.empty();
    details_panel->set_mod_details(mod, source, enabled, toggle_allowed, locked, has_config, reason);

    entries[index]->view->set_style_enabled("checked", true);
    entries[index]->set_as_primary_focus(true);
}

void ModMenu::mod_toggled(bool enabled) {
    if (selected_index < 0 || selected_index >= static_cast<int>(mods.size())) {
        return;
    }
    quorix::mods::enable_mod(mods[selected_index].id, enabled);
    // Every entry is refreshed, not just the selected one, because switching one mod can change
    // which others are auto-enabled.
    for (std::size_t i = 0; i < entries.size() && i < mods.size(); ++i) {
        entries[i]->view->set_opacity(mod_shown_enabled(mods[i]) ? 1.0f : 0.5f);
    }
}

// Gaps are counted as if the dragged entry were gone, so a gap number is also the mod's new index.
// Past the dragged entry the spacer is one further on: with entry 0 dragged, gap 1 is spacer 2,
// between entries 1 and 2. With entry 2 dragged, gap 1 is spacer 1.
ModEntrySpacer* ModMenu::gap_spacer(std::uint32_t gap, std::uint32_t dragged) const {
    const std::size_t index = gap > dragged ? std::size_t{gap} + 1 : std::size_t{gap};
    return index < spacers.size() ? spacers[index] : nullptr;
}

// Start swaps the entry for the floating copy and an open gap, Move shifts the gap, and End stores
// the new order. `index` names the same entry in all phases, as the entries themselves are never
// moved.
void ModMenu::mod_dragged(std::uint32_t index, EventDrag drag) {
    if (index >= entries.size() || index >= mods.size()) {
        return;
    }
    ModEntryButton* entry = entries[index];
    const float menu_top = get_absolute_top();
    switch (drag.phase) {
    case DragPhase::Start: {
        // The positions are taken before the entry is hidden and any gap opens. Move compares
        // against this snapshot, so the animated spacers do not disturb the choice of gap.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            entry_positions[i] = entries[i]->get_offset_top();
        }
        // Size and position must be read before the entry is hidden, since a hidden element has no
        // layout to measure.
        const float width = entry->get_client_width();
        const float height = entry->get_client_height();
        const float left = entry->get_absolute_left();
        const float top = entry->get_absolute_top();
        entry->set_display(Display::None);
        entry->view->set_style_enabled("focus", false);
        entry->view->queue_update();

        floating_view->set_display(Display::Flex);
        floating_view->set_mod(mods[index], get_mod_thumbnail_src(mods[index]), mod_shown_enabled(mods[index]));
        floating_view->set_left(0.0f, Unit::Px);
        // Turns an absolute position into one relative to the menu: an entry at 300 in a menu at
        // 100 goes to 200.
        floating_view->set_top(top - menu_top, Unit::Px);
        floating_view->set_width(width, Unit::Px);
        floating_view->set_height(height, Unit::Px);

        drag_start_x = drag.x;
        drag_start_y = drag.y;
        dragged_left = left;
        dragged_top = top;
        gap_index = index;
        // Opened at once, without animation, so that the gap takes over the hidden entry's space
        // and the rows below do not jump. For the entry's own place the spacer number equals
        // `index`.
        spacers[index]->set_height_now(gap_height);
        spacers[index]->set_highlighted(true);
        spacers.back()->set_height_now(gap_height);
        drag_active = true;
        break;
    }
    case DragPhase::Move: {
        if (!drag_active) {
            return;
        }
        const float dy = drag.y - drag_start_y;
        floating_view->set_left(0.0f, Unit::Px);
        floating_view->set_top(dragged_top + dy - menu_top, Unit::Px);
        // Adds the scroll offset, because the list can scroll during the drag: scroll 50, start
        // 300, movement 40 and menu top 100 give 290.
        const float p = list_container->get_scroll_top() + dragged_top + dy - menu_top;
        const auto k = static_cast<std::uint32_t>(nearest_position(entry_positions, p));
        // The gap is unchanged, so its running animation is left alone.
        if (k == gap_index) {
            return;
        }
        if (ModEntrySpacer* old_gap = gap_spacer(gap_index, index)) {
            old_gap->set_target_height(0.0f);
            old_gap->set_highlighted(false);
        }
        gap_index = k;
        if (ModEntrySpacer* new_gap = gap_spacer(gap_index, index)) {
            new_gap->set_target_height(gap_height);
            // Scrolls the list along when the new gap lies outside the visible part.
            new_gap->scroll_into_view(true);
            new_gap->set_highlighted(true);
        }
        break;
    }
    case DragPhase::End: {
        if (!drag_active) {
            return;
        }
        drag_active = false;
        entry->set_display(Display::Block);
        // The look is removed here because mod_selected resets only the entry at selected_index,
        // which need not be the dragged one.
        entry->view->set_style_enabled("checked", false);
        entry->set_as_primary_focus(false);
        if (ModEntrySpacer* gap = gap_spacer(gap_index, index)) {
            // Closed without animation, as the entry shown again takes up the space.
            gap->set_height_now(0.0f);
            gap->set_highlighted(false);
        }
        floating_view->set_display(Display::None);

        quorix::mods::set_mod_index(mod_game_id, mods[index].id, gap_index);
        // The new order is read back and written into the existing views, so no element is moved
        // or recreated and the entries keep their indexes.
        mods = quorix::mods::get_all_mod_details(mod_game_id);
        for (std::size_t i = 0; i < entries.size() && i < mods.size(); ++i) {
            entries[i]->view->set_mod(mods[i], get_mod_thumbnail_src(mods[i]), mod_shown_enabled(mods[i]));
        }
        // The selection follows the dropped mod to its new position.
        mod_selected(static_cast<int>(gap_index));
        // For the last position the end spacer is scrolled to, which must happen before it is
        // collapsed below. With three entries this is gap 2.
        if (gap_index + 1 >= entries.size()) {
            spacers.back()->scroll_into_view(true);
        } else {
            entries[gap_index]->scroll_into_view(true);
        }
        spacers.back()->set_height_now(0.0f);
        break;
    }
    default: break;
    }
}

namespace {

// Runs `task` on the UI thread on the live menu with its context open, keeping the caller's context.
void post_to_menu(std::function<void(ModMenu&)> task) {
    queue_ui_task([task = std::move(task)] {
        // Looked up when the task runs, not when it is posted, so a menu destroyed in between is
        // skipped and a newer one is used.
        ModMenu* menu = live_menu;
        if (menu == nullptr) {
            return;
        }
        ContextId menu_context = menu->get_context();
        ContextId previous = try_close_current_context();
        menu_context.open();
        task(*menu);
        menu_context.close();
        if (!previous.is_null()) {
            previous.open();
        }
    });
}

} // namespace

void ModMenu::mod_list_changed(bool rescan) {
    post_to_menu([rescan](ModMenu& menu) { menu.refresh_mods(rescan); });
}

void ModMenu::game_state_changed() {
    // Selects the same index again, which works out anew whether the toggle may be used now that
    // the game state has changed.
    post_to_menu([](ModMenu& menu) { menu.mod_selected(menu.selected_index); });
}

void add_mods_tab(TabbedModal& modal) {
    // The game id is read when the tab's content is created, not when the tab is added.
    modal.add_tab(
        "Mods", "mods",
        [](ContextId context, Element* parent) { context.create_element<ModMenu>(parent, get_current_mod_game_id()); },
        nullptr, nullptr);
}

} // namespace quorixui
