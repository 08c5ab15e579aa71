// PI DMA on a synthetic game: ROM copies with overlay mapping, the ROM's end, save RAM, unknown
// regions, the handle records and the fatal paths.
#include "quorix/game_state.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix/saves.h"
#include "quorix/sections.h"

#include "quorix_testing/child_process.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "quorix_testing/rom_builder.h"
#include "quorix_testing/temp_config_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::pair<std::uint32_t, std::uint32_t>> replies; // {queue, message}

// Takes the place of a real message queue, so tests can count the answers without guest threads.
void record_reply(std::uint8_t*, std::uint32_t queue, std::uint32_t message) {
    replies.emplace_back(queue, message);
}

// Does nothing; the tests compare only its address, to see whether the overlay is mapped.
void overlay_fn(std::uint8_t*, GuestContext*) {}
const quorix::FunctionTableEntry overlay_funcs[] = {{overlay_fn, 0, 0x10}};

constexpr std::uint32_t overlay_rom = 0x2000;
constexpr std::uint32_t overlay_vram = 0x80100000u;
constexpr std::uint32_t queue = 0x80300000u;

// Each test gets a ROM with a known pattern, one overlay section that is not yet mapped, and a
// running save thread for an SRAM game.
class PiDma : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        // Static, so the table is still there for lookups after SetUp has returned.
        static quorix::SectionTableEntry table[] = {
            {overlay_rom, overlay_vram, 0x100, overlay_funcs, 1, nullptr, 0, 0},
        };
        quorix::register_section_table({table, 1, 1});
        quorix::clear_loaded_sections();
        quorix_testing::RomBuilder b(0x4000);
        for (std::uint32_t i = 0; i < 0x4000; i += 4) {
            // Every word carries its own ROM offset, such as 0xA0002000 at 0x2000, so a copy from
            // the wrong place shows in the comparison.
            b.put_u32(i, 0xA0000000u | i);
        }
        rom = b.big_endian();
        // The store gets its own copy; rom stays behind as the expected data.
        quorix::set_rom_contents(std::vector<std::uint8_t>(rom));
        quorix::set_dma_reply_sender(record_reply);
        replies.clear();
        quorix::set_current_game("test.pi.game");
        quorix::set_save_type(3);
        // Comes after the game id and save type, which decide the save that is opened.
        quorix::start_saving(rdram);
    }
    void TearDown() override {
        // The save thread must end before guest memory is torn down and before the temporary
        // folder, a member, is destroyed.
        quorix::finish_save_thread();
        GuestMemoryTest::TearDown();
    }

    std::vector<std::uint8_t> rom_bytes(std::size_t offset, std::size_t n) const {
        return {rom.begin() + offset, rom.begin() + offset + n};
    }

    // Constructed with the fixture, before SetUp starts saving, so the save lands in a temporary
    // folder.
    quorix_testing::TempConfigDir dir;
    std::vector<std::uint8_t> rom;
};

TEST_F(PiDma, RomCopyToTheSectionsVramMapsItElsewhereOnlyCopies) {
    do_dma(rdram, queue, overlay_vram, 0x10000000u + overlay_rom, 0x100, 0);
    EXPECT_EQ(read_bytes(overlay_vram, 0x100), rom_bytes(overlay_rom, 0x100));
    // The DMA itself made this mapping; SetUp cleared the loaded sections and nothing else here
    // maps one.
    EXPECT_EQ(quorix::lookup_loaded_function(overlay_vram), &overlay_fn);

    quorix::clear_loaded_sections();
    // The same ROM bytes go 0x10 past the section's own address. They are copied, but functions
    // are tied to their fixed address, so neither lookup finds one.
    do_dma(rdram, queue, overlay_vram + 0x10, 0x10000000u + overlay_rom, 0x100, 0);
    EXPECT_EQ(read_bytes(overlay_vram + 0x10, 0x100), rom_bytes(overlay_rom, 0x100));
    EXPECT_EQ(quorix::lookup_loaded_function(overlay_vram + 0x10), nullptr);
    EXPECT_EQ(quorix::lookup_loaded_function(overlay_vram), nullptr);
    EXPECT_EQ(replies.size(), 2u);
}

