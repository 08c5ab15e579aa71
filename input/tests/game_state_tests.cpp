// Virtual controllers reaching the game's N64 state: hot-plug, bindings, dead zone, keyboard.
#include "test_support.h"

#include "guestos/callbacks.h"

#include <climits>
#include <cmath>

namespace {

using namespace quorixinput;
using namespace quorixinput_test;

class GameState : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        load_input_profiles("/nonexistent/controls.json");
        host().options["joystick_deadzone"] = 5;
    }
};

TEST_F(GameState, VirtualControllerDrivesPlayerOneUntilUnplugged) {
    VirtualPad pad;
    pump();
    ASSERT_NE(get_controller_by_joystick_id(pad.instance_id()), nullptr);
    EXPECT_EQ(get_num_players(), 1u);
    EXPECT_EQ(get_player_device_kind(0, false), 0);
    const int profile = get_player_profile(0, DeviceType::Controller);
    EXPECT_EQ(get_profile_name(profile), "Controller");
    EXPECT_NE(profile, get_sp_controller_profile());

    pad.set_button(SDL_CONTROLLER_BUTTON_A, true);
    pad.set_button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    pad.set_axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    pad.set_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    pump();
    PadState state = read_pad(0);
    EXPECT_EQ(state.buttons, n64_button_a | n64_dpad_left | n64_button_r);
    EXPECT_FLOAT_EQ(state.x, -1.0f);
    EXPECT_FLOAT_EQ(state.y, 0.0f);
    EXPECT_EQ(read_pad(1).buttons, 0); // nobody else sees it

    pad.detach();
    pump();
    EXPECT_EQ(get_controller_by_joystick_id(pad.instance_id()), nullptr);
    EXPECT_EQ(get_player_device_kind(0, false), 2);
    EXPECT_EQ(get_num_players(), 1u);
    state = read_pad(0);
    EXPECT_EQ(state.buttons, 0);
    EXPECT_EQ(state.x, 0.0f);
}

TEST_F(GameState, DeadZoneAndKeyboardStick) {
    VirtualPad pad;
    pump();
    struct Case {
        std::int16_t left_x;
        bool key_d;
        float x;
    };
    const Case cases[] = {
        {static_cast<std::int16_t>(0.04 * 32768), false, 0.0f},
        {static_cast<std::int16_t>(0.525 * 32768), false, 0.5f},
        {-32768, false, -1.0f},
        {static_cast<std::int16_t>(-0.4 * 32768), true, 1.0f - 0.35f / 0.95f},
        {32767, true, 1.0f}, // clamped
    };
    for (const Case& c : cases) {
        pad.set_axis(SDL_CONTROLLER_AXIS_LEFTX, c.left_x);
        press_key(SDL_SCANCODE_D, c.key_d);
        pump();
        EXPECT_NEAR(read_pad(0).x, c.x, 1e-3) << c.left_x;
    }
}

TEST_F(GameState, UiTakingInputHidesEverything) {
    press_key(SDL_SCANCODE_SPACE);
    press_key(SDL_SCANCODE_W);
    pump();
    PadState state = read_pad(0);
    EXPECT_EQ(state.buttons, n64_button_a);
    EXPECT_EQ(state.y, 1.0f);
    host().ui_taking_input = true;
    state = read_pad(0);
    EXPECT_EQ(state.buttons, 0);
    EXPECT_EQ(state.y, 0.0f);
}

// The press a shown UI took (the Return that chose Start Game, the pad button that closed the
// menu) is not the game's while it stays held: Return held at the game's power-on would open its
// Controller Pak manager. Released and pressed again, it is the game's; a key the game already had
// stays the game's across a menu.
TEST_F(GameState, APressTheUiTookIsWithheldFromTheGameUntilReleased) {
    VirtualPad pad;
    pump();
    const auto key = [](SDL_Scancode code, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = code;
        SDL_PushEvent(&event);
        press_key(code, down);
    };
    key(SDL_SCANCODE_W, true); // the game's
    pump();
    host().ui_taking_input = true;
    key(SDL_SCANCODE_RETURN, true);
    pad.set_button(SDL_CONTROLLER_BUTTON_A, true);
    pump();
    host().ui_taking_input = false; // the UI hands over while both are held
    pump();
    PadState state = read_pad(0);
    EXPECT_EQ(state.buttons, 0);
    EXPECT_EQ(state.y, 1.0f);

    key(SDL_SCANCODE_RETURN, false);
    pad.set_button(SDL_CONTROLLER_BUTTON_A, false);
    pump();
    EXPECT_EQ(read_pad(0).buttons, 0);
    key(SDL_SCANCODE_RETURN, true);
    pad.set_button(SDL_CONTROLLER_BUTTON_A, true);
    pump();
    EXPECT_EQ(read_pad(0).buttons, n64_button_start | n64_button_a);

    // Pressed again while a menu is open, the pad's button is the menu's; Return, pressed while the
    // game had input, is still the game's when the menu closes.
    host().ui_taking_input = true;
    pad.set_button(SDL_CONTROLLER_BUTTON_A, false);
    pump();
    pad.set_button(SDL_CONTROLLER_BUTTON_A, true);
    pump();
    host().ui_taking_input = false;
    EXPECT_EQ(read_pad(0).buttons, n64_button_start);

    // A release that never came (the window lost the focus) costs the game no more than that
    // press: the next press while it has input is its own.
    pad.set_button(SDL_CONTROLLER_BUTTON_A, false);
    key(SDL_SCANCODE_RETURN, false);
    pump();
    host().ui_taking_input = true;
    key(SDL_SCANCODE_RETURN, true);
    pump();
    host().ui_taking_input = false;
    press_key(SDL_SCANCODE_RETURN, false); // up, with no event
    pump();
    key(SDL_SCANCODE_RETURN, true);
    pump();
    EXPECT_EQ(read_pad(0).buttons, n64_button_start);
}

