// Xvfb started and stopped by a test.
#include "quorix_testing/private_x_server.h"
#include "quorix_testing/wait_within.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quorix_testing {
namespace {

namespace fs = std::filesystem;

} // namespace

bool xvfb_available() {
    return std::system("command -v Xvfb >/dev/null 2>&1") == 0;
}

namespace {
fs::path lock_path(int n) {
    return "/tmp/.X" + std::to_string(n) + "-lock";
}
fs::path socket_path(int n) {
    return "/tmp/.X11-unix/X" + std::to_string(n);
}

// True when the X server lock `lock` names a process that is gone (or names none).
bool server_gone(const fs::path& lock) {
    std::ifstream in(lock);
    long pid = 0;
    if (!(in >> pid) || pid <= 0) {
        return false; // being written, or not ours to judge: leave it alone
    }
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}
} // namespace

PrivateXServer::PrivateXServer(int width, int height) {
    // Spread the numbers by process so that test programs run side by side rarely meet.
    for (int n = 90 + static_cast<int>(getpid() % 50); n < 200; ++n) {
        const fs::path lock = lock_path(n);
        const fs::path socket = socket_path(n);
        if (fs::exists(lock) && !server_gone(lock)) {
            continue;
        }
        std::error_code ec;
        fs::remove(lock, ec); // a server that was killed left these behind
        fs::remove(socket, ec);
        const std::string name = ":" + std::to_string(n);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const pid_t pid = fork();
        if (pid < 0) {
            return;
        }
        if (pid == 0) {
            execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        bool exited = false;
        if (wait_within(std::chrono::seconds(20),
                        [&] {
                            exited = exited || waitpid(pid, nullptr, WNOHANG) == pid;
                            return fs::exists(socket) || exited;
                        }) &&
            !exited && fs::exists(socket)) {
            pid_ = pid;
            display_ = n;
            return;
        }
        if (exited) {
            continue; // another server took the number meanwhile: the next one
        }
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return;
    }
}

PrivateXServer::~PrivateXServer() {
    kill_now();
}

void PrivateXServer::kill_now() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    // A killed server leaves its lock and socket behind, which would keep the number taken for
    // every later run on this machine.
    std::error_code ec;
    fs::remove(lock_path(display_), ec);
    fs::remove(socket_path(display_), ec);
}

} // namespace quorix_testing
