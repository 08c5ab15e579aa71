// The committed and assignment player tables, single-player mode and the player assignment
// that the UI's assign-players dialog drives through SDL events.
#include "quorixinput/players.h"
#include "host_calls.h"
#include "internal.h"
#include "quorixinput/controllers.h"
#include "quorixinput/game_state.h"
#include "quorixinput/profiles.h"
#include "registry_internal.h"

#include "platform/clock.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>

namespace quorixinput {
namespace {

// Keeps two tables of who plays with which device: the committed one that rumble and scanning
// read, and an assignment one filled while players join. start_player_assignment empties the
// second, handle_assignment_event adds a controller or the keyboard on a press, and
// finish_player_assignment copies it over the first and then sets the players' profiles. Outside
// that flow auto_assign_controller fills the committed table directly. A table's players are its
// first count slots. The device lock is a plain std::mutex, so code holding it must not call a
// function here that takes it again.
struct PlayerTable {
    std::array<PlayerSlot, max_players> slots{};
    std::size_t count = 0;
};

// Both tables are guarded by the device lock.
PlayerTable committed;
PlayerTable assignment;

std::atomic<bool> single_player{false};
std::atomic<bool> assigning{false};
// Raised when an assignment is stopped or finished, and consumed by the next event that reaches
// handle_assignment_event.
std::atomic<bool> finished{false};
std::atomic<std::size_t> min_players{1};
std::atomic<std::size_t> max_player_count{4};

PlayerTable& table(bool assigning_table) {
    return assigning_table ? assignment : committed;
}

// Needs the device lock. With a count of 2, players 0 and 1 are valid and 2 is not, even though
// its slot exists in the array.
bool valid_locked(const PlayerTable& t, int player) {
    return player >= 0 && player < max_players && static_cast<std::size_t>(player) < t.count;
}

std::int64_t now() {
    return platform::time_since_start();
}

} // namespace

bool is_single_player_mode() {
    return single_player.load();
}

void set_single_player_mode(bool on) {
    if (!on && single_player.load()) {
        assign_pending_controllers();
    }
    single_player.store(on);
}

// The maximum is capped at the number of slots a table has; the minimum is stored as given.
void set_player_count_range(std::size_t minimum, std::size_t maximum) {
    min_players.store(minimum);
    max_player_count.store(std::min<std::size_t>(maximum, max_players));
}

std::size_t get_max_players() {
    return single_player.load() ? 1 : max_player_count.load();
}

std::size_t get_num_players() {
    std::lock_guard lock(detail::device_mutex());
    return committed.count;
}

bool has_enough_players() {
    return get_num_players() >= min_players.load();
}

// Checks against the array size, not the count, so a slot nobody has joined yet comes back in its
// empty default state rather than as an error.
PlayerSlot get_player_slot(int player, bool assigning_table) {
    if (player < 0 || player >= max_players) {
        return {};
    }
    std::lock_guard lock(detail::device_mutex());
    return table(assigning_table).slots[static_cast<std::size_t>(player)];
}

bool is_player_index_valid(int player, bool assigning_table) {
    std::lock_guard lock(detail::device_mutex());
    return valid_locked(table(assigning_table), player);
}

// Returns 0 for a controller, 1 for the keyboard and 2 for neither, which also covers an invalid
// player. A controller wins if a slot has both.
int get_player_device_kind(int player, bool assigning_table) {
    std::lock_guard lock(detail::device_mutex());
    const PlayerTable& t = table(assigning_table);
    if (!valid_locked(t, player)) {
        return 2;
    }
    const PlayerSlot& slot = t.slots[static_cast<std::size_t>(player)];
    if (slot.controller) {
        return 0;
    }
    return slot.keyboard ? 1 : 2;
}

// Gives a controller the first vacated slot, or else a new one at the end. Does nothing in
// single-player mode or while players are being assigned, when joining is decided by button
// presses.
void auto_assign_controller(SDL_GameController* controller) {
    if (!controller || single_player.load() || assigning.load()) {
        return;
    }
    int player = -1;
    {
        std::lock_guard lock(detail::device_mutex());
        int free_slot = -1;
        for (std::size_t i = 0; i < committed.count; ++i) {
            const PlayerSlot& slot = committed.slots[i];
            if (slot.controller == controller) {
                return;
            }
            // A slot with neither device is one remove_controller_from_players emptied. Reusing it
            // gives a reconnected controller the old player number: if player 0 of two unplugs,
            // the next controller becomes player 0, not player 2. The loop still runs on to find
            // out whether the controller already has a slot.
            if (free_slot < 0 && !slot.controller && !slot.keyboard) {
                free_slot = static_cast<int>(i);
            }
        }
        if (free_slot >= 0) {
            PlayerSlot& slot = committed.slots[static_cast<std::size_t>(free_slot)];
            slot.controller = controller;
            slot.time = now();
            player = free_slot;
        } else {
            if (committed.count >= max_player_count.load() || committed.count >= max_players) {
                return;
            }
            committed.slots[committed.count] = {controller, false, now()};
            player = static_cast<int>(committed.count++);
        }
    }
    // Runs after the block above has released the device lock, so it is not held while the profile
    // functions take their own.
    if (const int profile = get_controller_profile(controller); profile >= 0) {
        set_player_profile(player, profile, DeviceType::Controller);
    }
    std::printf("Auto-assigned controller to player %d\n", player + 1);
}

// Clears the handle in both tables but keeps the slot and the count, so the players behind it keep
// their numbers. It has to run before unregister_controller closes the handle, or a slot would
// still point at a closed controller.
void remove_controller_from_players(SDL_GameController* controller) {
    if (!controller) {
        return;
    }
    std::lock_guard lock(detail::device_mutex());
    for (PlayerTable* t : {&committed, &assignment}) {
        for (std::size_t i = 0; i < t->count; ++i) {
            if (t->slots[i].controller == controller) {
                t->slots[i].controller = nullptr;
            }
        }
    }
}

bool is_assigning_players() {
    return assigning.load();
}

void start_player_assignment() {
    std::lock_guard lock(detail::device_mutex());
    assignment = PlayerTable{};
    assigning.store(true);
}

void stop_player_assignment() {
    assigning.store(false);
    finished.store(true);
}

// Commits the joined players, replacing the old table as a whole, so former players who did not
// join again are dropped.
void finish_player_assignment() {
    PlayerTable copy;
    {
        std::lock_guard lock(detail::device_mutex());
        committed = assignment;
        // The copy lets the loop below look up and set profiles without holding the device lock.
        copy = committed;
    }
    assigning.store(false);
    finished.store(true);
    for (std::size_t i = 0; i < copy.count; ++i) {
        const int player = static_cast<int>(i);
        if (SDL_GameController* controller = copy.slots[i].controller) {
            if (const int profile = get_controller_profile(controller); profile >= 0) {
                set_player_profile(player, profile, DeviceType::Controller);
            }
        } else {
            // Creates the player's multiplayer keyboard profile if this is its first use.
            set_player_profile(player, get_mp_keyboard_profile(player), DeviceType::Keyboard);
        }
    }
}

void add_keyboard_to_assignment() {
    std::lock_guard lock(detail::device_mutex());
    if (assignment.count < max_players) {
        assignment.slots[assignment.count++] = {nullptr, true, now()};
    }
}

bool assignment_has_enough_players() {
    std::lock_guard lock(detail::device_mutex());
    return assignment.count >= min_players.load();
}

bool assignment_needs_players() {
    if (!assigning.load()) {
        return false;
    }
    std::lock_guard lock(detail::device_mutex());
    return assignment.count < min_players.load();
}

// The player being assigned is the next to join, whose index equals the count: with two players
// in, that is player 2.
bool is_player_being_assigned(int player) {
    if (!assigning.load() || player < 0) {
        return false;
    }
    std::lock_guard lock(detail::device_mutex());
    return static_cast<std::size_t>(player) == assignment.count;
}

bool assignment_has_keyboard_player() {
    std::lock_guard lock(detail::device_mutex());
    for (std::size_t i = 0; i < assignment.count; ++i) {
        if (assignment.slots[i].keyboard) {
            return true;
        }
    }
    return false;
}

// Time since the player joined or last pressed something, as handle_assignment_event renews the
// slot's time on repeated presses. Zero for a player who has not joined.
std::chrono::nanoseconds get_assignment_elapsed(int player) {
    std::lock_guard lock(detail::device_mutex());
    if (!valid_locked(assignment, player)) {
        return std::chrono::nanoseconds{0};
    }
    return std::chrono::nanoseconds{now() - assignment.slots[static_cast<std::size_t>(player)].time};
}

void handle_assignment_event(const SDL_Event& event) {
    // The dialog is closed here, on the first event after the assignment ended, and that event is
    // used up by it.
    if (finished.load()) {
        detail::call_hook(host_hooks().close_assign_players_modal);
        finished.store(false);
        detail::call_hook(host_hooks().refresh_controls_page);
        return;
    }
    if (!assigning.load()) {
        return;
    }
    if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        SDL_GameController* controller = get_controller_by_joystick_id(event.cbutton.which);
        if (!controller) {
            return; // a button of a controller the registry does not know joins nobody
        }
        std::lock_guard lock(detail::device_mutex());
        // Walks the whole array rather than the first count slots; unused slots hold null, which
        // cannot match the non-null controller. A controller that already joined only renews its
        // time.
        for (PlayerSlot& slot : assignment.slots) {
            if (slot.controller == controller) {
                slot.time = now();
                return;
            }
        }
        if (assignment.count < max_players) {
            assignment.slots[assignment.count++] = {controller, false, now()};
        }
    } else if (event.type == SDL_KEYDOWN) {
        const int scancode = event.key.keysym.scancode;
        // SDL numbers the arrow keys in a row, from RIGHT (79) to UP (82), so this range is
        // exactly those four and they never join a player.
        if (scancode >= SDL_SCANCODE_RIGHT && scancode <= SDL_SCANCODE_UP) {
            return;
        }
        if (scancode == SDL_SCANCODE_ESCAPE) {
            assigning.store(false);
            return;
        }
        // Both calls take the device lock themselves, so they come before the lock below. Only one
        // keyboard player can join this way; later keys just renew that player's time.
        if (!assignment_has_keyboard_player()) {
            add_keyboard_to_assignment();
            return;
        }
        std::lock_guard lock(detail::device_mutex());
        for (std::size_t i = 0; i < assignment.count; ++i) {
            PlayerSlot& slot = assignment.slots[i];
            if (slot.keyboard && !slot.controller) {
                slot.time = now();
            }
        }
    }
}

namespace detail {

void reset_players() {
    std::lock_guard lock(device_mutex());
    committed = PlayerTable{};
    assignment = PlayerTable{};
    single_player.store(false);
    assigning.store(false);
    finished.store(false);
    min_players.store(1);
    max_player_count.store(4);
}

} // namespace detail
} // namespace quorixinput

namespace quorixinput::detail {

// Takes no lock because the caller, such as update_rumble, already holds it and goes on using the
// handle under it.
SDL_GameController* committed_controller_locked(int player) {
    if (!valid_locked(committed, player)) {
        return nullptr;
    }
    return committed.slots[static_cast<std::size_t>(player)].controller;
}

} // namespace quorixinput::detail
