// Rumble levels, strength and the devices' motors through virtual controllers.
#include "test_support.h"

namespace {

using namespace quorixinput;
using namespace quorixinput_test;

class Rumble : public InputTest {
protected:
    // A strength of 25 scales the motor values checked below; without the option nothing rumbles.
    void SetUp() override {
        InputTest::SetUp();
        load_input_profiles("/nonexistent/controls.json");
        host().options["rumble_strength"] = 25;
    }
};

TEST_F(Rumble, LevelsRiseAndDecayAndReachTheMotor) {
    VirtualPad pad;
    pump();
    set_rumble(0, true);
    // The level gains 0.17 with each update while rumble is on.
    const float rising[] = {0.17f, 0.34f, 0.51f};
    for (float expected : rising) {
        update_rumble();
        EXPECT_NEAR(get_rumble_level(0), expected, 1e-5);
    }
    ASSERT_FALSE(pad.rumbles().empty());
    // Only the second motor value is driven. 1259 is what 3 * 0.17^2 - 2 * 0.17^3 = 0.076874 gives
    // when multiplied by 0.25 and 65535 and cut to an integer.
    EXPECT_EQ(pad.rumbles()[0], (std::pair<std::uint16_t, std::uint16_t>{0, 1259}));

    set_rumble(0, false);
    // Each step is level * 0.92 - 0.01: 0.51 gives 0.4592, then 0.412464.
    const float falling[] = {0.4592f, 0.412464f, 0.369467f};
    for (float expected : falling) {
        update_rumble();
        EXPECT_NEAR(get_rumble_level(0), expected, 1e-5);
    }
    // Three updates of decay are already done. The bound of 100 ends the loop should the level
    // never reach zero.
    int vis = 3;
    while (get_rumble_level(0) > 0 && vis < 100) {
        update_rumble();
        ++vis;
    }
    EXPECT_EQ(vis, 20);
    EXPECT_EQ(pad.rumbles().back().second, 0); // the motor is stopped
}

TEST_F(Rumble, NothingWithoutTheSettingOrPlayers) {
    VirtualPad pad;
    pump();
    host().options.clear();
    set_rumble(0, true);
    update_rumble();
    EXPECT_EQ(get_rumble_level(0), 0.0f);
    EXPECT_TRUE(pad.rumbles().empty());

    host().options["rumble_strength"] = 100;
    set_rumble(1, true); // player 2 does not exist
    set_rumble(500, true);
    update_rumble();
    EXPECT_EQ(get_rumble_level(1), 0.0f);
}

TEST_F(Rumble, AControllerThatRefusesIsNotAskedAgainUntilReconnected) {
    {
        // The last argument makes the pad refuse rumble.
        VirtualPad pad(0x1234, 0x5678, true);
        pump();
        set_rumble(0, true);
        for (int i = 0; i < 5; ++i) {
            update_rumble();
        }
        // One refused request in five updates: the refusal is remembered.
        EXPECT_EQ(pad.rumbles().size(), 1u);
        pad.detach();
        pump();
    }
    // Same ids as before, so the refusal belongs to the connection and not to the model. Rumble is
    // still on for player 0, so one update is enough to ask again.
    VirtualPad again(0x1234, 0x5678, true);
    pump();
    update_rumble();
    EXPECT_EQ(again.rumbles().size(), 1u);
}

TEST_F(Rumble, SinglePlayerModeRumblesEveryController) {
    set_single_player_mode(true);
    VirtualPad first(1, 1);
    VirtualPad second(2, 2);
    pump();
    // No controller has a player slot in this mode, yet player 0's rumble reaches both.
    set_rumble(0, true);
    update_rumble();
    EXPECT_EQ(first.rumbles().size(), 1u);
    EXPECT_EQ(second.rumbles().size(), 1u);
}

} // namespace
