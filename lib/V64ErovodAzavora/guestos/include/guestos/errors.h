// Error reporting, the fatal paths of the runtime and of translated code, and the crash-safe
// replacement of files that must survive a crash (saves, pak images, settings, lists).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>
#include <string>

struct ErrorCallbackTable;

namespace guestos {

// Stores the error callback table (copied). Null clears it. Call before threads start.
void set_error_callbacks(const ErrorCallbackTable* table);

// Prints `text` and a newline to stderr, then shows it through the registered callback when
// there is one and waits until it is closed, or until the exit request (the callback then runs on
// to the process's end on a thread of its own). Once the exit is requested no box is shown. Any
// thread; returns to the caller.
void error_message_box(const std::string& text);

// Prints `text` like error_message_box and shows it on a thread of its own, without waiting for
// the box: for news that needs no answer before the caller goes on.
void notice_message_box(const std::string& text);

// Prints "Exiting with exit status '%i'. Function %s, at file %s:%i\n" to stderr and ends the
// process at once with `status`, without running static destructors.
[[noreturn]] void fatal_exit(const char* file, int line, const char* function, int status);

// Ends the process like fatal_exit without a message (output is flushed first).
[[noreturn]] void quick_exit_process(int status);

// The temporary and backup names beside a target: P + ".temp" and P + ".bak".
std::filesystem::path temp_file_path(const std::filesystem::path& target);
std::filesystem::path backup_file_path(const std::filesystem::path& target);

// Opens `target` for reading; when that stream is not good, opens the backup instead and
// returns it, good or not. Only regular files are opened: a named pipe, a device or a folder in
// either place counts as a file that cannot be opened (opening a pipe would block the caller).
std::ifstream open_input_file_with_backup(const std::filesystem::path& target,
                                          std::ios_base::openmode mode = std::ios_base::in);

// Opens the temporary file beside `target` for writing (created or truncated). `target`
// itself is not touched. A stream that is not good means the temporary file was not made; it is
// not made when something other than a regular file stands at `target` or at the temporary name.
std::ofstream open_output_file_with_backup(const std::filesystem::path& target,
                                           std::ios_base::openmode mode = std::ios_base::out);

// After the caller has written and closed the temporary file: copies the current target to
// the backup, then moves the temporary file over the target in one step. Returns false when
// the backup cannot be refreshed (nothing changed) or the temporary file cannot be moved; the
// temporary file is then removed.
bool finalize_output_file_with_backup(const std::filesystem::path& target);

// Removes the temporary file of a write that failed before its finalisation.
void discard_output_file(const std::filesystem::path& target);

// What stands at `path` when it is neither missing nor a regular file ("a folder", "a named
// pipe", ...); empty when it is missing or a regular file.
std::string obstacle_kind(const std::filesystem::path& path);

// Settings files that cannot be saved because something other than a file stands in their place:
// `report_unsaveable_settings_file` prints why to stderr and, the first time for each path, hands
// the text to the handler (the UI shows it to the player). The file in the way is not touched.
// Any thread.
void set_unsaveable_settings_handler(void (*handler)(const std::string& text));
void report_unsaveable_settings_file(const std::filesystem::path& path);
// A settings file whose new contents could not be written or moved into place (`error`, an errno
// value: its folder refuses new files, the disk is full): says so on stderr and, the first time
// for the file's folder, hands the text to the same handler. The old file is left as it was. A
// folder or a pipe at the temporary name is reported as report_unsaveable_settings_file reports it.
void report_settings_write_failure(const std::filesystem::path& path, int error);

// A path as UTF-8 text, for messages.
std::string path_text(const std::filesystem::path& path);

// The name a damaged file is kept under: P + ".bad".
std::filesystem::path damaged_file_path(const std::filesystem::path& target);

// Moves a file that does not parse (`problem` says why) out of the way as "<path>.bad", replacing
// an older one, so that no later write deletes it or copies it over the backup, and says so on
// stderr: "Could not read the <what> <path> (<problem>). It was kept as <path>.bad; <outcome>."
// False when it stays where it is (the message then says that too).
bool keep_damaged_file(const std::filesystem::path& path, const std::string& what, const std::string& problem,
                       const std::string& outcome);

// Copies the regular file `path`, byte for byte, to "<path>.kept<N>" with the first free N from 1.
// The copy's path; empty when `path` is no regular file (nothing to keep) or the copy failed, which
// "<log_prefix>could not keep a copy of <what> in <copy> (<reason>)" on stderr says.
std::filesystem::path keep_numbered_copy(const std::filesystem::path& path, const char* log_prefix, const char* what);

// A folder, a pipe or a device at the path of a file the program keeps (`what`, such as "save
// file") fails every read and write of it. It is renamed aside as "<path>.old" (or ".old1",
// ...), untouched, and the player is told (a notice: the caller does not wait for the box), with
// `purpose` saying why ("a new save file can be written"). When the rename fails the message
// says so and asks the player to remove it, then `remedy`. True when the path is now free or a
// regular file.
bool move_aside_if_not_a_file(const std::filesystem::path& path, const std::string& what, const std::string& purpose,
                              const std::string& remedy);

} // namespace guestos

// Called by translated code for a jump-table index out of range: prints "Switch-case out of
// bounds in %s at 0x%08X for jump table at 0x%08X\n" to stdout and exits with status 1.
[[noreturn]] void switch_error(const char* function, std::uint32_t vram, std::uint32_t jump_table);

// Called by translated code for a MIPS break: prints "Encountered break at original vram
// 0x%08X\n" to stdout and exits with status 1.
[[noreturn]] void do_break(std::uint32_t vram);

// fatal_exit naming the calling place.
#define GUESTOS_FATAL_EXIT(status) ::guestos::fatal_exit(__FILE__, __LINE__, __func__, (status))
