// The open-file dialog on GTK 3. Runs on the dialog thread only.
#include "quorixui/program_config.h"

#include <gtk/gtk.h>

#include <memory>

namespace quorixui {
namespace {

class GtkFileDialog final : public FileDialog {
public:
    std::optional<std::filesystem::path> open_file() override {
        // GTK is initialised on the first request, not at construction, and the outcome is kept.
        // After a failed start each later call returns an empty result without trying again.
        if (!started_) {
            started_ = true;
            ready_ = gtk_init_check(nullptr, nullptr);
        }
        if (!ready_) return std::nullopt;
        GtkWidget* dialog = gtk_file_chooser_dialog_new("Open File", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                                        GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
        std::optional<std::filesystem::path> result;
        if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
            // An accepted dialog can still yield null, for a choice with no local path; the result
            // then stays empty.
            if (char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                result = std::filesystem::path(file);
                g_free(file);
            }
        }
        // No GTK main loop runs here, so pending events are drained by hand to let the window
        // really disappear before returning.
        gtk_widget_destroy(dialog);
        while (gtk_events_pending()) gtk_main_iteration();
        return result;
    }

private:
    bool started_ = false;
    bool ready_ = false;
};

} // namespace

std::unique_ptr<FileDialog> make_gtk_file_dialog() { return std::make_unique<GtkFileDialog>(); }

} // namespace quorixui
