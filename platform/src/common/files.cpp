// The crash-safe writer, the obstacle checks, damaged and kept copies and the reports of settings
// that cannot be saved: the same on every host, over the host's durable replacement.
#include "platform/files.h"

#include "host_parts.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

namespace platform {
namespace {

// How many damaged or kept copies of one file are made at most.
constexpr int max_kept_copies = 10000;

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

OutputFile::OutputFile() : std::ostream(nullptr) {}

OutputFile::OutputFile(std::unique_ptr<std::filebuf> file) : std::ostream(nullptr), file_(std::move(file)) {
    if (file_ != nullptr && file_->is_open()) {
        rdbuf(file_.get());
    }
}

OutputFile::OutputFile(OutputFile&& other) noexcept : std::ostream(std::move(other)), file_(std::move(other.file_)) {
    set_rdbuf(file_.get());
    other.set_rdbuf(nullptr);
    other.setstate(std::ios_base::badbit);
}

OutputFile::~OutputFile() = default;

bool OutputFile::is_open() const {
    return file_ != nullptr && file_->is_open();
}

void OutputFile::close() {
    if (file_ == nullptr || file_->close() == nullptr) {
        setstate(std::ios_base::failbit);
    }
}

OutputFile open_temporary_file(const std::filesystem::path& target, std::ios_base::openmode mode) {
    const std::filesystem::path temp = temp_file_path(target);
    std::error_code ec;
    const std::filesystem::file_status there = std::filesystem::symlink_status(temp, ec);
    // What a write that died left behind is of no use; a link is removed as the name it is.
    if (std::filesystem::is_symlink(there) || std::filesystem::is_regular_file(there)) {
        std::filesystem::remove(temp, ec);
    } else if (std::filesystem::exists(there)) {
        // Opening a pipe for writing would block until a reader came; a folder cannot be written.
        errno = EINVAL;
        return OutputFile();
    }
    return OutputFile(detail::create_new_file(temp, (mode & std::ios_base::binary) | std::ios_base::out));
}

OutputFile open_output_file_with_backup(const std::filesystem::path& target, std::ios_base::openmode mode) {
    // A pipe or a folder at the target could never be replaced: it gets no temporary file that
    // nothing would remove.
    if (!obstacle_kind(target).empty()) {
        std::error_code ec;
        errno = std::filesystem::is_directory(target, ec) ? EISDIR : EINVAL;
        return OutputFile();
    }
    return open_temporary_file(target, mode);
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
    // Only the file the writer made is moved: a link put at its name would take the target's place.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(temp, ec))) {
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

// The names "<path><suffix>" (when `bare_first`), then "<path><suffix>1", "<path><suffix>2", ...:
// the `index`th of them.
std::filesystem::path numbered_name(const std::filesystem::path& path, const char* suffix, bool bare_first, int index) {
    std::filesystem::path name = path;
    const int number = bare_first ? index : index + 1;
    name += number == 0 ? std::string(suffix) : suffix + std::to_string(number);
    return name;
}

// The first of `count` numbered names at which nothing stands, not even a link; empty when every
// one is taken.
std::filesystem::path first_free_name(const std::filesystem::path& path, const char* suffix, bool bare_first,
                                      int count) {
    std::error_code ec;
    for (int index = 0; index < count; ++index) {
        std::filesystem::path name = numbered_name(path, suffix, bare_first, index);
        if (!std::filesystem::exists(std::filesystem::symlink_status(name, ec))) {
            return name;
        }
    }
    return {};
}

// Renames `path` to the first free of its numbered names ("<path><suffix>" first); what stands at
// a taken name is never replaced. The new name, or empty with `error` set and `tried` the name
// the rename failed for (both clear when every name was taken).
std::filesystem::path rename_to_free_name(const std::filesystem::path& path, const char* suffix, int count,
                                          std::error_code& error, std::filesystem::path& tried) {
    error.clear();
    tried = first_free_name(path, suffix, true, count);
    if (tried.empty()) {
        return {};
    }
    std::filesystem::rename(path, tried, error);
    return error ? std::filesystem::path() : tried;
}

// Renames what stands at `path` (`kind`, empty: nothing to move) to the first free ".old" name.
MovedAside rename_aside(const std::filesystem::path& path, std::string kind) {
    MovedAside result;
    result.kind = std::move(kind);
    if (!result.kind.empty()) {
        std::filesystem::path tried;
        result.aside = rename_to_free_name(path, ".old", 100, result.error, tried);
    }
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

void report_damaged_settings_file(const std::filesystem::path& path, const std::string& why_not,
                                  std::uint64_t content) {
    tell_once(path, content,
              "The settings file \"" + path_text(path) +
                  "\" cannot be saved: it is damaged, and it cannot be kept aside: " + why_not +
                  ". It has been left as it is; your settings are not saved until it can be kept.");
}

void report_uncopied_settings_file(const std::filesystem::path& path, const std::string& reason,
                                   const std::string& why_not, std::uint64_t content) {
    tell_once(path, content,
              "The settings file \"" + path_text(path) + "\" cannot be saved: " + reason +
                  ", and no copy of it could be kept: " + why_not +
                  ". It has been left as it is; your settings are not saved until a copy can be kept.");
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

namespace {

std::atomic<void (*)(const std::string&)> damaged_file_handler{nullptr};

// Prints the message of a damaged file and hands it to the handler.
void tell_damaged_file(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    if (void (*handler)(const std::string&) = damaged_file_handler.load()) {
        handler(text);
    }
}

} // namespace

void set_damaged_file_handler(void (*handler)(const std::string& text)) {
    damaged_file_handler.store(handler);
}

bool keep_damaged_file(const std::filesystem::path& path, const std::string& what, const std::string& problem,
                       const std::string& outcome, std::string* why_not) {
    const std::filesystem::path file = followed_link(path);
    std::error_code ec;
    std::filesystem::path tried;
    const std::filesystem::path kept = rename_to_free_name(file, ".bad", max_kept_copies, ec, tried);
    if (kept.empty()) {
        const std::string reason = ec ? "it cannot be renamed to \"" + path_text(tried) + "\" (" + ec.message() + ")"
                                      : "every name from \"" + path_text(damaged_file_path(path)) + "\" to \"" +
                                            path_text(numbered_name(file, ".bad", true, max_kept_copies - 1)) +
                                            "\" is taken";
        tell_damaged_file("Could not read the " + what + " " + path_text(path) + " (" + problem +
                          "), and could not keep it aside: " + reason + "; " + outcome + ".");
        if (why_not != nullptr) {
            *why_not = reason;
        }
        return false;
    }
    tell_damaged_file("Could not read the " + what + " " + path_text(path) + " (" + problem + "). It was kept as " +
                      path_text(kept) + "; " + outcome + ".");
    return true;
}

std::filesystem::path keep_numbered_copy(const std::filesystem::path& path, const char* log_prefix, const char* what,
                                         std::string* why_not) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
        return {};
    }
    const std::filesystem::path file = followed_link(path);
    const std::filesystem::path copy = first_free_name(file, ".kept", false, max_kept_copies);
    if (copy.empty()) {
        std::fprintf(stderr, "%stoo many kept copies of %s %s\n", log_prefix, what, path_text(path).c_str());
        if (why_not != nullptr) {
            *why_not = "every name from \"" + path_text(numbered_name(file, ".kept", false, 0)) + "\" to \"" +
                       path_text(numbered_name(file, ".kept", false, max_kept_copies - 1)) + "\" is taken";
        }
        return {};
    }
    if (!std::filesystem::copy_file(path, copy, std::filesystem::copy_options::none, ec)) {
        std::fprintf(stderr, "%scould not keep a copy of %s in %s (%s)\n", log_prefix, what, path_text(copy).c_str(),
                     ec.message().c_str());
        if (why_not != nullptr) {
            *why_not = "it cannot be copied to \"" + path_text(copy) + "\" (" + ec.message() + ")";
        }
        std::error_code ignored;
        std::filesystem::remove(copy, ignored);
        return {};
    }
    return copy;
}

} // namespace platform
