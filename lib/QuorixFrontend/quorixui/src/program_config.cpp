// Program identity and folders, the error message box and the ROM dialog.
#include "quorixui/program_config.h"

#include "quorixui/ui_tasks.h"

#include "platform/message_box.h"
#include "platform/paths.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace quorixui {

namespace {
std::string program_name;
std::string program_id;

// Columns of message text that fit the screen: the box's font is about 9 pixels wide, and the box
// keeps a margin; 80 when the screen size is unknown.
std::size_t message_columns() {
    SDL_DisplayMode mode{};
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0)
        return 80;
    constexpr int glyph_px = 9;
    constexpr int margin_px = 160;
    return static_cast<std::size_t>(std::clamp((mode.w - margin_px) / glyph_px, 40, 160));
}

class SdlMessageBox final : public MessageBoxPresenter {
public:
    void show_error(const std::string& title, const std::string& text) override {
        // The box does not wrap: a long line would run off the screen. A box that cannot be shown
        // (no display, or neither a dialog helper nor the X fonts SDL draws it with) says why, so
        // that a player who sees nothing finds the reason beside the text in the log; one that was
        // shown and whose process ended is not taken for one that could not be shown.
        std::string why;
        switch (platform::show_error_message_box(title, wrap_message_text(text, message_columns()), &why)) {
        case platform::MessageBoxEnd::failed:
            std::fprintf(stderr, "[jtn] the message box could not be shown: %s\n", why.c_str());
            break;
        case platform::MessageBoxEnd::unanswered:
            std::fprintf(stderr, "[jtn] the message box was closed without an answer (its process ended)\n");
            break;
        case platform::MessageBoxEnd::closed:
        case platform::MessageBoxEnd::ended: break;
        }
        std::fflush(stderr);
    }
};

bool is_continuation_byte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t code_points(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !is_continuation_byte(c); }));
}

// The byte length of the first `n` code points of `text`.
std::size_t prefix_bytes(std::string_view text, std::size_t n) {
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at) {
        if (!is_continuation_byte(text[at]) && seen++ == n)
            break;
    }
    return at;
}
SdlMessageBox sdl_box;
MessageBoxPresenter* presenter = &sdl_box;

} // namespace

namespace programconfig {
void set_program_name(const std::string& name) {
    program_name = name;
}
void set_program_id(const std::string& id) {
    program_id = id;
}
const std::string& get_program_name() {
    if (program_name.empty()) {
        throw std::runtime_error(
            "Program name has not been set. Run quorixui::programconfig::set_program_name(...) first.");
    }
    return program_name;
}
const std::string& get_program_id() {
    if (program_id.empty()) {
        throw std::runtime_error(
            "Program ID has not been set. Run quorixui::programconfig::set_program_id(...) first.");
    }
    return program_id;
}
} // namespace programconfig

std::filesystem::path get_app_folder_path() {
    return platform::data_folder(programconfig::get_program_id());
}
std::filesystem::path get_program_path() {
    // The folder of the executable, so that the program finds its files whatever the working directory;
    // the empty path (the working directory) when SDL cannot tell.
    static const std::filesystem::path path = [] {
        char* base = SDL_GetBasePath();
        std::filesystem::path result = base ? std::filesystem::path(base) : std::filesystem::path();
        SDL_free(base);
        return result;
    }();
    return path;
}
std::filesystem::path get_asset_path(const char* name) {
    return get_program_path() / "assets" / name;
}

std::string wrap_message_text(std::string_view text, std::size_t columns) {
    if (columns == 0)
        return std::string(text);
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        while (code_points(line) > columns) {
            const std::size_t limit = prefix_bytes(line, columns);
            std::size_t cut = line.rfind(' ', limit);
            std::size_t skip = 1;
            if (cut == std::string_view::npos || cut == 0) {
                cut = limit; // one word longer than a line: cut it
                skip = 0;
            }
            out.append(line.substr(0, cut));
            out += '\n';
            line.remove_prefix(cut + skip);
        }
        out.append(line);
        if (end == text.size())
            break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

void set_message_box_presenter(MessageBoxPresenter* p) {
    presenter = p ? p : &sdl_box;
}

void message_box(const char* text) {
    const std::string body = text ? text : "";
    const std::string title = program_name.empty() ? std::string("Error") : program_name;
    try {
        presenter->show_error(title, body);
    } catch (...) {
    }
    std::printf("[ERROR] %s\n", body.c_str());
    std::fflush(stdout);
}

void set_file_dialog(FileDialog* dialog) {
    dialogs::install_dialog(dialog);
}

void open_rom_file_dialog(std::function<void(bool, const std::filesystem::path&)> callback) {
    if (!callback)
        return;
    // A second press of Load ROM while the dialog is up would stack another dialog behind it.
    static std::atomic<bool> dialog_open{false};
    if (dialog_open.exchange(true))
        return;
    dialogs::request_dialog(
        {},
        [callback = std::move(callback)](std::optional<std::filesystem::path> chosen) {
            queue_ui_task([callback, chosen = std::move(chosen)] {
                dialog_open = false;
                if (chosen)
                    callback(true, *chosen);
                else
                    callback(false, std::filesystem::path());
            });
        },
        // A dialog that cannot open would otherwise look like a key that does nothing.
        [](const std::string& why) { queue_ui_task([why] { message_box(why.c_str()); }); });
}

void stop_dialog_thread() {
    dialogs::stop_dialog_thread();
}

} // namespace quorixui
