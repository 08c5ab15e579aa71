// The crash-safe writer, the obstacle checks, damaged and kept copies and the reports of settings
// that cannot be saved: the same on every host, over the host's durable replacement.
#include "platform/files.h"

#include "host_parts.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

namespace platform {
namespace {

// The names beside a file are beside the file a link names, not beside the link.
std::filesystem::path with_file_suffix(const std::filesystem::path& target, const char* suffix) {
    std::filesystem::path p = followed_link(target);
    p += std::filesystem::path(suffix);
    return p;
}

} // namespace

std::filesystem::path followed_link(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    std::error_code ec;
    // As many links as the host follows in one open; a loop is left as it is (its open fails).
    for (int hop = 0; hop < 40; ++hop) {
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, ec))) {
            return current;
        }
        const std::filesystem::path named = std::filesystem::read_symlink(current, ec);
        if (ec) {
            return current;
        }
        current = named.is_absolute() ? named : current.parent_path() / named;
    }
    return path;
}

std::filesystem::path temp_file_path(const std::filesystem::path& target) {
    return with_file_suffix(target, ".temp");
}

std::filesystem::path backup_file_path(const std::filesystem::path& target) {
    return with_file_suffix(target, ".bak");
}

std::filesystem::path damaged_file_path(const std::filesystem::path& target) {
    return with_file_suffix(target, ".bad");
}

std::string obstacle_kind(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    switch (status.type()) {
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::none:
    case std::filesystem::file_type::regular: return {};
    case std::filesystem::file_type::directory: return "a folder";
    case std::filesystem::file_type::fifo: return "a named pipe";
    case std::filesystem::file_type::socket: return "a socket";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character: return "a device";
    default: return ec ? std::string{} : "not a file";
    }
}

std::ifstream open_input_file_with_backup(const std::filesystem::path& target, std::ios_base::openmode mode) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(target, ec)) {
        std::ifstream in(target, mode | std::ios_base::in);
        if (in.good()) {
            return in;
        }
    }
    const std::filesystem::path backup = backup_file_path(target);
    if (!std::filesystem::is_regular_file(backup, ec)) {
        std::ifstream none;
        none.setstate(std::ios_base::failbit);
        return none;
    }
    return std::ifstream(backup, mode | std::ios_base::in);
}

std::ofstream open_output_file_with_backup(const std::filesystem::path& target, std::ios_base::openmode mode) {
    const std::filesystem::path temp = temp_file_path(target);
    // Opening a pipe for writing blocks until a reader comes; a folder at the target could never
    // be replaced. Neither gets a temporary file that nothing would remove.
    if (!obstacle_kind(target).empty() || !obstacle_kind(temp).empty()) {
        std::error_code ec;
        errno = std::filesystem::is_directory(target, ec) ? EISDIR : EINVAL;
        std::ofstream none;
        none.setstate(std::ios_base::failbit);
        return none;
    }
    return std::ofstream(temp, mode | std::ios_base::out | std::ios_base::trunc);
}

void discard_output_file(const std::filesystem::path& target) {
    const std::filesystem::path temp = temp_file_path(target);
    std::error_code ec;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(temp, ec))) {
        std::filesystem::remove(temp, ec);
    }
}

bool finalize_output_file_with_backup(const std::filesystem::path& link) {
    // A link stays a link: the file it names is replaced.
    const std::filesystem::path target = followed_link(link);
    std::error_code ec;
    const std::filesystem::path temp = temp_file_path(target);
    if (std::filesystem::exists(target, ec)) {
        if (!obstacle_kind(target).empty()) {
            discard_output_file(target);
            return false;
        }
        if (!detail::copy_file_over(target, backup_file_path(target), ec)) {
            discard_output_file(target);
            return false;
        }
    }
    if (!std::filesystem::is_regular_file(temp, ec)) {
        return false;
    }
    // The temporary file is made durable and then renamed over the target, so the target is
    // always either the whole old file or the whole new one.
    sync_file(temp);
    if (!replace_file_atomically(temp, target)) {
        discard_output_file(target);
        return false;
    }
    return true;
}

namespace {

// Renames what stands at `path` (`kind`, empty: nothing to move) to the first free ".old" name.
MovedAside rename_aside(const std::filesystem::path& path, std::string kind) {
    MovedAside result;
    result.kind = std::move(kind);
    if (result.kind.empty()) {
        return result;
    }
    std::error_code ec;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path aside = path;
        aside += attempt == 0 ? std::string(".old") : ".old" + std::to_string(attempt);
        if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) {
            continue;
        }
        std::filesystem::rename(path, aside, ec);
        if (ec) {
            break;
        }
        result.aside = aside;
        return result;
    }
    result.error = ec;
    return result;
}

} // namespace

MovedAside move_obstacle_aside(const std::filesystem::path& path) {
    return rename_aside(path, obstacle_kind(path));
}

MovedAside move_aside_unless_folder(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status) || std::filesystem::is_directory(status)) {
        return {};
    }
    return rename_aside(path, std::filesystem::is_regular_file(status) ? std::string("a file") : obstacle_kind(path));
}

std::string path_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

namespace {

std::mutex unsaveable_mutex;
void (*unsaveable_handler)(const std::string&) = nullptr;
std::set<std::pair<std::filesystem::path, std::uint64_t>> unsaveable_told; // guarded by unsaveable_mutex

} // namespace

void set_unsaveable_settings_handler(void (*handler)(const std::string& text)) {
    std::lock_guard lock(unsaveable_mutex);
    unsaveable_handler = handler;
}

