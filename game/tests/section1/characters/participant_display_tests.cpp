// The participant display look-ups: a slot's shape byte and the nibble table by a part code, and
// the character id written into a slot.
#include "tvn2/game_functions.h"
#include "tvn2/participants.h"

#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace tvn2;

class ParticipantDisplay : public quorix_testing::GuestMemoryTest {};

TEST_F(ParticipantDisplay, ShapeBytesAndNibbleLookUps) {
    quorix_testing::GuestCall c(rdram);
    write_u8(shape_bytes + 2, 7);
    EXPECT_EQ(static_cast<std::uint32_t>(c.call(func_80018568, {2, 19}).v0), 2u << 16);
    EXPECT_EQ(read_u8(shape_bytes + 2), 7);
    EXPECT_EQ(c.call(func_80018568, {2, 18}).v0, 18);
    EXPECT_EQ(read_u8(shape_bytes + 2), 18);
    for (std::uint32_t n = 0; n < 16; ++n) {
        write_u8(nibble_table + n, static_cast<std::uint8_t>(n == 2 ? 0xFE : 10 + n));
    }
    EXPECT_EQ(static_cast<std::int32_t>(c.call(func_800186D0, {1, 0x0520}).v0), -2);
    EXPECT_EQ(c.call(func_800186D0, {0, 0x0520}).v0, 10);
    EXPECT_EQ(c.call(func_8001871C, {2, 0x0520}).v0, 15);
    EXPECT_EQ(c.call(func_800186D0, {3, 0x0520}).v0, 0);
    EXPECT_EQ(c.call(func_8001870C, {0x3800}).v0, 6);
    c.call(func_80018550, {1, 0x12345});
    EXPECT_EQ(read_u16(slot_character_ids + 2), 0x2345u);
}

} // namespace
