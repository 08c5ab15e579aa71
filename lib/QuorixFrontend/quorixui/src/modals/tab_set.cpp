// Tabs and the tab row: selection, the wrapping search over enabled tabs, disabling, the focus pulse.
#include "quorixui/tab_set.h"

#include "quorixui/ui_context.h"

namespace quorixui {

using theme::color;

// Provides a row of tabs of which at most one is selected, with wrapping search and tabs that can
// be switched off. A click goes from the Tab through its callback to TabSet::set_selected_tab(),
// which updates the look of the tabs and then reports the new index through on_change. A tab's
// index is its position in the row, and a negative selected index means no selection. While a tab
// has focus it keeps queuing updates for itself to animate its colour.
Tab::Tab(ResourceId id, Element* parent, int tab_index, std::string_view name, std::function<void(int)> click)
    : Element(id, parent,
              event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                  event_bit(EventType::Enable),
              "button"),
      index(tab_index), on_click(std::move(click)) {
    set_enabled(true);
    set_focus(Focus::Auto);
    set_display(Display::Block);
    set_position(Position::Relative);
    set_margin(0);
    set_padding_top(20);
    set_padding_bottom(20);
    set_padding_left(24);
    set_padding_right(24);
    set_tab_index(TabIndex::Auto);
    set_cursor(Cursor::Pointer);
    set_color(color::TextInactive);
    set_background_color(color::Transparent);
    set_opacity(1.0f);

    // These styles are members because add_style() below receives their addresses, so they must
    // live as long as the tab does.
    hover_style.set_color(color::WhiteA80);
    checked_style.set_color(color::White);
    focus_style.set_color(color::WhiteA80);
    disabled_style.set_cursor(Cursor::None);
    disabled_style.set_color(color::TextDim);
    disabled_style.set_opacity(0.5f);

    ContextId context = get_current_context();
    label = context.create_element<Label>(this, std::string(name), theme::Typography::Header3);
    // A thin line pinned to both sides of the tab at its bottom edge. It stays in the layout and
    // is made visible or invisible by colour alone.
    indicator = context.create_element<Element>(this, 0, "div");
    indicator->set_display(Display::Block);
    indicator->set_position(Position::Absolute);
    indicator->set_height(2);
    indicator->set_bottom(2);
    indicator->set_left(0);
    indicator->set_right(0);
    indicator->set_background_color(color::Transparent);

    add_style(&hover_style, "hover");
    add_style(&checked_style, "checked");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");
}

Tab::~Tab() = default;

void Tab::set_selected(bool on) {
    selected = on;
    // Makes the selected tab the primary focus of the row and takes that role from a tab losing
    // the selection.
    set_as_primary_focus(on);
    set_style_enabled("checked", on);
    indicator->set_background_color(on ? color::BorderSolid : color::Transparent);
}

void Tab::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Click:
        if (on_click && is_enabled())
            on_click(index);
        break;
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.variant).active;
        set_style_enabled("focus", active);
        // Starts the pulse. The Update case queues the next update itself for as long as the focus
        // style is on, so the loop stops by itself once focus is lost.
        if (active)
            queue_update();
        break;
    }
    case EventType::Hover: set_style_enabled("hover", std::get<EventHover>(event.variant).active); break;
    case EventType::Enable: {
        const bool active = std::get<EventEnable>(event.variant).active;
        set_style_enabled("disabled", !active);
        if (!active)
            indicator->set_background_color(color::Transparent);
        break;
    }
    case EventType::Update:
        if (is_style_enabled("focus")) {
            const Color pulse = get_pulse_color(750);
            focus_style.set_color(pulse);
            if (selected)
                indicator->set_background_color(pulse);
            else
                indicator->set_background_color(color::Transparent);
            // The colour was changed inside a style already registered, so the styles have to be
            // applied again for it to show.
            apply_styles();
            queue_update();
        }
        break;
    default: break;
    }
}

TabSet::TabSet(ResourceId id, Element* parent) : Element(id, parent, 0, "div") {
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_justify_content(JustifyContent::FlexStart);
    set_align_items(AlignItems::Stretch);
    set_gap(0);
    set_as_navigation_container(NavigationType::Horizontal);
}

TabSet::~TabSet() = default;

// The first tab of an empty row is selected at once, but on_change is not called for it. An owner
// that needs to know reads the selected index, as TabbedModal::open() does.
int TabSet::add_tab(std::string_view name) {
    const int index = static_cast<int>(tabs.size());
    Tab* tab = get_current_context().create_element<Tab>(this, index, name,
                                                         [this, index](int) { set_selected_tab(index, true); });
    tabs.push_back(tab);
    const bool first = selected_index < 0;
    if (first)
        selected_index = 0;
    tab->set_selected(first);
    return index;
}

// An index past the end or equal to the current one is ignored, without a notification. A negative
// index clears the selection.
void TabSet::set_selected_tab(int index, bool notify) {
    if (index >= static_cast<int>(tabs.size()) || index == selected_index)
        return;
    // Stored before on_change runs, so the callback sees the new state and may itself call this
    // method to go back to the old tab.
    selected_index = index < 0 ? -1 : index;
    // Visits the whole row so the old tab loses its marks as the new one gains them. The valid()
    // test comes first because -1 must not be used as a subscript.
    for (Tab* tab : tabs)
        tab->set_selected(valid(selected_index) && tab == tabs[static_cast<std::size_t>(selected_index)]);
    if (notify && on_change)
        on_change(selected_index);
}

void TabSet::focus_selected_tab() {
    if (valid(selected_index))
        tabs[static_cast<std::size_t>(selected_index)]->focus();
}

// Walks from the given tab in steps of 1 or -1 and returns the first enabled one, or -1. With four
// tabs, going right from 3 wraps to 0. The starting tab is tested last, so it is returned when it
// is the only enabled one.
int TabSet::find_enabled_tab(int from, int step) const {
    const int n = static_cast<int>(tabs.size());
    if (n == 0)
        return -1;
    // A start of -1 works too: a step of 1 first looks at tab 0, a step of -1 at the last tab.
    int i = from;
    for (int visited = 0; visited < n; ++visited) {
        i += step;
        if (i < 0)
            i = n - 1;
        else if (i >= n)
            i = 0;
        if (i == from)
            return tabs[static_cast<std::size_t>(from)]->is_tab_enabled() ? from : -1;
        if (tabs[static_cast<std::size_t>(i)]->is_tab_enabled())
            return i;
    }
    // Reached when the start lies outside the row, since the walk then cannot return to it; the
    // visit count ends the loop.
    return -1;
}

void TabSet::set_tab_enabled(int index, bool enabled) {
    if (!valid(index))
        return;
    Tab* tab = tabs[static_cast<std::size_t>(index)];
    // The flag must change before the search at the end, which reads it and would otherwise see
    // this tab as still enabled.
    tab->set_tab_enabled_flag(enabled);
    tab->set_enabled(enabled);
    tab->set_focus(enabled ? Focus::Auto : Focus::None);
    if (enabled) {
        tab->set_display(Display::Block);
    } else {
        tab->set_display(Display::None);
        tab->set_as_primary_focus(false);
    }
    // Disabling the selected tab moves the selection to the next enabled one on the right,
    // wrapping round, or clears it if none is left. Enabling a tab does not change the selection.
    if (!enabled && index == selected_index)
        set_selected_tab(find_enabled_tab(index, 1), true);
}

} // namespace quorixui
