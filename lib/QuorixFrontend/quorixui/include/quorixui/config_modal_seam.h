// The configuration modal as the config pages reach it: a settable pointer until the menus build the
// real modal. UI thread.
#pragma once

namespace quorixui {
class TabbedModal;
}

namespace quorixui::config {

// The configuration modal (not owned). Throws std::runtime_error("Config modal has not been
// initialized.") while none is set.
TabbedModal* get_modal();
// Sets (or, with null, clears) the modal get_modal returns; it must outlive its registration.
void set_modal(TabbedModal* modal);

} // namespace quorixui::config
