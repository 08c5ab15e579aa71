// The file dialogs on GTK 3. Every function but cancel_open_gtk_dialog runs on the dialog thread.
#include "dialogs/file_dialog.h"

#include "platform/thread.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

namespace dialogs {
namespace {

#ifdef GDK_WINDOWING_X11
// GDK puts Xlib error and I/O-error handlers of its own in place when it starts, over the
// process's: its error handler passes over errors on connections it did not open (those of the
// program's window) and its I/O-error handler ends the process at once. Once GDK has started, the
// process keeps its own: an error on GDK's connection goes to GDK's handler (its error traps need
// it), every other error to the handler that was in place before, and the loss of the X server to
// the I/O-error handler that was in place before.
std::atomic<Display*> toolkit_display{nullptr};
std::atomic<XErrorHandler> toolkit_error_handler{nullptr};
std::atomic<XErrorHandler> process_error_handler{nullptr};
std::atomic<XIOErrorHandler> process_io_error_handler{nullptr};

int route_x_error(Display* display, XErrorEvent* error) {
    const XErrorHandler toolkit = toolkit_error_handler.load();
    if (display == toolkit_display.load() && toolkit != nullptr) {
        return toolkit(display, error);
    }
    const XErrorHandler process = process_error_handler.load();
    return process != nullptr ? process(display, error) : 0;
}

int route_x_io_error(Display* display) {
    const XIOErrorHandler process = process_io_error_handler.load();
    return process != nullptr ? process(display) : 0;
}

// gtk_init_check with the process's Xlib handlers kept in place, as above.
bool start_toolkit() {
    // Each handler is read by putting the router in its place, so that no moment is left without one.
    process_error_handler.store(XSetErrorHandler(&route_x_error));
    process_io_error_handler.store(XSetIOErrorHandler(&route_x_io_error));
    const bool ready = gtk_init_check(nullptr, nullptr);
    const XErrorHandler toolkit = XSetErrorHandler(&route_x_error);
    XSetIOErrorHandler(&route_x_io_error);
    GdkDisplay* display = ready ? gdk_display_get_default() : nullptr;
    if (display != nullptr && GDK_IS_X11_DISPLAY(display)) {
        toolkit_display.store(gdk_x11_display_get_xdisplay(display));
        if (toolkit != &route_x_error) {
            toolkit_error_handler.store(toolkit);
        }
    }
    return ready;
}
#else
bool start_toolkit() {
    return gtk_init_check(nullptr, nullptr);
}
#endif

// The files in the player's own folders that the toolkit opens by name, for a plain blocking read,
// when it starts or a file dialog opens. One that is there but is not a file (a named pipe, a
// device) would hold the dialog thread in open() or read() for good, and with it the dialog and
// its cancel. The toolkit's own functions give the folders, as it finds them.
std::optional<std::string> toolkit_file_in_the_way() {
    const std::filesystem::path data = g_get_user_data_dir();
    const std::filesystem::path config = g_get_user_config_dir();
    const std::filesystem::path home = g_get_home_dir();
    const std::filesystem::path files[] = {
        data / "recently-used.xbel",
        data / "mime" / "mime.cache",
        data / "mime" / "aliases",
        data / "mime" / "subclasses",
        data / "mime" / "icons",
        data / "mime" / "generic-icons",
        data / "mime" / "globs2",
        data / "mime" / "magic",
        data / "glib-2.0" / "schemas" / "gschemas.compiled",
        config / "gtk-3.0" / "settings.ini",
        config / "gtk-3.0" / "gtk.css",
        config / "gtk-3.0" / "bookmarks",
        config / "gtk-3.0" / "servers",
        config / "user-dirs.dirs",
        config / "dconf" / "user",
        home / ".gtk-bookmarks",
    };
    for (const std::filesystem::path& file : files) {
        std::error_code ec;
        const std::filesystem::file_type type = std::filesystem::status(file, ec).type();
        const char* kind = nullptr;
        switch (type) {
        case std::filesystem::file_type::fifo: kind = "a named pipe"; break;
        case std::filesystem::file_type::socket: kind = "a socket"; break;
        case std::filesystem::file_type::block:
        case std::filesystem::file_type::character: kind = "a device"; break;
        case std::filesystem::file_type::unknown: kind = "something else"; break;
        default: break; // nothing, a file, or a folder (which the toolkit's read refuses at once)
        }
        if (kind != nullptr) {
            return "The file dialog cannot open: \"" + file.string() + "\" is not a file (" + kind +
                   " is in its place). Move it aside, then try again.";
        }
    }
    return std::nullopt;
}

std::mutex open_dialog_mutex;
GtkWidget* open_dialog = nullptr; // the dialog being run, guarded by open_dialog_mutex

gboolean cancel_on_toolkit_thread(gpointer) {
    std::lock_guard lock(open_dialog_mutex);
    if (open_dialog != nullptr)
        gtk_dialog_response(GTK_DIALOG(open_dialog), GTK_RESPONSE_CANCEL);
    return G_SOURCE_REMOVE;
}

// How long the dialog thread may wait in one call on a pipe, a socket or a device before the
// dialog counts as held up; and how long a dialog may take to come up at all, whatever holds it.
constexpr auto held_call_limit = std::chrono::seconds(2);
constexpr auto start_limit = std::chrono::seconds(8);

std::optional<std::filesystem::path> path_from_filename(const char* filename) {
    gchar* utf8 = g_filename_to_utf8(filename, -1, nullptr, nullptr, nullptr);
    if (utf8 == nullptr)
        return std::filesystem::path(filename);
    std::u8string text(reinterpret_cast<const char8_t*>(utf8));
    g_free(utf8);
    return std::filesystem::path(text);
}

class GtkFileDialog final : public FileDialog {
public:
    std::optional<std::filesystem::path> open_file() override { return show(DialogRequest{}); }

