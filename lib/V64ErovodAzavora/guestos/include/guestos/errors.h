// Error reporting to the player and the fatal paths of the runtime and of translated code.
#pragma once

#include <cstdint>
#include <filesystem>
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

// A folder, a pipe or a device at the path of a file the program keeps (`what`, such as "save
// file") fails every read and write of it. It is renamed aside, untouched, as
// platform::move_obstacle_aside does, and the player is told (a notice: the caller does not wait
// for the box), with `purpose` saying why ("a new save file can be written"). When the rename
// fails the message says so and asks the player to remove it, then `remedy`. True when the path
// is now free or a regular file.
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
