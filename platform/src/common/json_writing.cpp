// The one writer of the settings files: the text chosen to fit what the readers take, the file
// in the way or damaged at the path, and every failure told through the settings reports.
#include "platform/json_writing.h"

#include "platform/files.h"
#include "platform/json_reading.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

namespace platform {
namespace {

// The file's text: indented for the player to read, or without spaces when indented it would be
// refused at the next start for its size. Empty when even that is too large.
std::string settings_text(const nlohmann::json& document) {
    constexpr auto replace = nlohmann::json::error_handler_t::replace;
    std::string text = document.dump(4, ' ', false, replace);
    if (text.size() > json_file_limit) {
        text = document.dump(-1, ' ', false, replace);
    }
    if (text.size() > json_file_limit) {
        text.clear();
    }
    return text;
}

// Why the file at `path` would not be read back, when it is a regular file that does not parse
// (or holds no object); empty when it parses or is not there.
std::string damage_of(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.good()) {
        return {};
    }
    try {
        const nlohmann::json current = parse_json(in);
        return current.is_object() || current.is_null() ? std::string{} : "the file does not hold a JSON object";
    } catch (const nlohmann::json::exception& e) {
        return e.what();
    }
}

} // namespace

bool write_settings_json(const std::filesystem::path& path, const nlohmann::json& document, const char* what) {
    if (path.empty()) {
        return false;
    }
    if (!obstacle_kind(path).empty()) {
        report_unsaveable_settings_file(path); // a folder or a FIFO in its place is never replaced
        return false;
    }
    // Something at the backup's name would fail the save's last step.
    if (!clear_settings_backup_path(path)) {
        report_unsaveable_settings_file(backup_file_path(path));
        return false;
    }
    const std::string text = settings_text(document);
    if (text.empty()) {
        // Written, it would be refused at the next start and the settings lost with it.
        report_settings_too_large(path, json_file_limit);
        return false;
    }
    // A folder that refuses new files or a full disk loses the settings: the player is told.
    errno = 0;
    OutputFile out = open_output_file_with_backup(path, std::ios::out | std::ios::binary);
    if (!out.good()) {
        report_settings_write_failure(path, errno);
        return false;
    }
    errno = 0;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    const bool written = out.good();
    out.close();
    if (!written || out.fail()) {
        const int error = errno;
        // A short write (a full disk) must never replace the good file with a truncated one.
        discard_output_file(path);
        report_settings_write_failure(path, error);
        return false;
    }
    // A damaged file is never made the backup: it would replace the good copy that the last load
    // may have fallen back to. It is kept aside instead of being lost.
    if (const std::string problem = damage_of(path); !problem.empty()) {
        std::string why_not;
        if (!keep_damaged_file(path, what, problem, "it is replaced once it is kept", &why_not)) {
            discard_output_file(path);
            report_damaged_settings_file(path, why_not);
            return false;
        }
    }
    errno = 0;
    if (!finalize_output_file_with_backup(path)) { // it leaves no temporary file when it fails
        report_settings_write_failure(path, errno);
        return false;
    }
    return true;
}

} // namespace platform
