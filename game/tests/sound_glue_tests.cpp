// The sound glue against recording fakes of the sound driver: the start-up's blocks, record and
// call order, the master and music volumes, the music handle's life, and the pass-through calls.
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/sound_glue.h"

#include "guestos/external_messages.h"
#include "guestos/threads.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "quorix_testing/rom_builder.h"
#include "tvn2_testing/fake_routines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using tvn2_testing::recorded;
using tvn2_testing::RecordedCall;
namespace sd = tvn2::sound_driver;

// Replaces thirteen sound driver routines with fakes that log each call and its arguments, so a
// test states the exact driver traffic a glue routine causes. Results come from answer() or
// on_call(). The glue's own state (volume words, music handle, block pointers) sits in guest
// memory, where tests preset and read it.
class SoundGlue : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        // The fakes are one shared instance, so calls and answers left by an earlier test must go
        // before this test installs its own set.
        fakes().reset();
        fakes().install<sd::start_audio_manager>();
        fakes().install<sd::set_group_volume>();
        fakes().install<sd::start_sequence>();
        fakes().install<sd::start_sound>();
        fakes().install<sd::start_sound_with>();
        fakes().install<sd::stop_handle>();
        fakes().install<sd::channels_playing>();
        fakes().install<sd::set_handle_volume>();
        fakes().install<sd::register_bank>();
        fakes().install<sd::link_bank>();
        fakes().install<sd::select_bank>();
        fakes().install<sd::set_bank_block>();
        fakes().install<sd::set_flag_word>();
    }
    void TearDown() override {
        fakes().reset();
        GuestMemoryTest::TearDown();
    }
    static tvn2_testing::FakeRoutines& fakes() { return tvn2_testing::FakeRoutines::instance(); }
    // Each call gets a new GuestCall, so only guest memory and the fakes carry state from one call
    // to the next. The result is the low 32 bits of v0, which callers ignore for routines tested
    // only for their effects.
    std::uint32_t run(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        quorix_testing::GuestCall c(rdram);
        return static_cast<std::uint32_t>(c.call(fn, args).v0);
    }
};

