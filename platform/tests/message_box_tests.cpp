// The error box on an X display, drawn by its helper program: the reason of a box that cannot be
// shown, and a box that is open when the boxes are ended, in a child process (the end holds for
// the rest of a process) that collects every process the box left.
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Long enough for a box to show on a loaded machine under the address sanitizer.
constexpr auto box_guard = 120s;

// Whether a window named `name` is anywhere under `parent`.
bool has_window(Display* display, Window parent, const std::string& name) {
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) {
        return false;
    }
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XTextProperty property{};
        if (XGetWMName(display, children[i], &property) != 0 && property.value != nullptr) {
            found = std::string(reinterpret_cast<const char*>(property.value), property.nitems) == name;
            XFree(property.value);
        }
        found = found || has_window(display, children[i], name);
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

// Polls `done` until it holds or `guard` has passed.
template <typename Done> bool wait_until(std::chrono::steady_clock::duration guard, const Done& done) {
    const auto until = std::chrono::steady_clock::now() + guard;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// An environment variable taken away for the life of the object.
class Unset {
public:
    explicit Unset(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) {
            value_ = value;
        }
        unsetenv(name);
    }
    ~Unset() {
        if (value_) {
            setenv(name_, value_->c_str(), 1);
        }
    }
    Unset(const Unset&) = delete;
    Unset& operator=(const Unset&) = delete;

private:
    const char* name_;
    std::optional<std::string> value_;
};

TEST(MessageBox, OneThatCannotBeShownGivesSdlsReason) {
    std::string why;
    {
        const Unset display("DISPLAY"), wayland("WAYLAND_DISPLAY");
        EXPECT_EQ(platform::show_error_message_box("Box test", "No display", &why), platform::MessageBoxEnd::failed);
    }
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(why.find("helper"), std::string::npos) << "the helper itself did not start: " << why;
}

enum BoxChild { as_expected = 0, no_display, never_shown, still_open, not_ended, left_behind, shown_after_end };

TEST(MessageBox, AnOpenBoxEndsWhenTheBoxesAreEndedAndLeavesNoProcess) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no X display";
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Every process the box starts that outlives its parent comes to this one, to be collected.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            _exit(no_display);
        }
        const std::string title = "Box test " + std::to_string(getpid());
        std::atomic<int> end{-1};
        std::thread box([&] { end = static_cast<int>(platform::show_error_message_box(title, "An open box")); });
        if (!wait_until(box_guard, [&] { return has_window(display, DefaultRootWindow(display), title); })) {
            _exit(never_shown);
        }
        // As the program's end does, from another thread than the box's.
        platform::end_message_boxes();
        if (!wait_until(box_guard, [&] { return end.load() != -1; })) {
            _exit(still_open);
        }
        box.join();
        if (end.load() != static_cast<int>(platform::MessageBoxEnd::ended)) {
            _exit(not_ended);
        }
        // The helper was collected by the box's thread; whatever it started ends with it, and the
        // box's window with that.
        const bool all_gone = wait_until(box_guard, [&] {
            int status = 0;
            return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD &&
                   !has_window(display, DefaultRootWindow(display), title);
        });
        if (!all_gone) {
            _exit(left_behind);
        }
        if (platform::show_error_message_box(title, "After the end") != platform::MessageBoxEnd::ended ||
            has_window(display, DefaultRootWindow(display), title)) {
            _exit(shown_after_end);
        }
        _exit(as_expected);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), as_expected);
}

} // namespace
