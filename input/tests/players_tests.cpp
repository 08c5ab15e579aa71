// Automatic assignment of controllers and the player assignment driven by events.
#include "test_support.h"

#include "quorix_testing/fake_clock.h"

#include <memory>

namespace {

using namespace quorixinput;
using namespace quorixinput_test;

class Players : public InputTest {
protected:
    // The base set-up has to run first. The path names no file, so the tests start from the
    // default profiles and not from a user's saved ones.
    void SetUp() override {
        InputTest::SetUp();
        load_input_profiles("/nonexistent/controls.json");
    }

    // These events go straight to handle_assignment_event and skip SDL's queue, so no pump is
    // needed for them to count.
    static SDL_Event key(SDL_Scancode scancode) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = scancode;
        return e;
    }

    // SDL identifies the sender by joystick instance id, not by device index or player number.
    static SDL_Event button(int instance_id, int b) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.which = instance_id;
        e.cbutton.button = static_cast<Uint8>(b);
        return e;
    }
};

TEST_F(Players, AtMostTheMaximumAndAFreedSlotIsReused) {
    // Held by pointer, so a growing vector never moves a pad that is already attached.
    std::vector<std::unique_ptr<VirtualPad>> pads;
    for (int i = 0; i < 5; ++i) {
        pads.push_back(std::make_unique<VirtualPad>(static_cast<std::uint16_t>(0x100 + i), 1));
    }
    pump();
    EXPECT_EQ(get_num_players(), 4u);
    // The fifth pad is open and can be looked up, yet it holds no player slot.
    SDL_GameController* fifth = get_controller_by_joystick_id(pads[4]->instance_id());
    ASSERT_NE(fifth, nullptr);
    for (int p = 0; p < 4; ++p) {
        EXPECT_NE(get_player_slot(p, false).controller, fifth);
    }

    // Slot 1 empties in place and the other players keep their numbers. The waiting fifth pad is
    // not moved up; the slot goes to the next controller that connects.
    pads[1]->detach();
    pump();
    EXPECT_EQ(get_player_device_kind(1, false), 2);
    VirtualPad late(0x200, 1);
    pump();
    SDL_GameController* late_controller = get_controller_by_joystick_id(late.instance_id());
    EXPECT_EQ(get_player_slot(1, false).controller, late_controller);
    EXPECT_EQ(get_player_profile(1, DeviceType::Controller), get_controller_profile(late_controller));

    // Assigning an already committed controller again changes nothing.
    auto_assign_controller(late_controller);
    EXPECT_EQ(get_num_players(), 4u);
}

TEST_F(Players, AssignmentJoinsRefreshesAndEscape) {
    // With the clock replaced, the elapsed times below are exact.
    quorix_testing::FakeClock clock;
    quorix_testing::ScopedClock scoped(clock);
    VirtualPad pad;
    pump();
    ASSERT_EQ(get_num_players(), 1u);
    // With a minimum of two, the keyboard alone will not be enough further down.
    set_player_count_range(2, 4);

    // Assignment fills a table of its own. The bool argument of the slot queries picks it (true)
    // or the committed one (false).
    start_player_assignment();
    EXPECT_TRUE(assignment_needs_players());
    EXPECT_TRUE(is_input_capture_active());
    EXPECT_TRUE(is_player_being_assigned(0));
    handle_assignment_event(key(SDL_SCANCODE_UP)); // arrows join nobody
    EXPECT_FALSE(assignment_has_keyboard_player());
    handle_assignment_event(key(SDL_SCANCODE_A));
    EXPECT_TRUE(assignment_has_keyboard_player());
    // Device kinds read 0 for a controller, 1 for the keyboard and 2 for none.
    EXPECT_EQ(get_player_device_kind(0, true), 1);
    clock.advance(5'000'000);
    EXPECT_EQ(get_assignment_elapsed(0).count(), 5'000'000);
    // A second key press adds no second keyboard player; it only sets player 0's elapsed time back
    // to zero.
    handle_assignment_event(key(SDL_SCANCODE_B)); // refreshes the keyboard player
    EXPECT_EQ(get_assignment_elapsed(0).count(), 0);
    EXPECT_FALSE(is_player_index_valid(1, true));

    handle_assignment_event(button(pad.instance_id(), 0));
    EXPECT_EQ(get_player_device_kind(1, true), 0);
    EXPECT_TRUE(assignment_has_enough_players());
    EXPECT_FALSE(assignment_needs_players());
    EXPECT_EQ(get_assignment_elapsed(200).count(), 0);

    // Escape drops the new table, so player 0 is again the controller assigned before the start.
    handle_assignment_event(key(SDL_SCANCODE_ESCAPE));
    EXPECT_FALSE(is_assigning_players());
    EXPECT_EQ(get_num_players(), 1u); // committed table unchanged
    EXPECT_EQ(get_player_device_kind(0, false), 0);
}

TEST_F(Players, StopAndFinish) {
    VirtualPad pad;
    pump();
    start_player_assignment();
    stop_player_assignment();
    // Comes after the stop, so it must neither join anybody nor close the modal a second time.
    handle_assignment_event(key(SDL_SCANCODE_A));
    EXPECT_EQ(host().modal_closes, 1);
    EXPECT_EQ(host().controls_refreshes, 1);
    EXPECT_EQ(get_num_players(), 1u);

    start_player_assignment();
    // Order of joining sets the player number: keyboard 0, pad 1. Finishing then replaces the
    // committed table, in which the pad had been player 0.
    add_keyboard_to_assignment();
    handle_assignment_event(button(pad.instance_id(), 1));
    finish_player_assignment();
    EXPECT_EQ(get_num_players(), 2u);
    EXPECT_EQ(get_player_device_kind(0, false), 1);
    EXPECT_EQ(get_player_profile(0, DeviceType::Keyboard), find_mp_keyboard_profile(0));
    EXPECT_EQ(get_player_profile(1, DeviceType::Controller),
              get_controller_profile(get_controller_by_joystick_id(pad.instance_id())));
    EXPECT_TRUE(has_enough_players());
}

TEST_F(Players, TablesNeverPassTheirLimit) {
    // The requested maximum of 1000 does not lift the fixed limit: 200 joins leave 128 players,
    // with valid indices 0 to 127.
    set_player_count_range(1, 1000);
    start_player_assignment();
    for (int i = 0; i < 200; ++i) {
        // Unlike a key event, each direct call adds another keyboard player.
        add_keyboard_to_assignment();
    }
    finish_player_assignment();
    EXPECT_EQ(get_num_players(), 128u);
    EXPECT_FALSE(is_player_index_valid(128, false));
    EXPECT_EQ(get_player_device_kind(128, false), 2);
    EXPECT_EQ(get_player_device_kind(-1, false), 2);
    // An index outside the table reads as an empty slot.
    EXPECT_EQ(get_player_slot(500, false).keyboard, false);
    // Single-player mode overrides the range set above.
    set_single_player_mode(true);
    EXPECT_EQ(get_max_players(), 1u);
}

} // namespace
