// The helper program that draws one error box for the program that started it (message_box.cpp),
// so that the process SDL forks to draw it is forked from this one-thread process rather than
// from the program. Arguments and exit statuses: message_box_helper.h.
#include "message_box_helper.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

namespace box_helper = platform::detail::box_helper;

pid_t helper_id = 0;

// In each process SDL forks (the box itself, or a dialog helper it tries first): ended with this
// helper, so that no box outlives the program. Only async-signal-safe calls.
void in_sdl_child() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != helper_id) {
        _exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "%s: draws one of the program's error boxes; started with a title, a text and the "
                     "program's process id\n",
                     argv[0]);
        return box_helper::usage;
    }
    // Killed when the thread that started it ends, and gone at once if that ended before this
    // took effect.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (std::to_string(getppid()) != argv[3]) {
        return box_helper::orphaned;
    }
    helper_id = getpid();
    pthread_atfork(nullptr, nullptr, &in_sdl_child);
    const auto shown_at = std::chrono::steady_clock::now();
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, argv[1], argv[2], nullptr) == 0) {
        return box_helper::closed;
    }
    // SDL, trying its other ways after a box that was up until its process ended (a dialog helper
    // that is not installed, say), leaves the reason of the last of them, which is not what happened.
    if (std::chrono::steady_clock::now() - shown_at >= box_helper::answered_box_time) {
        return box_helper::unanswered;
    }
    const char* error = SDL_GetError();
    const std::string why = error != nullptr && *error != '\0' ? error : "SDL gave no reason";
    std::fwrite(why.data(), 1, std::min<std::size_t>(why.size(), 4096), stdout);
    return box_helper::failed;
}
