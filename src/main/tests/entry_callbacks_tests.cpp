/*
 * Checks that ports 0 to 3 report device kind 1, that port 0 alone has an accessory, and that both
 * thread addresses tried give "game".
 */
#include "entry_callbacks.h"

#include <gtest/gtest.h>

TEST(EntryCallbacks, OnlyPortZeroHasAnAccessoryAndEveryGameThreadIsNamedGame) {
    EXPECT_EQ(get_connected_device_info(0).device_kind, 1u);
    EXPECT_EQ(get_connected_device_info(0).accessory_present, 1u);
    for (int port = 1; port < 4; ++port) {
        EXPECT_EQ(get_connected_device_info(port).device_kind, 1u);
        EXPECT_EQ(get_connected_device_info(port).accessory_present, 0u);
    }
    EXPECT_EQ(name_game_thread(0x80001000u), "game");
    EXPECT_EQ(name_game_thread(0), "game");
}
