// The program's process, its files and its windows, for the whole-program runs.
#include "session.h"

#include "tvn2/frontend_save.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace whole_program {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The exact length save_image_valid accepts, 32768 bytes; a shorter or longer file is refused
// before its header is looked at.
constexpr std::size_t save_bytes = 0x8000;

// In the forked child: becomes `user` for good; false when that fails.
bool become(const std::pair<uid_t, gid_t>& user) {
    // The order matters: dropping the supplementary groups and changing the group need the
    // privilege that setuid gives up, so the user comes last. For a root caller setuid replaces
    // the real, effective and saved ids, so the child cannot go back.
    return setgroups(0, nullptr) == 0 && setgid(user.second) == 0 && setuid(user.first) == 0;
}

} // namespace

// The parent gets fork's result as it stands, -1 included. The child prepares itself and then
// becomes the program; a step that fails there shows only as an exit status: 127 for the output,
// the folder or the exec, 126 for the change of user, 125 for a limit.
pid_t start_program(const ProgramStart& start) {
    const pid_t child = fork();
    if (child != 0) {
        return child;
    }
    // The new group's id is the child's own pid, so the pid returned to the caller can be given to
    // group_alive.
    if (start.own_group) {
        setpgid(0, 0);
    }
    // The output is opened before chdir, so a relative output path counts from the caller's
    // folder, while a relative program path, used by execl later, counts from start.folder.
    const int out = open(start.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || chdir(start.folder.c_str()) != 0) {
        _exit(127);
    }
    // Done after chdir, so the process already stands in the folder that loses its name or its
    // permissions. rmdir takes only an empty folder, so a run that asks for removal cannot have
    // its output file inside it.
    if ((start.folder_after_start == ProgramStart::Folder::removed && rmdir(start.folder.c_str()) != 0) ||
        (start.folder_after_start == ProgramStart::Folder::unsearchable && chmod(start.folder.c_str(), 0) != 0)) {
        _exit(127);
    }
    // Both streams share one open file and its offset, so standard output and standard error
    // append after each other instead of overwriting.
    dup2(out, 1);
    dup2(out, 2);
    const int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, 0);
    // Closes the originals of the descriptors just duplicated and whatever the caller had open, so
    // the program inherits only 0, 1 and 2.
    closefrom(STDERR_FILENO + 1);
    // The Vulkan driver's shader cache is the machine's, as on a player's machine, where it outlives
    // each run: the runs share the one this process would use, and a pipeline the software driver
    // compiled for one run (minutes of a slow machine's time for the largest) is not compiled again
    // for the next. The program's own cache folder stays each run's own. A run as another user
    // keeps the driver's cache in its own folder, which that user can write.
    std::string driver_cache;
    // Read before the environment is changed below, because start.set may point XDG_CACHE_HOME at
    // the run's own folder. The first variable that is set and not empty wins: with only
    // HOME=/root the result is /root/.cache.
    if (const char* dir = std::getenv("MESA_SHADER_CACHE_DIR"); dir != nullptr && *dir != '\0') {
        driver_cache = dir;
    } else if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && *xdg != '\0') {
        driver_cache = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        driver_cache = std::string(home) + "/.cache";
    }
    // Removals come first, so a name in both lists ends up set. Within start.set a later entry
    // replaces an earlier one of the same name.
    for (const std::string& name : start.unset) {
        unsetenv(name.c_str());
    }
    for (const auto& [name, value] : start.set) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    // The last argument, 0, keeps a value that start.set has already given.
    if (!start.user && !driver_cache.empty()) {
        setenv("MESA_SHADER_CACHE_DIR", driver_cache.c_str(), 0);
    }
    // Only now, since opening the output and changing the folder above may need the caller's
    // rights.
    if (start.user && !become(*start.user)) {
        _exit(126);
    }
    // Limits come last, so the preparation above runs under the caller's own. Soft and hard limit
    // are equal, so an unprivileged program cannot raise them again.
    for (const auto& [resource, value] : start.limits) {
        const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
        if (setrlimit(resource, &limit) != 0) {
            _exit(125);
        }
    }
    execl(start.program.c_str(), start.program.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers and the stdio buffers copied
    // from the parent, which exit would run and flush a second time.
    _exit(127);
}

