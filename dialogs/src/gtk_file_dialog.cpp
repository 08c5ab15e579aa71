// The file dialogs on GTK 3. Every function but cancel_open_gtk_dialog runs on the dialog thread.
#include "dialogs/file_dialog.h"

#include <gtk/gtk.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

namespace dialogs {
namespace {

std::mutex open_dialog_mutex;
GtkWidget* open_dialog = nullptr; // the dialog being run, guarded by open_dialog_mutex

gboolean cancel_on_toolkit_thread(gpointer) {
    std::lock_guard lock(open_dialog_mutex);
    if (open_dialog != nullptr)
        gtk_dialog_response(GTK_DIALOG(open_dialog), GTK_RESPONSE_CANCEL);
    return G_SOURCE_REMOVE;
}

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

    std::optional<std::filesystem::path> show(const DialogRequest& request) override {
        if (!started_) {
            started_ = true;
            ready_ = gtk_init_check(nullptr, nullptr);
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
        std::optional<std::filesystem::path> result;
        if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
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
    bool started_ = false;
    bool ready_ = false;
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
