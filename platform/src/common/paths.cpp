// The data folder: a "portable.txt" in the working folder keeps the data there, otherwise the
// host's per-user data folder holds it.
#include "platform/paths.h"

#include "host_parts.h"

#include <system_error>

namespace platform {

std::filesystem::path data_folder(std::string_view program_id) {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec == std::errc::no_such_file_or_directory) {
        // The working folder was removed: no "portable.txt" can be in it.
        return detail::user_data_folder(program_id);
    }
    if (ec) {
        throw std::filesystem::filesystem_error("current_path", ec);
    }
    const bool portable = std::filesystem::exists(here / "portable.txt", ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        throw std::filesystem::filesystem_error("exists", here / "portable.txt", ec);
    }
    if (portable) {
        return here;
    }
    return detail::user_data_folder(program_id);
}

} // namespace platform
