// The sample DMA cache: hits inside a buffer read this pass, misses that read from their own
// even start, the two-pass lifetime, tagged ROM addresses, resident data and a full cache.
#include "support/audio_test_support.h"

#include "guestos/message_queue.h"

namespace {

using namespace audio_testing;
namespace db = tvn2::audio::dma_buffer;

class SampleDma : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        EXPECT_EQ(call(func_800275A0, {4, 384}), dma_new_routine);
    }
    std::uint32_t lookup(std::uint32_t addr, std::uint32_t len) { return call(func_8002785C, {addr, len}); }
    std::uint32_t dma(std::uint32_t addr, std::uint32_t len) { return call(func_800277F0, {addr, len, 0}); }
    void upkeep() { call(func_80027714, {}); }
    std::uint32_t buffer_of(std::uint32_t r) const { return read_u32(r + db::buffer); }
    std::vector<std::uint32_t> in_use() const {
        std::vector<std::uint32_t> starts;
        for (std::uint32_t r = read_u32(dma_in_use_head); r != 0 && starts.size() < 8; r = read_u32(r + db::next)) {
            starts.push_back(read_u32(r + db::start));
        }
        return starts;
    }
};

TEST_F(SampleDma, SetUpLinksTheFreeRecordsEachWithItsOwnBuffer) {
    const std::uint32_t records = read_u32(dma_records);
    EXPECT_EQ(read_u32(dma_free_head), records);
    EXPECT_EQ(read_u32(dma_in_use_head), 0u);
    EXPECT_EQ(read_u32(dma_buffer_size), 384u);
    EXPECT_EQ(read_u32(dma_cart_handle), quorix::cart_handle_vram);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t r = records + 20 * i;
        EXPECT_EQ(read_u32(r + db::start), 0xFFFFFFFFu);
        EXPECT_EQ(read_u32(r + db::next), i < 3 ? r + 20 : 0u);
        EXPECT_EQ(read_u32(r + db::prev), i > 0 ? r - 20 : 0u);
        EXPECT_NE(buffer_of(r), 0u);
    }
    EXPECT_EQ(read_u32(dma_queue + guestos::mq_count_offset), 8u);
    EXPECT_EQ(call(func_800277E4, {}), sample_dma_routine);
}

TEST_F(SampleDma, ARequestInsideABufferIsAHitAndStartsNoRead) {
    const std::uint32_t r = lookup(0x1000, 100);
    ASSERT_NE(r, 0u);
    EXPECT_EQ(dma_replies, 1);
    EXPECT_EQ(read_u32(buffer_of(r)), 0x5A001000u); // the ROM's bytes at 0x1000
    EXPECT_EQ(dma(0x1000 + 10, 20), (buffer_of(r) + 10) & 0x1FFFFFFFu);
    EXPECT_EQ(lookup(0x1000 + 10, 20), r);
    EXPECT_EQ(lookup(0x1000, 384), r); // ends exactly at start + S
    EXPECT_EQ(dma_replies, 1);
}

TEST_F(SampleDma, ARequestCrossingTheBufferEndReadsFromItsOwnEvenStart) {
    const std::uint32_t first = lookup(0x1000, 16);
    const std::uint32_t below = lookup(0x800, 16);
    const std::uint32_t crossing = lookup(0x1000 + 380, 8);
    EXPECT_NE(crossing, first);
    EXPECT_EQ(dma_replies, 3);
    EXPECT_EQ(read_u32(crossing + db::start), 0x1000u + 380);
    EXPECT_EQ(in_use(), (std::vector<std::uint32_t>{0x800, 0x1000, 0x1000 + 380}));
    EXPECT_EQ(read_u32(below + db::next), first);
    EXPECT_EQ(read_u32(crossing + db::prev), first);
}

TEST_F(SampleDma, AnOddAddressLandsOneByteIntoItsBuffer) {
    const std::uint32_t a = dma(0x2001, 9);
    const std::uint32_t r = read_u32(dma_in_use_head);
    EXPECT_EQ(read_u32(r + db::start), 0x2000u);
    EXPECT_EQ(a, (buffer_of(r) + 1) & 0x1FFFFFFFu);
    EXPECT_EQ(read_u8(buffer_of(r) + 1), 0x00u); // byte 0x2001 of the ROM word 0x5A002000
    EXPECT_EQ(read_u8(buffer_of(r) + 2), 0x20u);
}