TEST_F(SoundGlue, StartUpLoadsTheBlocksAndDrivesTheDriverInOrder) {
    guestos::reset_external_messages();
    guestos::mark_game_side_thread();
    quorix_testing::RomBuilder rom(0x1570000);
    const SoundDataBlock blocks[] = {sound_block_s1, sound_block_s2, sound_block_s3, sound_block_s4, sound_block_s5};
    for (const SoundDataBlock& b : blocks) {
        // The first and last words of each block carry its size under different top digits, B and
        // E. A block loaded from the wrong offset, cut short or swapped with one of another size
        // then shows in the checks below.
        rom.put_u32(b.rom, 0xB0000000u | b.size);
        rom.put_u32(b.rom + b.size - 4, 0xE0000000u | b.size);
    }
    quorix::set_rom_contents(std::vector<std::uint8_t>(rom.big_endian()));
    {
        quorix_testing::GuestCall c(rdram);
        write_u32(cart_handle_pointer, static_cast<std::uint32_t>(c.call(cart_rom_init_shim).v0));
    }
    std::vector<std::uint32_t> record;
    // The configuration record is passed by address, so it is copied while the driver call is
    // running; its memory need not hold the same words once the start-up has returned. Words are
    // appended, so a second call would lengthen the list and fail the comparison.
    fakes().on_call(sd::start_audio_manager, [&](std::uint8_t*, GuestContext* ctx) {
        const std::uint32_t at = static_cast<std::uint32_t>(ctx->r4);
        for (std::uint32_t i = 0; i < audio_config::size; i += 4) {
            record.push_back(read_u32(at + i));
        }
        return 0u;
    });

    run(func_80003720);
    // The thread mark and the messages are undone before the first ASSERT, which leaves the test
    // at once on failure and would skip them.
    guestos::unmark_game_side_thread();
    guestos::reset_external_messages();

    std::uint32_t at[5];
    for (int i = 0; i < 5; ++i) {
        at[i] = read_u32(blocks[i].pointer_word);
        // A null pointer has to end the test here, because the next lines read through it.
        ASSERT_NE(at[i], 0u) << i;
        EXPECT_EQ(read_u32(at[i]), 0xB0000000u | blocks[i].size) << i;
        EXPECT_EQ(read_u32(at[i] + blocks[i].size - 4), 0xE0000000u | blocks[i].size) << i;
    }
    const std::uint32_t s1 = at[0], s2 = at[1], s3 = at[2], s4 = at[3], s5 = at[4];
    // Seventeen words, 68 bytes in all. Blocks s1 and s3 appear at the guest addresses the
    // start-up loaded them to, so they must be loaded before the audio manager starts.
    EXPECT_EQ(record, (std::vector<std::uint32_t>{0, 24, scheduler_record, 80, 0x800B62F0u, 0x30800, s1, 0x133CE10, s3,
                                                  64, 256, 28800, 2048, 1, 256, 384, 0}));
    // The whole sequence is compared, order included: each bank is registered before its block is
    // set, s2 with s3 and s4 with s5. The first entry takes its argument from the log itself, so
    // it checks the routine and its place, not the record's address.
    EXPECT_EQ(fakes().calls(), (std::vector<RecordedCall>{
                                   recorded(sd::start_audio_manager, fakes().calls().at(0).args[0]),
                                   recorded(sd::set_group_volume, 2, 0x7FFF),
                                   recorded(sd::set_group_volume, 1, 0x63FF),
                                   recorded(sd::register_bank, s2, 0x1454C20),
                                   recorded(sd::set_bank_block, s3, s2),
                                   recorded(sd::link_bank, s5),
                                   recorded(sd::register_bank, s4, 0x156F2E0),
                                   recorded(sd::set_bank_block, s5, s4),
                               }));
    EXPECT_EQ(read_u16(master_volume_word), 0x7FFFu);
}

// The cases fit a word of the volume in the high byte with 0xFF below it: 1 gives 0x01FF and 127
// gives 0x7FFF. Zero is the exception and gives 0x0000, not 0x00FF. Reading back returns the high
// byte. The cases run in order, so a rejected value must leave the 0x7FFF of the case before it.
TEST_F(SoundGlue, MasterVolumeStoresTheWordAndSetsTheSecondGroup) {
    struct Case {
        std::uint32_t a0;
        std::uint16_t word;
        std::uint32_t reads_back;
        bool driver_called;
    } cases[] = {
        {0, 0x0000, 0, true},        {1, 0x01FF, 1, true},
        {127, 0x7FFF, 127, true},    {0xFF, 0x7FFF, 127, false}, // -1: nothing changes
        {0x180, 0x7FFF, 127, false},                             // only the low byte counts: 0x80 is negative
        {0x101, 0x01FF, 1, true},
    };
    for (const Case& c : cases) {
        fakes().clear_calls();
        run(func_80003BD4, {c.a0});
        EXPECT_EQ(read_u16(master_volume_word), c.word) << c.a0;
        EXPECT_EQ(run(func_80003C20), c.reads_back) << c.a0;
        if (c.driver_called) {
            EXPECT_EQ(fakes().calls(), (std::vector<RecordedCall>{recorded(sd::set_group_volume, 2, c.word)})) << c.a0;
        } else {
            EXPECT_TRUE(fakes().calls().empty()) << c.a0;
        }
    }
}