// Polls every 50 ms and returns the raw wait status, to be read with WIFEXITED and its kin.
// Success reaps the child, so its pid must not be waited for again. The child is looked at before
// the deadline, so a limit of zero still checks once.
std::optional<int> wait_exit(pid_t child, std::chrono::steady_clock::duration limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            return status;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(50ms);
    }
}

// Walks /proc for a process whose group is `group`. Zombies and dead entries do not count, a
// distinction that probing the group with signal 0 would not give.
bool group_alive(pid_t group) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(c) != 0; })) {
            continue;
        }
        // "pid (comm) state ppid pgrp ...": the name may hold spaces and parentheses.
        const std::string stat = read_file(entry.path() / "stat");
        // Searching from the end finds the parenthesis that closes the name: "41 (a) b) S 1 40"
        // leaves " S 1 40", read as state S, parent 1, group 40.
        const std::size_t close = stat.rfind(')');
        // A process that ended since the folder was listed reads as an empty string and is passed
        // over here.
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        long parent = 0, process_group = 0;
        if (rest >> state >> parent >> process_group && process_group == group && state != 'Z' && state != 'X') {
            return true;
        }
    }
    return false;
}

// An account with user id 0 is refused, as changing to it would drop no rights. The ids are copied
// out because getpwnam's record is storage a later call may overwrite.
std::optional<std::pair<uid_t, gid_t>> unprivileged_user() {
    const passwd* user = getpwnam("nobody");
    if (user == nullptr || user->pw_uid == 0) {
        return std::nullopt;
    }
    return std::pair{user->pw_uid, user->pw_gid};
}

// Tries the access in a child, since `become` cannot be undone in this process. access() judges by
// the real ids, which setuid has changed by then. A failed fork, a failed change of user or a
// child ended by a signal all give false.
bool user_can_run(const std::pair<uid_t, gid_t>& user, const fs::path& program, const fs::path& file) {
    const pid_t child = fork();
    if (child == 0) {
        _exit(become(user) && access(program.c_str(), X_OK) == 0 && access(file.c_str(), R_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file that cannot be opened gives an empty string, the same as an empty file; callers that must
// tell them apart check for the file first, as save_image_valid does.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Logs follow the output in whatever order the folder is walked, so the text suits searching for
// marks, not reading events in sequence. A folder that cannot be opened adds nothing.
std::string output_and_logs(const fs::path& output, const fs::path& folder) {
    std::string text = read_file(output);
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".log") {
            text += read_file(entry.path());
        }
    }
    return text;
}

// Returns the whole line holding a mark, or an empty string. Marks are tried in list order, so an
// AddressSanitizer line wins over a "runtime error:" that stands earlier in the text.
std::string sanitizer_report(const std::string& text) {
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
        const std::size_t at = text.find(mark);
        if (at != std::string::npos) {
            const std::size_t begin = text.rfind('\n', at);
            const std::size_t start = begin == std::string::npos ? 0 : begin + 1;
            // In "a\nx: runtime error: y\nb" the line starts at 2 and ends before the next
            // newline. On a last line without a newline, find gives npos and substr stops at the
            // end of the text.
            return text.substr(start, text.find('\n', at) - start);
        }
    }
    return {};
}

// Tests existence, then size, then header, and `why` receives the first failure; on success it is
// left untouched. The bytes after the header are not examined.
bool save_image_valid(const fs::path& path, std::string* why) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        if (why != nullptr) {
            *why = "no save image at " + path.string();
        }
        return false;
    }
    const std::string bytes = read_file(path);
    if (bytes.size() != save_bytes) {
        if (why != nullptr) {
            *why = "save image of " + std::to_string(bytes.size()) + " bytes";
        }
        return false;
    }
    for (std::size_t i = 0; i < tvn2::fesave::header_bytes; ++i) {
        // The pattern repeats every four bytes, so byte 5 is compared with pattern byte 1. The
        // cast matters where char is signed: a byte of 0x80 would otherwise compare as -128.
        if (static_cast<std::uint8_t>(bytes[i]) != tvn2::fesave::header_pattern[i % 4]) {
            if (why != nullptr) {
                *why = "save image header byte " + std::to_string(i) + " is not the format's pattern";
            }
            return false;
        }
    }
    return true;
}

