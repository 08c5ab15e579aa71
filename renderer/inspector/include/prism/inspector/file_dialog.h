// The renderer's file dialogs: blocking calls over the dialogs library's one dialog thread, and the
// process-wide flag that tells the window filters a dialog is open.
#pragma once

#include "prism/user_paths.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace Prism {

class FileDialog {
public:
    // Each shows its dialog and blocks the caller until it closes: the chosen path, or an empty
    // path on cancel, error or when no display is there. The dialog-open flag is raised for the
    // whole call. Never call them on the dialog thread itself.
    static std::filesystem::path getOpenFilename(const std::vector<FileFilter>& filters);
    // Asks before overwriting an existing file.
    static std::filesystem::path getSaveFilename(const std::vector<FileFilter>& filters);
    static std::filesystem::path getDirectoryPath();

    // True while a dialog is open; the window filters then forward no input to the inspector.
    static bool isOpen() { return dialogOpen.load(); }

private:
    static std::atomic<bool> dialogOpen;
};

} // namespace Prism