// The argument counts as a signed 16-bit value held to 0-256: 300 becomes 256, 0xFFFFFFFB is -5
// and becomes 0, and 0x10080 becomes 128. Each case starts from the volume the previous one
// stored, so reordering them changes which calls are skipped.
TEST_F(SoundGlue, MusicVolumeClampsAndSkipsAnEqualValue) {
    write_u32(music_handle_word, 0x4321);
    write_u32(music_volume_word, 128);
    struct Case {
        std::uint32_t a0;
        std::uint32_t stored;
        bool driver_called;
    } cases[] = {
        {300, 256, true},  {256, 256, false},    {0xFFFFFFFBu, 0, true},
        {0, 0, false},     {0x10080, 128, true}, // only the low 16 bits count
        {128, 128, false},
    };
    for (const Case& c : cases) {
        fakes().clear_calls();
        run(func_80003C34, {c.a0});
        EXPECT_EQ(read_u32(music_volume_word), c.stored) << c.a0;
        if (c.driver_called) {
            EXPECT_EQ(fakes().calls(), (std::vector<RecordedCall>{recorded(sd::set_handle_volume, 0x4321, c.stored)}))
                << c.a0;
        } else {
            EXPECT_TRUE(fakes().calls().empty()) << c.a0;
        }
    }
    // The handle is not tested: a volume change without music still goes to the driver.
    write_u32(music_handle_word, 0);
    // The loop left the volume at 128, so 64 is a real change and is not skipped as equal.
    fakes().clear_calls();
    run(func_80003C34, {64});
    EXPECT_EQ(fakes().calls(), (std::vector<RecordedCall>{recorded(sd::set_handle_volume, 0, 64)}));
}

TEST_F(SoundGlue, TheMusicHandleLivesUntilTheQueryFindsItEnded) {
    // A value other than 128 shows that starting music resets the stored volume. The call list
    // below holds no volume call, so the reset touches the word alone.
    write_u32(music_volume_word, 7);
    fakes().answer(sd::start_sequence, 0x1234);
    EXPECT_EQ(run(func_80003A14, {5}), 0x1234u);
    EXPECT_EQ(fakes().calls(), (std::vector<RecordedCall>{recorded(sd::start_sequence, 5)})); // no handle to stop
    EXPECT_EQ(read_u32(music_handle_word), 0x1234u);
    EXPECT_EQ(read_u32(music_volume_word), 128u);

    fakes().clear_calls();
    EXPECT_EQ(run(func_80003A14, {0}), 0x1234u); // only returns the handle
    EXPECT_TRUE(fakes().calls().empty());

    // With a handle present, the old music is stopped first, with 0 as second argument, and the
    // new handle then replaces it.
    fakes().answer(sd::start_sequence, 0x5678);
    EXPECT_EQ(run(func_80003A14, {6}), 0x5678u);
    EXPECT_EQ(fakes().calls(),
              (std::vector<RecordedCall>{recorded(sd::stop_handle, 0x1234, 0), recorded(sd::start_sequence, 6)}));

    fakes().clear_calls();
    run(func_80003A64, {30}); // a stop keeps the handle
    EXPECT_EQ(fakes().calls(), (std::vector<RecordedCall>{recorded(sd::stop_handle, 0x5678, 30)}));
    EXPECT_EQ(read_u32(music_handle_word), 0x5678u);

    // Any positive channel count would do here; the query turns 2 into 1 and keeps the handle.
    // Only the count of 0 further down makes it clear the word, so asking is also what releases
    // the handle.
    fakes().answer(sd::channels_playing, 2);
    EXPECT_EQ(run(func_80003B9C), 1u);
    EXPECT_EQ(read_u32(music_handle_word), 0x5678u);
    fakes().answer(sd::channels_playing, 0);
    EXPECT_EQ(run(func_80003B9C), 0u);
    EXPECT_EQ(read_u32(music_handle_word), 0u);

    fakes().clear_calls();
    run(func_80003A64, {30}); // no handle: nothing to stop
    EXPECT_TRUE(fakes().calls().empty());
}

