// Error boxes through SDL, which works wherever a display is.
#include "platform/message_box.h"

#include "message_box_helper.h"

#include <SDL.h>

#include <atomic>
#include <chrono>

#ifdef __linux__
#include "../posix/spawn.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>
#endif

namespace platform {

namespace {
std::atomic<bool> boxes_ended{false};
} // namespace

#ifdef __linux__
namespace {

namespace box_helper = detail::box_helper;

// On X11, SDL draws the box in a child process it forks from the calling thread. Forked from the
// program, that child is a copy of a process of many threads, in which a lock another thread held
// at the fork stays held for good (the address sanitizer's allocator takes none over a fork, and
// no box ever showed), with the program's blocked quit signals, its signal handlers and its open
// descriptors. So the box is drawn by a helper program beside this one, started without a fork of
// this process (posix_spawn), with no signal blocked, every signal at its default and no descriptor
// beyond its standard three; the process SDL forks then is a copy of that one-thread helper. The
// helper ends with the thread that started it, and SDL's child with the helper; when the program
// ends while the box is open (its window destroyed, a quit signal) it ends the helper, so that the
// thread that waits for it goes on to the shutdown.

// The helpers drawing a box now, not yet collected (so that no id in it can be another process's).
std::mutex boxes_mutex;
std::vector<pid_t> box_helpers;

// The helper beside the program; empty when the program's own file cannot be found (the helper is
// never looked up on the search path, which could name another program).
std::filesystem::path helper_program() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error || !self.has_parent_path() ? std::filesystem::path{} : self.parent_path() / box_helper::file_name;
}

// What the helper wrote to `fd` (the reason of a box that could not be shown) before it ended; closes
// `fd`. It never waits: a process SDL forked may still hold the pipe open for a moment.
std::string read_all(int fd) {
    std::string text;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    char chunk[512];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof(chunk));
        if (n > 0) {
            text.append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fd);
    return text;
}

// Waits until the helper `pid` ends, takes it off the list of boxes, then collects it; its wait
// status.
int wait_for_helper(pid_t pid) {
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    {
        std::lock_guard lock(boxes_mutex);
        std::erase(box_helpers, pid);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

void end_message_boxes() {
    std::lock_guard lock(boxes_mutex);
    boxes_ended.store(true);
    for (const pid_t helper : box_helpers) {
        kill(helper, SIGKILL);
    }
}

MessageBoxEnd show_error_message_box(const std::string& title, const std::string& text, std::string* why) {
    const auto fail = [&](const std::string& reason) {
        if (why != nullptr) {
            *why = reason;
        }
        return MessageBoxEnd::failed;
    };
    const std::string program = helper_program().string();
    if (program.empty()) {
        return fail("the program's own file, beside which its helper lies, cannot be found");
    }
    // The helper writes why it could not show the box to a pipe read here. A process at its limit
    // of open files (the very thing a box may have to tell) has no room for one: the helper then
    // writes its reason to this program's standard error, and the box is shown all the same.
    int reason[2] = {-1, -1};
    bool reason_to_stderr = false;
    if (pipe2(reason, O_CLOEXEC) != 0) {
        if (errno != EMFILE && errno != ENFILE) {
            return fail(std::string("no pipe for its helper: ") + std::strerror(errno));
        }
        reason_to_stderr = true;
    }
    const std::string parent = std::to_string(getpid());
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(title.c_str()),
                          const_cast<char*>(text.c_str()), const_cast<char*>(parent.c_str()), nullptr};
    pid_t pid = -1;
    int error = 0;
    {
        // A box started after the boxes were ended would hold its thread for good.
        std::lock_guard lock(boxes_mutex);
        if (!boxes_ended.load()) {
            pid = detail::spawn_helper(argv, reason_to_stderr ? STDERR_FILENO : reason[1], error);
            if (pid > 0) {
                box_helpers.push_back(pid);
            }
        }
    }
    if (!reason_to_stderr) {
        close(reason[1]);
    }
    if (pid <= 0) {
        if (!reason_to_stderr) {
            close(reason[0]);
        }
        if (boxes_ended.load()) {
            return MessageBoxEnd::ended;
        }
        return fail("its helper \"" + program + "\" could not be started: " + std::strerror(error));
    }
    const auto shown_at = std::chrono::steady_clock::now();
    const int status = wait_for_helper(pid);
    const std::string said = reason_to_stderr ? std::string("its reason went to standard error") : read_all(reason[0]);
    if (WIFEXITED(status) && WEXITSTATUS(status) == box_helper::closed) {
        return MessageBoxEnd::closed;
    }
    if (boxes_ended.load()) {
        return MessageBoxEnd::ended;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == box_helper::failed) {
        return fail(said.empty() ? "SDL gave no reason" : said);
    }
    // Ended from outside (a task manager ending the box's process) after it had been up a while,
    // or said so by the helper.
    if ((WIFEXITED(status) && WEXITSTATUS(status) == box_helper::unanswered) ||
        std::chrono::steady_clock::now() - shown_at >= box_helper::answered_box_time) {
        return MessageBoxEnd::unanswered;
    }
    return fail("its helper \"" + program + "\" ended at once (" +
                (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                     : "status " + std::to_string(WEXITSTATUS(status))) +
                ")");
}
#else
void end_message_boxes() {
    boxes_ended.store(true);
}

MessageBoxEnd show_error_message_box(const std::string& title, const std::string& text, std::string* why) {
    if (boxes_ended.load()) {
        return MessageBoxEnd::ended;
    }
    // The reason of an earlier failure is not this box's.
    SDL_ClearError();
    const auto shown_at = std::chrono::steady_clock::now();
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0) {
        return MessageBoxEnd::closed;
    }
    if (boxes_ended.load()) {
        return MessageBoxEnd::ended;
    }
    // A box SDL cannot show fails at once. One that failed after it had been up a while was on the
    // screen until its process ended, and SDL, trying its other ways then, leaves the reason of the
    // last of them, which is not what happened.
    if (std::chrono::steady_clock::now() - shown_at >= detail::box_helper::answered_box_time) {
        return MessageBoxEnd::unanswered;
    }
    if (why != nullptr) {
        const char* error = SDL_GetError();
        *why = error != nullptr && *error != '\0' ? error : "SDL gave no reason";
    }
    return MessageBoxEnd::failed;
}
#endif

} // namespace platform