    // The dialog thread waiting in a call on a file that never answers (the toolkit reading a
    // pipe that stands where it expects a file) for `held_call_limit` names the file; so does,
    // before the dialog is up, another thread waiting on a pipe or a device at a path, as the
    // toolkit's helpers do when they read its files for it (none of the program's own threads
    // ever waits on one). A dialog that has not come up after `start_limit`, whatever holds it,
    // is told without a name.
    std::optional<std::string> held_up(std::chrono::steady_clock::duration showing_for) override {
        if (showing_for < last_asked_) {
            held_record_.clear(); // a new show
        }
        last_asked_ = showing_for;
        const bool up = shown_.load();
        const std::optional<HeldCall> held = held_call(up);
        if (!held) {
            held_record_.clear();
        } else if (held->record != held_record_) {
            held_record_ = held->record;
            held_since_ = showing_for;
        } else if (showing_for - held_since_ >= held_call_limit) {
            given_up_.store(true);
            const platform::BlockedFileCall& call = held->call;
            const std::string what =
                call.file.empty() ? call.kind
                                  : "\"" + call.file + "\", which is not a file (" + call.kind + " is in its place)";
            return std::string(up ? "The file dialog stopped answering" : "The file dialog cannot open") +
                   ": its toolkit is held up " + call.action + " " + what + ". " +
                   (call.file.empty() ? "Start the program again to use it."
                                      : "Move it aside, then start the program again.");
        }
        if (!up && showing_for >= start_limit) {
            given_up_.store(true);
            return "The file dialog cannot open: it has not come up within " +
                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(start_limit).count()) +
                   " seconds. Try again in a moment.";
        }
        return std::nullopt;
    }

