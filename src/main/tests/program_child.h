// The real program started as a child process by the program tests: in a folder of the test's
// (its working folder and data home), its stdout and stderr into one file.
#pragma once

#include "quorix_testing/private_x_server.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace program_child {

using Environment = std::vector<std::pair<std::string, std::string>>;

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An empty folder in the temporary folder, named after `name` and this process.
inline std::filesystem::path fresh_folder(const std::string& name) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Starts `program` in `data` with `env` added to the environment; the child's pid.
inline pid_t start(const std::filesystem::path& program, const std::filesystem::path& data,
                   const std::filesystem::path& output, const Environment& env) {
    const pid_t child = fork();
    if (child != 0) {
        return child;
    }
    if (chdir(data.c_str()) != 0) {
        _exit(127);
    }
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    for (const auto& [name, value] : env) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

// Waits up to `limit` of real time (the child runs on its own clock) for the child's end, its
// status as waitpid gives it in `status`; false when it did not end (it is then killed).
inline bool wait_end(pid_t child, std::chrono::seconds limit, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(child, &status, WNOHANG) == child) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return false;
}

// A test with an X server of its own (1280 x 960), which it may take away; skipped without Xvfb.
class OwnDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!quorix_testing::xvfb_available()) {
            GTEST_SKIP() << "no Xvfb";
        }
        server_.emplace(1280, 960);
        ASSERT_TRUE(server_->running()) << "Xvfb did not start";
    }
    std::string display_name() const { return server_->display_name(); }
    quorix_testing::PrivateXServer& server() { return *server_; }

private:
    std::optional<quorix_testing::PrivateXServer> server_;
};

} // namespace program_child
