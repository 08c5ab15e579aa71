// The mod system's part in the runtime's start: the exports to mods, the mod heap and the
// loading of mod code at each game start.
#pragma once

// Installs the mod system's hooks of quorix::ModLoadingHooks. Main thread, before quorix::start.
void install_mod_loading_hooks();
