// The one reader and writer of the settings files: what each file held when the program last read
// or wrote it, the text chosen to fit what the readers take, the file in the way, damaged or
// changed by another program at the path, and every failure told through the settings reports.
#include "platform/json_writing.h"

#include "platform/files.h"
#include "platform/json_reading.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {
namespace {

// ---- What each file held

// A file's contents as the program last saw them: enough to tell that they changed.
struct Contents {
    bool present = false; // false: no file was there
    std::size_t size = 0;
    std::size_t hash = 0; // of its bytes
    bool operator==(const Contents&) const = default;
};

Contents contents_of(const std::string& text) {
    return Contents{true, text.size(), std::hash<std::string_view>{}(text)};
}

// What the program knows of one settings file.
struct FileMemory {
    std::optional<Contents> seen; // as last read or written; none: not known (never read whole)
    std::optional<Contents> kept; // the contents kept as a numbered copy and not replaced since
};

std::mutex memory_mutex;
std::map<std::filesystem::path, FileMemory> memory; // by the file a link names; guarded by memory_mutex

std::filesystem::path memory_key(const std::filesystem::path& path) {
    return followed_link(path).lexically_normal();
}

void remember_seen(const std::filesystem::path& path, std::optional<Contents> seen) {
    std::lock_guard lock(memory_mutex);
    memory[memory_key(path)].seen = seen;
}

// The regular file at `path`, read whole up to the readers' limit.
SettingsFileText read_in_place(const std::filesystem::path& path) {
    SettingsFileText file;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return file;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.good()) {
        return file;
    }
    file.opened = true;
    try {
        file.text = detail::read_all(in);
    } catch (const nlohmann::json::exception& e) {
        file.problem = e.what();
        file.text.clear();
    }
    return file;
}

std::atomic<void (*)(const std::string&)> changed_handler{nullptr};

void tell_changed(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    if (void (*handler)(const std::string&) = changed_handler.load()) {
        handler(text);
    }
}

// ---- The text and the file in place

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

// Why the file in place would not be read back, when it is one that does not parse (or holds no
// object, or is larger than the readers take); empty when it parses or is not there.
std::string damage_of(const SettingsFileText& file) {
    if (!file.opened || !file.problem.empty()) {
        return file.problem;
    }
    FileShape shape;
    nlohmann::json::sax_parse(file.text, &shape, nlohmann::json::input_format_t::json, true, false);
    if (!shape.problem.empty()) {
        return shape.problem;
    }
    return shape.object_or_null ? std::string{} : "the file does not hold a JSON object";
}

// The file in place, which parses, kept as a numbered copy when `keep` or a change since the program
// last saw it asks for one and these contents are not kept yet. False when a copy is due and cannot
// be made (the player is told); the file must not be replaced then.
bool keep_file_in_place(const std::filesystem::path& path, const SettingsFileText& file, const char* what,
                        KeepCopy keep, std::uint64_t content) {
    const Contents now = contents_of(file.text);
    bool changed = false;
    {
        std::lock_guard lock(memory_mutex);
        const FileMemory& known = memory[memory_key(path)];
        changed = known.seen && *known.seen != now;
        if ((!changed && keep != KeepCopy::first) || known.kept == now) {
            return true;
        }
    }
    std::string why_not;
    const std::filesystem::path copy = keep_numbered_copy(path, "", (std::string("the ") + what).c_str(), &why_not);
    if (copy.empty()) {
        if (why_not.empty()) {
            return true; // gone since it was read: nothing to keep
        }
        report_uncopied_settings_file(path,
                                      changed ? "it was changed by another program while this one ran"
                                              : "it holds what this version does not read",
                                      why_not, content);
        return false;
    }
    {
        // These contents are kept: a save that fails after this makes no second copy of them.
        std::lock_guard lock(memory_mutex);
        FileMemory& known = memory[memory_key(path)];
        known.kept = now;
        known.seen = now;
    }
    if (changed) {
        // The names first: a long folder's path may not fit on one line of the prompt.
        const std::string name = path_text(path.filename());
        tell_changed("The " + std::string(what) + " \"" + name +
                     "\" was changed by another program while this one ran. The changed file is kept as \"" +
                     path_text(copy.filename()) + "\" in \"" + path_text(copy.parent_path()) +
                     "\"; no later save replaces it, and \"" + name +
                     "\" now holds the settings as this program has them.");
    } else {
        std::fprintf(stderr, "The %s %s holds what this version does not read; its own bytes are kept in %s.\n", what,
                     path_text(path).c_str(), path_text(copy).c_str());
    }
    return true;
}

} // namespace

SettingsFileText read_settings_file(const std::filesystem::path& path) {
    SettingsFileText file = read_in_place(path);
    if (file.opened && file.problem.empty()) {
        remember_seen(path, contents_of(file.text));
    } else {
        // No file there is known too: one that comes later was made by another program. What stands
        // there otherwise (a folder, a file that cannot be opened or is too large) is not known.
        std::error_code ec;
        const bool missing = std::filesystem::status(path, ec).type() == std::filesystem::file_type::not_found;
        remember_seen(path, missing ? std::optional<Contents>(Contents{}) : std::nullopt);
    }
    return file;
}

void set_changed_settings_handler(void (*handler)(const std::string& text)) {
    changed_handler.store(handler);
}

bool write_settings_json(const std::filesystem::path& path, const nlohmann::json& document, const char* what,
                         KeepCopy keep) {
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
    const SettingsFileText in_place = read_in_place(path);
    if (const std::string problem = damage_of(in_place); !problem.empty()) {
        std::string why_not;
        if (!keep_damaged_file(path, what, problem, "it is replaced once it is kept", &why_not)) {
            discard_output_file(path);
            report_damaged_settings_file(path, why_not, content());
            return false;
        }
    } else if (in_place.opened && !keep_file_in_place(path, in_place, what, keep, content())) {
        // What another program wrote there (or what this version does not read) would be lost.
        discard_output_file(path);
        return false;
    }
    errno = 0;
    if (!finalize_output_file_with_backup(path)) { // it leaves no temporary file when it fails
        const int error = errno;
        report_settings_write_failure(path, error, content());
        return false;
    }
    {
        // What the file holds now; a copy kept before was of contents that are gone from it.
        std::lock_guard lock(memory_mutex);
        FileMemory& known = memory[memory_key(path)];
        known.seen = contents_of(text);
        known.kept.reset();
    }
    return true;
}

} // namespace platform
