// Showing the mods folder in the system file browser through xdg-open, started without a shell.
#include "platform/process.h"
#include "quorix/paths.h"
#include "quorixui/mod_menu.h"

#include <cstdio>
#include <string>

namespace quorixui {

bool open_mods_folder() {
    const std::string folder = quorix::get_mods_folder_path().string();
    platform::ChildProcess opener = platform::start_process({"xdg-open", folder});
    if (!opener) {
        std::fprintf(stderr, "[jtn][ui] Could not start xdg-open for %s\n", folder.c_str());
        return false;
    }
    // The file browser may outlive the program's interest in it; its end is collected for us.
    opener.let_go();
    return true;
}

} // namespace quorixui
