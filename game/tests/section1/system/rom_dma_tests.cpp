// ROM reads in 256-byte chunks through the shared request block, segment loading that maps
// its overlay, the overlay entry and the save-RAM handle.
#include "tvn2/frontend.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/registration.h"
#include "tvn2/section_table.h"

#include "guestos/external_messages.h"
#include "guestos/threads.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix/sections.h"
#include "quorix_testing/child_process.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "quorix_testing/rom_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

// The bare addresses here are the test's own: the handle-list head it places (0x80001230), which the
// save RAM handle is linked in front of; and the lookup's message, which names the overlay entry
// (overlay_entry_vram) by its number.

using namespace tvn2;

// Kept at file level because the reply sender is a plain function with no fixture to write to. The
// list is emptied in SetUp, and again by a test that checks a second read on its own.
std::vector<std::uint32_t> dma_lengths; // length of every DMA answered, in order

// Stands in for the normal DMA reply. Every chunk reuses the one request block, so the length is
// taken here, before the queued reply lets the reading code go on to the next chunk.
void recording_sender(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message) {
    dma_lengths.push_back(guestos::load_u32(rdram, guestos::sign_extend_addr(rom_dma_request + 0x10)));
    guestos::enqueue_external_message(queue, message, false, true);
}

class RomDma : public quorix_testing::GuestMemoryTest {
protected:
    // The base fixture comes first because it provides rdram. The cartridge handle comes last
    // because making it already runs guest code.
    void SetUp() override {
        GuestMemoryTest::SetUp();
        guestos::reset_external_messages();
        guestos::mark_game_side_thread();
        quorix_testing::RomBuilder rom(0x80000);
        for (std::uint32_t i = 0; i < 0x80000; i += 4) {
            // Each word carries its own offset, for example 0xA5001234 at 0x1234, so a chunk
            // copied from the wrong place cannot match, and no word is zero like cleared RAM.
            rom.put_u32(i, 0xA5000000u | i);
        }
        quorix::set_rom_contents(std::vector<std::uint8_t>(rom.big_endian()));
        quorix::set_dma_reply_sender(recording_sender);
        dma_lengths.clear();
        set_up_cart_handle();
    }
    void set_up_cart_handle() {
        quorix_testing::GuestCall c(rdram);
        // The guest read code finds the handle through this pointer, so the returned address has
        // to be stored before any read.
        write_u32(cart_handle_pointer, static_cast<std::uint32_t>(c.call(cart_rom_init_shim).v0));
    }
    void TearDown() override {
        quorix::set_dma_reply_sender(nullptr);
        guestos::unmark_game_side_thread();
        guestos::reset_external_messages();
        GuestMemoryTest::TearDown();
    }
    // Does no clamping: offset + len must stay within the ROM.
    std::vector<std::uint8_t> rom_bytes(std::uint32_t offset, std::size_t len) const {
        const auto rom = quorix::get_rom();
        return {rom.begin() + offset, rom.begin() + offset + len};
    }
    // The length is signed for the guest; the cast keeps its bits, so -1 is passed as 0xFFFFFFFF.
    void read_rom(std::uint32_t rom, std::uint32_t ram, std::int32_t len) {
        quorix_testing::GuestCall c(rdram);
        c.call(func_80000660, {rom, ram, static_cast<std::uint32_t>(len)});
    }
};

TEST_F(RomDma, ReadsGoInChunksOfAtMost256Bytes) {
    struct Case {
        std::int32_t len;
        // Expected lengths in order: 513 splits into 256, 256 and 1, while zero and negative
        // lengths must start no DMA at all.
        std::vector<std::uint32_t> chunks;
    } cases[] = {
        {257, {256, 1}}, {256, {256}}, {1, {1}}, {513, {256, 256, 1}}, {0, {}}, {-1, {}}, {-300, {}},
    };
    for (const Case& c : cases) {
        // Wipes the bytes of the previous case, which would otherwise spoil the check past the
        // end. It wipes the cartridge handle and its pointer too, so both are set up again below.
        quorix_testing::clear_test_rdram();
        dma_lengths.clear();
        set_up_cart_handle();
        // The mask rounds 0x1236 down to 0x1234, the offset compared below.
        read_rom(0x1236 & ~3u, 0x80200000u, c.len);
        EXPECT_EQ(dma_lengths, c.chunks) << c.len;
        // A negative length counts as zero bytes copied; cast directly it would become a huge
        // size. The check past the end then looks at the first destination byte.
        const std::size_t copied = c.len > 0 ? static_cast<std::size_t>(c.len) : 0;
        EXPECT_EQ(read_bytes(0x80200000u, copied), rom_bytes(0x1234, copied)) << c.len;
        EXPECT_EQ(read_u8(0x80200000u + static_cast<std::uint32_t>(copied)), 0u) << c.len; // nothing beyond
    }
}