TEST_F(PiDma, AReadEndingAtTheLastByteWorksOneMoreIsRefusedAndStillAnswered) {
    // 0x3F00 plus 0x100 is 0x4000, exactly the ROM's size.
    do_dma(rdram, queue, 0x80200000u, 0x10003F00u, 0x100, 0);
    EXPECT_EQ(read_bytes(0x80200000u, 0x100), rom_bytes(0x3F00, 0x100));
    do_dma(rdram, queue, 0x80210000u, 0x10003F00u, 0x101, 0);
    // One byte too many refuses the whole read instead of shortening it: even the 0x100 bytes that
    // exist are not copied.
    EXPECT_EQ(read_bytes(0x80210000u, 0x101), std::vector<std::uint8_t>(0x101, 0));
    do_dma(rdram, queue, 0x80220000u, 0xFFFFFFF0u, 0x20, 0); // offset + length wraps
    EXPECT_EQ(read_bytes(0x80220000u, 0x20), std::vector<std::uint8_t>(0x20, 0));
    ASSERT_EQ(replies.size(), 3u);
    // A refused read is answered like a good one, with message 0, so a guest thread waiting on the
    // queue goes on.
    EXPECT_EQ(replies[1], std::make_pair(queue, 0u));
}

TEST_F(PiDma, ReadsBelowTheRomBaseOrIntoNoGuestMemoryCopyNothing) {
    testing::internal::CaptureStderr();
    rom_read(rdram, 0x80200000u, 0x0FFFFFF0u, 0x10);
    const std::string log = testing::internal::GetCapturedStderr();
    // The trace line names guest addresses only, never where the host keeps guest memory.
    EXPECT_NE(log.find("ram=0x80200000 phys=0x0FFFFFF0"), std::string::npos) << log;
    // Prints the host pointer the way a log line would, to search for it.
    char host[32];
    std::snprintf(host, sizeof host, "%p", static_cast<void*>(rdram));
    EXPECT_EQ(log.find(host), std::string::npos) << log;
    EXPECT_EQ(log.find("rdram="), std::string::npos) << log;
    EXPECT_EQ(read_bytes(0x80200000u, 0x10), std::vector<std::uint8_t>(0x10, 0));
    // Nothing to compare afterwards: the check is that the call returns instead of reading or
    // writing outside guest memory.
    rom_read(rdram, 0x9FFFFFF0u, 0x10000000u, 0x100); // would run off the readable region
}

