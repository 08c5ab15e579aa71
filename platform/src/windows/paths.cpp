// Data and program folders on Windows.
#include "platform/paths.h"

#include "platform/wide_text.h"

#include <knownfolders.h>
#include <shlobj.h>
#include <windows.h>

#include <system_error>

namespace platform {

std::filesystem::path program_folder() {
    return std::filesystem::current_path();
}

std::filesystem::path data_folder(std::string_view program_id) {
    const std::filesystem::path here = std::filesystem::current_path();
    std::error_code ec;
    const bool portable = std::filesystem::exists(here / "portable.txt", ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        throw std::filesystem::filesystem_error("exists", here / "portable.txt", ec);
    }
    if (portable) {
        return here;
    }
    std::filesystem::path base = here;
    PWSTR known = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)) && known != nullptr) {
        base = known;
    }
    CoTaskMemFree(known);
    return base / std::filesystem::path(utf8_to_wide(program_id));
}

} // namespace platform
