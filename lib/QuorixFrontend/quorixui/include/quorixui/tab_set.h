// The tab row: Tab buttons in a horizontal TabSet that keeps one selection, skips disabled tabs when
// searching, and reports selection changes. UI thread, with the row's context open.
#pragma once

#include "quorixui/basic_elements.h"

#include <functional>
#include <string_view>
#include <vector>

namespace quorixui {

class Tab : public Element {
public:
    // `on_click` receives `index` on every click.
    Tab(ResourceId id, Element* parent, int index, std::string_view name, std::function<void(int)> on_click);
    ~Tab() override;
    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "Tab"; }

    // The selected flag with its primary-focus mark, "checked" look and underline.
    void set_selected(bool selected);
    bool is_selected() const { return selected; }
    bool is_tab_enabled() const { return tab_enabled; }
    void set_tab_enabled_flag(bool enabled) { tab_enabled = enabled; }
    Label* get_label() const { return label; }
    Element* get_indicator() const { return indicator; }

private:
    Style hover_style{null_resource};
    Style checked_style{null_resource};
    Style focus_style{null_resource};
    Style disabled_style{null_resource};
    int index;
    bool selected = false;
    std::function<void(int)> on_click;
    Label* label = nullptr;
    Element* indicator = nullptr;
    bool tab_enabled = true;
};

class TabSet : public Element {
public:
    TabSet(ResourceId id, Element* parent);
    ~TabSet() override;
    std::string_view get_type_name() override { return "TabSet"; }

    // Appends a tab and returns its index; the first tab becomes the selection without a change callback.
    int add_tab(std::string_view name);
    void set_change_callback(std::function<void(int)> callback) { on_change = std::move(callback); }
    // Ignores an index past the end or equal to the selection; a negative index selects nothing.
    void set_selected_tab(int index, bool notify);
    void focus_selected_tab();
    // The first enabled tab stepping from `from` with wrap-around; `from` itself when the walk returns to
    // it and it is enabled; -1 when no tab is enabled or there are none.
    int find_enabled_tab(int from, int step) const;
    // A disabled tab is hidden; disabling the selected tab selects the next enabled one (with notification).
    void set_tab_enabled(int index, bool enabled);

    int get_selected_index() const { return selected_index; }
    const std::vector<Tab*>& get_tabs() const { return tabs; }

private:
    bool valid(int index) const { return index >= 0 && index < static_cast<int>(tabs.size()); }

    std::vector<Tab*> tabs;
    std::function<void(int)> on_change;
    int selected_index = -1;
};

} // namespace quorixui
