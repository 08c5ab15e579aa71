// Native file dialogs (GTK 3 here) and the one thread that runs them, shared by the UI's ROM
// dialog and the renderer's developer dialogs. The toolkit is only ever touched from that thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dialogs {

enum class DialogKind { OpenFile, SaveFile, Folder };

// A named set of shell patterns ("*.prz", "*.PRZ").
struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;
};

struct DialogRequest {
    DialogKind kind = DialogKind::OpenFile;
    std::vector<FileFilter> filters; // in the order shown; none: every file
};

// Thrown by a dialog that cannot open at all; its text tells the player why.
class DialogUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One dialog at a time, blocking its caller (the dialog thread) until it closes. Implementations
// return the chosen path, or nullopt on cancel or error; they may throw, which counts as cancel.
class FileDialog {
public:
    virtual ~FileDialog() = default;
    // Asked by the dialog thread's watchdog, on a thread of its own, about four times a second
    // while a dialog is being shown (`showing_for` since the show began, which starts again from
    // zero for the next show): why the dialog is held up for good, for the player, or nullopt while
    // it is up or may still come up. Once it has said so, a dialog that comes up after all is
    // closed as a cancel. The default never tells.
    virtual std::optional<std::string> held_up(std::chrono::steady_clock::duration showing_for) {
        (void)showing_for;
        return std::nullopt;
    }
    // An open-file dialog without filters (the ROM dialog).
    virtual std::optional<std::filesystem::path> open_file() = 0;
    // Any kind of dialog; the default serves a plain open-file request and cancels the others.
    virtual std::optional<std::filesystem::path> show(const DialogRequest& request) {
        if (request.kind == DialogKind::OpenFile && request.filters.empty())
            return open_file();
        return std::nullopt;
    }
};

// The GTK 3 dialog. Without a display every request is a cancel with one line on stderr. A save
// dialog asks before overwriting; paths come back converted from UTF-8.
std::unique_ptr<FileDialog> make_gtk_file_dialog();
// Closes the GTK dialog that is open at the moment as if cancelled (shutdown; tests); nothing when
// none is open. Any thread.
void cancel_open_gtk_dialog();

// Installs the dialog (not owned; must outlive every request); null restores the GTK one.
void install_dialog(FileDialog* dialog);

// Queues the request for the dialog thread; `done` then runs on that thread with the result. When
// the dialog cannot open, `unavailable` (when given) runs first, with the reason for the player,
// and `done` gets nothing. A dialog that its watchdog finds held up is answered so at once, on
// the watchdog's thread: the caller need not wait for a toolkit that may never return, and later
// requests are told the dialog cannot open until it does.
void request_dialog(const DialogRequest& request, std::function<void(std::optional<std::filesystem::path>)> done,
                    std::function<void(const std::string&)> unavailable = {});
// Posts the request and waits for its result. Never call it on the dialog thread.
std::optional<std::filesystem::path> run_dialog(const DialogRequest& request);
// Waits for queued dialogs to close and stops the dialog thread (shutdown; tests). A dialog thread
// that does not answer within a few seconds, or at once when its watchdog found it held up, is
// left to the end of the process, and later requests are told the dialog cannot open.
void stop_dialog_thread();

} // namespace dialogs
