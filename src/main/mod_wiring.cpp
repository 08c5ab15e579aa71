#include "mod_wiring.h"

#include "quorix/mod_loading.h"
#include "quorix/mods/config_exports.h"
#include "quorix/mods/heap.h"

void install_mod_loading_hooks() {
    quorix::ModLoadingHooks hooks;
    hooks.register_exports = &quorix::mods::register_mod_runtime_exports;
    hooks.init_mod_heap = &quorix::init_mod_heap;
    quorix::set_mod_loading_hooks(hooks);
}
