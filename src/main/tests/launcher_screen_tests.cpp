// The real program on a real display (Xvfb under scripts/test), started from a folder that is not its
// own: with no ROM stored it presents frames with the launcher and its entries' text on top, and a
// close request quits it at once. The screen is captured
// into a PNG beside the test binary; skipped without a display.
#include "program_child.h"
#include "quorix_testing/private_x_server.h"

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;

// With the Khronos validation layer installed, the program runs under it and any error fails the test.
const fs::path validation_layer_manifest = "/usr/share/vulkan/explicit_layer.d/VkLayer_khronos_validation.json";

struct Screen {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // width * height * 3

    std::uint32_t at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return (std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
    }
};

Screen capture(Display* display) {
    Screen screen;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return screen;
    }
    screen.width = attributes.width;
    screen.height = attributes.height;
    screen.rgb.resize(static_cast<std::size_t>(screen.width) * screen.height * 3);
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            std::uint8_t* out = &screen.rgb[(static_cast<std::size_t>(y) * screen.width + x) * 3];
            out[0] = static_cast<std::uint8_t>((pixel & image->red_mask) >> 16);
            out[1] = static_cast<std::uint8_t>((pixel & image->green_mask) >> 8);
            out[2] = static_cast<std::uint8_t>(pixel & image->blue_mask);
        }
    }
    XDestroyImage(image);
    return screen;
}

// The launcher covers the window with its dark background (0x020712) and draws bright text and
// the logo over it; a window that shows nothing, or only the blank frame, has no bright pixels.
// With a box open over the launcher, the background is dimmed to 0x131417.
bool shows_launcher(const Screen& screen, std::uint32_t background_colour = 0x020712) {
    if (screen.width < 1280 || screen.height < 960) {
        return false;
    }
    const int top = (screen.height - 960) / 2;
    int background = 0;
    int bright = 0;
    for (int y = top; y < top + 960; y += 4) {
        for (int x = 0; x < 1280; x += 4) {
            const std::uint32_t c = screen.at(x, y);
            const int r = static_cast<int>(c >> 16), g = static_cast<int>((c >> 8) & 0xFF),
                      b = static_cast<int>(c & 0xFF);
            if (std::abs(r - static_cast<int>(background_colour >> 16)) <= 3 &&
                std::abs(g - static_cast<int>((background_colour >> 8) & 0xFF)) <= 3 &&
                std::abs(b - static_cast<int>(background_colour & 0xFF)) <= 3) {
                ++background;
            }
            if (r + g + b > 300) {
                ++bright;
            }
        }
    }
    const int samples = (960 / 4) * (1280 / 4);
    return background > samples / 2 && bright > 50;
}

// The launcher's entries ("Load ROM", "Controls", "Settings", "Exit") sit in a column centred in the
// window's lower half: their labels are the pixels there that differ clearly from the background.
int label_pixels(const Screen& screen) {
    if (screen.width < 1280 || screen.height < 960) {
        return 0;
    }
    const int left = (screen.width - 1280) / 2;
    const int top = (screen.height - 960) / 2;
    int text = 0;
    for (int y = top + 960 / 2; y < top + 960 * 3 / 4; ++y) {
        for (int x = left + 1280 / 4; x < left + 1280 * 3 / 4; ++x) {
            const std::uint32_t c = screen.at(x, y);
            const int r = static_cast<int>(c >> 16), g = static_cast<int>((c >> 8) & 0xFF),
                      b = static_cast<int>(c & 0xFF);
            if (r + g + b > 0x02 + 0x07 + 0x12 + 150) {
                ++text;
            }
        }
    }
    return text;
}

using program_child::read_file;

// Waits for the child to end, up to `limit`: its exit status; -1 when it did not end (it is then
// killed) or ended by a signal.
int wait_for_exit(pid_t child, std::chrono::seconds limit) {
    int status = 0;
    return program_child::wait_end(child, limit, status) && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts `program` (the program by default) in `data` (also its data home) on `display_name`, its
// output into `output`, with `autoboot` as JTN_AUTOBOOT when given.
pid_t start_on_display(const fs::path& data, const std::string& display_name, const fs::path& output,
                       const fs::path& program = PROGRAM_PATH, const char* autoboot = nullptr) {
    program_child::Environment env = {
        {"DISPLAY", display_name}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}};
    if (autoboot != nullptr) {
        env.insert(env.end(), {{"JTN_AUTOBOOT", autoboot}, {"SDL_JOYSTICK_DISABLE", "1"}});
    }
    return program_child::start(program, data, output, env);
}