namespace {

// Prints `text` and, the first time for `key` and `content` (what could not be kept, 0 for any), hands
// it to the handler.
void tell_once(const std::filesystem::path& key, std::uint64_t content, const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    void (*handler)(const std::string&) = nullptr;
    {
        std::lock_guard lock(unsaveable_mutex);
        if (unsaveable_handler == nullptr || !unsaveable_told.insert({key, content}).second) {
            return;
        }
        handler = unsaveable_handler;
    }
    handler(text);
}

// What the player can do about a write that failed with `error`.
const char* remedy_for(int error) {
    switch (error) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return "free some space on its disk";
    case EACCES:
    case EPERM:
    case EROFS: return "make the folder writable";
    default: return "make the folder writable (or free some space on its disk)";
    }
}

} // namespace

void report_unsaveable_settings_file(const std::filesystem::path& path, std::uint64_t content) {
    tell_once(path, content,
              "The settings file \"" + path_text(path) + "\" cannot be saved: it is not a file (" +
                  obstacle_kind(path) +
                  " is in its place). It has been left as it is; move it away so that your settings "
                  "can be saved.");
}

void report_settings_too_large(const std::filesystem::path& path, std::size_t limit, std::uint64_t content) {
    tell_once(path, content,
              "The settings cannot be saved in \"" + path_text(path.parent_path()) + "\": \"" +
                  path_text(path.filename()) + "\" would be larger than " + std::to_string(limit >> 20) +
                  " MiB, which the program does not read back. Changes last until the program ends; the "
                  "file keeps what it held.");
}

void report_damaged_settings_file(const std::filesystem::path& path, std::uint64_t content) {
    const std::filesystem::path bad = damaged_file_path(path);
    const std::string kind = obstacle_kind(bad);
    tell_once(path, content,
              "The settings file \"" + path_text(path) +
                  "\" cannot be saved: it is damaged, and it cannot be kept aside as \"" + path_text(bad) + "\" (" +
                  (kind.empty() ? std::string("it cannot be renamed") : kind + " is in its place") +
                  "). It has been left as it is; move \"" + path_text(bad) +
                  "\" away so that your settings can be saved.");
}

bool clear_settings_backup_path(const std::filesystem::path& path) {
    const std::filesystem::path backup = backup_file_path(path);
    const MovedAside moved = move_obstacle_aside(backup);
    if (!moved.kind.empty() && moved.aside.empty()) {
        return false;
    }
    if (!moved.kind.empty()) {
        std::fprintf(stderr,
                     "The backup of the settings file \"%s\" was not a file (%s was in its place). It has been "
                     "renamed to \"%s\" so that the settings can be saved.\n",
                     path_text(path).c_str(), moved.kind.c_str(), path_text(moved.aside).c_str());
    }
    return true;
}

void report_settings_write_failure(const std::filesystem::path& path, int error, std::uint64_t content) {
    // What the writer's checks refused at the temporary or the backup name is named.
    for (const std::filesystem::path& beside : {temp_file_path(path), backup_file_path(path)}) {
        if (!obstacle_kind(beside).empty()) {
            report_unsaveable_settings_file(beside, content);
            return;
        }
    }
    const std::filesystem::path folder = path.parent_path();
    // Once for the folder: every file in it fails alike, and the text says that no change is kept.
    tell_once(folder, 0,
              "The settings cannot be saved in \"" + path_text(folder) + "\": \"" + path_text(path.filename()) +
                  "\" could not be written (" + std::generic_category().message(error != 0 ? error : EIO) +
                  "). Changes last until the program ends; " + remedy_for(error) + " so that they are kept.");
}

bool keep_damaged_file(const std::filesystem::path& path, const std::string& what, const std::string& problem,
                       const std::string& outcome) {
    const std::filesystem::path bad = damaged_file_path(path);
    std::error_code ec;
    std::filesystem::rename(followed_link(path), bad, ec);
    if (ec) {
        std::fprintf(stderr, "Could not read the %s %s (%s), and could not keep it as %s: %s; %s.\n", what.c_str(),
                     path_text(path).c_str(), problem.c_str(), path_text(bad).c_str(), ec.message().c_str(),
                     outcome.c_str());
        return false;
    }
    std::fprintf(stderr, "Could not read the %s %s (%s). It was kept as %s; %s.\n", what.c_str(),
                 path_text(path).c_str(), problem.c_str(), path_text(bad).c_str(), outcome.c_str());
    return true;
}

std::filesystem::path keep_numbered_copy(const std::filesystem::path& path, const char* log_prefix, const char* what) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
        return {};
    }
    for (int n = 1; n < 10000; ++n) {
        std::filesystem::path copy = followed_link(path);
        copy += ".kept" + std::to_string(n);
        if (std::filesystem::exists(std::filesystem::symlink_status(copy, ec))) {
            continue;
        }
        if (!std::filesystem::copy_file(path, copy, std::filesystem::copy_options::none, ec)) {
            std::fprintf(stderr, "%scould not keep a copy of %s in %s (%s)\n", log_prefix, what,
                         path_text(copy).c_str(), ec.message().c_str());
            std::error_code ignored;
            std::filesystem::remove(copy, ignored);
            return {};
        }
        return copy;
    }
    std::fprintf(stderr, "%stoo many kept copies of %s %s\n", log_prefix, what, path_text(path).c_str());
    return {};
}

} // namespace platform
