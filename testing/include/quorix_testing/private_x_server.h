// An X server of a test's own (Xvfb on a display number no server uses), so that a test can take
// the display away under a running child and see what the child does.
#pragma once

#include <sys/types.h>

#include <string>

namespace quorix_testing {

class PrivateXServer {
public:
    // Starts Xvfb with one screen of `width` x `height` at 24 bits and waits up to 20 s for its
    // socket; `running()` is false when Xvfb is missing or did not come up.
    PrivateXServer(int width, int height);
    ~PrivateXServer(); // kills the server if it still runs
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool running() const { return pid_ > 0; }
    // The DISPLAY value of the server, such as ":93".
    std::string display_name() const { return ":" + std::to_string(display_); }
    // Kills the server at once (SIGKILL), as a crash or a closed session would, and reaps it.
    void kill_now();

private:
    pid_t pid_ = -1;
    int display_ = -1;
};

// Whether Xvfb can be started on this machine.
bool xvfb_available();

} // namespace quorix_testing