    std::optional<std::filesystem::path> show(const DialogRequest& request) override {
        thread_id_.store(platform::current_thread_id());
        shown_.store(false);
        given_up_.store(false);
        if (const std::optional<std::string> problem = toolkit_file_in_the_way()) {
            std::fprintf(stderr, "%s\n", problem->c_str());
            throw DialogUnavailable(*problem);
        }
        if (!started_) {
            started_ = true;
            ready_ = start_toolkit();
        }
        if (!ready_) {
            std::fprintf(stderr, "File dialog cancelled: no display to show it on.\n");
            return std::nullopt;
        }
        GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
        const char* title = "Open File";
        const char* accept = "_Open";
        if (request.kind == DialogKind::SaveFile) {
            action = GTK_FILE_CHOOSER_ACTION_SAVE;
            title = "Save File";
            accept = "_Save";
        } else if (request.kind == DialogKind::Folder) {
            action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
            title = "Select Folder";
            accept = "_Select";
        }
        GtkWidget* dialog = gtk_file_chooser_dialog_new(title, nullptr, action, "_Cancel", GTK_RESPONSE_CANCEL, accept,
                                                        GTK_RESPONSE_ACCEPT, nullptr);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        if (request.kind == DialogKind::SaveFile)
            gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        for (const FileFilter& filter : request.filters) {
            GtkFileFilter* gtkFilter = gtk_file_filter_new();
            gtk_file_filter_set_name(gtkFilter, filter.name.c_str());
            for (const std::string& pattern : filter.patterns)
                gtk_file_filter_add_pattern(gtkFilter, pattern.c_str());
            gtk_file_chooser_add_filter(chooser, gtkFilter); // the chooser takes the reference
        }
        {
            std::lock_guard lock(open_dialog_mutex);
            open_dialog = dialog;
        }
        // Once it is up it is no longer starting; one that comes up after the player was told it
        // cannot open is closed at once.
        g_signal_connect(dialog, "map", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
                             auto* me = static_cast<GtkFileDialog*>(self);
                             me->shown_.store(true);
                             if (me->given_up_.load())
                                 gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
                         }),
                         this);
        std::optional<std::filesystem::path> result;
        if (!given_up_.load() && gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT && !given_up_.load()) {
            if (char* file = gtk_file_chooser_get_filename(chooser)) {
                result = path_from_filename(file);
                g_free(file);
            }
        }
        {
            std::lock_guard lock(open_dialog_mutex);
            open_dialog = nullptr;
        }
        gtk_widget_destroy(dialog);
        while (gtk_events_pending())
            gtk_main_iteration();
        return result;
    }

private:
    struct HeldCall {
        std::string record; // the thread and its call: the same while the wait lasts
        platform::BlockedFileCall call;
    };

    // The wait that may hold the dialog: the dialog thread's on any pipe, socket or device, else
    // (while it is not up) another thread's on one at a path.
    std::optional<HeldCall> held_call(bool up) const {
        const std::uint32_t dialog_thread = thread_id_.load();
        if (dialog_thread == 0) {
            return std::nullopt;
        }
        if (std::optional<platform::BlockedFileCall> call = platform::blocked_file_call(dialog_thread)) {
            return HeldCall{std::to_string(dialog_thread) + " " + call->record, std::move(*call)};
        }
        if (up) {
            return std::nullopt;
        }
        for (const std::uint32_t thread : platform::process_thread_ids()) {
            if (thread == dialog_thread) {
                continue;
            }
            std::optional<platform::BlockedFileCall> call = platform::blocked_file_call(thread);
            if (call && !call->file.empty()) {
                return HeldCall{std::to_string(thread) + " " + call->record, std::move(*call)};
            }
        }
        return std::nullopt;
    }

    bool started_ = false;
    bool ready_ = false;
    std::atomic<std::uint32_t> thread_id_{0}; // the dialog thread, once it has shown a dialog
    std::atomic<bool> shown_{false};          // the dialog of this show is up
    std::atomic<bool> given_up_{false};       // held_up told of this show
    // The watchdog's own: the call the dialog thread was last seen waiting in, and since when.
    std::chrono::steady_clock::duration last_asked_{};
    std::chrono::steady_clock::duration held_since_{};
    std::string held_record_;
};

} // namespace

std::unique_ptr<FileDialog> make_gtk_file_dialog() {
    return std::make_unique<GtkFileDialog>();
}

void cancel_open_gtk_dialog() {
    std::lock_guard lock(open_dialog_mutex);
    if (open_dialog != nullptr)
        g_idle_add(cancel_on_toolkit_thread, nullptr);
}

} // namespace dialogs