namespace {

bool viewable(Display* display, Window window) {
    // IsViewable also requires every ancestor to be mapped, so a mapped window inside a hidden
    // parent is not accepted.
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// The window's _NET_WM_PID, or 0.
pid_t window_pid(Display* display, Window window) {
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data != nullptr) {
        // Xlib hands out format 32 items as longs, which are 8 bytes on 64-bit Linux, hence the
        // read through unsigned long. Data of another shape leaves the pid at 0 but is still
        // freed.
        if (items == 1 && format == 32) {
            pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        }
        XFree(data);
    }
    return pid;
}

// The window's name as its bytes, whatever their encoding (a toolkit may give WM_NAME the type
// UTF8_STRING, which XFetchName does not return).
std::string window_name(Display* display, Window window) {
    XTextProperty property{};
    std::string text;
    if (XGetWMName(display, window, &property) != 0 && property.value != nullptr) {
        text.assign(reinterpret_cast<const char*>(property.value), property.nitems);
        XFree(property.value);
    }
    return text;
}

// The first window under `parent` (depth first) that `wanted` accepts, or 0.
template <typename Wanted> Window find_below(Display* display, Window parent, const Wanted& wanted) {
    Window root = 0, parent_out = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Fails when the window has gone since its parent was listed; that branch then counts as
    // holding no match.
    if (XQueryTree(display, parent, &root, &parent_out, &children, &count) == 0) {
        return 0;
    }
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        if (wanted(children[i])) {
            found = children[i];
        } else {
            found = find_below(display, children[i], wanted);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

} // namespace

// An empty title accepts any name, so the first viewable window that carries this pid is returned,
// or 0 while there is none yet.
Window find_window(Display* display, pid_t pid, const std::string& title) {
    return find_below(display, DefaultRootWindow(display), [&](Window w) {
        return window_pid(display, w) == pid && (title.empty() || window_name(display, w) == title) &&
               viewable(display, w);
    });
}

// Finds windows by title that give no process id, which find_window cannot match to a program. An
// `except` of 0 excludes nothing.
Window find_unowned_window(Display* display, const std::string& title, Window except) {
    return find_below(display, DefaultRootWindow(display), [&](Window w) {
        return w != except && window_pid(display, w) == 0 && window_name(display, w) == title && viewable(display, w);
    });
}

// For XSetErrorHandler. Xlib's default handler ends the process on a protocol error, and another
// program's window can vanish between being found and being used; with this one installed such
// calls return failure, which the callers here test.
int ignore_x_errors(Display*, XErrorEvent*) {
    return 0;
}

std::optional<Picture> take_picture(Display* display, Window window) {
    return take_picture(display, window, WindowPart{}, 1);
}

// Copies the part of the window given in fractions of its size, keeping every `step`th pixel both
// ways. A picture that is returned has at least one pixel, which window_has_content relies on.
std::optional<Picture> take_picture(Display* display, Window window, const WindowPart& part, int step) {
    XWindowAttributes attributes{};
    if (step < 1 || XGetWindowAttributes(display, window, &attributes) == 0 || attributes.width <= 0 ||
        attributes.height <= 0) {
        return std::nullopt;
    }
    // In a window 320 wide, a part from 0.25 to 0.5 covers columns 80 up to but not including 160.
    // Fractions of a pixel are cut off, so a very thin part can become empty and is refused below.
    const int x0 = static_cast<int>(part.left * attributes.width), x1 = static_cast<int>(part.right * attributes.width);
    const int y0 = static_cast<int>(part.top * attributes.height),
              y1 = static_cast<int>(part.bottom * attributes.height);
    if (x0 < 0 || y0 < 0 || x1 > attributes.width || y1 > attributes.height || x1 <= x0 || y1 <= y0) {
        return std::nullopt;
    }
    XImage* image = XGetImage(display, window, x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0),
                              AllPlanes, ZPixmap);
    if (image == nullptr) {
        return std::nullopt;
    }
    Picture picture;
    // Rounded up to match the loops below: 5 columns with step 2 give (5 + 1) / 2 = 3, the columns
    // 0, 2 and 4.
    picture.width = (x1 - x0 + step - 1) / step;
    picture.height = (y1 - y0 + step - 1) / step;
    picture.pixels.reserve(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < y1 - y0; y += step) {
        for (int x = 0; x < x1 - x0; x += step) {
            // Packs each pixel as 0xRRGGBB. The shifts presume eight-bit channels with red at bit
            // 16, green at bit 8 and blue at bit 0.
            const unsigned long pixel = XGetPixel(image, x, y);
            picture.pixels.push_back(static_cast<std::uint32_t>(((pixel & image->red_mask) >> 16) << 16 |
                                                                ((pixel & image->green_mask) >> 8) << 8 |
                                                                (pixel & image->blue_mask)));
        }
    }
    XDestroyImage(image);
    return picture;
}

void save_picture(const Picture& picture, const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << picture.width << " " << picture.height << "\n255\n";
    for (const std::uint32_t pixel : picture.pixels) {
        const char rgb[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8), static_cast<char>(pixel)};
        out.write(rgb, 3);
    }
}