TEST_F(RomDma, TheRequestBlockHoldsTheLastChunk) {
    // 300 bytes make chunks of 256 and 44, so the second one leaves both addresses advanced by
    // 0x100.
    read_rom(0x2000, 0x80200000u, 300);
    EXPECT_EQ(read_u8(rom_dma_request + 2), 0u);             // priority
    EXPECT_EQ(read_u32(rom_dma_request + 0x8), 0x80200100u); // RAM
    EXPECT_EQ(read_u32(rom_dma_request + 0xC), 0x2100u);     // ROM
    EXPECT_EQ(read_u32(rom_dma_request + 0x10), 44u);        // length
    EXPECT_NE(read_u32(rom_dma_request + 0x4), 0u);          // the stack queue
}

TEST_F(RomDma, AReadPastTheRomsEndStopsAtTheEnd) {
    // The ROM is 0x80000 bytes: a huge length read from bad data copies to the end and no further.
    read_rom(0x7FF00, 0x80200000u, 0x7FFFFFFF);
    // 0x7FF00 + 256 is exactly 0x80000, so one full chunk reaches the end and a second would begin
    // outside the ROM.
    EXPECT_EQ(dma_lengths, (std::vector<std::uint32_t>{256}));
    EXPECT_EQ(read_bytes(0x80200000u, 256), rom_bytes(0x7FF00, 256));
    dma_lengths.clear();
    read_rom(0x90000, 0x80200000u, 0x1000); // wholly past the end: nothing
    EXPECT_TRUE(dma_lengths.empty());
}

TEST_F(RomDma, AReadWithoutACartridgeHandleEndsInsteadOfSpinning) {
    // With no handle no DMA is answered and no reply arrives, so a loop waiting for one would hang
    // the test. 600 bytes would otherwise take three chunks.
    write_u32(cart_handle_pointer, 0);
    read_rom(0x2000, 0x80200000u, 600);
    EXPECT_TRUE(dma_lengths.empty());
    EXPECT_EQ(read_u32(0x80200000u), 0u);
}

class SegmentLoad : public RomDma {
protected:
    void SetUp() override {
        RomDma::SetUp();
        // The fixture registers its own copy of the table, so that mapped() can look up positions
        // in the same array.
        const quorix::SectionTableData real = section_table_data();
        std::copy(real.code_sections, real.code_sections + num_sections, table.begin());
        quorix::register_section_table({table.data(), num_sections, num_sections});
        quorix::clear_loaded_sections();
        quorix::map_sections_in_rom_range(0x1000, entrypoint_vram, 0x100000);
        quorix::map_boot_resident_sections(0x1000, entrypoint_vram, 0x100000);
    }
    // The loaded list gives positions in the table, so the section's own index is read from the
    // entry found there.
    bool mapped(std::size_t index) const {
        for (const auto& [vram, position] : quorix::loaded_sections()) {
            if (table[position].index == index) {
                return true;
            }
        }
        return false;
    }
    // Loads a descriptor: ROM start and end, RAM, text, data and BSS ranges.
    void load(const std::array<std::uint32_t, 9>& d) {
        quorix_testing::GuestCall c(rdram);
        c.call(func_80000744, {d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8]});
    }
    std::array<quorix::SectionTableEntry, num_sections> table{};
};

TEST_F(SegmentLoad, LoadingASegmentCopiesItClearsItsBssAndMapsItsOverlay) {
    const std::uint32_t vram = tvn2::frontend::sub_overlay_init;
    const std::uint32_t bss = vram + 0x300;
    // Filled with ones so that clearing shows; the word just after the range is a guard that must
    // survive.
    for (std::uint32_t i = 0; i < 0x40; i += 4) {
        write_u32(bss + i, 0xFFFFFFFFu);
    }
    write_u32(bss + 0x40, 0x77777777u);
    // Without this the later check could pass on a mapping that was there before the load.
    ASSERT_FALSE(mapped(3));
    // Text takes 0x200 bytes and data 0x100, together the 0x300 bytes read as three chunks; the
    // BSS follows directly and spans 0x40.
    load({0x71A90, 0x71A90 + 0x300, vram, vram, vram + 0x200, vram + 0x200, vram + 0x300, bss, bss + 0x40});
    EXPECT_TRUE(mapped(3));
    EXPECT_FALSE(mapped(4));
    EXPECT_EQ(dma_lengths, (std::vector<std::uint32_t>{256, 256, 256}));
    EXPECT_EQ(read_bytes(vram, 0x300), rom_bytes(0x71A90, 0x300));
    EXPECT_EQ(read_bytes(bss, 0x40), std::vector<std::uint8_t>(0x40, 0));
    EXPECT_EQ(read_u32(bss + 0x40), 0x77777777u);

    // Sub-overlay B replaces A at the same vram; an empty BSS zeroes nothing.
    write_u32(0x80300000u, 0x12345678u);
    // This ROM offset lies past the 0x80000-byte test ROM, so no data is copied; the mapping must
    // still switch.
    load({0x84710, 0x84710 + 0x10, vram, vram, vram, vram, vram, 0x80300000u, 0x80300000u});
    EXPECT_TRUE(mapped(4));
    EXPECT_FALSE(mapped(3));
    EXPECT_EQ(read_u32(0x80300000u), 0x12345678u);
}

