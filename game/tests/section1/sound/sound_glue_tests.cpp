// The sound glue on the real sound driver: the start-up's blocks, configuration and bank
// registration, the master and music volumes, the music handle's life, and the pass-through
// calls, checked in the driver's records.
#include "support/sound_test_support.h"
#include "tvn2_testing/parked_thread.h"

#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/sound_glue.h"

#include "guestos/threads.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix_testing/child_process.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/rom_builder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using namespace tvn2;
using namespace sound_testing;
using namespace tvn2_testing;
namespace ch = tvn2::sound::ch;

// Runs the sound glue's functions as guest calls and judges them by what they leave in the
// driver's channel records and global words. Tests usually place a table or sequence in guest
// memory, start it through run(), and then use channels_of() to get from the returned handle to
// its channel indices. Handles and volumes live in guest memory, so steps within a test build on
// each other and their order matters.
class SoundGlue : public SoundDriverTest {
protected:
    // Makes a fresh guest call each time and keeps the low 32 bits of v0, so for a function that
    // returns nothing the result has no meaning.
    std::uint32_t run(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        quorix_testing::GuestCall c(rdram);
        return static_cast<std::uint32_t>(c.call(fn, args).v0);
    }
    // The running channels of handle h, in order.
    std::vector<std::uint32_t> channels_of(std::uint32_t h) {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 0; i < 28; ++i) {
            // Without the zero check, a failed start (handle 0) would match channels whose handle
            // field is zero and look like a running sound.
            if (h != 0 && field32(i, ch::handle) == h) {
                out.push_back(i);
            }
        }
        return out;
    }
    static Sound note() { return {Bytes{0x3C, 0x7F, tvn2_testing::cmd::end}, 0}; }
    // One conductor and one track, the smallest music that still takes two channels: the handle
    // test finds it on channels 0 and 4.
    std::uint32_t sequence() {
        Sequence s;
        s.conductor = Bytes{0x60, 0x40, 0x7F, cmd::end};
        s.tracks = {{Bytes{0x60, 0x40, 0x7F, cmd::end}}};
        s.wave_map = {0};
        return place(build_sequence(s));
    }
};

TEST_F(SoundGlue, StartUpLoadsTheBlocksStartsTheAudioAndRegistersTheBanks) {
    quorix_testing::RomBuilder rom(0x1570000);
    const SoundDataBlock blocks[] = {sound_block_s1, sound_block_s2, sound_block_s3, sound_block_s4, sound_block_s5};
    // Each block carries its own size at both ends, so a block loaded short, from the wrong ROM
    // address or into another block's pointer shows up. The head marker sits at 0x40, clear of the
    // words at 0x0C and 0x10 that are checked for registration.
    for (const SoundDataBlock& b : blocks) {
        rom.put_u32(b.rom + 0x40, 0xB0000000u | b.size);
        rom.put_u32(b.rom + b.size - 4, 0xE0000000u | b.size);
    }
    quorix::set_rom_contents(std::vector<std::uint8_t>(rom.big_endian()));
    write_u32(cart_handle_pointer, run(cart_rom_init_shim));
    write_preset(2000, {});
    write_u32(tv_type_word, 1);
    write_u32(synth_driver_word, 0); // the fixture's stand-in synthesizer goes

    // The start-up runs in a child process, so its threads and global state don't reach later
    // tests. The parent sees only the printed text, which is why the results go through printf and
    // not through expectations in here.
    const auto result = quorix_testing::run_in_child([&] {
        // Must be set before the start-up, which starts threads.
        guestos::set_thread_entry_runner(tvn2_testing::parked_entry_runner);
        run(func_80003720);
        for (const SoundDataBlock& b : blocks) {
            const std::uint32_t at = read_u32(b.pointer_word);
            // Prints two digits for each block, head marker then tail marker; "11" means both ends
            // arrived.
            std::printf("%d%d ", read_u32(at + 0x40) == (0xB0000000u | b.size),
                        read_u32(at + b.size - 4) == (0xE0000000u | b.size));
        }
        const std::uint32_t s1 = read_u32(sound_block_s1.pointer_word), s2 = read_u32(sound_block_s2.pointer_word),
                            s3 = read_u32(sound_block_s3.pointer_word), s4 = read_u32(sound_block_s4.pointer_word),
                            s5 = read_u32(sound_block_s5.pointer_word);
        // The bank words at 0x10 are shifted down to their top bit, which is set in a KSEG0
        // address such as 0x80100000, so reg=111 means all three banks hold one. The tables' words
        // at 0x10 are compared with the exact bank address instead.
        std::printf("n=%u ring=%u bank=%d table=%d s3=%d s5=%d reg=%d%d%d linked=%d%d fx=%04X other=%04X master=%04X\n",
                    read_u32(snd::channel_count), read_u32(snd::ring_count), read_u32(snd::default_bank) == s1,
                    read_u32(snd::default_table) == s3, read_u32(s3 + 0x10) == s2, read_u32(s5 + 0x10) == s4,
                    read_u32(s1 + 0x10) >> 31, read_u32(s2 + 0x10) >> 31, read_u32(s4 + 0x10) >> 31,
                    read_u32(s3 + 0x0C), read_u32(s5 + 0x0C), read_u16(snd::effect_volume), read_u16(snd::other_volume),
                    read_u16(master_volume_word));
        std::fflush(stdout);
    });
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("11 11 11 11 11 n=28 ring=64 bank=1 table=1 s3=1 s5=1 reg=111 linked=11 fx=63FF "
                              "other=7FFF master=7FFF"),
              std::string::npos)
        << result.out;
}

