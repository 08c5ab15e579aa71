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
// there is one. Any thread; returns to the caller.
void error_message_box(const std::string& text);

// Prints "Exiting with exit status '%i'. Function %s, at file %s:%i\n" to stderr and ends the
// process at once with `status`, without running static destructors.
[[noreturn]] void fatal_exit(const char* file, int line, const char* function, int status);

// Ends the process like fatal_exit without a message (output is flushed first).
[[noreturn]] void quick_exit_process(int status);

// The temporary and backup names beside a target: P + ".temp" and P + ".bak".
std::filesystem::path temp_file_path(const std::filesystem::path& target);
std::filesystem::path backup_file_path(const std::filesystem::path& target);

// Opens `target` for reading; when that stream is not good, opens the backup instead and
// returns it, good or not.
std::ifstream open_input_file_with_backup(const std::filesystem::path& target,
                                          std::ios_base::openmode mode = std::ios_base::in);

// Opens the temporary file beside `target` for writing (created or truncated). `target`
// itself is not touched. A stream that is not good means the temporary file was not made.
std::ofstream open_output_file_with_backup(const std::filesystem::path& target,
                                           std::ios_base::openmode mode = std::ios_base::out);

// After the caller has written and closed the temporary file: copies the current target to
// the backup, then moves the temporary file over the target in one step. Returns false when
// the backup cannot be refreshed (nothing changed) or the temporary file cannot be moved.
bool finalize_output_file_with_backup(const std::filesystem::path& target);

} // namespace guestos

// Called by translated code for a jump-table index out of range: prints "Switch-case out of
// bounds in %s at 0x%08X for jump table at 0x%08X\n" to stdout and exits with status 1.
[[noreturn]] void switch_error(const char* function, std::uint32_t vram, std::uint32_t jump_table);

// Called by translated code for a MIPS break: prints "Encountered break at original vram
// 0x%08X\n" to stdout and exits with status 1.
[[noreturn]] void do_break(std::uint32_t vram);

// fatal_exit naming the calling place.
#define GUESTOS_FATAL_EXIT(status) ::guestos::fatal_exit(__FILE__, __LINE__, __func__, (status))
