// Sub-overlay A's main logic: the power-on checks as one table (console type, controllers,
// Start held, warm reset, the cold power-on count and its unlocks), their running once, and the
// screen state run each frame by sub-overlay A or the shell's dispatcher.
#include "support/section3_fixture.h"

#include "tvn2/frontend_save.h"
#include "tvn2/game_functions.h"
#include "tvn2/subovl_a.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace tvn2;
using namespace tvn2::subovl_a;

class Section3Main : public tvn2_test::Section3Test {
protected:
    void main_logic() { call(func_8011AFF8); }
    bool flag(std::uint32_t f) { return call(func_800F4668, {f}).v0 != 0; }
};

TEST_F(Section3Main, PowerOnChecksChooseTheOpeningStateAndCountColdPowerOns) {
    struct Case {
        const char* what;
        std::uint32_t tv, pads;
        std::uint8_t held;
        std::uint32_t reset;
        std::uint8_t count;
        bool flag54, flag53;
        // expected
        std::uint32_t state, arg_a, sub, mode;
        std::uint8_t count_after;
        std::int32_t announced; // -1 none
    };
    const Case cases[] = {
        {"PAL console", 0, 0, 0x10, 0, 5, false, false, 87, 1, 77, 0, 5, -1},
        {"MPAL console, pads", 2, 1, 0, 0, 5, false, false, 87, 1, 77, 0, 5, -1},
        {"no pad", 1, 0, 0x10, 0, 5, false, false, 87, 66, 77, 0, 5, -1},
        {"Start held", 1, 1, 0x10, 0, 19, false, false, 70, 66, 0, 0, 19, -1},
        {"warm reset", 1, 1, 0, 1, 19, false, false, 0, 66, 77, 0, 19, -1},
        {"19th power-on", 1, 1, 0, 0, 18, false, false, 0, 66, 77, 0, 19, -1},
        {"20th power-on", 1, 1, 0, 0, 19, false, false, 31, 0, 9, 34, 20, 54},
        {"flag 54 set at 30", 1, 1, 0, 0, 29, true, false, 0, 66, 77, 0, 30, -1},
        {"flag 54 set at 39", 1, 1, 0, 0, 38, true, false, 0, 66, 77, 0, 39, -1},
        {"40th power-on", 1, 1, 0, 0, 39, true, false, 31, 0, 9, 34, 40, 53},
        {"flag 54 clear at 40", 1, 1, 0, 0, 39, false, false, 31, 0, 9, 34, 40, 54},
        {"both set", 1, 1, 0, 0, 99, true, true, 0, 66, 77, 0, 100, -1},
        {"count at 255", 1, 1, 0, 0, 255, true, true, 0, 66, 77, 0, 255, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        write_u32(tv_type, c.tv);
        write_u32(pad_count, c.pads);
        write_u8(pad_held_high, c.held);
        write_u32(reset_type, c.reset);
        write_u8(power_on_count, c.count);
        if (c.flag54) {
            call(func_800F46A4, {54});
        }
        if (c.flag53) {
            call(func_800F46A4, {53});
        }
        write_u32(state_frames, 40);
        write_u32(state_arg_a, 66);
        write_u32(sub_state, 77);
        write_u8(notice_list, 200);
        main_logic();
        // The opening state runs in the same frame: 31 starts the panel sequence, state 32 at
        // frame 0.
        EXPECT_EQ(read_u32(screen_state), c.state == 31 ? 32u : c.state);
        EXPECT_EQ(read_u32(state_arg_a), c.arg_a);
        EXPECT_EQ(read_u32(sub_state), c.sub);
        EXPECT_EQ(read_u32(game_mode_word), c.mode);
        EXPECT_EQ(read_u8(power_on_count), c.count_after);
        EXPECT_EQ(read_u8(checks_done), 1u);
        if (c.announced >= 0) {
            EXPECT_EQ(read_u8(notice_list), c.announced);
            EXPECT_EQ(read_u8(notice_list + 1), 255u);
            EXPECT_TRUE(flag(static_cast<std::uint32_t>(c.announced)));
            EXPECT_EQ(read_u32(state_arg_b), 0u);
        } else {
            EXPECT_EQ(read_u8(notice_list), 200u);
        }
        // A new opening state starts its frame count at 0 and is run (and counted) at once.
        if (c.state != 0) {
            EXPECT_EQ(read_u32(state_frames), c.state == 31 ? 0u : 1u);
        }
    }
}

TEST_F(Section3Main, ChecksRunOnceAndEveryFrameRunsTheState) {
    write_u32(tv_type, 0);
    write_u32(controlling_port, 3);
    write_u32(scene_layout, 2);
    main_logic();
    EXPECT_EQ(read_u32(screen_state), 87u);
    EXPECT_EQ(read_u32(controlling_port), 0u);
    EXPECT_EQ(s32(scene_layout), -1);
    EXPECT_EQ(read_u16(offset_direction), 1u);
    ASSERT_EQ(fakes().calls_to(later::shell_dispatcher).size(), 1u);
    EXPECT_EQ(fakes().calls_to(later::shell_dispatcher)[0].args[0], 87u);

    // States 1-36 run sub-overlay A's own screen states (30 only hands the pads to port 5, 36
    // leaves with exit code -1), 37 on the shell's dispatcher.
    struct Case {
        std::int32_t state;
        bool shell;
        std::uint32_t port;
        std::int32_t state_after, exit_code;
    };
    const Case cases[] = {{30, false, 5, 30, 7}, {36, false, 0, 0, -1}, {37, true, 0, 37, 7}, {70, true, 0, 70, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        fakes().clear_calls();
        write_u32(screen_state, static_cast<std::uint32_t>(c.state));
        write_u32(state_frames, 5);
        write_u32(exit_code_word, 7);
        main_logic();
        EXPECT_EQ(s32(screen_state), c.state_after); // no new checks
        EXPECT_EQ(read_u32(state_frames), 6u);
        EXPECT_EQ(read_u32(controlling_port), c.port);
        EXPECT_EQ(s32(exit_code_word), c.exit_code);
        const auto shell = fakes().calls_to(later::shell_dispatcher);
        ASSERT_EQ(shell.size(), c.shell ? 1u : 0u);
        if (c.shell) {
            EXPECT_EQ(shell[0].args[0], static_cast<std::uint32_t>(c.state));
        }
    }
    // State 0 runs nothing and counts no frame.
    fakes().clear_calls();
    write_u32(screen_state, 0);
    write_u32(state_frames, 5);
    main_logic();
    EXPECT_EQ(read_u32(state_frames), 5u);
    EXPECT_TRUE(fakes().calls().empty());
}

} // namespace