// When no picture can be taken nothing is written, and a file from an earlier call stays as it
// was.
void save_window_picture(Display* display, Window window, const fs::path& path) {
    if (const std::optional<Picture> picture = take_picture(display, window)) {
        save_picture(*picture, path);
    }
}

// No value means the window could not be read; false means every sampled pixel equals the first.
// Only each fourth pixel of each fourth row is compared, so a detail lying between them goes
// unseen.
std::optional<bool> window_has_content(Display* display, Window window) {
    const std::optional<Picture> picture = take_picture(display, window);
    if (!picture) {
        return std::nullopt;
    }
    const std::uint32_t first = picture->pixels.front();
    for (int y = 0; y < picture->height; y += 4) {
        for (int x = 0; x < picture->width; x += 4) {
            if (picture->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture->width) +
                                static_cast<std::size_t>(x)] != first) {
                return true;
            }
        }
    }
    return false;
}

// Measures how far down the yellow sleeves reach, as a share of the orange shirt's height from its
// top. With the shirt on rows 100 to 180 and the lowest sleeve pixel on row 140 the result is 40 /
// 80 = 0.5; a higher sleeve end gives a smaller number.
std::optional<float> player_arms(Display* display, Window window) {
    const std::optional<Picture> picture = take_picture(display, window);
    if (!picture) {
        return std::nullopt;
    }
    // Hue in degrees and saturation of a pixel.
    const auto hue_saturation = [](std::uint32_t pixel) {
        const float r = static_cast<float>((pixel >> 16) & 0xFF), g = static_cast<float>((pixel >> 8) & 0xFF),
                    b = static_cast<float>(pixel & 0xFF);
        const float hi = std::max({r, g, b}), lo = std::min({r, g, b});
        // Dark and grey pixels have no usable hue; -1 falls outside both ranges tested below, and
        // returning here also avoids dividing by zero.
        if (hi < 40.0f || hi == lo) {
            return std::pair{-1.0f, 0.0f};
        }
        // Red 200, green 100, blue 0 gives 60 * 100 / 200 = 30 degrees at full saturation, a shirt
        // pixel. Reds that lean to blue come out negative and are wrapped by 360.
        float h = hi == r   ? 60.0f * (g - b) / (hi - lo)
                  : hi == g ? 120.0f + 60.0f * (b - r) / (hi - lo)
                            : 240.0f + 60.0f * (r - g) / (hi - lo);
        return std::pair{h < 0.0f ? h + 360.0f : h, (hi - lo) / hi};
    };
    int shirt_top = picture->height, shirt_bottom = -1, sleeves_bottom = -1;
    for (int y = 0; y < picture->height; y += 2) {
        for (int x = 0; x < picture->width; x += 2) {
            const auto [h, sat] =
                hue_saturation(picture->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture->width) +
                                               static_cast<std::size_t>(x)]);
            if (sat >= 0.5f && h >= 12.0f && h <= 38.0f) {
                shirt_top = std::min(shirt_top, y);
                shirt_bottom = std::max(shirt_bottom, y);
            } else if (sat >= 0.45f && h >= 44.0f && h <= 70.0f) {
                sleeves_bottom = std::max(sleeves_bottom, y);
            }
        }
    }
    // The starting values make the height negative when no shirt pixel was seen, so this also
    // covers that case and keeps the divisor at 8 or more.
    if (shirt_bottom - shirt_top < 8 || sleeves_bottom < 0) {
        return std::nullopt;
    }
    return static_cast<float>(sleeves_bottom - shirt_top) / static_cast<float>(shirt_bottom - shirt_top);
}