// Until the launcher is on the screen the renderer may still be building its first pipelines on the
// software driver, which a shutdown waits for. False when it did not show within 90 s or the child ended.
bool wait_for_launcher(Display* display, pid_t child, std::uint32_t background_colour = 0x020712) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(child, nullptr, WNOHANG) == child) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (shows_launcher(capture(display), background_colour)) {
            return true;
        }
    }
    return false;
}

// The top-level window titled `title`, or 0.
Window find_window(Display* display, const char* title) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return 0;
    }
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (std::strcmp(name, title) == 0) {
                found = children[i];
            }
            XFree(name);
        }
    }
    XFree(children);
    return found;
}

TEST(LauncherScreen, StartedFromAnotherFolderTheLauncherIsPresentedWithItsTextAndACloseRequestQuits) {
    const char* display_name = std::getenv("DISPLAY");
    if (display_name == nullptr || *display_name == '\0') {
        GTEST_SKIP() << "no display";
    }
    Display* display = XOpenDisplay(display_name);
    ASSERT_NE(display, nullptr);

    const fs::path data = program_child::fresh_folder("quorix_launcher");
    const fs::path output = data / "output.txt";
    // Started as a user would from anywhere: the working directory is the fresh data folder, not
    // the program's own, so the fonts, style sheet and icons must be found next to the program.
    program_child::Environment env = {{"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}};
    if (fs::exists(validation_layer_manifest)) {
        env.emplace_back("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation");
    }
    const pid_t child = program_child::start(PROGRAM_PATH, data, output, env);
    ASSERT_GE(child, 0);

    // The renderer starts on the software driver, which takes a few seconds.
    Screen screen;
    bool seen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!seen && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (waitpid(child, nullptr, WNOHANG) == child) {
            break;
        }
        screen = capture(display);
        seen = shows_launcher(screen) && label_pixels(screen) > 200;
    }
    XCloseDisplay(display);
    // The launcher keeps presenting for a while, each frame checked by the validation layer.
    for (int i = 0; seen && i < 120 && waitpid(child, nullptr, WNOHANG) != child; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    if (!screen.rgb.empty()) {
        stbi_write_png(SCREENSHOT_PATH, screen.width, screen.height, 3, screen.rgb.data(), screen.width * 3);
    }
    EXPECT_TRUE(seen) << "label pixels " << label_pixels(screen) << "; screen in " << SCREENSHOT_PATH << "\n"
                      << read_file(output);

    // SDL turns the termination signal into a quit request; before a game starts it quits at once.
    kill(child, SIGTERM);
    EXPECT_EQ(wait_for_exit(child, std::chrono::seconds(30)), 0) << read_file(output);
    const std::string text = read_file(output);
    EXPECT_NE(text.find("[jtn] quorix::start returned\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("[ERROR]"), std::string::npos) << text;
    // The program writes its log in the data folder; the layer may write to either.
    std::string logs = text;
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        if (entry.path().extension() == ".log") {
            logs += read_file(entry.path());
        }
    }
    EXPECT_EQ(logs.find("Validation Error"), std::string::npos) << logs;
    fs::remove_all(data);
}

class LauncherOnOwnDisplay : public program_child::OwnDisplayTest {};

// The X server goes away under the program while it presents the launcher: it says so, runs its
// whole shutdown (the gfx thread stops its renderer and every thread is joined) and ends with
// status 1, without Xlib's exit (whose static destructors met the still running threads: a
// terminate report and status 2) and without the fallback that ends a shutdown that hangs.
TEST_F(LauncherOnOwnDisplay, WhenTheXServerGoesAwayTheProgramEndsWithStatusOneAndAMessage) {
    const fs::path data = program_child::fresh_folder("quorix_display_loss");
    const fs::path output = data / "output.txt";
    const pid_t child = start_on_display(data, display_name(), output);
    ASSERT_GE(child, 0);
    Display* display = XOpenDisplay(display_name().c_str());
    ASSERT_NE(display, nullptr);
    const bool seen = wait_for_launcher(display, child);
    XCloseDisplay(display); // before the server goes: this process must not lose a display itself
    ASSERT_TRUE(seen) << read_file(output);
    server().kill_now();
    const int status = wait_for_exit(child, std::chrono::seconds(40));
    const std::string text = read_file(output);
    EXPECT_EQ(status, 1) << text;
    EXPECT_NE(text.find("lost the connection to the X display"), std::string::npos) << text;
    EXPECT_NE(text.find("saved; exiting after the loss of the X display"), std::string::npos)
        << "the shutdown ran to its end, the threads joined\n"
        << text;
    EXPECT_EQ(text.find("terminate handler called"), std::string::npos) << text;
    EXPECT_EQ(text.find("unhandled exception"), std::string::npos) << text;
    fs::remove_all(data);
}

// Destroys the program's window from this client, as `xdotool windowclose` does, and waits up to
// `limit` for the program to end: its exit status, or -1 (no window: the child is killed).
int destroy_window_and_wait(Display* display, pid_t child, bool ready, std::chrono::seconds limit) {
    const Window window = ready ? find_window(display, "Torvane 2: Quorixiled") : 0;
    if (window == 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return -1;
    }
    XDestroyWindow(display, window);
    XSync(display, False);
    return wait_for_exit(child, limit);
}

// What a quit from outside leaves in the output: the request taken, no crash report.
void expect_quit_from_outside(const std::string& text) {
    EXPECT_NE(text.find("the window was closed from outside; shutting down"), std::string::npos) << text;
    EXPECT_EQ(text.find("terminate handler called"), std::string::npos) << text;
    EXPECT_EQ(text.find("unhandled exception"), std::string::npos) << text;
}

// Another client destroys the program's window, as `xdotool windowclose` or a window manager's kill
// does: the program's next requests on it fail with BadWindow, which is a request to quit, not a
// crash: the orderly shutdown, status 0, no crash report. The run also starts on a mod list nested
// a million levels deep (read once the window exists), which is kept as ".bad" like one that does
// not parse, and told in a box over the launcher.
TEST_F(LauncherOnOwnDisplay, AWindowDestroyedFromOutsideQuitsWithStatusZero) {
    const fs::path data = program_child::fresh_folder("quorix_window_closed");
    fs::create_directories(data / "Tvn2Quorixiled");
    const fs::path mod_list = data / "Tvn2Quorixiled" / "mods.json";
    std::ofstream(mod_list) << std::string(1'000'000, '[') << std::string(1'000'000, ']');
    const fs::path output = data / "output.txt";
    const pid_t child = start_on_display(data, display_name(), output);
    ASSERT_GE(child, 0);
    Display* display = XOpenDisplay(display_name().c_str());
    ASSERT_NE(display, nullptr);
    constexpr std::uint32_t dimmed_by_a_box = 0x131417;
    const bool seen = wait_for_launcher(display, child, dimmed_by_a_box);
    const int status = destroy_window_and_wait(display, child, seen, std::chrono::seconds(60));
    XCloseDisplay(display);
    const std::string text = read_file(output);
    ASSERT_TRUE(seen) << "the launcher with the set-aside mod list's box over it\n" << text;
    EXPECT_EQ(status, 0) << text;
    expect_quit_from_outside(text);
    EXPECT_NE(text.find("[jtn] quorix::start returned\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Could not read the mod list " + mod_list.string() +
                        " (the file nests deeper than 64 levels). It was kept as " + mod_list.string() + ".bad"),
              std::string::npos)
        << text;
    EXPECT_EQ(fs::file_size(mod_list.string() + ".bad"), 2'000'000u);
    fs::remove_all(data);
}

#ifdef CARTRIDGE_PROGRAM_PATH
// The same with the game running (the test build on the synthetic cartridge): once the game has
// saved, its window is destroyed from outside; the shutdown writes what is pending and joins the
// threads, and the run ends with status 0 and the save file whole.
TEST_F(LauncherOnOwnDisplay, AWindowDestroyedFromOutsideWhileTheGameRunsQuitsWithStatusZeroAndTheSaveWhole) {
    const fs::path data = program_child::fresh_folder("quorix_game_window_closed");
    const fs::path output = data / "output.txt";
    const fs::path saves = data / "Tvn2QuorixiledCartridge" / "saves";
    const fs::path save = saves / "tvn.tvn2.jp.bin";
    const pid_t child = start_on_display(data, display_name(), output, CARTRIDGE_PROGRAM_PATH, CARTRIDGE_IMAGE_PATH);
    ASSERT_GE(child, 0);
    // The software renderer on a slow machine takes a while before the game's first save.
    std::error_code ec;
    bool saved = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (!saved && std::chrono::steady_clock::now() < deadline && waitpid(child, nullptr, WNOHANG) != child) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        saved = fs::is_regular_file(save, ec) && fs::file_size(save, ec) == 0x8000;
    }
    Display* display = XOpenDisplay(display_name().c_str());
    ASSERT_NE(display, nullptr);
    const int status = destroy_window_and_wait(display, child, saved, std::chrono::seconds(90));
    XCloseDisplay(display);
    const std::string text = read_file(output);
    ASSERT_TRUE(saved) << text;
    EXPECT_EQ(status, 0) << text;
    expect_quit_from_outside(text);
    EXPECT_EQ(fs::file_size(save), 0x8000u);
    for (const auto& entry : fs::directory_iterator(saves)) {
        EXPECT_NE(entry.path().extension(), ".temp") << entry.path();
    }
    fs::remove_all(data);
}
#endif

} // namespace