TEST_F(SoundGlue, MusicBySoundIdComesFromTheMusicBank) {
    // The start-up does not run in this test, so the bank address is written by hand. It must
    // reach select_bank before the sound starts.
    write_u32(sound_block_s5.pointer_word, 0x80250000u);
    write_u32(music_handle_word, 0x11);
    write_u32(music_volume_word, 128);
    fakes().answer(sd::start_sound, 0x22);
    run(func_80003A94, {40});
    EXPECT_EQ(fakes().calls(),
              (std::vector<RecordedCall>{recorded(sd::stop_handle, 0x11, 0), recorded(sd::select_bank, 0x80250000u),
                                         recorded(sd::start_sound, 40)}));
    EXPECT_EQ(read_u32(music_handle_word), 0x22u);

    fakes().clear_calls();
    fakes().answer(sd::start_sound_with, 0x33);
    quorix_testing::GuestCall c(rdram);
    c.call(func_80003AE8, {41, 90, 0xFFFF, 0x18000, 0x12345678u});
    const auto calls = fakes().calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], recorded(sd::stop_handle, 0x22, 0));
    EXPECT_EQ(calls[1], recorded(sd::select_bank, 0x80250000u));
    // The third and fourth arguments are narrowed to signed 16 bits: 0xFFFF becomes -1, and
    // 0x18000 loses its top bit and becomes -32768. The fifth, on the stack, arrives as the full
    // word, unlike in func_80003964.
    EXPECT_EQ(calls[2], recorded(sd::start_sound_with, 41, 90, 0xFFFFFFFFu, 0xFFFF8000u));
    EXPECT_EQ(calls[2].stack[0], 0x12345678u);
    EXPECT_EQ(read_u32(music_handle_word), 0x33u);
    // The second argument, 90, also becomes the stored music volume, so a later func_80003C34 with
    // 90 would count as equal and be skipped.
    EXPECT_EQ(read_u32(music_volume_word), 90u);
}

TEST_F(SoundGlue, PassThroughsReachTheDriver) {
    fakes().answer(sd::start_sound, 0x70);
    EXPECT_EQ(run(func_80003944, {12}), 0x70u);
    EXPECT_EQ(fakes().calls().back(), recorded(sd::start_sound, 12));

    // Five signed 16-bit values, the fifth from sp+16 to the callee's sp+16.
    fakes().answer(sd::start_sound_with, 0x71);
    // Each value keeps its low 16 bits and is sign-extended: 0x10005 becomes 5, 0xFFFE becomes -2
    // and 0xABCD8001 becomes 0xFFFF8001.
    EXPECT_EQ(run(func_80003964, {0x10005, 0x8000, 0x7FFF, 0xFFFE, 0xABCD8001u}), 0x71u);
    EXPECT_EQ(fakes().calls().back(), recorded(sd::start_sound_with, 5, 0xFFFF8000u, 0x7FFF, 0xFFFFFFFEu));
    EXPECT_EQ(fakes().calls().back().stack[0], 0xFFFF8001u);

    // The flag is inverted as a truth value, not bit by bit: 0 sends 1, and 3 sends 0.
    run(func_800039D4, {0});
    EXPECT_EQ(fakes().calls().back(), recorded(sd::set_flag_word, 1));
    run(func_800039D4, {3});
    EXPECT_EQ(fakes().calls().back(), recorded(sd::set_flag_word, 0));

    // The count is tested as signed and must be above zero, so 0xFFFFFFFF, which is -1, reads as
    // not playing.
    for (const auto& [count, playing] : {std::pair{3u, 1u}, {1u, 1u}, {0u, 0u}, {0xFFFFFFFFu, 0u}}) {
        fakes().answer(sd::channels_playing, count);
        EXPECT_EQ(run(func_800039F4, {0x70}), playing) << count;
        EXPECT_EQ(fakes().calls().back(), recorded(sd::channels_playing, 0x70));
    }

    fakes().clear_calls();
    // Neither routine reaches a faked driver routine; the first returns the constant 99 with no
    // state set up for it.
    EXPECT_EQ(run(func_80003CA0), 99u);
    run(func_80003C98);
    EXPECT_TRUE(fakes().calls().empty());
}

} // namespace