TEST_F(PiDma, SaveRamRoundTripsAndTransfersPastTheImageMoveOnlyThePartInsideIt) {
    write_bytes(0x80200000u, {1, 2, 3, 4, 5, 6, 7, 8});
    // Offset 0x7FF8 plus 8 is 0x8000, so these are the last eight bytes of the image. The final
    // argument is 1 for a write and 0 for a read.
    do_dma(rdram, queue, 0x80200000u, 0x08000000u + 0x7FF8, 8, 1);
    do_dma(rdram, queue, 0x80210000u, 0x08000000u + 0x7FF8, 8, 0);
    EXPECT_EQ(read_bytes(0x80210000u, 8), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    // A write running past the 32 KiB image stores its first four bytes, and says so each time; a
    // read past it fills only the part inside, leaves the guest bytes behind it alone and is quiet.
    write_bytes(0x80200000u, {9, 10, 11, 12, 13, 14, 15, 16});
    testing::internal::CaptureStderr();
    do_dma(rdram, queue, 0x80200000u, 0x08000000u + 0x7FFC, 8, 1);
    do_dma(rdram, queue, 0x80200000u, 0x08000000u + 0x7FFC, 8, 1);
    std::string log = testing::internal::GetCapturedStderr();
    const std::string clipped_write = "[WARN] PI DMA write at save offset 0x7FFC length 0x8 runs past the 0x8000-byte";
    // The second search starts one character past the first hit, so it succeeds only if the
    // warning was printed for both writes.
    const std::size_t first = log.find(clipped_write);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find(clipped_write, first + 1), std::string::npos) << log;
    std::vector<std::uint8_t> tail(8);
    // Reads back the end of the image: 1 to 4 remain from the first write, and 9 to 12 are the
    // half of the clipped write that fitted.
    ASSERT_TRUE(quorix::fetch_save_bytes(tail.data(), 0x7FF8, 8));
    EXPECT_EQ(tail, (std::vector<std::uint8_t>{1, 2, 3, 4, 9, 10, 11, 12}));
    // The filler differs from zero, so bytes left alone can be told from bytes cleared by the
    // read.
    write_bytes(0x80230000u, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
    testing::internal::CaptureStderr();
    do_dma(rdram, queue, 0x80230000u, 0x08000000u + 0x7FFC, 8, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(read_bytes(0x80230000u, 8), (std::vector<std::uint8_t>{9, 10, 11, 12, 0xEE, 0xEE, 0xEE, 0xEE}));

    // Transfers that start outside it move nothing and warn, reads as well as writes.
    testing::internal::CaptureStderr();
    // This is device address 0x0FFFFFF0, the last 16 bytes before the ROM base, which still count
    // as save RAM.
    do_dma(rdram, queue, 0x80220000u, 0x08000000u + 0x7FFFFF0, 16, 0);
    // 0x8000 is the first offset past the image, so no part of this write fits.
    do_dma(rdram, queue, 0x80200000u, 0x08000000u + 0x8000, 4, 1);
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[WARN] PI DMA outside the save image, offset 0x7FFFFF0 length 0x10"), std::string::npos) << log;
    EXPECT_NE(log.find("[WARN] PI DMA outside the save image, offset 0x8000 length 0x4"), std::string::npos) << log;
    EXPECT_EQ(read_bytes(0x80220000u, 16), std::vector<std::uint8_t>(16, 0));
    // The refused write has not wrapped round or spilled into the end of the image.
    ASSERT_TRUE(quorix::fetch_save_bytes(tail.data(), 0x7FF8, 8));
    EXPECT_EQ(tail, (std::vector<std::uint8_t>{1, 2, 3, 4, 9, 10, 11, 12}));
    // Two round-trip transfers, two clipped writes, one clipped read and two refused transfers:
    // all seven were answered.
    EXPECT_EQ(replies.size(), 7u);
}

TEST_F(PiDma, UnknownRegionsAreAnswered) {
    // This address is neither save RAM nor ROM. Both directions must still be answered, or a guest
    // waiting for the reply would hang.
    do_dma(rdram, queue, 0x80200000u, 0x04600000u, 4, 0);
    do_dma(rdram, queue, 0x80200000u, 0x04600000u, 4, 1);
    EXPECT_EQ(replies.size(), 2u);
}

TEST_F(PiDma, HandlesAndTheDmaRoutine) {
    quorix_testing::GuestCall call(rdram);
    // The handle record sits at 0x80800000, just past the 8 MiB of RDRAM, and the shim returns its
    // address sign-extended as a register holds it.
    EXPECT_EQ(call.call(cart_rom_init_shim).v0, guestos::sign_extend_addr(0x80800000u));
    EXPECT_EQ(read_u8(0x80800004u), 0);
    EXPECT_EQ(read_u32(0x8080000Cu), 0xB0000000u);
    // Filled beforehand so that the 1 read below can only have come from the shim.
    write_u8(0x80800060u, 0xFF);
    EXPECT_EQ(call.call(secondary_rom_init_shim).v0, guestos::sign_extend_addr(0x8080005Cu));
    EXPECT_EQ(read_u8(0x80800060u), 1);
    // The second record begins at 0x8080005C, so its base address is again at +12, as in the
    // first.
    EXPECT_EQ(read_u32(0x80800068u), 0xA6000000u);

    // I/O message: +4 queue, +8 RDRAM address, +12 device address, +16 length.
    write_words(0x80300100u, {0, queue, 0x80200000u, 0x00003000u, 0x40});
    // The device address 0x3000 is relative to the handle's base, so the read starts at ROM offset
    // 0x3000.
    EXPECT_EQ(call.call(pi_start_dma_shim, {0x80800000u, 0x80300100u, 0}).v0, 0);
    EXPECT_EQ(read_bytes(0x80200000u, 0x40), rom_bytes(0x3000, 0x40));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].first, queue);

    EXPECT_EQ(call.call(pi_start_dma_shim, {0x80800000u, 0xA0000000u, 0}).v0, -1); // message outside memory
    // The failed call reports through its return value alone; no reply is sent for it.
    EXPECT_EQ(replies.size(), 1u);
}

TEST_F(PiDma, SaveRamWithAnotherSaveTypeAndRomWritesAreFatal) {
    // These paths end the process, so each runs in a child whose exit status and stderr are
    // checked. The changed save type stays in the child as well.
    const auto other_type = quorix_testing::run_in_child([&] {
        quorix::set_save_type(1);
        do_dma(rdram, queue, 0x80200000u, 0x08000000u, 4, 0);
    });
    EXPECT_EQ(other_type.exit_status, 1);
    EXPECT_NE(other_type.err.find("Attempted to use SRAM saving with other save type"), std::string::npos);

    // Runs with the parent's SRAM save type, so the only thing wrong is the write direction.
    const auto rom_write = quorix_testing::run_in_child([&] { do_dma(rdram, queue, 0x80200000u, 0x10000000u, 4, 1); });
    EXPECT_EQ(rom_write.exit_status, 1);
    EXPECT_NE(rom_write.err.find("ROM DMA write unimplemented"), std::string::npos);
}

} // namespace
