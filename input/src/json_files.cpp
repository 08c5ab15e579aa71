// Crash-safe JSON reading and writing over the platform's temporary-file and backup replacement.
#include "quorixinput/json_files.h"

#include "platform/files.h"
#include "platform/json_reading.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <iomanip>

namespace quorixinput {

namespace {

// Parses the first JSON value of the stream; false with the parser's message in `problem`.
bool parse_stream(std::ifstream& stream, nlohmann::json& out, std::string& problem) {
    bool ok = false;
    if (stream.good()) {
        try {
            // Not strict: whatever follows the first complete value is left unread.
            out = platform::parse_first_json_value(stream);
            ok = true;
        } catch (const nlohmann::json::exception& e) {
            // Syntax errors, numbers out of range such as 1e999, and nesting beyond the limit.
            problem = e.what();
        }
    }
    stream.close();
    return ok;
}

enum class ReadResult { Parsed, Missing, Damaged };

// Only a regular file is opened: opening a FIFO would block until a writer came.
ReadResult read_regular_json_file(const std::filesystem::path& path, nlohmann::json& out, std::string& problem) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return ReadResult::Missing;
    }
    std::ifstream file(path);
    if (!file.good()) {
        return ReadResult::Missing;
    }
    return parse_stream(file, out, problem) ? ReadResult::Parsed : ReadResult::Damaged;
}

} // namespace

bool read_json_stream(std::ifstream& stream, nlohmann::json& out) {
    std::string problem;
    return parse_stream(stream, out, problem);
}

bool read_json_with_backup(const std::filesystem::path& path, nlohmann::json& out, const std::string& what) {
    std::string problem;
    const ReadResult main = read_regular_json_file(path, out, problem);
    if (main == ReadResult::Parsed) {
        return true;
    }
    const std::filesystem::path backup = platform::backup_file_path(path);
    std::string backup_problem;
    const bool from_backup = read_regular_json_file(backup, out, backup_problem) == ReadResult::Parsed;
    if (main == ReadResult::Damaged) {
        // A typo must not cost the player the file: the next save would replace it.
        platform::keep_damaged_file(path, what, problem,
                                    from_backup ? "the backup " + platform::path_text(backup) + " is used instead"
                                                : std::string("the defaults are used"));
    }
    return from_backup;
}

bool write_json_with_backup(const std::filesystem::path& path, const nlohmann::json& value) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        platform::report_unsaveable_settings_file(path); // a folder or a FIFO in its place is never replaced
        return false;
    }
    // Something at the backup's name would fail the save's last step.
    if (!platform::clear_settings_backup_path(path)) {
        platform::report_unsaveable_settings_file(platform::backup_file_path(path));
        return false;
    }
    // A folder that refuses new files or a full disk loses the settings: the player is told.
    errno = 0;
    std::ofstream stream = platform::open_output_file_with_backup(path);
    if (!stream.good()) {
        platform::report_settings_write_failure(path, errno);
        return false;
    }
    stream << std::setw(4) << value;
    stream.flush();
    // A short write (a full disk) must never replace the good file with a truncated one.
    const bool written = stream.good();
    stream.close();
    if (!written || stream.fail()) {
        const int error = errno;
        platform::discard_output_file(path); // no temporary file outlives a failed write
        platform::report_settings_write_failure(path, error);
        return false;
    }
    errno = 0;
    if (!platform::finalize_output_file_with_backup(path)) {
        platform::report_settings_write_failure(path, errno);
        return false;
    }
    return true;
}

} // namespace quorixinput
