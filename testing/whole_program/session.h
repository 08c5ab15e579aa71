// What every run of the whole program needs around it: the program started as a child process in a
// folder of its own (its environment, its own process group, another user), waited for and read
// back (its output, its save image); its windows on the X server found, pictured and sent keys as a
// person types them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xlib.h>

namespace whole_program {

// --- The program's process ------------------------------------------------------------------------

struct ProgramStart {
    std::filesystem::path program;
    std::filesystem::path folder;   // the working folder
    std::filesystem::path output;   // stdout and stderr, truncated
    std::vector<std::string> unset; // removed from the environment, before `set` is added
    std::vector<std::pair<std::string, std::string>> set;
    // A process group of its own (its pid), so that a signal to the group reaches every process it
    // starts, as Ctrl+C in a terminal does.
    bool own_group = false;
    // Started as this user and group (after dropping every other group), when set.
    std::optional<std::pair<uid_t, gid_t>> user;
    // What becomes of the working folder once the program is in it, before it runs: kept, removed
    // (it must be empty), or made unsearchable (mode 000; for a run as another user, which root is
    // not refused).
    enum class Folder { kept, removed, unsearchable };
    Folder folder_after_start = Folder::kept;
    // Limits of the process as `ulimit` sets them (a resource of setrlimit, such as RLIMIT_NOFILE,
    // and the value of both its soft and hard limit).
    std::vector<std::pair<int, std::uint64_t>> limits;
};

// Forks and executes the program; the child's pid. It starts with no descriptor beyond its standard
// three, as from a shell. Unless it runs as another user, the program keeps the Vulkan driver's
// shader cache where this process would (MESA_SHADER_CACHE_DIR), shared by the runs.
pid_t start_program(const ProgramStart& start);

// Waits up to `limit` for `child` to end; its status as waitpid gives it.
std::optional<int> wait_exit(pid_t child, std::chrono::steady_clock::duration limit);

// Whether a process of the group `group` still runs (zombies of other parents included).
bool group_alive(pid_t group);

// An unprivileged user ("nobody") for runs that must be refused what root may do; none when there
// is none.
std::optional<std::pair<uid_t, gid_t>> unprivileged_user();

// Whether `user` can execute `program` and read `file` (a probe in a child process of that user).
bool user_can_run(const std::pair<uid_t, gid_t>& user, const std::filesystem::path& program,
                  const std::filesystem::path& file);

// --- The program's files --------------------------------------------------------------------------

// The test build's folder in the data folder (its program id), which holds its saves and settings.
inline constexpr const char* program_folder = "Tvn2QuorixiledCartridge";

std::string read_file(const std::filesystem::path& path);

// The output with every ".log" file under `folder` appended.
std::string output_and_logs(const std::filesystem::path& output, const std::filesystem::path& folder);

// The first line of a sanitizer's report (AddressSanitizer, LeakSanitizer, UBSan) in `text`, or
// empty.
std::string sanitizer_report(const std::string& text);

// A formatted save image: the cartridge's 32 KiB, its header the game's pattern eight times over.
bool save_image_valid(const std::filesystem::path& path, std::string* why = nullptr);

// --- The windows ----------------------------------------------------------------------------------

// The viewable window whose _NET_WM_PID is `pid` and, when `title` is not empty, whose name is
// `title`, or 0.
Window find_window(Display* display, pid_t pid, const std::string& title = {});

// A viewable window named `title` that carries no _NET_WM_PID (such as the toolkit's message box),
// other than `except`, or 0.
Window find_unowned_window(Display* display, const std::string& title, Window except);

int ignore_x_errors(Display*, XErrorEvent*);

// A window's pixels, 0xRRGGBB row by row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    bool operator==(const Picture&) const = default;
};

std::optional<Picture> take_picture(Display* display, Window window);
// A part of the window, in fractions of its width and height.
struct WindowPart {
    double left = 0.0, top = 0.0, right = 1.0, bottom = 1.0;
};
// The pixels of `part` of the window, every `step`th pixel of every `step`th row; none when the
// part holds no pixel.
std::optional<Picture> take_picture(Display* display, Window window, const WindowPart& part, int step);
// Writes the picture as a binary PPM (for a look at a failed run).
void save_picture(const Picture& picture, const std::filesystem::path& path);
void save_window_picture(Display* display, Window window, const std::filesystem::path& path);

// True when the window's picture has more than one colour (every fourth pixel of every fourth row).
std::optional<bool> window_has_content(Display* display, Window window);

// The player's figure in the window (every second pixel of every second row): where its arms'
// lowest point stands against its shirt, 0 at the shirt's top and 1 at its bottom; nothing when
// the shirt or the sleeves are not in view. Its shirt is the ring's one orange, its sleeves its one
// yellow (the computer's figure is green with bare arms), told by hue whatever the light.
std::optional<float> player_arms(Display* display, Window window);

// The pixels of `picture` within `tolerance` of `colour` in each channel.
std::size_t pixels_near(const Picture& picture, std::uint32_t colour, int tolerance);

// The window's close button: WM_DELETE_WINDOW, as a window manager sends it.
void send_close_request(Display* display, Window window);

// A key pressed and let go through the X server (XTest) into the window that has the focus; with
// `focus`, that window is given the focus first, as a person clicks into it.
void press_key(Display* display, KeySym symbol, Window focus = 0);
// The same with a modifier held (Control_L, Shift_L).
void press_key_with(Display* display, KeySym modifier, KeySym symbol, Window focus = 0);
// A key held down for `held` before its release, as a person presses it: the program sees it down
// across its frames in between.
void hold_key(Display* display, KeySym symbol, std::chrono::milliseconds held, Window focus = 0);
// Types printable ASCII text, with Shift where the character needs it.
void type_text(Display* display, const std::string& text, Window focus = 0);

} // namespace whole_program