TEST_F(SampleDma, ARecordHitInOnePassSurvivesTheNextUpkeepAndGoesAtTheOneAfter) {
    const std::uint32_t r = lookup(0x1000, 16);
    upkeep();
    EXPECT_EQ(lookup(0x1000, 16), r); // hit in pass k
    EXPECT_EQ(read_u32(dma_read_count), 0u);
    upkeep(); // pass k + 1
    EXPECT_EQ(in_use(), (std::vector<std::uint32_t>{0x1000}));
    upkeep(); // pass k + 2
    EXPECT_EQ(in_use(), std::vector<std::uint32_t>{});
    EXPECT_EQ(read_u32(dma_free_head), r);
    EXPECT_EQ(read_u32(r + db::prev), 0u);
    EXPECT_EQ(read_u32(r + db::frames), 0u);
    EXPECT_EQ(read_u32(r + db::start), 0x1000u); // kept until the record is read into again
    EXPECT_EQ(dma_replies, 1);
}

TEST_F(SampleDma, TaggedAddressesReadTheRomAbove0x140000) {
    // With the tagged handle word 0 (as the audio start leaves it) the cartridge handle serves.
    const std::uint32_t r = lookup(0xFF001000u, 8);
    EXPECT_EQ(read_u32(r + db::start), 0x141000u);
    EXPECT_EQ(read_u32(buffer_of(r)), 0x5A141000u);
    EXPECT_EQ(dma(0xFF001004u, 4), (buffer_of(r) + 4) & 0x1FFFFFFFu);
    // A handle of its own is used when set: its base decides where the read goes.
    const std::uint32_t handle = 0x80620000u;
    write_u32(handle + 12, 0xB0000000u);
    write_u32(tagged_handle, handle);
    const std::uint32_t s = lookup(0xFF050000u, 8);
    EXPECT_EQ(read_u32(buffer_of(s)), 0x5A190000u);
}

TEST_F(SampleDma, ResidentDataIsReadInPlace) {
    write_u32(audio_flags, 1);
    EXPECT_EQ(lookup(0x80500000u, 16), 0u);
    EXPECT_EQ(dma(0x80500010u, 16), 0x00500010u);
    EXPECT_EQ(dma_replies, 0);
}

// With no buffer free the one used longest ago is read into again, so the answer always holds
// the requested sample bytes; buffers used since stay as they are.
TEST_F(SampleDma, AFullCacheReusesTheLeastRecentlyUsedBuffer) {
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_NE(lookup(0x1000 + 0x1000 * i, 16), 0u);
    }
    upkeep();
    const std::uint32_t kept = lookup(0x3000, 16); // used again this pass
    const std::uint32_t r = lookup(0x9000, 16);
    ASSERT_NE(r, 0u);
    EXPECT_EQ(read_u32(buffer_of(r)), 0x5A009000u);
    EXPECT_EQ(dma(0x9004, 4), (buffer_of(r) + 4) & 0x1FFFFFFFu);
    EXPECT_EQ(in_use(), (std::vector<std::uint32_t>{0x2000, 0x3000, 0x4000, 0x9000}));
    EXPECT_EQ(lookup(0x3000, 16), kept);
    EXPECT_EQ(read_u32(buffer_of(kept)), 0x5A003000u);
    // Every buffer used this pass: the oldest in address order is read into; the answer is
    // still the requested bytes.
    lookup(0x2000, 16);
    lookup(0x4000, 16);
    const std::uint32_t s = lookup(0x500, 16);
    EXPECT_EQ(read_u32(buffer_of(s)), 0x5A000500u);
    EXPECT_EQ(dma(0x600, 8), (buffer_of(read_u32(dma_in_use_head)) + 0x100) & 0x1FFFFFFFu);
    EXPECT_EQ(in_use().size(), 4u);
    EXPECT_EQ(dma_replies, 6);
}

TEST_F(SampleDma, ACircularInUseListEndsTheWalks) {
    const std::uint32_t r = lookup(0x1000, 16);
    write_u32(r + db::next, r); // the game overwrote the link
    const std::uint32_t s = lookup(0x4000, 16);
    EXPECT_NE(s, 0u);
    upkeep();
    upkeep();
}

} // namespace
