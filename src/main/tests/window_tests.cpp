// The program window under a real display (Xvfb under scripts/test); skipped without one.
#include "shutdown_signals.h"
#include "window_callbacks.h"

#include "quorixui/program_config.h"
#include "quorixui/ui_state.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The checks follow the order the program starts in: driver, video setup, window, and then the
// window's release.
TEST(ProgramWindow, IsAResizableVulkan1280By960WindowTitledWithTheProgramName) {
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as no display, just like an unset one.
    if (display == nullptr || *display == '\0') {
        GTEST_SKIP() << "no display";
    }
    // SDL reads this variable when video starts, so it must be set before create_gfx; the 1
    // replaces a value already in the environment.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    quorixui::programconfig::set_program_name("Torvane 2: Quorixiled");
    testing::internal::CaptureStdout();
    create_gfx();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SDL Video Driver: x11\n");
    const WindowHandle handle = create_window(nullptr);
    SDL_Window* window = static_cast<SDL_Window*>(handle.window);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(quorixui::get_ui_window(), window);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 960);
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE, 0u);
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_VULKAN, 0u) << "the renderer needs a Vulkan surface";
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Torvane 2: Quorixiled");
    // The UI lets go of the pointer before the window is destroyed, so it never holds a dead
    // window.
    quorixui::set_ui_window(nullptr);
    // Destroyed by its owner, not from outside: no quit request may follow.
    watch_window_for_loss(nullptr);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

} // namespace