// The rows run in order: the two ignored arguments expect the 0x7FFF left by the 127 before them.
// The expected words fit 256 * v + 255 for v above zero, so 1 gives 0x01FF, and the high byte
// reads back as 1.
TEST_F(SoundGlue, MasterVolumeStoresTheWordAndSetsTheSecondGroup) {
    struct Case {
        std::uint32_t a0;
        std::uint16_t word;
        std::uint32_t reads_back;
        bool driver_set;
    } cases[] = {
        {0, 0x0000, 0, true},        {1, 0x01FF, 1, true},
        {127, 0x7FFF, 127, true},    {0xFF, 0x7FFF, 127, false}, // -1: nothing changes
        {0x180, 0x7FFF, 127, false},                             // only the low byte counts: 0x80 is negative
        {0x101, 0x01FF, 1, true},
    };
    for (const Case& c : cases) {
        // A marker no row expects as a volume: if it survives the call, the driver was not told.
        write_u16(snd::other_volume, 0x5555);
        run(func_80003BD4, {c.a0});
        EXPECT_EQ(read_u16(master_volume_word), c.word) << c.a0;
        EXPECT_EQ(run(func_80003C20), c.reads_back) << c.a0;
        EXPECT_EQ(read_u16(snd::other_volume), c.driver_set ? c.word : 0x5555u) << c.a0;
        EXPECT_EQ(read_u16(snd::effect_volume), 0x7FFFu) << c.a0;
    }
}

TEST_F(SoundGlue, MusicVolumeClampsAndSkipsAnEqualValue) {
    write_u32(music_handle_word, 0x4321);
    write_u32(music_volume_word, 128);
    // Giving channel 8 the music handle by hand is enough for the volume call to find it, with no
    // sound started.
    write_u32(channel(8) + ch::handle, 0x4321);
    struct Case {
        std::uint32_t a0;
        std::uint32_t stored;
        bool driver_set;
    } cases[] = {
        {300, 256, true},  {256, 256, false},    {0xFFFFFFFBu, 0, true},
        {0, 0, false},     {0x10080, 128, true}, // only the low 16 bits count
        {128, 128, false},
    };
    for (const Case& c : cases) {
        write_u16(channel(8) + ch::volume, 0x5555);
        run(func_80003C34, {c.a0});
        EXPECT_EQ(read_u32(music_volume_word), c.stored) << c.a0;
        EXPECT_EQ(field16(8, ch::volume), c.driver_set ? c.stored : 0x5555u) << c.a0;
    }
}

TEST_F(SoundGlue, TheMusicHandleLivesUntilTheQueryFindsItEnded) {
    // Any value but 128 would do; it shows that starting music resets the volume.
    write_u32(music_volume_word, 7);
    const std::uint32_t seq = sequence();
    const std::uint32_t h1 = run(func_80003A14, {seq});
    EXPECT_EQ(channels_of(h1), (std::vector<std::uint32_t>{0, 4}));
    EXPECT_EQ(read_u32(music_handle_word), h1);
    EXPECT_EQ(read_u32(music_volume_word), 128u);
    EXPECT_EQ(field32(0, ch::fade), 0xFFFFFFFFu); // nothing was playing to stop

    const std::uint32_t next = read_u32(snd::next_handle);
    EXPECT_EQ(run(func_80003A14, {0}), h1); // only returns the handle
    // An unchanged next handle proves that the zero argument started nothing.
    EXPECT_EQ(read_u32(snd::next_handle), next);

    const std::uint32_t h2 = run(func_80003A14, {seq});
    EXPECT_NE(h2, h1);
    EXPECT_EQ(field32(4, ch::fade), 0u); // the first music stops at the next update
    update();
    EXPECT_EQ(channels_of(h1), std::vector<std::uint32_t>{});

    run(func_80003A64, {30}); // a stop keeps the handle
    EXPECT_EQ(field32(channels_of(h2).at(1), ch::fade), 30u);
    EXPECT_EQ(read_u32(music_handle_word), h2);
    EXPECT_EQ(run(func_80003B9C), 1u);
    EXPECT_EQ(read_u32(music_handle_word), h2);
    // A fade of 0 ends at the first update, as seen above, so a fade of 30 needs 31.
    update(31);
    EXPECT_EQ(run(func_80003B9C), 0u);
    // The query itself clears the word once it finds no running channel; the stop call left it
    // set.
    EXPECT_EQ(read_u32(music_handle_word), 0u);
    run(func_80003A64, {30}); // no handle: nothing to stop
}

