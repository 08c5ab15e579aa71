// The settable configuration-modal pointer behind quorixui::config::get_modal.
#include "quorixui/config_modal_seam.h"

#include <stdexcept>

namespace quorixui::config {

namespace {
// Null until set_modal runs; the modal is not owned here.
TabbedModal* config_modal = nullptr;
}

// Throws instead of returning null, so callers use the result unchecked.
TabbedModal* get_modal() {
    if (config_modal == nullptr)
        throw std::runtime_error("Config modal has not been initialized.");
    return config_modal;
}

// Passing null makes get_modal throw again.
void set_modal(TabbedModal* modal) {
    config_modal = modal;
}

} // namespace quorixui::config