// Each channel must be within the tolerance, bounds included: for 0x204060 and a tolerance of 8,
// 0x284060 counts and 0x294060 does not.
std::size_t pixels_near(const Picture& picture, std::uint32_t colour, int tolerance) {
    const auto channel = [](std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    return static_cast<std::size_t>(std::count_if(picture.pixels.begin(), picture.pixels.end(), [&](std::uint32_t p) {
        for (const int shift : {16, 8, 0}) {
            if (std::abs(channel(p, shift) - channel(colour, shift)) > tolerance) {
                return false;
            }
        }
        return true;
    }));
}

// Sends the message a window manager sends for the close button, so the program can answer with a
// prompt instead of being cut off. It returns without waiting for any effect.
void send_close_request(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

namespace {

void give_focus(Display* display, Window focus) {
    // Zero leaves the focus where it is. Test key events go to whichever window has the focus, so
    // callers do this before their first key.
    if (focus != 0) {
        XSetInputFocus(display, focus, RevertToParent, CurrentTime);
    }
}

void key_event(Display* display, KeySym symbol, bool down) {
    // Only queues the event; the calling method has to flush.
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), down ? True : False, 0);
}

} // namespace

void press_key(Display* display, KeySym symbol, Window focus) {
    give_focus(display, focus);
    key_event(display, symbol, true);
    key_event(display, symbol, false);
    XFlush(display);
}

void hold_key(Display* display, KeySym symbol, std::chrono::milliseconds held, Window focus) {
    give_focus(display, focus);
    key_event(display, symbol, true);
    // Without this flush the press could stay in the client's buffer during the sleep and reach
    // the server together with the release.
    XFlush(display);
    std::this_thread::sleep_for(held);
    key_event(display, symbol, false);
    XFlush(display);
}

void press_key_with(Display* display, KeySym modifier, KeySym symbol, Window focus) {
    give_focus(display, focus);
    // The modifier goes down first and up last, so it is held for both events of the other key.
    key_event(display, modifier, true);
    key_event(display, symbol, true);
    key_event(display, symbol, false);
    key_event(display, modifier, false);
    XFlush(display);
}

void type_text(Display* display, const std::string& text, Window focus) {
    give_focus(display, focus);
    for (const char c : text) {
        // Printable ASCII characters are their own key symbols.
        const KeySym symbol = static_cast<KeySym>(static_cast<unsigned char>(c));
        const KeyCode code = XKeysymToKeycode(display, symbol);
        // Compares with the symbol the key gives without Shift: for 'A' the key gives 'a', so
        // Shift is held, and for 'a' it is not. A character that needs another modifier in the
        // current layout is not covered.
        const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != symbol;
        if (shifted) {
            key_event(display, XK_Shift_L, true);
        }
        key_event(display, symbol, true);
        key_event(display, symbol, false);
        if (shifted) {
            key_event(display, XK_Shift_L, false);
        }
        XFlush(display);
        std::this_thread::sleep_for(10ms);
    }
}

} // namespace whole_program