TEST_F(SoundGlue, MusicBySoundIdComesFromTheMusicTable) {
    // The default table has only 8 sounds, so ids 40 and 41 can be found only in the 42-entry
    // music table.
    load_sounds(std::vector<Sound>(8, note()));
    std::vector<Sound> music(42, note());
    const std::uint32_t s5 = place(build_table(music, {0}));
    call(func_800243D0, {s5});
    write_u32(sound_block_s5.pointer_word, s5);
    const std::uint32_t old = start(3);
    write_u32(music_handle_word, old);
    write_u32(music_volume_word, 128);
    run(func_80003A94, {40});
    const std::uint32_t h = read_u32(music_handle_word);
    ASSERT_EQ(channels_of(h).size(), 1u);
    const std::uint32_t k = channels_of(h)[0];
    EXPECT_EQ(field32(k, ch::table), s5);
    EXPECT_EQ(field16(k, ch::sound_id), 40u);
    EXPECT_EQ(field32(channels_of(old).at(0), ch::fade), 0u); // the old music stopped

    quorix_testing::GuestCall c(rdram);
    // The priority arrives with all 32 bits here, unlike in func_80003964, which narrows it to 16
    // and sign-extends it.
    c.call(func_80003AE8, {41, 90, 0xFFFF, 0x18000, 0x12345678u});
    const std::uint32_t h2 = read_u32(music_handle_word);
    ASSERT_EQ(channels_of(h2).size(), 1u);
    const std::uint32_t k2 = channels_of(h2)[0];
    EXPECT_EQ(field16(k2, ch::sound_id), 41u);
    EXPECT_EQ(field32(k2, ch::table), s5);
    EXPECT_EQ(field16(k2, ch::volume), 90u);
    EXPECT_EQ(field16(k2, ch::pan_scale), 0xFFFFu);
    EXPECT_EQ(field32(k2, ch::priority), 0x12345678u);
    EXPECT_EQ(read_u32(music_volume_word), 90u);
}

TEST_F(SoundGlue, PassThroughsReachTheDriver) {
    load_sounds(std::vector<Sound>(13, note()));
    const std::uint32_t h = run(func_80003944, {12});
    ASSERT_EQ(channels_of(h).size(), 1u);
    EXPECT_EQ(field16(channels_of(h)[0], ch::sound_id), 12u);
    EXPECT_EQ(field16(channels_of(h)[0], ch::volume), 128u);

    // Five signed 16-bit values, the fifth from sp+16 to the callee's sp+16.
    const std::uint32_t h2 = run(func_80003964, {0x10005, 0x8000, 0x7FFF, 0, 0xABCD8001u});
    ASSERT_EQ(channels_of(h2).size(), 1u);
    const std::uint32_t k = channels_of(h2)[0];
    EXPECT_EQ(field16(k, ch::sound_id), 5u);
    EXPECT_EQ(field16(k, ch::volume), 0x8000u);
    EXPECT_EQ(field16(k, ch::pan_scale), 0x7FFFu);
    EXPECT_EQ(field32(k, ch::priority), 0xFFFF8001u);

    // The argument is inverted on its way to the mono flag: 0 sets it, and a nonzero value such as
    // 3 clears it.
    run(func_800039D4, {0});
    EXPECT_EQ(read_u32(snd::mono_flag), 1u);
    run(func_800039D4, {3});
    EXPECT_EQ(read_u32(snd::mono_flag), 0u);

    EXPECT_EQ(run(func_800039F4, {h2}), 1u);
    // No sound started here owns h2 + 100, so the query answers 0.
    EXPECT_EQ(run(func_800039F4, {h2 + 100}), 0u);
    EXPECT_EQ(run(func_80003CA0), 99u);
    // Only checks that the call returns.
    run(func_80003C98);
}

} // namespace
