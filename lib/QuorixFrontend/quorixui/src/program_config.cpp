// Program identity and folders, the error message box and the ROM dialog.
#include "quorixui/program_config.h"

#include "quorixui/ui_tasks.h"

#include "platform/message_box.h"
#include "platform/paths.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace quorixui {

namespace {
std::string program_name;
std::string program_id;

class SdlMessageBox final : public MessageBoxPresenter {
public:
    void show_error(const std::string& title, const std::string& text) override {
        platform::show_error_message_box(title, text);
    }
};
SdlMessageBox sdl_box;
MessageBoxPresenter* presenter = &sdl_box;

} // namespace

namespace programconfig {
void set_program_name(const std::string& name) { program_name = name; }
void set_program_id(const std::string& id) { program_id = id; }
const std::string& get_program_name() {
    if (program_name.empty()) {
        throw std::runtime_error("Program name has not been set. Run quorixui::programconfig::set_program_name(...) first.");
    }
    return program_name;
}
const std::string& get_program_id() {
    if (program_id.empty()) {
        throw std::runtime_error("Program ID has not been set. Run quorixui::programconfig::set_program_id(...) first.");
    }
    return program_id;
}
} // namespace programconfig

std::filesystem::path get_app_folder_path() { return platform::data_folder(programconfig::get_program_id()); }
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
std::filesystem::path get_asset_path(const char* name) { return get_program_path() / "assets" / name; }

void set_message_box_presenter(MessageBoxPresenter* p) { presenter = p ? p : &sdl_box; }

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

void set_file_dialog(FileDialog* dialog) { dialogs::install_dialog(dialog); }

void open_rom_file_dialog(std::function<void(bool, const std::filesystem::path&)> callback) {
    if (!callback) return;
    // A second press of Load ROM while the dialog is up would stack another dialog behind it.
    static std::atomic<bool> dialog_open{false};
    if (dialog_open.exchange(true)) return;
    dialogs::request_dialog({}, [callback = std::move(callback)](std::optional<std::filesystem::path> chosen) {
        queue_ui_task([callback, chosen = std::move(chosen)] {
            dialog_open = false;
            if (chosen) callback(true, *chosen);
            else callback(false, std::filesystem::path());
        });
    });
}

void stop_dialog_thread() { dialogs::stop_dialog_thread(); }

} // namespace quorixui
