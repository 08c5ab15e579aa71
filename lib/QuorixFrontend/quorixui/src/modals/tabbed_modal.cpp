// The tabbed modal: tab bookkeeping, the tab-leave sequence, lazy page building and tab navigation.
#include "quorixui/tabbed_modal.h"

#include "quorixui/ui_context.h"

namespace quorixui {

// Adds a row of tabs to a modal's header and fills the body with the contents of the current one.
// A selection in the TabSet reaches leave_current_tab_for(), which asks the old tab for
// permission, runs its close hook and sets current_tab. The body is not rebuilt there:
// process_event() does it on an Update when rendered_tab differs from current_tab. The entries in
// tabs and the tabs in the row share the same indexes, so both must be added together through
// add_tab().
TabbedModal::TabbedModal(ResourceId id, Document* parent, ContextId ctx, ModalType type)
    : Modal(id, parent, ctx, type) {
    bind_menu_action(
        MenuAction::Back,
        [this] {
            // Back moves the focus to the tab row instead of closing the modal. tab_set is null
            // until the first tab has been added.
            if (tab_set)
                tab_set->focus_selected_tab();
        },
        "Back");
    bind_menu_action(
        MenuAction::TabLeft, [this] { step_tab(-1); }, "Previous Tab");
    bind_menu_action(
        MenuAction::TabRight, [this] { step_tab(1); }, "Next Tab");
}

TabbedModal::~TabbedModal() = default;

void TabbedModal::step_tab(int step) {
    if (tabs.empty() || !tab_set)
        return;
    const int next = tab_set->find_enabled_tab(tab_set->get_selected_index(), step);
    tab_set->set_selected_tab(next, true);
    // Focus moves just if the switch went through. When the old tab refuses, current_tab stays
    // behind next and the focus remains in the page.
    if (current_tab == next)
        tab_set->focus_selected_tab();
}

// The three callbacks may be empty, as they are tested before use. Elements are created in the
// current context, and create_tabbed_modal() closes the modal's context before returning, so open
// it again before adding tabs.
void TabbedModal::add_tab(std::string name, std::string id, std::function<void(ContextId, Element*)> create_contents,
                          std::function<bool(TabCloseContext)> can_close,
                          std::function<void(TabCloseContext)> on_close) {
    tabs.emplace_back(std::move(name), std::move(id), std::move(create_contents), std::move(can_close),
                      std::move(on_close));
    initialize_tab(tabs.back());
}

void TabbedModal::initialize_tab(TabContext& tab) {
    if (!tab_set) {
        header->set_padding_left(0);
        tab_set = get_current_context().create_element<TabSet>(header->left);
        tab_set->set_change_callback([this](int index) { on_tab_selected(index); });
    }
    tab_set->add_tab(tab.name);
}

void TabbedModal::leave_current_tab_for(int index) {
    if (valid_tab(current_tab)) {
        TabContext& tab = tabs[static_cast<std::size_t>(current_tab)];
        if (tab.can_close && !tab.can_close(TabCloseContext::SwitchTab)) {
            // Puts the row back on the refused tab. Passing false keeps this from notifying and
            // entering this method again.
            tab_set->set_selected_tab(current_tab, false);
            return;
        }
        if (tab.on_close)
            tab.on_close(TabCloseContext::SwitchTab);
    }
    current_tab = index;
}

void TabbedModal::on_tab_selected(int index) {
    leave_current_tab_for(index);
}

void TabbedModal::open() {
    Modal::open();
    if (tab_set) {
        tab_set->focus_selected_tab();
        // Picks up the tab that add_tab() selected without a notification, so that current_tab is
        // set and its page can be built.
        leave_current_tab_for(tab_set->get_selected_index());
    }
}

// The current tab can refuse, which returns false and leaves the modal open. Its on_close runs
// after permission is given and before the base class closes.
bool TabbedModal::close() {
    if (valid_tab(current_tab)) {
        TabContext& tab = tabs[static_cast<std::size_t>(current_tab)];
        if (tab.can_close && !tab.can_close(TabCloseContext::CloseModal))
            return false;
        if (tab.on_close)
            tab.on_close(TabCloseContext::CloseModal);
    }
    return Modal::close();
}

void TabbedModal::process_event(const Event& event) {
    // Several switches between two updates build just the last page. With no valid tab the body is
    // simply left empty.
    if (event.type == EventType::Update && rendered_tab != current_tab) {
        body->clear_children();
        if (valid_tab(current_tab)) {
            const auto& create = tabs[static_cast<std::size_t>(current_tab)].create_contents;
            if (create)
                create(context, body);
        }
        rendered_tab = current_tab;
        queue_update();
    }
    Modal::process_event(event);
}

// Returns the first match if an id was used twice, and -1 for an unknown one.
int TabbedModal::find_tab(const std::string& id) const {
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (tabs[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

void TabbedModal::set_selected_tab(int index) {
    if (tab_set)
        tab_set->set_selected_tab(index, true);
}

// An unknown id is ignored here; passing its -1 on would clear the selection instead.
void TabbedModal::set_selected_tab_by_id(const std::string& id) {
    const int index = find_tab(id);
    if (index >= 0 && tab_set)
        tab_set->set_selected_tab(index, true);
}

void TabbedModal::set_tab_enabled(const std::string& id, bool enabled) {
    const int index = find_tab(id);
    if (index >= 0 && tab_set)
        tab_set->set_tab_enabled(index, enabled);
}

// The new context is open just while the modal is created in it, and the modal also receives its
// id.
TabbedModal* create_tabbed_modal(ModalType type) {
    ContextId context = create_context();
    context.open();
    TabbedModal* modal = context.create_element<TabbedModal>(context.get_root_element(), context, type);
    context.close();
    return modal;
}

} // namespace quorixui
