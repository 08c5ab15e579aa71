// Players and device assignment: single-player mode, the committed player table that the
// game reads, and the assignment table filled while the UI's assign-players dialog runs.
// Writers run on the main thread; readers on any thread (the tables are locked).
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace quorixinput {

struct PlayerSlot {
    SDL_GameController* controller = nullptr; // not owned; null for none
    bool keyboard = false;
    std::int64_t time = 0; // runtime nanoseconds since start when filled or last refreshed
};

bool is_single_player_mode();
// Turning the mode off gives every controller parked meanwhile its own profile first.
void set_single_player_mode(bool on);
// The maximum is capped at 128.
void set_player_count_range(std::size_t minimum, std::size_t maximum);
std::size_t get_max_players(); // 1 in single-player mode
std::size_t get_num_players(); // committed count
bool has_enough_players();

// A copy of one slot of the assignment table (assigning) or the committed table; an empty
// slot for an index outside 0..127.
PlayerSlot get_player_slot(int player, bool assigning);
bool is_player_index_valid(int player, bool assigning);
// 0 controller, 1 keyboard (and no controller), 2 neither or an invalid index.
int get_player_device_kind(int player, bool assigning);

// Gives a newly connected controller a committed player slot (outside single-player mode and
// assignments): the first free slot, else a new one below the maximum.
void auto_assign_controller(SDL_GameController* controller);
// Every slot of both tables holding `controller` loses it; slots and counts stay.
void remove_controller_from_players(SDL_GameController* controller);

bool is_assigning_players();
void start_player_assignment();
// Ends an assignment without changing the committed table.
void stop_player_assignment();
// Ends an assignment: the committed table becomes the assignment table and each player gets
// its controller's profile or its own keyboard profile.
void finish_player_assignment();
inline void commit_player_assignment() {
    finish_player_assignment();
}
// Appends a keyboard player to the assignment table (below 128 players).
void add_keyboard_to_assignment();
inline void add_keyboard_player() {
    add_keyboard_to_assignment();
}
bool assignment_has_enough_players();
bool assignment_needs_players();
bool is_player_being_assigned(int player);
bool assignment_has_keyboard_player();
// Time since the assignment slot was filled or refreshed; 0 for an invalid index.
std::chrono::nanoseconds get_assignment_elapsed(int player);

// The pump's per-event step of an assignment (joins, refreshes, Escape, closing the dialog).
void handle_assignment_event(const SDL_Event& event);

} // namespace quorixinput
