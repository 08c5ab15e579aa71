// Profiles, per-player keyboard profiles, player choices and the default mappings.
#include "test_support.h"

#include <stdexcept>

namespace {

using namespace quorixinput;
using quorixinput_test::InputTest;

class Profiles : public InputTest {};

// The key alone decides identity. The second call returns the existing index and its name, device
// type and custom flag are dropped, which is why the controller list stays empty.
TEST_F(Profiles, AddingAKnownKeyKeepsTheFirstProfile) {
    const int first = add_input_profile("mine", "Mine", DeviceType::Keyboard, true);
    const int again = add_input_profile("mine", "Other", DeviceType::Controller, false);
    EXPECT_EQ(first, again);
    EXPECT_EQ(get_profile_name(first), "Mine");
    EXPECT_EQ(get_custom_profiles(DeviceType::Keyboard), std::vector<int>{first});
    EXPECT_TRUE(get_custom_profiles(DeviceType::Controller).empty());
    EXPECT_TRUE(get_custom_profiles(DeviceType::None).empty());
    EXPECT_EQ(find_input_profile("mine"), first);
    EXPECT_EQ(find_input_profile("missing"), -1);
    EXPECT_EQ(get_profile_name(99), "");
}

// An input has two binding slots, 0 and 1. A slot or profile out of range is ignored on writing,
// and such a slot reads as an empty field, but an input out of range throws.
TEST_F(Profiles, BindingAccessorsBoundSlotsInputsAndProfiles) {
    const int p = add_input_profile("p", "P", DeviceType::Controller, false);
    set_input_binding(p, GameInput::A, 1, {3, 5});
    EXPECT_EQ(*get_input_binding(p, GameInput::A, 1), (InputField{3, 5}));
    set_input_binding(p, GameInput::A, 2, {3, 9}); // ignored
    EXPECT_EQ(read_input_binding(p, GameInput::A, 2), InputField{});
    EXPECT_THROW(get_input_binding(p, static_cast<GameInput>(24), 0), std::out_of_range);
    EXPECT_THROW(set_input_binding(p, static_cast<GameInput>(24), 0, {1, 1}), std::out_of_range);
    // A profile index that does not exist is never written through.
    set_input_binding(-1, GameInput::A, 0, {1, 4});
    set_input_binding(50, GameInput::A, 0, {1, 4});
    // The writes to -1 and 50 created no profile either.
    EXPECT_EQ(get_profile_count(), 1);
    // Clearing empties both slots of the input, here seen on slot 1.
    clear_input_bindings(p, GameInput::A);
    EXPECT_EQ(read_input_binding(p, GameInput::A, 1), InputField{});
}

TEST_F(Profiles, BuiltInDefaults) {
    const int p = add_input_profile("c", "C", DeviceType::Controller, false);
    // This default fills both slots: axis 2 pushed negative, then button 3.
    reset_input_bindings(p, DeviceType::Controller, GameInput::C_LEFT);
    EXPECT_EQ(read_input_binding(p, GameInput::C_LEFT, 0), (InputField{4, -3}));
    EXPECT_EQ(read_input_binding(p, GameInput::C_LEFT, 1), (InputField{3, 3}));
    // The default for this input has one field only, so the reset must also empty slot 1 or the
    // old button would stay bound.
    set_input_binding(p, GameInput::DPAD_UP, 1, {3, 1});
    reset_input_bindings(p, DeviceType::Controller, GameInput::DPAD_UP);
    EXPECT_EQ(read_input_binding(p, GameInput::DPAD_UP, 0), (InputField{3, 11}));
    EXPECT_EQ(read_input_binding(p, GameInput::DPAD_UP, 1), InputField{});

    const int k = add_input_profile("k", "K", DeviceType::Keyboard, false);
    reset_profile_bindings(k, DeviceType::Keyboard);
    // Scancodes in the order of the enum, all in slot 0. 40 (Return) stands at 9 and at 19, so a
    // game input and a menu input may share a key.
    const std::int32_t expected[24] = {26, 22, 4,  7,  44, 225, 20, 8,  21,  40, 82,  81,
                                       80, 79, 12, 14, 13, 15,  41, 40, 106, 9,  107, 108};
    for (std::uint32_t i = 0; i < 24; ++i) {
        EXPECT_EQ(read_input_binding(k, static_cast<GameInput>(i), 0), (InputField{1, expected[i]})) << i;
        EXPECT_EQ(read_input_binding(k, static_cast<GameInput>(i), 1), InputField{}) << i;
    }
    EXPECT_TRUE(get_default_mapping(DeviceType::None, GameInput::A).empty());
}

TEST_F(Profiles, DefaultsLockOnceRead) {
    // Allowed only because no default has been read yet; the read on the next line locks them.
    set_default_keyboard_mapping(GameInput::A, {{1, 30}, {1, 31}});
    EXPECT_EQ(get_default_mapping(DeviceType::Keyboard, GameInput::A), (std::vector<InputField>{{1, 30}, {1, 31}}));
    try {
        // The lock covers both devices: reading a keyboard default also closes the controller
        // mappings, and B keeps its built-in button 2.
        set_default_controller_mapping(GameInput::B, {{3, 1}});
        FAIL() << "defaults changed after use";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot set default mapping after it has been used.");
    }
    EXPECT_EQ(get_default_mapping(DeviceType::Controller, GameInput::B), (std::vector<InputField>{{3, 2}}));
}

TEST_F(Profiles, MultiplayerKeyboardProfiles) {
    // Loading reports false for the absent file but still sets up the single-player profiles used
    // below.
    ASSERT_FALSE(load_input_profiles("/nonexistent/controls.json"));
    const int sp = get_sp_keyboard_profile();
    // Changed before player 0's profile exists, so the copy must carry 30 and not the default 44.
    set_input_binding(sp, GameInput::A, 0, {1, 30});
    EXPECT_EQ(find_mp_keyboard_profile(0), -1);
    // The first call creates the profile and copies from the single-player one;
    // find_mp_keyboard_profile only looks it up and gives -1 until then.
    const int p0 = get_mp_keyboard_profile(0);
    EXPECT_EQ(read_input_binding(p0, GameInput::A, 0), (InputField{1, 30}));
    EXPECT_EQ(read_input_binding(p0, GameInput::TAB_RIGHT_MENU, 0), (InputField{1, 108}));
    // The stick directions checked here are not copied, although the single-player profile has
    // keys for them.
    EXPECT_EQ(read_input_binding(p0, GameInput::Y_AXIS_POS, 0), InputField{});
    EXPECT_EQ(read_input_binding(p0, GameInput::X_AXIS_POS, 0), InputField{});
    // The copy is made once, so later edits of the single-player profile do not reach player 0.
    set_input_binding(sp, GameInput::A, 0, {1, 31});
    EXPECT_EQ(get_mp_keyboard_profile(0), p0);
    EXPECT_EQ(read_input_binding(p0, GameInput::A, 0), (InputField{1, 30})); // nothing copied again

    // Player 3 starts with no bindings at all. The key counts players from 0 and the shown name
    // from 1, hence "Player 4".
    const int p3 = get_mp_keyboard_profile(3);
    EXPECT_EQ(find_input_profile("keyboard_mp_player_3"), p3);
    EXPECT_EQ(get_profile_name(p3), "Keyboard (Player 4)");
    ProfileBindings bindings;
    ASSERT_TRUE(copy_profile_bindings(p3, bindings));
    EXPECT_EQ(bindings, ProfileBindings{});
}

// The same reset has two results. While player 1 is in the committed table the profile is emptied;
// once only player 0 is committed, it gets the usual keyboard defaults, with A on 44.
TEST_F(Profiles, KeyboardResetOfACommittedPlayersProfileClearsIt) {
    load_input_profiles("/nonexistent/controls.json");
    const int p1 = get_mp_keyboard_profile(1);
    set_input_binding(p1, GameInput::A, 0, {1, 30});

    start_player_assignment();
    add_keyboard_to_assignment();
    add_keyboard_to_assignment();
    finish_player_assignment();
    ASSERT_EQ(get_num_players(), 2u);
    reset_profile_bindings(p1, DeviceType::Keyboard);
    ProfileBindings bindings;
    ASSERT_TRUE(copy_profile_bindings(p1, bindings));
    EXPECT_EQ(bindings, ProfileBindings{});

    // Committing a single keyboard player takes player 1 out of the table.
    start_player_assignment();
    add_keyboard_to_assignment();
    finish_player_assignment();
    reset_profile_bindings(p1, DeviceType::Keyboard);
    EXPECT_EQ(read_input_binding(p1, GameInput::A, 0), (InputField{1, 44}));
}

TEST_F(Profiles, PlayerChoicesAreBounded) {
    load_input_profiles("/nonexistent/controls.json");
    // Without a choice of its own, player 0 falls back to the single-player profiles; player 1 has
    // no such fallback and gives -1.
    EXPECT_EQ(get_player_profile(0, DeviceType::Controller), get_sp_controller_profile());
    EXPECT_EQ(get_player_profile(0, DeviceType::Keyboard), get_sp_keyboard_profile());
    EXPECT_EQ(get_player_profile(0, DeviceType::None), -1);
    EXPECT_EQ(get_player_profile(1, DeviceType::Keyboard), -1);
    // 127 is the last index that stores a choice. Writes to 128 and -1 are dropped, and reading
    // them gives -1.
    set_player_profile(127, 1, DeviceType::Keyboard);
    EXPECT_EQ(get_player_profile(127, DeviceType::Keyboard), 1);
    set_player_profile(128, 1, DeviceType::Keyboard);
    set_player_profile(-1, 1, DeviceType::Keyboard);
    EXPECT_EQ(get_player_profile(128, DeviceType::Keyboard), -1);
    EXPECT_EQ(get_player_profile(-1, DeviceType::Keyboard), -1);
}

} // namespace