TEST_F(GameState, AltReturnIsNotStart) {
    press_key(SDL_SCANCODE_RETURN);
    pump();
    EXPECT_EQ(read_pad(0).buttons, n64_button_start);
    set_modifiers(KMOD_LALT);
    pump();
    EXPECT_EQ(read_pad(0).buttons, 0);
}

TEST_F(GameState, SinglePlayerModeMergesControllers) {
    set_single_player_mode(true);
    VirtualPad first(0x1111, 1);
    VirtualPad second(0x2222, 2);
    pump();
    EXPECT_EQ(get_num_players(), 0u); // nothing is assigned in single-player mode
    EXPECT_EQ(get_parked_controllers().size(), 2u);
    first.set_button(SDL_CONTROLLER_BUTTON_B, true); // C right through controller_sp
    first.set_axis(SDL_CONTROLLER_AXIS_LEFTY, -8000);
    second.set_axis(SDL_CONTROLLER_AXIS_LEFTY, -30000);
    pump();
    const PadState state = read_pad(0);
    EXPECT_EQ(state.buttons, n64_c_right);
    EXPECT_NEAR(state.y, (30000.0f / 32768 - 0.05f) / 0.95f, 1e-4);
    EXPECT_EQ(get_connected_controllers().size(), 2u);

    // Leaving single-player mode gives each parked controller its own profile.
    set_single_player_mode(false);
    EXPECT_TRUE(get_parked_controllers().empty());
    EXPECT_EQ(get_controller_associations().size(), 2u);
    EXPECT_GE(get_controller_profile(get_controller_by_joystick_id(first.instance_id())), 2);
}

TEST_F(GameState, BindingsOfUnknownTypesAndRanges) {
    const int kb = get_sp_keyboard_profile();
    set_input_binding(kb, GameInput::A, 0, {7, 44});
    set_input_binding(kb, GameInput::B, 0, {2, 1});
    set_input_binding(kb, GameInput::Z, 0, {1, 100000});
    set_input_binding(kb, GameInput::L, 0, {1, -1});
    press_key(SDL_SCANCODE_SPACE);
    pump();
    EXPECT_EQ(read_pad(0).buttons & (n64_button_a | n64_button_b | n64_button_z | n64_button_l), 0);
    EXPECT_FALSE(get_controller_button(0, 21));
    EXPECT_EQ(get_controller_axis(0, 7), 0.0f);
    EXPECT_EQ(get_controller_axis(0, 0), 0.0f);
    // The extremes of a 32-bit id, as a controls.json may hold them, read as no axis (no negation overflow).
    VirtualPad pad;
    pump();
    pad.set_axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    const int controller = get_player_profile(0, DeviceType::Controller);
    set_input_binding(controller, GameInput::X_AXIS_NEG, 0, {input_type_controller_axis, INT_MIN});
    set_input_binding(controller, GameInput::X_AXIS_NEG, 1, {input_type_controller_axis, INT_MAX});
    pump();
    EXPECT_EQ(get_controller_axis(0, INT_MIN), 0.0f);
    EXPECT_EQ(get_controller_axis(0, INT_MAX), 0.0f);
    EXPECT_EQ(get_controller_axis(0, -1), 1.0f) << "the real axis still reads";
    EXPECT_EQ(read_pad(0).x, 0);
    // Channels outside the player range read as nothing rather than faulting.
    EXPECT_EQ(read_pad(200).buttons, 0);
    EXPECT_EQ(read_pad(-3).buttons, 0);
}

TEST(GameStateCallbacks, FillTheRuntimesTables) {
    const InputCallbackTable input{&poll_inputs, &get_input, &set_rumble, nullptr};
    const EventCallbackTable events{&update_rumble, nullptr};
    EXPECT_NE(input.get_input, nullptr);
    EXPECT_NE(events.vi_callback, nullptr);
}

} // namespace
