/*
 * Checks how command-line and environment text becomes start options, and when the virtual pads
 * press. The functions are called with literal values, so no test depends on the real environment
 * or clock.
 */
#include "entry_options.h"
#include "virtual_pads.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(EntryOptions, ShowConsoleMustMatchExactlyAndCountsOnce) {
    char prog[] = "prog", exact[] = "--show-console", longer[] = "--show-console=1", other[] = "x";
    char* twice[] = {prog, exact, exact};
    // A longer argument that merely begins with the option does not count, nor does the option in
    // argv[0], the program's own name.
    char* prefixed[] = {prog, longer, other};
    char* as_program[] = {exact};
    EXPECT_TRUE(has_show_console(3, twice));
    EXPECT_FALSE(has_show_console(3, prefixed));
    EXPECT_FALSE(has_show_console(1, as_program));
}

TEST(EntryOptions, AutobootNamesTheDefaultRomOrTheGivenPath) {
    EXPECT_FALSE(autoboot_rom(nullptr).has_value());
    EXPECT_EQ(autoboot_rom("").value(), "tvn2.z64");
    EXPECT_EQ(autoboot_rom("1").value(), "tvn2.z64");
    // Only the exact text "1" selects the default; "11" is already a path.
    EXPECT_EQ(autoboot_rom("11").value(), "11");
    EXPECT_EQ(autoboot_rom("/roms/t2.z64").value(), "/roms/t2.z64");
}

TEST(EntryOptions, DelaysAndCountsFallBackOnBadValues) {
    // Null, zero, negative and non-numeric text give the defaults 8, 4 and 0. In range, "1" is
    // raised to 4 for the sample delay, and "10" is cut to 4 pads.
    struct Case {
        const char* value;
        int renderdoc, sample, pads;
    } cases[] = {
        {nullptr, 8, 4, 0}, {"0", 8, 4, 0}, {"-5", 8, 4, 0},  {"1", 1, 4, 1},
        {"10", 10, 10, 4},  {"7", 7, 7, 4}, {"abc", 8, 4, 0}, {"-2", 8, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        EXPECT_EQ(renderdoc_delay_seconds(c.value), c.renderdoc);
        EXPECT_EQ(sample_delay_seconds(c.value), c.sample);
        EXPECT_EQ(virtual_pad_count(c.value), c.pads);
    }
}

TEST(EntryOptions, EachVirtualPadPressesForHalfASecondEveryTwoSecondsAQuarterApart) {
    EXPECT_TRUE(virtual_pad_pressed(0, 0));
    EXPECT_TRUE(virtual_pad_pressed(499, 0));
    EXPECT_FALSE(virtual_pad_pressed(500, 0));
    EXPECT_TRUE(virtual_pad_pressed(2000, 0));
    // Pad 1 runs 250 ms ahead: (1750 + 250) % 2000 is 0, a press, while 250 + 250 gives 500, just
    // past it.
    EXPECT_TRUE(virtual_pad_pressed(1750, 1));
    EXPECT_TRUE(virtual_pad_pressed(249, 1));
    EXPECT_FALSE(virtual_pad_pressed(250, 1));
    EXPECT_FALSE(virtual_pad_pressed(1749, 1));
    // Unsigned wrap-around of the tick count.
    EXPECT_EQ(virtual_pad_pressed(0xFFFFFFFFu, 1), ((0xFFFFFFFFu + 250u) % 2000u) < 500u);
}

TEST(EntryOptions, WriteWatchTargetIsHexadecimal) {
    EXPECT_EQ(write_watch_target("8004b2a0").value(), 0x8004B2A0u);
    EXPECT_EQ(write_watch_target("0x8004B2A0").value(), 0x8004B2A0u);
    EXPECT_FALSE(write_watch_target("zz").has_value());
    EXPECT_FALSE(write_watch_target("").has_value());
    EXPECT_EQ(write_watch_backtrace_limit(nullptr), 12);
    // Zero is accepted as a limit here, unlike in the delays, where it falls back to the default.
    EXPECT_EQ(write_watch_backtrace_limit("0"), 0);
    EXPECT_EQ(write_watch_backtrace_limit("3"), 3);
}

} // namespace