void overlay_stand_in(std::uint8_t* rdram, GuestContext* ctx) {
    // Sees the registers unchanged and its arguments in the caller's slots.
    const std::uint32_t sp = static_cast<std::uint32_t>(ctx->r29);
    // With arguments 1 to 4 the registers add up to 10, and the slot must hold the first argument
    // again, giving 11.
    ctx->r2 = ctx->r4 + ctx->r5 + ctx->r6 + ctx->r7 +
              guestos::load_u32(rdram, guestos::sign_extend_addr(sp + 24)); // the first slot of the caller
}

TEST_F(SegmentLoad, TheOverlayEntryCallsWhatIsMappedAt0x800E6AF0) {
    quorix::add_loaded_function(overlay_entry_vram, overlay_stand_in);
    quorix_testing::GuestCall c(rdram);
    const auto r = c.call(func_80000870, {1, 2, 3, 4});
    EXPECT_EQ(r.v0, 1 + 2 + 3 + 4 + 1);
    EXPECT_EQ(static_cast<std::uint32_t>(c.ctx().r29), c.sp()); // frame popped
}

TEST_F(SegmentLoad, EnteringWithNoOverlayMappedIsFatal) {
    // The failed lookup ends the process with status 1, so it runs in a child to keep the test
    // runner alive.
    const auto result = quorix_testing::run_in_child([this] {
        quorix::clear_loaded_sections();
        quorix_testing::GuestCall c(rdram);
        c.call(func_80000870, {});
    });
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("Failed to find function at 0x800E6AF0\n"), std::string::npos) << result.err;
}

TEST_F(RomDma, TheSaveRamHandleIsSetUpOnceAndLinked) {
    write_u32(pi_handle_list_head, 0x80001230u);
    for (std::uint32_t i = 0; i < 0x60; i += 4) {
        // Nonzero filler proves that the set-up itself clears these 0x60 bytes.
        write_u32(save_ram_handle + 0x14 + i, 0xEEEEEEEEu);
    }
    quorix_testing::GuestCall c(rdram);
    EXPECT_EQ(static_cast<std::uint32_t>(c.call(func_80000B4C).v0), save_ram_handle);
    EXPECT_EQ(read_u8(save_ram_handle + 4), 3u);
    EXPECT_EQ(read_u8(save_ram_handle + 5), 5u);
    EXPECT_EQ(read_u8(save_ram_handle + 6), 0x0Du);
    EXPECT_EQ(read_u8(save_ram_handle + 7), 2u);
    EXPECT_EQ(read_u8(save_ram_handle + 8), 0x0Cu);
    EXPECT_EQ(read_u8(save_ram_handle + 9), 1u);
    EXPECT_EQ(read_u32(save_ram_handle + 0xC), 0xA8000000u);
    EXPECT_EQ(read_bytes(save_ram_handle + 0x14, 0x60), std::vector<std::uint8_t>(0x60, 0));
    EXPECT_EQ(read_u32(pi_handle_list_head), save_ram_handle);
    // The old list head becomes the handle's first word, so entries already linked stay reachable.
    EXPECT_EQ(read_u32(save_ram_handle), 0x80001230u);

    // A marker value: a second set-up would put 3 back, and linking again would make the handle
    // point to itself.
    write_u8(save_ram_handle + 4, 9);
    EXPECT_EQ(static_cast<std::uint32_t>(c.call(func_80000B4C).v0), save_ram_handle);
    EXPECT_EQ(read_u8(save_ram_handle + 4), 9u); // untouched the second time
    EXPECT_EQ(read_u32(save_ram_handle), 0x80001230u);
}

} // namespace
