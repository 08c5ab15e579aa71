// TabbedModal: a modal with a row of tabs in its header. Each tab builds its page into the body when it
// becomes current (lazily, on the next update) and is asked before it is left. UI thread.
#pragma once

#include "quorixui/modal.h"
#include "quorixui/tab_set.h"

#include <functional>
#include <string>
#include <vector>

namespace quorixui {

// Why a tab is being left.
enum class TabCloseContext : int { SwitchTab = 0, CloseModal = 1 };

class TabContext {
public:
    TabContext(std::string name, std::string id, std::function<void(ContextId, Element*)> create_contents,
               std::function<bool(TabCloseContext)> can_close, std::function<void(TabCloseContext)> on_close)
        : name(std::move(name)), id(std::move(id)), create_contents(std::move(create_contents)),
          can_close(std::move(can_close)), on_close(std::move(on_close)) {}
    virtual ~TabContext() = default;
    TabContext(const TabContext&) = default;
    TabContext& operator=(const TabContext&) = default;

    std::string name; // shown on the tab
    std::string id;
    std::function<void(ContextId, Element* parent)> create_contents;
    std::function<bool(TabCloseContext)> can_close; // empty: always allowed
    std::function<void(TabCloseContext)> on_close;  // empty: nothing to do
};

class TabbedModal : public Modal {
public:
    // Binds Back (focus the tab row), TabLeft and TabRight on top of the modal's bindings.
    TabbedModal(ResourceId id, Document* parent, ContextId context, ModalType type);
    ~TabbedModal() override;

    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "TabbedModal"; }
    // Opens, focuses the selected tab and makes it current (its page is built on the next update).
    void open() override;
    // False, leaving everything open, when the current tab refuses to be left.
    bool close() override;

    // Appends a tab; the modal's context must be open.
    void add_tab(std::string name, std::string id, std::function<void(ContextId, Element*)> create_contents,
                 std::function<bool(TabCloseContext)> can_close, std::function<void(TabCloseContext)> on_close);
    void set_selected_tab(int index);
    // Ids that match no tab do nothing.
    void set_selected_tab_by_id(const std::string& id);
    void set_tab_enabled(const std::string& id, bool enabled);

    TabSet* get_tab_set() const { return tab_set; }
    int get_current_tab() const { return current_tab; }
    int get_rendered_tab() const { return rendered_tab; }
    const std::vector<TabContext>& get_tabs() const { return tabs; }

protected:
    void initialize_tab(TabContext& tab);

private:
    void on_tab_selected(int index);
    void leave_current_tab_for(int index);
    void step_tab(int step);
    int find_tab(const std::string& id) const;
    bool valid_tab(int index) const { return index >= 0 && index < static_cast<int>(tabs.size()); }

    std::vector<TabContext> tabs;
    TabSet* tab_set = nullptr;
    int rendered_tab = -1;
    int current_tab = -1;
};

// A new context holding a new tabbed modal under its root; the context is left closed. Any thread with
// no context open.
TabbedModal* create_tabbed_modal(ModalType type);

} // namespace quorixui
