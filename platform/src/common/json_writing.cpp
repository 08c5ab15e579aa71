// The one writer of the settings files: the text chosen to fit what the readers take, the file
// in the way or damaged at the path, and every failure told through the settings reports.
#include "platform/json_writing.h"

#include "platform/files.h"
#include "platform/json_reading.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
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

// One pass over a file's text that builds nothing and finds what parse_json would refuse in it (a
// syntax error, nesting beyond the limit) and the kind of its value: a file of many settings is
// checked without the memory and time its parsed value would take.
class FileShape : public nlohmann::json_sax<nlohmann::json> {
public:
    std::string problem; // the refusal, worded as parse_json's exception words it
    bool object_or_null = false;

    bool null() override { return value(true); }
    bool boolean(bool) override { return value(false); }
    bool number_integer(number_integer_t) override { return value(false); }
    bool number_unsigned(number_unsigned_t) override { return value(false); }
    bool number_float(number_float_t, const string_t&) override { return value(false); }
    bool string(string_t&) override { return value(false); }
    bool binary(binary_t&) override { return value(false); }
    bool start_object(std::size_t) override { return enter(true); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(false); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& e) override {
        problem = e.what();
        return false;
    }

private:
    bool value(bool is_null) {
        if (depth_ == 0) {
            object_or_null = is_null;
        }
        return true;
    }
    bool enter(bool object) {
        if (depth_ == 0) {
            object_or_null = object;
        }
        if (++depth_ > json_depth_limit) {
            problem = JsonTooDeep().what();
            return false;
        }
        return true;
    }
    bool leave() {
        --depth_;
        return true;
    }
    int depth_ = 0;
};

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
        const std::string text = detail::read_all(in);
        FileShape shape;
        nlohmann::json::sax_parse(text, &shape, nlohmann::json::input_format_t::json, true, false);
        if (!shape.problem.empty()) {
            return shape.problem;
        }
        return shape.object_or_null ? std::string{} : "the file does not hold a JSON object";
    } catch (const nlohmann::json::exception& e) {
        return e.what(); // larger than the readers take
    }
}

} // namespace

bool write_settings_json(const std::filesystem::path& path, const nlohmann::json& document, const char* what) {
    if (path.empty()) {
        return false;
    }
    // What could not be kept, so that a later change that cannot be kept either is told again.
    const auto content = [&document] { return static_cast<std::uint64_t>(std::hash<nlohmann::json>{}(document)); };
    if (!obstacle_kind(path).empty()) {
        report_unsaveable_settings_file(path, content()); // a folder or a FIFO in its place is never replaced
        return false;
    }
    // Something at the backup's name would fail the save's last step.
    if (!clear_settings_backup_path(path)) {
        report_unsaveable_settings_file(backup_file_path(path), content());
        return false;
    }
    const std::string text = settings_text(document);
    if (text.empty()) {
        // Written, it would be refused at the next start and the settings lost with it.
        report_settings_too_large(path, json_file_limit, content());
        return false;
    }
    // A folder that refuses new files or a full disk loses the settings: the player is told.
    errno = 0;
    OutputFile out = open_output_file_with_backup(path, std::ios::out | std::ios::binary);
    if (!out.good()) {
        const int error = errno;
        report_settings_write_failure(path, error, content());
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
        report_settings_write_failure(path, error, content());
        return false;
    }
    // A damaged file is never made the backup: it would replace the good copy that the last load
    // may have fallen back to. It is kept aside instead of being lost.
    if (const std::string problem = damage_of(path); !problem.empty()) {
        std::string why_not;
        if (!keep_damaged_file(path, what, problem, "it is replaced once it is kept", &why_not)) {
            discard_output_file(path);
            report_damaged_settings_file(path, why_not, content());
            return false;
        }
    }
    errno = 0;
    if (!finalize_output_file_with_backup(path)) { // it leaves no temporary file when it fails
        const int error = errno;
        report_settings_write_failure(path, error, content());
        return false;
    }
    return true;
}

} // namespace platform
