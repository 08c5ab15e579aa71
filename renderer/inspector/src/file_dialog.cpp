// The renderer's dialogs over the shared dialog thread.
#include "prism/inspector/file_dialog.h"

#include "dialogs/file_dialog.h"

namespace Prism {

// Builds a request from a dialog kind and its filters, runs it and returns the chosen path. The
// three getters share this flag, which is true while run_dialog() is working.
std::atomic<bool> FileDialog::dialogOpen{false};

namespace {

std::filesystem::path runBlocking(dialogs::DialogKind kind, const std::vector<FileFilter>& filters,
                                  std::atomic<bool>& flag) {
    dialogs::DialogRequest request;
    request.kind = kind;
    for (const FileFilter& filter : filters) {
        request.filters.push_back({filter.nameUtf8, filter.patterns()});
    }
    flag.exchange(true);
    std::optional<std::filesystem::path> chosen = dialogs::run_dialog(request);
    flag.exchange(false);
    // No choice becomes an empty path, which callers test with empty(); the repeated dialogs of
    // the texture tab end on it.
    return chosen ? *chosen : std::filesystem::path();
}

} // namespace

std::filesystem::path FileDialog::getOpenFilename(const std::vector<FileFilter>& filters) {
    return runBlocking(dialogs::DialogKind::OpenFile, filters, dialogOpen);
}

std::filesystem::path FileDialog::getSaveFilename(const std::vector<FileFilter>& filters) {
    return runBlocking(dialogs::DialogKind::SaveFile, filters, dialogOpen);
}

std::filesystem::path FileDialog::getDirectoryPath() {
    // Folders are chosen without filters.
    return runBlocking(dialogs::DialogKind::Folder, {}, dialogOpen);
}

} // namespace Prism
