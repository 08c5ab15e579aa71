// The mod system's hooks into the runtime start, the exports registration and the text of a
// failed mod load.
#include "quorix/mod_loading.h"

#include "quorix/exports.h"
#include "quorix/mods/errors.h"
#include "quorix/mods/facades.h"
#include "quorix/saves.h"

namespace quorix {
namespace {

// A function-local static is built on first use, so hooks can be set even while other files'
// statics are still being initialized.
ModLoadingHooks& hooks_storage() {
    static ModLoadingHooks hooks;
    return hooks;
}

} // namespace

// Replaces the whole set, so a hook left unset in the argument is cleared. Call it before start(),
// which reads register_exports through register_mod_exports.
void set_mod_loading_hooks(const ModLoadingHooks& hooks) {
    hooks_storage() = hooks;
}

const ModLoadingHooks& mod_loading_hooks() {
    return hooks_storage();
}

void register_mod_exports() {
    register_base_export_with_mod_index("quorix_change_save_file", &quorix_change_save_file);
    if (const auto register_exports = hooks_storage().register_exports) {
        register_exports();
    }
}

// A record {"broken.mod", 1, "first try"} without known details gives the line "broken.mod: <text
// of code 1> (first try)".
std::string mod_load_error_message(const std::vector<ModLoadErrorRecord>& errors) {
    std::string text = "Error loading mods:\n\n";
    for (const ModLoadErrorRecord& e : errors) {
        const std::optional<mods::ModDetails> details = mods::get_mod_details(e.mod_id);
        text += details ? details->display_name : e.mod_id;
        text += ": ";
        text += mods::mod_load_error_text(static_cast<mods::ModLoadError>(e.code));
        if (!e.detail.empty()) {
            text += " (" + e.detail + ")";
        }
        text += "\n";
    }
    return text;
}

} // namespace quorix
