// Showing the mods folder in the system file browser through xdg-open, started without a shell.
#include "spawn.h"

#include "quorix/paths.h"
#include "quorixui/mod_menu.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <thread>

extern char** environ;

namespace quorixui {

namespace mods_menu {

int spawn_without_shell(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return -1;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
        return -1;
    }
    return static_cast<int>(pid);
}

void reap_in_background(int pid) {
    if (pid <= 0) {
        return;
    }
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

} // namespace mods_menu

bool open_mods_folder() {
    const std::string folder = quorix::get_mods_folder_path().string();
    const int pid = mods_menu::spawn_without_shell({"xdg-open", folder});
    if (pid < 0) {
        std::fprintf(stderr, "[jtn][ui] Could not start xdg-open for %s\n", folder.c_str());
        return false;
    }
    mods_menu::reap_in_background(pid);
    return true;
}

} // namespace quorixui
