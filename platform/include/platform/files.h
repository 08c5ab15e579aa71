// Files the program keeps and writes: replacement that survives a crash part-way, the crash-safe
// writer built on it (a temporary file beside the target, a backup of the last good one, a damaged
// one kept aside), the checks that keep a pipe or a folder at one of their paths from blocking or
// breaking a write, and diagnostic files opened without ever blocking.
//
// Sections: durable replacement; the crash-safe writer; what stands in a file's way; damaged and
// kept copies; settings that cannot be saved; diagnostic output; path text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ios>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>

namespace platform {

// ---- Durable replacement

// Flushes the contents of the file at `path` to stable storage. Returns false on failure.
bool sync_file(const std::filesystem::path& path);

// Moves `from` over `to` in one step: afterwards `to` is either its old whole contents or
// the whole of `from`, even when the process dies during the call. Returns false on failure,
// leaving both files as they were.
bool replace_file_atomically(const std::filesystem::path& from, const std::filesystem::path& to);

// ---- The crash-safe writer

// The file a symbolic link at `path` names, through links to links (relative ones from the link's
// folder); `path` itself when it is no link, or a loop. It need not exist. The writer below writes
// that file and keeps its temporary, backup, damaged and kept copies beside it, so that a link
// (into a synced folder, say) stays a link.
std::filesystem::path followed_link(const std::filesystem::path& path);

// The temporary, backup and first damaged names beside a target: P + ".temp", P + ".bak",
// P + ".bad", with P the file a link at the target names.
std::filesystem::path temp_file_path(const std::filesystem::path& target);
std::filesystem::path backup_file_path(const std::filesystem::path& target);
std::filesystem::path damaged_file_path(const std::filesystem::path& target);

// Opens `target` for reading; when that stream is not good, opens the backup instead and
// returns it, good or not. Only regular files are opened: a named pipe, a device or a folder in
// either place counts as a file that cannot be opened (opening a pipe would block the caller).
std::ifstream open_input_file_with_backup(const std::filesystem::path& target,
                                          std::ios_base::openmode mode = std::ios_base::in);

// A temporary file being written: an output stream over a file that was made new for it, so that
// nothing that stood at its name (a link to another file, say) is ever written through. Move-only.
class OutputFile : public std::ostream {
public:
    OutputFile(); // not good: no file
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    ~OutputFile() override;

    bool is_open() const;
    // Writes out what is buffered and closes the file; failbit (errno saying why) when either
    // fails, as a full disk may refuse the last of the contents only here.
    void close();

private:
    friend OutputFile open_temporary_file(const std::filesystem::path& target, std::ios_base::openmode mode);
    explicit OutputFile(std::unique_ptr<std::filebuf> file);

