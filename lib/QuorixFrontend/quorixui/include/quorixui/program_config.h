// The program's name and id, its folders, the error message box and the ROM file dialog. The box and
// the dialog sit behind interfaces that tests replace.
#pragma once

#include "dialogs/file_dialog.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorixui {

namespace programconfig {
void set_program_name(const std::string& name);
void set_program_id(const std::string& id);
// The stored name or id; throws std::runtime_error naming the setter to call when it is unset.
const std::string& get_program_name();
const std::string& get_program_id();
} // namespace programconfig

// The data folder: the working directory with "portable.txt", else the user data folder joined with the id.
// Throws as platform::data_folder does (std::filesystem::filesystem_error, platform::NoDataFolder).
std::filesystem::path get_app_folder_path();
// The folder the executable is in (SDL's base path, with its trailing separator), so that files next to
// the program are found from any working directory; empty (the working directory) when SDL cannot tell.
std::filesystem::path get_program_path();
// The program path joined with "assets" and `name`.
std::filesystem::path get_asset_path(const char* name);

// Shows blocking error boxes.
class MessageBoxPresenter {
public:
    virtual ~MessageBoxPresenter() = default;
    virtual void show_error(const std::string& title, const std::string& text) = 0;
};
// Installs the presenter (not owned); null restores the SDL one.
void set_message_box_presenter(MessageBoxPresenter* presenter);
// `text` with each line broken at spaces so that none holds more than `columns` characters (code
// points); a word longer than a line is cut, and the text's own line breaks stay. 0 leaves it as it is.
std::string wrap_message_text(std::string_view text, std::size_t columns);
// An error box titled with the program name (a fixed title while it is unset), then "[ERROR] %s\n" on
// stdout. Blocks until dismissed; never throws.
void message_box(const char* text);

// Shows a blocking open-file dialog; the chosen file, or nullopt on cancel or error. The dialogs
// library runs it, on the one dialog thread the renderer's dialogs share.
using FileDialog = dialogs::FileDialog;
// Installs the dialog (not owned; must outlive every request); null restores the GTK one.
void set_file_dialog(FileDialog* dialog);
// Runs the dialog on the dialog thread; `callback` then runs once on the UI thread (through the UI task
// queue) with true and the path, or false and an empty path. An empty callback is ignored, and so is a
// request while an earlier dialog is open or its callback has not run yet (one dialog at a time).
void open_rom_file_dialog(std::function<void(bool, const std::filesystem::path&)> callback);
// Waits for queued dialogs to close and stops the dialog thread (UI shutdown; tests).
void stop_dialog_thread();

} // namespace quorixui
