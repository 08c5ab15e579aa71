// The per-user data folder on Windows: the local application-data folder.
#include "platform/paths.h"

#include "../common/host_parts.h"

#include "platform/wide_text.h"

#include <knownfolders.h>
#include <shlobj.h>
#include <windows.h>

#include <system_error>

namespace platform {

namespace detail {

std::filesystem::path user_data_folder(std::string_view program_id) {
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::path base = here;
    PWSTR known = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)) && known != nullptr) {
        base = known;
    }
    CoTaskMemFree(known);
    return base / std::filesystem::path(utf8_to_wide(program_id));
}

} // namespace detail
} // namespace platform
