// Showing the mods folder in the system file browser through xdg-open, started without a shell.
#include "spawn.h"

#include "quorix/paths.h"
#include "quorixui/mod_menu.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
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
    // The helper (a file manager) would inherit the caller's signal mask, in which the program blocks
    // Ctrl+C and the termination signal for its signal thread, and any signal it ignores: it starts
    // with no signal blocked and every signal at its default action, so that it can be ended.
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        return -1;
    }
    sigset_t none;
    sigemptyset(&none);
    sigset_t every;
    sigfillset(&every);
    pid_t pid = -1;
    const bool started = posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
                         posix_spawnattr_setsigdefault(&attributes, &every) == 0 &&
                         posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0 &&
                         posix_spawnp(&pid, args[0], nullptr, &attributes, args.data(), environ) == 0;
    posix_spawnattr_destroy(&attributes);
    return started ? static_cast<int>(pid) : -1;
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
