// The data folder: a "portable.txt" in the working folder keeps the data there, otherwise the
// host's per-user data folder holds it; and why a folder the program needs cannot be one.
#include "platform/paths.h"

#include "platform/files.h"

#include "host_parts.h"

#include <cerrno>
#include <system_error>

namespace platform {
namespace {

// What stands at `path`, which is not a folder: "a file", "a named pipe", ...
std::string what_is_at(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
        return "a file";
    }
    const std::string kind = obstacle_kind(path);
    return kind.empty() || kind == "not a file" ? "something other than a folder" : kind;
}

} // namespace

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

std::string folder_problem(std::filesystem::path folder) {
    // "/home/me/" names what "/home/me" does.
    while (folder.has_relative_path() && !folder.has_filename()) {
        folder = folder.parent_path();
    }
    std::error_code ec;
    const std::filesystem::file_status there = std::filesystem::status(folder, ec);
    if (!ec) {
        if (std::filesystem::is_directory(there)) {
            return {};
        }
        return "is not a folder (" + what_is_at(folder) + " is there)";
    }
    if (ec != std::errc::not_a_directory) {
        return {};
    }
    // Something in the path that is not a folder: the nearest of the parents that exists is it.
    for (std::filesystem::path part = folder.parent_path(); part != part.parent_path(); part = part.parent_path()) {
        const std::filesystem::file_status status = std::filesystem::status(part, ec);
        if (!ec && !std::filesystem::is_directory(status)) {
            return "cannot be a folder: \"" + path_text(part) + "\" in its path is " + what_is_at(part);
        }
    }
    return "cannot be a folder (" + std::generic_category().message(ENOTDIR) + ")";
}

} // namespace platform
