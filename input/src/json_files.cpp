// Crash-safe JSON reading over the platform's backup, and the writing through the settings writer.
#include "quorixinput/json_files.h"

#include "platform/files.h"
#include "platform/json_reading.h"
#include "platform/json_writing.h"

#include <nlohmann/json.hpp>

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

// Only a regular file is opened: opening a FIFO would block until a writer came. The settings
// reader remembers what it held, so that the next write finds a change another program made.
ReadResult read_regular_json_file(const std::filesystem::path& path, nlohmann::json& out, std::string& problem) {
    const platform::SettingsFileText file = platform::read_settings_file(path);
    if (!file.opened) {
        return ReadResult::Missing;
    }
    if (!file.problem.empty()) {
        problem = file.problem;
        return ReadResult::Damaged;
    }
    try {
        // Not strict: whatever follows the first complete value is left unread.
        out = platform::parse_first_json_value(file.text);
        return ReadResult::Parsed;
    } catch (const nlohmann::json::exception& e) {
        problem = e.what();
        return ReadResult::Damaged;
    }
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

bool write_json_with_backup(const std::filesystem::path& path, const nlohmann::json& value, const char* what,
                            bool keep_copy_first) {
    return platform::write_settings_json(path, value, what,
                                         keep_copy_first ? platform::KeepCopy::first : platform::KeepCopy::if_changed);
}

} // namespace quorixinput
