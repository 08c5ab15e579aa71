// The runtime's game state (the exit request, the game status, the current game and game mode),
// the start and quit of a game, the "Game Start Thread" and the routine that runs the guest
// function of every game thread the game creates.
//
// Sections: game state; start and quit; the game-start thread; game threads.
//
// Lock order: the game-state mutex before the mod-context mutex. The game status and the exit
// request are atomics read without a lock.
#pragma once

#include "guestos/callbacks.h"
#include "guestos/guest_context.h"
#include "quorix/game_registry.h"

#include <cstdint>
#include <string>

namespace quorix {

// --- Game state ----------------------------------------------------------------------------

enum class GameStatus : std::int32_t {
    None = 0,    // no game started yet
    Running = 1, // a start was requested
    Quit = 2,    // the program quit before any start
};

GameStatus game_status();

// True when the status is not None (a game runs, or the program quit before any start).
// Any thread.
bool is_game_started();

// The game mode passed with the last start (empty for a plain start). Any thread.
std::string current_game_mode();

// The registration of the game that was started; null before a start. It stays set through a
// quit, so game threads that still start find their game. Any thread.
const GameEntry* started_game_entry();

// The status the program ends with: 0, or 1 after quit_after_error. Any thread.
int program_exit_status();

// Back to the process-start state: status None, no current game or mode, exit request cleared,
// exit status 0 (tests; a second start). Only while no runtime thread runs.
void reset_game_state();

// --- Start and quit ------------------------------------------------------------------------

// Starts `game_id` (a registered game) with `game_mode`: records both, sets the status to
// Running and wakes the game-start thread, then records the mode as the mod context's latest
// game mode. Ignored once the program quits. Any thread (the launcher, the autoboot thread).
void start_game(const std::string& game_id, const std::string& game_mode);

// Quits the program: sets the exit request, turns a status of None into Quit (a running game
// keeps Running), wakes the game-start thread and clears the current game. Any thread.
void quit_game();

// Quits like quit_game after a failure the program cannot go on from (its message has been
// shown): the runtime shuts down in order and the program ends with exit status 1. Any thread.
void quit_after_error();

// --- The game-start thread -----------------------------------------------------------------

// Waits until a game is started or the program quits, then starts the game: loads the stored
// ROM, maps and copies the boot segment, writes the boot variables, loads the mods, starts
// saving and runs the entry function on the calling thread. Returns true when the thread is
// done (the game ran, or the program quit) and false when the start failed and the status went
// back to None, so the caller waits for the next start. A saves folder that cannot be used (or the
// folder a link at the save file leads into) is reported, naming that folder and the reason, and
// ends the program through quit_after_error,
// before the game runs or any save is touched.
bool wait_and_start_game(std::uint8_t* rdram, GuestContext* ctx);

// Body of the "Game Start Thread": names it, starts the runtime's threads (guestos::preinit)
// and then starts games until wait_and_start_game is done. A renderer that fails to set up has
// already shown its message; the thread then quits the program, so start-up ends cleanly.
void game_start_thread_body(std::uint8_t* rdram, WindowHandle window);

// --- Game threads --------------------------------------------------------------------------

// Runs a game thread's guest function at `entry` with a fresh context (sp and a0 set), after
// the started game's thread-start hook. With no started game the thread ends with a message.
// Installed as the thread entry runner of the thread layer; runs on the new game thread.
void run_thread_entry(std::uint8_t* rdram, std::uint32_t entry, std::uint32_t stack_pointer, std::uint32_t argument);

} // namespace quorix

namespace guestos {

// Prepares the runtime threads on the calling thread: marks it a game-side thread, starts the
// gfx, SP task and VI threads (waiting until the renderer is set up; throws std::runtime_error
// "Failed to initialize the renderer" when it is not), the timer thread, the initial audio
// rate and the thread-cleanup thread.
void preinit(std::uint8_t* rdram, WindowHandle window);

} // namespace guestos
