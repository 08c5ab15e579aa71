// Xvfb started and stopped by a test.
#include "quorix_testing/private_x_server.h"
#include "quorix_testing/wait_within.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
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

PrivateXServer::PrivateXServer(int width, int height) {
    // Spread the numbers by process so that test programs run side by side rarely meet.
    for (int n = 90 + static_cast<int>(getpid() % 50); n < 200; ++n) {
        const fs::path lock = "/tmp/.X" + std::to_string(n) + "-lock";
        const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (fs::exists(lock) || fs::exists(socket)) {
            continue;
        }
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
        if (wait_within(std::chrono::seconds(20), [&] { return fs::exists(socket) || waitpid(pid, nullptr, WNOHANG) == pid; }) &&
            fs::exists(socket)) {
            pid_ = pid;
            display_ = n;
            return;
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
}

} // namespace quorix_testing
