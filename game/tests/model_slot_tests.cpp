// The model slots' set-up services: a part's colours copied for the slot in a block of at least
// 32 bytes, the previous copy freed, and the slot getters.
#include "tvn2/assets.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/model_slots.h"

#include "guestos/external_messages.h"
#include "guestos/threads.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "quorix_testing/rom_builder.h"
#include "tvn2_testing/asset_rom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t object = 0x80600000u; // a 52-byte display object

// Each test gets a fresh ROM with three stored assets, numbered from 1 in the order they are
// added. TearDown undoes the set-up in reverse: thread mark and messages first, guest memory last.
class ModelSlots : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        guestos::reset_external_messages();
        guestos::mark_game_side_thread();
        tvn2_testing::AssetTableBuilder assets;
        assets.add_stored(Bytes(64, 0x11));                                   // 1: image
        assets.add_stored({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});                   // 2: 10 bytes of colours
        assets.add_stored(Bytes(96, 0x33));                                   // 3: 96 bytes of colours
        quorix_testing::RomBuilder rom(tvn2_testing::AssetTableBuilder::rom_size());
        assets.write(rom);
        quorix::set_rom_contents(std::vector<std::uint8_t>(rom.big_endian()));
        quorix_testing::GuestCall c(rdram);
        // The returned handle is stored in guest memory first, so it is already in place when
        // func_80003CB0 runs.
        write_u32(cart_handle_pointer, static_cast<std::uint32_t>(c.call(cart_rom_init_shim).v0));
        c.call(func_80003CB0);
    }
    void TearDown() override {
        guestos::unmark_game_side_thread();
        guestos::reset_external_messages();
        GuestMemoryTest::TearDown();
    }
    // Every load goes to the same display object, so a second call replaces what the first one
    // left there. Passing 0 for colours means the part has none.
    void load_part(std::uint32_t image, std::uint32_t colours, std::uint32_t slot, std::uint32_t part) {
        quorix_testing::GuestCall c(rdram);
        c.call(func_80014168, {object, image, colours, slot, part});
    }
    // Takes the address of a block's data and steps back 16 bytes to its header. The size there
    // counts 16-byte units, header included.
    std::uint32_t units_of(std::uint32_t block) const { return read_u32(block - 16 + heap_block::size); }
};

TEST_F(ModelSlots, SmallColourAssetsGetA32ByteCopyAndReloadsFreeTheOldOne) {
    load_part(1, 2, 3, 7);
    const std::uint32_t block = read_u32(slot_colour_block(3, 7));
    ASSERT_NE(block, 0u);
    EXPECT_EQ(units_of(block), 3u); // 32 bytes and the header
    EXPECT_EQ(read_bytes(block, 10), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // The size counts 16-bit colours of the asset, not the padded block: 10 bytes give 5.
    EXPECT_EQ(read_u16(slot_colour_size(3, 7)), 5u);
    // Taken after the first load, so an equal count after the reload shows that each new block was
    // matched by a freed one.
    const std::uint32_t live = read_u32(heap_live_count);
    load_part(1, 3, 3, 7);
    const std::uint32_t bigger = read_u32(slot_colour_block(3, 7));
    // 96 bytes and the 16-byte header make 112, or 7 units; the minimum plays no part here.
    EXPECT_EQ(units_of(bigger), 7u);
    EXPECT_EQ(read_u16(slot_colour_size(3, 7)), 48u);
    EXPECT_EQ(read_u32(heap_live_count), live); // the object's own palette block was renewed too
    EXPECT_EQ(read_u32(slot_colour_block(3, 6)), 0u);
    // Without colours the slot's copy stays as it is.
    load_part(1, 0, 3, 7);
    EXPECT_EQ(read_u32(slot_colour_block(3, 7)), bigger);
}

TEST_F(ModelSlots, Getters) {
    // Entries are halfwords, so +4 is entry 2 and the +2 below is entry 1. 0xFFFF must come back
    // sign-extended as -1.
    write_u16(loaded_character_ids + 4, 0xFFFF);
    write_u16(body_shape_selectors + 2, 3);
    quorix_testing::GuestCall c(rdram);
    EXPECT_EQ(c.call(func_800140CC, {2}).v0, -1);
    EXPECT_EQ(c.call(func_800140E4, {1}).v0, 3);
}

} // namespace