    std::unique_ptr<std::filebuf> file_; // null when moved from or never opened
};

// Makes the temporary file beside `target` anew and opens it for writing. A link or a regular file
// left at the temporary name (by a write that died) is removed first, never followed; a folder, a
// pipe or a device there is left alone and refused (errno EINVAL). `target` itself is not
// touched. A stream that is not good means the temporary file was not made, errno saying why.
OutputFile open_temporary_file(const std::filesystem::path& target, std::ios_base::openmode mode = std::ios_base::out);

// The writer's first step: open_temporary_file, unless something other than a regular file stands
// at `target`, which could never be replaced; no temporary file is made then (errno EISDIR for a
// folder at `target`, else EINVAL).
OutputFile open_output_file_with_backup(const std::filesystem::path& target,
                                        std::ios_base::openmode mode = std::ios_base::out);

// After the caller has written and closed the temporary file: copies the current target to
// the backup, then moves the temporary file over the target in one step. Returns false when
// the backup cannot be refreshed (nothing changed), no regular file stands at the temporary name
// (a link put there is never moved over the target) or the temporary file cannot be moved; the
// temporary file is then removed.
bool finalize_output_file_with_backup(const std::filesystem::path& target);

// Removes the temporary file of a write that failed before its finalisation.
void discard_output_file(const std::filesystem::path& target);

// ---- What stands in a file's way

// What stands at `path` when it is neither missing nor a regular file ("a folder", "a named
// pipe", ...); empty when it is missing or a regular file.
std::string obstacle_kind(const std::filesystem::path& path);

// What move_obstacle_aside found and did.
struct MovedAside {
    std::string kind;            // what stood at the path, as obstacle_kind names it; empty: nothing to move
    std::filesystem::path aside; // where it was moved; empty when it was not moved
    std::error_code error;       // why the rename failed; clear when every free name was taken
};

// A folder, a pipe or a device at `path` is renamed, untouched, to "<path>.old" (or ".old1",
// ... the first free name of a hundred). A regular file or nothing at all is left alone (`kind`
// empty). The path is free afterwards unless `kind` is set and `aside` is empty.
MovedAside move_obstacle_aside(const std::filesystem::path& path);

// The same where a folder belongs: a file ("a file"), a pipe or a device at `path` is renamed
// aside; a folder (or a link to one) or nothing at all is left alone.
MovedAside move_aside_unless_folder(const std::filesystem::path& path);

// ---- Damaged and kept copies

// Moves a file that does not parse (`problem` says why) out of the way as "<path>.bad", or the
// first free of "<path>.bad1", "<path>.bad2", ... when an older damaged copy (or anything else) is
// there, which is never replaced, so that no later write deletes it or copies it over the
// backup, and says so on stderr: "Could not read the <what> <path> (<problem>). It was kept as
// <copy>; <outcome>." False when it stays where it is (the message then says that too, and
// `why_not`, when not null, gets the reason for the player).
bool keep_damaged_file(const std::filesystem::path& path, const std::string& what, const std::string& problem,
                       const std::string& outcome, std::string* why_not = nullptr);
// The message of each file keep_damaged_file set aside (or could not) also goes to this handler,
// so that the UI tells the player why the file's contents are not in use; null tells stderr alone.
// Any thread.
void set_damaged_file_handler(void (*handler)(const std::string& text));

// Copies the regular file `path`, byte for byte, to "<path>.kept<N>" with the first free N from 1.
// The copy's path; empty when `path` is no regular file (nothing to keep) or the copy failed, which
// "<log_prefix>could not keep a copy of <what> in <copy> (<reason>)" on stderr says, and `why_not`,
// when not null, gets for the player (it stays empty when there was nothing to keep).
std::filesystem::path keep_numbered_copy(const std::filesystem::path& path, const char* log_prefix, const char* what,
                                         std::string* why_not = nullptr);

// ---- Settings that cannot be saved

// Each report prints why to stderr and hands the text to the handler (the UI shows it to the player)
// the first time for its file (or folder) and `content`: a fingerprint of what could not be kept, so
// that a later change that cannot be kept either is told again (0 tells once for the file). Any
// thread.
void set_unsaveable_settings_handler(void (*handler)(const std::string& text));
// A settings file that cannot be saved because something other than a file stands in its place.
// The file in the way is not touched.
void report_unsaveable_settings_file(const std::filesystem::path& path, std::uint64_t content = 0);
// A folder or a pipe at the backup name of the settings file `path` would fail every save of it:
// it is renamed aside, untouched, as move_obstacle_aside renames it, and stderr says where. False
// when it could not be moved (report_unsaveable_settings_file then names it). Any thread.
bool clear_settings_backup_path(const std::filesystem::path& path);
// A settings file whose new contents could not be written or moved into place (`error`, an errno
// value: its folder refuses new files, the disk is full): says so, with what the player can do
// about that reason, once for the file's folder whatever the content (the text says that changes
// last until the program ends). The old file is left as it was. A folder or a pipe at the
// temporary or the backup name is reported as report_unsaveable_settings_file reports it.
void report_settings_write_failure(const std::filesystem::path& path, int error, std::uint64_t content = 0);
// A settings file whose contents would be larger than the readers take back (`limit` bytes, a
// whole number of MiB), so that it is not written. The file keeps what it held.
void report_settings_too_large(const std::filesystem::path& path, std::size_t limit, std::uint64_t content = 0);
// A settings file that does not parse and cannot be moved aside (`why_not`, as keep_damaged_file
// gives it), so that it is not replaced.
void report_damaged_settings_file(const std::filesystem::path& path, const std::string& why_not,
                                  std::uint64_t content = 0);

// A settings file that must be kept as a copy before it is replaced (`reason`: "it was changed by
// another program ..."), whose copy could not be made (`why_not`, as keep_numbered_copy gives it),
// so that it is not replaced.
void report_uncopied_settings_file(const std::filesystem::path& path, const std::string& reason,
                                   const std::string& why_not, std::uint64_t content = 0);

// ---- Diagnostic output

enum class FileMode { text, binary };

// Opens `path` for writing, created or truncated, for a diagnostic or developer file (a trace log,
// a dump, a report). Never blocks: only a regular file is opened, and a named pipe, a folder or a
// device at the path is left as it is. Returns null when the file cannot be opened, with `problem`
// (when not null) set to why: "a named pipe is in its place, not a file", or the host's reason.
// The caller owns the stream and closes it with std::fclose. Any thread.
std::FILE* open_diagnostic_file(const std::filesystem::path& path, FileMode mode, std::string* problem = nullptr);

// ---- Path text

// A path as UTF-8 text, for messages and narrow names. Never fails.
std::string path_text(const std::filesystem::path& path);

} // namespace platform
