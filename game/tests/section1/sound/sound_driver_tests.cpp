// The sound driver: bank and table registration, channel reset, sound starts and steals, handle
// operations and the command ring, the per-update handler against a spy on the voice posts, the
// stream interpreter and its commands, the sequence player's channel rules, and the audio start.
#include "support/sound_test_support.h"
#include "tvn2_testing/parked_thread.h"

#include "tvn2/guest_float.h"
#include "tvn2/main_segment.h"

#include "guestos/threads.h"
#include "quorix_testing/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// The bare addresses here are the test's own: the bank and stream pointers it writes into the
// driver's words (0x80100000, 0x80123450), which the driver stores and compares but never reads.

using namespace sound_testing;
using namespace tvn2_testing;
namespace ch = tvn2::sound::ch;

constexpr std::uint8_t note_c = 0x3C; // note 60: ratio 1 on the unity wave

std::uint32_t bits(float f) {
    return tvn2::bits_of(f);
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

class SoundDriver : public SoundDriverTest {
protected:
    // The channel that plays handle h, or -1.
    int channel_of(std::uint32_t h) {
        // A channel counts only while its stream position is non-zero, so a handle left in an
        // ended channel is not found. When several channels share the handle, as a sound and its
        // sub-sound do, the lowest index is returned.
        for (std::uint32_t i = 0; i < 28; ++i) {
            if (field32(i, ch::handle) == h && field32(i, ch::position) != 0) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // Asks the driver how many channels still carry the handle. Unlike channel_of it goes through
    // the driver's own lookup, so it also shows that handle 0 and ended sounds count as none.
    std::uint32_t count(std::uint32_t h) { return call(func_80023F5C, {h}); }
    // A sound that holds one note at full level for `d` delta units, then ends.
    static Sound held_note(std::uint8_t d = 0x7F, std::int32_t priority = 0, std::uint8_t note = note_c) {
        // d has to stay below 0x80: a duration byte with the top bit set starts a two-byte
        // duration, and the end command would then be read as its second byte. The default 0x7F is
        // 127 x 256 = 32512 clock steps, about 79 updates at the tempo of 409, long enough for
        // tests that need the sound to stay alive.
        return {cat({full_envelope(), stream({note, d, cmd::end})}), priority};
    }
};

// --- Records and banks --------------------------------------------------------------------------

TEST_F(SoundDriver, BankRegistrationRelocatesOnceAndTurnsFineTuneIntoPitchShifts) {
    // The expected pitch shift is root - 48 + fine / 128. The three waves give 60 - 48 = 12, 0 +
    // 64 / 128 = 0.5 and 36 - 48 - 128 / 128 = -13, so whole semitones, a positive fraction and
    // the most negative fine tune are all covered.
    Wave compressed{0x100, 0x40, 0, 60, 0, true};  // root 60: +12 semitones
    Wave kept{0xFF001234u, 0x40, 1, 48, 64, true}; // top byte 0xFF: the sample word is kept
    Wave low{0x40, 0x40, 1, 36, -128, false};
    const Bytes image = build_bank({compressed, kept, low});
    const std::uint32_t b = place(image);
    // The offsets have to be collected before the registration, because the call overwrites these
    // same words with absolute addresses. Each expected pointer below is then the bank address
    // plus the offset saved here.
    const std::uint32_t array_off = read_u32(b + 0x2C);
    std::uint32_t wave_off[3], loop_off[3], book_off[3];
    for (int i = 0; i < 3; ++i) {
        wave_off[i] = read_u32(b + array_off + 4 * i);
        loop_off[i] = read_u32(b + wave_off[i] + 0x0C);
        book_off[i] = read_u32(b + wave_off[i] + 0x10);
    }

    // The second argument is the base added to each wave's sample word: 0x100 becomes 0x1100. The
    // word with the top byte 0xFF stays as it is.
    call(func_80024208, {b, 0x1000});
    EXPECT_EQ(read_u32(snd::default_bank), b);
    EXPECT_EQ(read_u32(b + 0x10), 0x80000000u);
    const std::uint32_t tuning = read_u32(b + 0x28);
    EXPECT_FLOAT_EQ(read_f32(tuning + 0), 12.0f);
    EXPECT_FLOAT_EQ(read_f32(tuning + 4), 0.5f);
    EXPECT_FLOAT_EQ(read_f32(tuning + 8), -13.0f);
    const std::uint32_t w0 = read_u32(b + array_off), w1 = read_u32(b + array_off + 4),
                        w2 = read_u32(b + array_off + 8);
    EXPECT_EQ(w0, b + wave_off[0]);
    EXPECT_EQ(read_u32(w0 + 0x00), 0x1100u);
    EXPECT_EQ(read_u32(w0 + 0x0C), b + loop_off[0]);
    EXPECT_EQ(read_u32(w0 + 0x10), b + book_off[0]); // compressed: its codebook
    EXPECT_EQ(read_u8(w0 + 0x09), 1u);
    EXPECT_EQ(read_u32(w1 + 0x00), 0xFF001234u);
    EXPECT_EQ(read_u32(w1 + 0x0C), b + loop_off[1]);
    EXPECT_EQ(read_u32(w1 + 0x10), 0u); // raw: no codebook to relocate
    EXPECT_EQ(read_u32(w2 + 0x0C), 0u); // no loop record

    // Snapshot of the relocated image. If a second registration relocated again, the sample word
    // would go from 0x1100 to 0x2100 and the pointers would gain the bank address twice, so
    // comparing all the bytes catches either.
    const Bytes once = read_bytes(b, image.size());
    const std::uint32_t other = place(build_bank({low}));
    call(func_80024208, {b, 0x1000});
    call(func_80024208, {other, 0x2000});
    EXPECT_EQ(read_bytes(b, image.size()), once);
    EXPECT_EQ(read_u32(snd::default_bank), b); // the first stays the default
}

TEST_F(SoundDriver, TableLinkRelocatesOnceAndTheFirstBecomesTheDefault) {
    // Sound entries start at +0x18 and are eight bytes apart, which is why the second stream
    // offset is read at +0x20. They are saved before the link turns them into addresses.
    const Bytes image = build_table({held_note(), held_note()}, {0, 0});
    const std::uint32_t t = place(image);
    const std::uint32_t map_off = read_u32(t + 0x14), s0 = read_u32(t + 0x18), s1 = read_u32(t + 0x20);
    // A non-zero value is planted so that the zero expected after the link proves that the link
    // writes this word. It is the word that holds the table's bank once one is bound.
    write_u32(t + 0x10, 0x1234);
    EXPECT_EQ(call(func_800243D0, {t}), 0u);
    EXPECT_EQ(read_u32(snd::default_table), t);
    EXPECT_EQ(read_u32(t + 0x0C), 1u);
    EXPECT_EQ(read_u32(t + 0x10), 0u);
    EXPECT_EQ(read_u32(t + 0x14), t + map_off);
    EXPECT_EQ(read_u32(t + 0x18), t + s0);
    EXPECT_EQ(read_u32(t + 0x20), t + s1);
    const Bytes once = read_bytes(t, image.size());
    const std::uint32_t other = place(image);
    call(func_800243D0, {t});
    call(func_800243D0, {other});
    EXPECT_EQ(read_bytes(t, image.size()), once);
    EXPECT_EQ(read_u32(snd::default_table), t);
}

TEST_F(SoundDriver, ResetGivesTheStartingValuesAndTheTempoOfTheUpdateRate) {
    // The expected tempos are 24576 / 60 = 409.6 and 24576 / 50 = 491.52, both truncated. A faster
    // update rate needs a smaller step per update to keep the same musical speed.
    for (const auto& [rate, tempo] : {std::pair{60u, 409u}, {50u, 491u}}) {
        write_u32(snd::updates_per_second, rate);
        write_u32(snd::default_bank, 0x80123450u);
        write_u32(snd::one_shot_bank, 0);
        // Both words are dirtied first because reset treats them differently: the voice flag has
        // to survive, as it belongs to the channel and not to the sound, while the handle has to
        // be cleared.
        write_u8(channel(5) + ch::voice_active, 1);
        write_u32(channel(5) + ch::handle, 99);
        call(func_80025BA0, {channel(5)});
        EXPECT_EQ(field16(5, ch::tempo), tempo);
        EXPECT_EQ(field16(5, ch::base_tempo), tempo);
        EXPECT_EQ(field32(5, ch::bank), 0x80123450u); // no one-shot bank: the default
        EXPECT_EQ(field8(5, ch::voice_active), 1u);
        EXPECT_EQ(field32(5, ch::handle), 0u);
        // All ones means that no fade is running. Zero cannot serve for that, because a fade of 0
        // is a real state that ends the channel at the next update.
        EXPECT_EQ(field32(5, ch::fade), 0xFFFFFFFFu);
        // This is the bit pattern of 99.9f, far from the ratios the notes here send. The first
        // real pitch therefore differs from the remembered one and is posted, while a repeated
        // pitch is not.
        EXPECT_EQ(field32(5, ch::pitch_sent), 0x42C7CCCDu);
        EXPECT_EQ(field32(5, ch::step_factor), 0u);
        EXPECT_EQ(field8(5, ch::note_pan), 64u);
        // A non-zero one-shot bank wins over the default bank at reset. A start uses it up: the
        // restart test finds the word back at 0 afterwards.
        write_u32(snd::one_shot_bank, 0x80222220u);
        call(func_80025BA0, {channel(5)});
        EXPECT_EQ(field32(5, ch::bank), 0x80222220u);
    }
}

// --- Starts, handles and the ring ---------------------------------------------------------------

TEST_F(SoundDriver, ARestartTakesTheSameChannelWithANewHandle) {
    // Sounds 0 and 1 take channels 4 and 5, so sound 3 lands on 6. The restart is therefore
    // checked on a channel that is not simply the first one effects may use.
    load_sounds({held_note(), held_note(), held_note(), held_note()});
    start(0);
    start(1);
    const std::uint32_t h = start(3);
    ASSERT_EQ(channel_of(h), 6);
    const std::uint32_t again = start(3, 128, 128, 1);
    EXPECT_NE(again, h);
    EXPECT_EQ(channel_of(again), 6);
    EXPECT_EQ(count(h), 0u);
    EXPECT_EQ(read_u32(snd::one_shot_bank), 0u);
    // Without the restart flag a second instance takes a free channel.
    EXPECT_EQ(channel_of(start(3)), 7);
}

TEST_F(SoundDriver, EffectsAreStolenOnlyByAHigherPriorityAndMusicNever) {
    load_sounds({held_note(0x7F, 5), held_note(0x7F, 5)});
    // Effects may use channels 4 to 27 only, as the first four are kept for conductors. 24 starts
    // therefore fill every channel open to them, and the next start has to steal or fail.
    for (int i = 0; i < 24; ++i) {
        ASSERT_NE(start(0), 0u) << i;
    }
    const std::uint32_t next = read_u32(snd::next_handle);
    // Equal priority is not enough to steal. The failed start returns 0 and must not use up a
    // handle, which the unchanged next_handle shows.
    EXPECT_EQ(start(1), 0u); // priority 5 against 5
    EXPECT_EQ(read_u32(snd::next_handle), next);
    // The fifth argument takes the place of the table's priority: the channel stores 6, not 5 + 6.
    // All 24 candidates are equal at 5 and the first of them, channel 4, is taken.
    const std::uint32_t h = start(1, 128, 128, 0, 6);
    EXPECT_EQ(channel_of(h), 4);
    EXPECT_EQ(field32(4, ch::priority), 6u);

    // Music on every channel from 4: no effect takes one.
    for (std::uint32_t i = 4; i < 28; ++i) {
        // A channel counts as music when it has a sequence and no table, so clearing one and
        // setting the other turns the running effects into music. Even priority 1000 must then
        // find nothing to steal.
        write_u32(channel(i) + ch::table, 0);
        write_u32(channel(i) + ch::sequence, 0x80456780u);
    }
    EXPECT_EQ(start(1, 128, 128, 0, 1000), 0u);
}

TEST_F(SoundDriver, SoundIdsOutsideTheTableStartNothing) {
    load_sounds({held_note(), held_note()});
    // The table holds two sounds, so 2 is the first id outside it. The restart path gets the same
    // check, and no refused start may advance the handle counter.
    const std::uint32_t next = read_u32(snd::next_handle);
    EXPECT_EQ(start(2), 0u);
    EXPECT_EQ(start(0xFFFF), 0u);
    EXPECT_EQ(start(2, 128, 128, 1), 0u);
    EXPECT_EQ(read_u32(snd::next_handle), next);
    EXPECT_NE(start(1), 0u);
}

TEST_F(SoundDriver, HandleOperationsClampAndCount) {
    // Two channels share handle 7, as the channels of one sequence do, so each operation has to
    // visit both and return 2. Their different base tempos show that the scaled tempo is worked
    // out per channel.
    write_u32(channel(4) + ch::handle, 7);
    write_u32(channel(9) + ch::handle, 7);
    write_u16(channel(4) + ch::base_tempo, 409);
    write_u16(channel(9) + ch::base_tempo, 491);
    struct Case {
        // The scale is clamped to 1..256 as a signed number, so 0xFFFFFFFF is -1 and becomes 1.
        // The tempo is base x scale >> 7: 409 x 256 >> 7 = 818, 409 x 64 >> 7 = 204 and 409 x 1 >>
        // 7 = 3.
        std::uint32_t scale, stored, tempo4;
    } cases[] = {{0, 1, 3}, {1000, 256, 818}, {64, 64, 204}, {0xFFFFFFFFu, 1, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(call(func_800240F4, {7, c.scale}), 2u);
        EXPECT_EQ(field16(4, ch::tempo_scale), c.stored) << c.scale;
        EXPECT_EQ(field16(4, ch::tempo), c.tempo4) << c.scale;
    }
    EXPECT_EQ(call(func_80024180, {7, 300}), 2u);
    EXPECT_EQ(field8(9, ch::sound_send), 127u);
    // 0xFFFFFFF0 is -16 when read as signed, so it clamps to 0. An unsigned comparison would give
    // 127 instead.
    EXPECT_EQ(call(func_80024180, {7, 0xFFFFFFF0u}), 2u);
    EXPECT_EQ(field8(9, ch::sound_send), 0u);
    EXPECT_EQ(call(func_800240F4, {0, 64}), 0u); // handle 0 is no sound
    EXPECT_EQ(call(func_80023F5C, {0}), 0u);

    // Stop with fade: a second stop before the update finds the fade set and changes nothing.
    EXPECT_EQ(call(func_80023EA8, {7, 0}), 2u);
    EXPECT_EQ(call(func_80023EA8, {7, 5}), 0u);
    EXPECT_EQ(field32(4, ch::fade), 0u);
    // A length of 0 is stored as 1, so the stored divisor of the fade is never 0, while the
    // remaining count is already 0.
    EXPECT_EQ(field32(4, ch::fade_length), 1u);
}

TEST_F(SoundDriver, ARingOf64TakesSixtyThreeCommandsUntilAnUpdateDrainsIt) {
    write_u32(channel(5) + ch::handle, 9);
    // One of the 64 entries stays empty, because equal read and write positions mean an empty
    // ring. The 64th command would make them equal and the full ring would look empty, so it is
    // refused with 0.
    for (int i = 0; i < 63; ++i) {
        ASSERT_EQ(call(func_800242F8, {9}), 1u) << i;
    }
    EXPECT_EQ(call(func_8002431C, {9}), 0u); // full: dropped
    EXPECT_EQ(field32(5, ch::flags), 0u);    // nothing before the update
    update();
    // The dropped resume came after the holds. Had it been queued, it would have run last and
    // cleared the flag, so the 1 here also proves that it was not stored.
    EXPECT_EQ(field32(5, ch::flags), 1u); // held
    EXPECT_EQ(read_u32(snd::ring_read), read_u32(snd::ring_write));
    EXPECT_EQ(call(func_8002431C, {9}), 1u);
    update();
    EXPECT_EQ(field32(5, ch::flags), 0u); // resumed
    // The entry count is clamped to 64..1024.
    for (const auto& [asked, got] : {std::pair{0u, 64u}, {5000u, 1024u}, {0x80000000u, 64u}, {100u, 100u}}) {
        call(func_80024584, {asked});
        EXPECT_EQ(read_u32(snd::ring_count), got) << asked;
    }
}

// --- Update and streams -------------------------------------------------------------------------

TEST_F(SoundDriver, AFadeScalesTheVolumeDownAndEndsTheChannel) {
    load_sounds({held_note()});
    const std::uint32_t h = start(0);
    update();
    const auto first = posted(4, update_volume);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], 32004u); // 127 x 127 x 127 x 128 >> 13, times 0x7FFF >> 15
    EXPECT_EQ(call(func_80023EA8, {h, 3}), 1u);
    // The volume is scaled by remaining / length after the count goes down: 32004 x 2 / 3 = 21336,
    // 32004 x 1 / 3 = 10668, then 0. The handle stays alive through the silent update, and only
    // the one after it ends the channel and posts the stop.
    for (std::uint32_t expected : {21336u, 10668u, 0u}) {
        update();
        EXPECT_EQ(posted(4, update_volume), std::vector<std::uint32_t>{expected});
        EXPECT_EQ(count(h), 1u);
    }
    update();
    EXPECT_EQ(count(h), 0u);
    EXPECT_EQ(field32(4, ch::position), 0u);
    EXPECT_EQ(posted(4, update_stop).size(), 1u);

    const std::uint32_t h2 = start(0);
    update();
    posts(4);
    call(func_80023EA8, {h2, 0});
    update();
    EXPECT_EQ(field32(4, ch::position), 0u); // a fade of 0 ends at the first update
    EXPECT_EQ(count(h2), 0u);
}

// The frame system's pre-reset stop: every channel gets the shortest fade, and with no driver
// update to end them (no audio thread here) the wait gives up instead of spinning for ever.
TEST_F(SoundDriver, ThePreResetStopFadesEveryChannelAndItsWaitIsBounded) {
    load_sounds({held_note()});
    const std::uint32_t h = start(0);
    update();
    ASSERT_EQ(count(h), 1u);
    call(func_800039A4, {});
    EXPECT_EQ(count(h), 1u); // still running: only an update ends it
    update();
    EXPECT_EQ(count(h), 0u);
}

TEST_F(SoundDriver, PitchIsSentAsARatioAndTooHighARatioSilencesTheNote) {
    // 20 semitones up is a ratio of 2^(20 / 12), about 3.17, which is over the limit of 2. The
    // driver then sends 2.0 and sets the velocity to 0, so the note is silent instead of sounding
    // at the wrong pitch.
    load_sounds({held_note(0x7F, 0, note_c), held_note(0x7F, 0, note_c - 12), held_note(0x7F, 0, note_c + 20)});
    start(0);
    start(1);
    start(2);
    update();
    EXPECT_EQ(posted(4, update_pitch), std::vector<std::uint32_t>{bits(1.0f)});
    const auto octave_down = posted(5, update_pitch);
    ASSERT_EQ(octave_down.size(), 1u);
    // The octave is compared with a tolerance because its ratio is computed, whereas the unity
    // ratio has to match bit for bit.
    EXPECT_NEAR(tvn2::f32_from_bits(octave_down[0]), 0.5f, 1e-4f);
    EXPECT_EQ(posted(6, update_pitch), std::vector<std::uint32_t>{bits(2.0f)});
    EXPECT_EQ(field8(6, ch::velocity), 0u);
    EXPECT_EQ(field16(6, ch::volume_sent), 0u);
    update();
    EXPECT_TRUE(posted(4, update_pitch).empty()); // unchanged: not sent again
}

TEST_F(SoundDriver, PanIsTheScaledNotePanAndMonoSendsTheCentre) {
    // The stream's pan of 200 is halved to 100 and scales the start's pan. With 255 the product
    // exceeds 127 and is masked, not clamped, which is how 199 ends up as 71.
    load_sounds({{cat({full_envelope(), stream({cmd::note_pan, 200, note_c, 0x7F, cmd::end})})}});
    start(0, 128, 255);
    update();
    EXPECT_EQ(posted(4, update_pan), std::vector<std::uint32_t>{71u}); // (255 x 100) >> 7 = 199, & 0x7F
    write_u32(snd::mono_flag, 1);
    // In stereo this start would give (128 x 100) >> 7 = 100, so the 64 below comes from the mono
    // flag and not from the pan values.
    start(0, 128, 128);
    update();
    EXPECT_EQ(posted(5, update_pan), std::vector<std::uint32_t>{64u});
}

TEST_F(SoundDriver, NegativeVolumesAreSilenceNotFullVolume) {
    load_sounds({held_note()});
    // 0xFF80 is -128 as a signed 16-bit volume. The sound still starts and posts a volume, but 0.
    // Distant positional sounds rely on this, since their volume is allowed to go negative.
    start(0, 0xFF80);
    update();
    EXPECT_EQ(posted(4, update_volume), std::vector<std::uint32_t>{0u});
}

TEST_F(SoundDriver, NoteEventsReadVelocityAndVariableDurations) {
    // With velocity bytes on, 0x90 has the top bit set: 16 becomes the standing velocity and the
    // velocity bytes are turned off again. The second note is therefore followed directly by its
    // duration, 0x81 0x00, which is (1 << 8) + 0 = 256 units.
    load_sounds({{cat(
        {full_envelope(), stream({cmd::velocity_on, note_c, 0x90, 0x18, note_c, 0x81, 0x00, 0x60, 0x7F, cmd::end})})}});
    start(0);
    update();
    EXPECT_EQ(field8(4, ch::velocity), 16u);
    EXPECT_EQ(field8(4, ch::standing_velocity), 16u);
    EXPECT_EQ(field8(4, ch::velocity_bytes), 0u);
    EXPECT_EQ(field16(4, ch::duration), 24u);
    EXPECT_EQ(field32(4, ch::next_event), 24u * 256);
    update(15); // 16 x 409 > 24 x 256: the second note, without a velocity byte
    EXPECT_EQ(field16(4, ch::duration), 256u);
    EXPECT_EQ(field8(4, ch::velocity), 16u);
    // The second note starts at the nominal end of the first, 24 x 256 = 6144, and not at the
    // clock value that triggered it, 16 x 409 = 6544. The rounding to whole updates therefore does
    // not add up from note to note.
    EXPECT_EQ(field32(4, ch::note_start), 24u * 256);
    // The eight bytes of the envelope command come first, then seven: the velocity command, three
    // bytes for the first note and three for the second. The position has to rest on the 0x60 that
    // follows.
    EXPECT_EQ(field32(4, ch::position), read_u32(table_ + 0x18) + 8 + 7); // at the rest
}

TEST_F(SoundDriver, AReleaseLeadReleasesBeforeTheNextEvent) {
    load_sounds({{cat({full_envelope(), stream({cmd::release_lead, 4, note_c, 20, cmd::end})})}});
    start(0);
    update();
    // Times are kept in 1/256 units, so the release is due at 16 x 256 = 4096. Ten updates reach
    // 4090 and the eleventh 4499, still short of the next event at 20 x 256 = 5120. Phases from 4
    // up are the release.
    EXPECT_EQ(field32(4, ch::release_time), 16u * 256); // 20 - 4 units
    update(9);                                          // clock 4090
    EXPECT_LT(field8(4, ch::phase), 4u);
    update(); // clock 4499
    EXPECT_GE(field8(4, ch::phase), 4u);
}

TEST_F(SoundDriver, TempoCommandsSetTheTempoOfTheChannelOrOfTheWholeSequence) {
    // Commands take no time, so both tempo commands run in one update and the last one wins: 24576
    // x 200 / 120 / 60 = 682.
    load_sounds({{stream({cmd::tempo, 120, cmd::tempo, 200, note_c, 0x7F, cmd::end})}});
    start(0);
    update();
    EXPECT_EQ(field16(4, ch::tempo), 682u); // an effect: unscaled, this channel only
    setup_driver(28, 50);
    const std::uint32_t fx = place(build_table({{stream({cmd::tempo, 120, note_c, 0x7F, cmd::end})}}, {0}));
    call(func_80024468, {fx});
    start(0);
    update();
    EXPECT_EQ(field16(4, ch::tempo), 491u);

    setup_driver(28, 60);
    Sequence s;
    s.conductor = stream({cmd::tempo, 200, 0x60, 0x40, 0x7F, cmd::end});
    s.tracks = {{stream({0x60, 0x40, 0x7F, cmd::end})}, {stream({0x60, 0x40, 0x7F, cmd::end})}};
    s.wave_map = {0};
    const std::uint32_t seq = place(build_sequence(s));
    const std::uint32_t h = call(func_80023944, {seq});
    // The scale is set before the conductor's tempo command has run. The command must store 682 as
    // the base on the conductor and on both tracks and apply the scale to each: 682 x 64 >> 7 =
    // 341.
    call(func_800240F4, {h, 64});
    update();
    for (std::uint32_t i : {0u, 4u, 5u}) {
        EXPECT_EQ(field16(i, ch::base_tempo), 682u) << i;
        EXPECT_EQ(field16(i, ch::tempo), 341u) << i;
    }
}

TEST_F(SoundDriver, LoopsPlayTheirBodyCountTimesOrForever) {
    // Counts 0 and 0xFF both mean for ever, and any other count is the total number of passes, not
    // the repeats after the first. The body lasts 2 x 256 = 512 clock steps, so 60 updates of 409
    // leave room for about 47 notes, well over the 20 required.
    struct Case {
        std::uint8_t count;
        int notes; // -1: still playing after 60 updates
    } cases[] = {{3, 3}, {1, 1}, {0, -1}, {0xFF, -1}};
    for (const Case& c : cases) {
        // A fresh driver for each case puts the sound on channel 4 again and drops a loop that
        // would otherwise still be playing from the case before.
        setup_driver(28, 60);
        load_sounds({{cat({full_envelope(), stream({cmd::loop_start, c.count, note_c, 2, cmd::loop_end, cmd::end})})}});
        const std::uint32_t h = start(0);
        int starts = 0;
        for (int u = 0; u < 60; ++u) {
            update();
            starts += static_cast<int>(posted(4, update_start).size());
        }
        if (c.notes < 0) {
            EXPECT_EQ(count(h), 1u) << int(c.count);
            EXPECT_GT(starts, 20) << int(c.count);
        } else {
            EXPECT_EQ(count(h), 0u) << int(c.count); // the end command freed the handle
            EXPECT_EQ(starts, c.notes) << int(c.count);
        }
    }
}

TEST_F(SoundDriver, LoopStacksKeepFourLevelsAndALoopEndWithoutALoopFallsThrough) {
    const std::uint32_t k = channel(5);
    const std::uint32_t at = place(Bytes{9, 9, 9, 9, 9, 9});
    // Each loop start consumes one count byte and returns the position after it. The fifth start
    // has to consume its byte as well even though it is not stored, or the stream would go on
    // reading from the wrong place.
    for (std::uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(call(func_800268A4, {k, at + i}), at + i + 1);
    }
    EXPECT_EQ(field8(5, ch::loop_depth), 4u);
    EXPECT_EQ(field32(5, ch::loop_position + 12), at + 4); // the fourth start; the fifth ignored
    EXPECT_EQ(field32(5, ch::loop_bend), 0u);              // the record past the four levels is untouched
    // The reset empties the loop stack. A loop end then has no record to return to and has to give
    // back the position it got, without changing a single byte of the channel.
    call(func_80025BA0, {k});
    const Bytes before = read_bytes(k, snd::channel_size);
    EXPECT_EQ(call(func_800235BC, {k, at}), at);
    EXPECT_EQ(read_bytes(k, snd::channel_size), before);
}

TEST_F(SoundDriver, EnvelopeIndexesOfOneAndTwoBytes) {
    Sequence s;
    // 257 entries make index 256 valid, the first that needs a second byte. The start level i % 97
    // tells the entries apart: entry 5 has 5 and entry 256 has 62, so a wrongly decoded index
    // shows up as a wrong level.
    for (int i = 0; i < 257; ++i) {
        s.envelopes.push_back(
            {static_cast<std::uint8_t>(i == 5 ? 0 : 4), static_cast<std::uint8_t>(i % 97), 2, 100, 4, 50, 10});
    }
    s.wave_map = {0};
    const std::uint32_t h = place(build_sequence(s));
    const std::uint32_t table = h + read_u32(h + 0x18);
    // The sequence is never started here, so its envelope offset is turned into an address by
    // hand, as the routine reads the table through the channel's sequence.
    write_u32(h + 0x18, table); // as relocated
    const std::uint32_t k = channel(5);
    write_u32(k + ch::sequence, h);
    // A first byte with the top bit set supplies the high seven bits: 0x81 0x00 is 256, and 0x80
    // 0x05 is 5 in its longer form. For entry 256 the attack slope is (100 - 62) / 2 = 19.
    for (const auto& [bytes, entry] :
         {std::pair{Bytes{0x05}, 5u}, {Bytes{0x80, 0x05}, 5u}, {Bytes{0x81, 0x00}, 256u}}) {
        const std::uint32_t at = place(bytes);
        EXPECT_EQ(call(func_80023470, {k, at}), at + bytes.size());
        EXPECT_EQ(field8(5, ch::start_level), entry % 97) << entry;
        EXPECT_FLOAT_EQ(fieldf(5, ch::attack_slope), static_cast<float>(100 - static_cast<int>(entry % 97)) / 2.0f);
        EXPECT_FLOAT_EQ(fieldf(5, ch::release_slope), 0.1f);
        EXPECT_EQ(field32(5, ch::step_factor), entry == 5 ? 1024u : 256u); // step length 0 acts as 1
    }
}

TEST_F(SoundDriver, NotesOnChannelsWithoutAVoiceOnlyTakeTime) {
    Sequence s;
    // Music streams have a velocity byte in every note, here 0x40, without needing the velocity
    // command that effects use.
    s.conductor = cat({full_envelope(), stream({note_c, 0x40, 10, note_c, 0x40, 10, cmd::end})});
    s.wave_map = {0};
    const std::uint32_t seq = place(build_sequence(s));
    call(func_80023944, {seq});
    update(8);
    // Eight updates give a clock of 3272, past the first note's end at 2560, so the next event has
    // moved to 5120. The notes were timed although a conductor channel has no voice to play them.
    EXPECT_GT(field32(0, ch::next_event), 10u * 256);
    EXPECT_EQ(field8(0, ch::voice_active), 0u);
    EXPECT_EQ(field32(0, ch::pending_wave), 0u);
    for (std::uint32_t i = 4; i < 28; ++i) {
        EXPECT_TRUE(posts(i).empty()) << i;
    }
}

TEST_F(SoundDriver, ASubSoundJoinsItsParentAndDoesNothingOnAMusicChannel) {
    // The sub-sound takes the parent's handle, so stopping the handle stops both. Its priority is
    // the parent's plus one, 3 + 1 = 4, although its own table entry says 0.
    load_sounds({{stream({cmd::sub_sound, 1, note_c, 0x7F, cmd::end}), 3}, held_note()});
    const std::uint32_t h = start(0);
    update();
    EXPECT_EQ(count(h), 2u);
    EXPECT_EQ(field32(5, ch::priority), 4u);
    EXPECT_EQ(field32(4, ch::priority), 3u);

    const std::uint32_t k = channel(10);
    write_u32(k + ch::sequence, 0x80456780u);
    // The id takes two bytes here. On a music channel the command must still step over both, or
    // the rest of the stream would be misread, and it must not use up a handle.
    const std::uint32_t at = place(Bytes{0x81, 0x01});
    const std::uint32_t next = read_u32(snd::next_handle);
    EXPECT_EQ(call(func_80026B74, {k, at}), at + 2);
    EXPECT_EQ(read_u32(snd::next_handle), next);
}

TEST_F(SoundDriver, RandomValuesStayWithinHalfTheRange) {
    EXPECT_EQ(call(func_80025B0C, {0}), 0u);
    EXPECT_EQ(call(func_80025B0C, {1}), 0u);
    // The starting values lie outside the possible range, so the first draw replaces both. The
    // final low < high then fails only if every draw was the same.
    int low = 100, high = -100;
    for (int i = 0; i < 200; ++i) {
        const auto v = static_cast<std::int32_t>(call(func_80025B0C, {100}));
        EXPECT_GE(v, -50);
        EXPECT_LT(v, 50);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_LT(low, high);
}

// --- Sequence player ----------------------------------------------------------------------------

TEST_F(SoundDriver, SequencesTakeChannelsByTheirRules) {
    Sequence s;
    s.conductor = stream({0x60, 0x40, 0x7F, cmd::end});
    s.tracks = {{stream({0x60, 0x40, 0x7F, cmd::end})},
                {stream({0x60, 0x40, 0x7F, cmd::end})},
                {stream({0x60, 0x40, 0x7F, cmd::end})}};
    s.wave_map = {0};
    const Bytes image = build_sequence(s);
    const std::uint32_t a = place(image);
    // This entry starts the sequence held: bit 0 of the flags is the hold, and the conductor has
    // bit 1 as well. Conductors take channels 0 to 3 and tracks go from 4 up.
    const std::uint32_t h = call(func_80026134, {a});
    EXPECT_EQ(field32(0, ch::handle), h);
    EXPECT_EQ(field32(0, ch::flags), 3u);
    for (std::uint32_t i : {4u, 5u, 6u}) {
        EXPECT_EQ(field32(i, ch::handle), h) << i;
        EXPECT_EQ(field32(i, ch::flags), 1u) << i;
        EXPECT_EQ(field32(i, ch::sequence), a) << i;
    }
    EXPECT_EQ(field32(7, ch::handle), 0u);
    const std::uint32_t first_track = read_u32(read_u32(a + 0x0C));
    // The same header again: not relocated twice; a second conductor takes channel 1.
    const std::uint32_t h2 = call(func_80026134, {a});
    EXPECT_EQ(read_u32(read_u32(a + 0x0C)), first_track);
    EXPECT_EQ(field32(1, ch::handle), h2);
    EXPECT_EQ(field32(7, ch::handle), h2);
    update();
    EXPECT_EQ(field32(4, ch::clock), 0u); // held until resumed

    // Four effect channels of priorities 7, 3, 3, 9: a track takes the later 3.
    setup_driver(8, 60);
    const std::int32_t priorities[] = {7, 3, 3, 9};
    for (std::uint32_t i = 4; i < 8; ++i) {
        write_u32(channel(i) + ch::position, 0x80100000u);
        write_u32(channel(i) + ch::table, 0x80100000u);
        write_u32(channel(i) + ch::priority, static_cast<std::uint32_t>(priorities[i - 4]));
    }
    EXPECT_EQ(call(func_80025CDC, {a, 0}), 6u);

    // Every channel from 4 plays other tracks of the sequence: track 30 shares channel 10.
    setup_driver(28, 60);
    for (std::uint32_t i = 0; i < 28; ++i) {
        write_u32(channel(i) + ch::position, 0x80100000u);
        write_u32(channel(i) + ch::sequence, a);
        write_u32(channel(i) + ch::stream_start, 0x80100000u);
    }
    // Track 30's pointer differs from the stream start of every channel, so no channel already
    // plays it. The result is 4 + 30 mod 24 = 10. A track index of -1 asks for a conductor
    // channel, and the last of the four is shared.
    const std::uint32_t tracks31 = place(Bytes(4 * 31, 0));
    write_u32(a + 0x0C, tracks31);
    write_u32(tracks31 + 4 * 30, 0x80200000u);
    EXPECT_EQ(call(func_80025CDC, {a, 30}), 10u);
    EXPECT_EQ(call(func_80025CDC, {a, 0xFFFFFFFFu}), 3u);
}

TEST_F(SoundDriver, AMarkerOnTheConductorCallsTheGamesCallback) {
    // The callback has to be a plain function without captures, so the list it fills is static. It
    // outlives the test body, hence the clear, which keeps a repeated run from seeing old marks.
    static std::vector<std::pair<std::uint32_t, std::uint32_t>> marks;
    marks.clear();
    quorix::add_loaded_function(0x80700100u, [](std::uint8_t*, GuestContext* c) {
        marks.emplace_back(static_cast<std::uint32_t>(c->r4), static_cast<std::uint32_t>(c->r5));
    });
    call(func_80024578, {0x80700100u});
    Sequence s;
    s.conductor = stream({cmd::marker, 7, 0x81, 0x00, 0x60, 0x40, 0x7F, cmd::end});
    s.tracks = {{stream({cmd::marker, 8, 0, 0x60, 0x40, 0x7F, cmd::end})}};
    s.wave_map = {0};
    const std::uint32_t h = call(func_80023944, {place(build_sequence(s))});
    update();
    // Exactly one call is expected, with the handle and the marker number as the first two
    // arguments. The track's marker 8 runs in the same update and must not reach the callback.
    EXPECT_EQ(marks, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{h, 7}}));
}

TEST_F(SoundDriver, AStartAtAMarkerRunsTheStreamsSilentlyUpToIt) {
    Sequence s;
    // Marker 5 is reached after rests of 10 and 20 units, and on the first track after one note of
    // 30, so both streams must stop at the same clock. The 3 of marker 4 is not added while
    // searching.
    s.conductor = stream({cmd::tempo, 120, 0x60, 0x40, 10, cmd::marker, 4, 3, 0x60, 0x40, 20, cmd::marker, 5, 0x81,
                          0x00, 0x60, 0x40, 7, cmd::end});
    s.tracks = {{cat({full_envelope(), stream({note_c, 0x40, 30, cmd::marker, 5, 16, note_c, 0x40, 9, cmd::end})})},
                {stream({note_c, 0x40, 30, cmd::end})}};
    s.wave_map = {0};
    const std::uint32_t seq = place(build_sequence(s));
    const std::uint32_t write = read_u32(snd::ring_write);
    const std::uint32_t h = call(func_80023974, {seq, 5});
    EXPECT_EQ(read_u32(snd::ring_write), write + 1); // the resume
    EXPECT_EQ(field32(0, ch::clock), 30u * 256);     // both rests before the marker; the first marker skipped
    // The value after the sought marker is the wait until the next event: 0x81 0x00 is 256 units
    // on the conductor and 16 on the first track, both counted from the marker's clock.
    EXPECT_EQ(field16(0, ch::duration), 256u);
    EXPECT_EQ(field32(0, ch::next_event), 30u * 256 + 256u * 256);
    EXPECT_EQ(read_u8(field32(0, ch::position)), 0x60u);
    EXPECT_EQ(field32(4, ch::clock), 30u * 256);
    EXPECT_EQ(field16(4, ch::duration), 16u);
    EXPECT_EQ(read_u8(field32(4, ch::position)), note_c);
    EXPECT_EQ(field32(5, ch::position), 0u); // no marker: ran to its end
    EXPECT_EQ(field32(4, ch::handle), h);
    for (std::uint32_t i = 4; i < 28; ++i) {
        EXPECT_TRUE(posts(i).empty()) << i; // nothing sounded
    }
}

// --- Audio start --------------------------------------------------------------------------------

TEST_F(SoundDriver, TheAudioStartBringsUpTheDriver) {
    // TV type 0 is PAL at 50 updates a second and 1 is NTSC at 60. The microseconds per update are
    // 1000000 / rate, truncated to 16666 for 60.
    for (const auto& [tv, rate, usec] : {std::tuple{0u, 50u, 20000u}, {1u, 60u, 16666u}}) {
        const std::uint32_t cfg = 0x80660000u;
        const std::uint32_t bank = place(build_bank({unity_wave()}));
        const std::uint32_t table = place(build_table({held_note()}, {0}));
        write_words(cfg, {0, 24, tvn2::scheduler_record, 80, audio_testing::heap_block, audio_testing::heap_bytes, bank,
                          0x1000, table, 64, 256, 28800, 2048, 1, 256, 384, 0});
        write_preset(2000, {});
        write_u32(tvn2::tv_type_word, tv);
        write_u32(synth_driver_word, 0); // the fixture's stand-in synthesizer goes
        // The start creates threads, so it runs in a child process with their entries parked: no
        // audio thread can change the words while they are read. The child's memory is not shared,
        // so the results come back as printed text.
        const auto result = quorix_testing::run_in_child([&] {
            guestos::set_thread_entry_runner(tvn2_testing::parked_entry_runner);
            call(func_80023690, {cfg});
            const std::uint32_t voices = read_u32(snd::voices_word), array = read_u32(snd::channels_word);
            std::printf("n=%u rate=%u usec=%u voices=%u channels=%u ring=%u bank=%d table=%d client=%d v4=%d h=%u\n",
                        read_u32(snd::channel_count), read_u32(snd::updates_per_second), read_u32(snd::usec_per_update),
                        array - voices, read_u32(snd::ring_entries) - array, read_u32(snd::ring_count),
                        read_u32(snd::default_bank) == bank, read_u32(snd::default_table) == table,
                        read_u32(read_u32(synth_driver_word) + driver::clients) == snd::player,
                        read_u32(voices + sv::physical) != 0, read_u32(snd::next_handle));
            std::fflush(stdout);
        });
        ASSERT_EQ(result.exit_status, 0) << "signal " << result.signal << "\n" << result.out << result.err;
        char expected[256];
        // The configured 24 gives 28 channels, four more for the conductors. The block sizes are
        // 28 x 24 = 672 and 28 x 316 = 8848 bytes, and the first handle is 1 because 0 stands for
        // no sound.
        std::snprintf(expected, sizeof expected,
                      "n=28 rate=%u usec=%u voices=672 channels=8848 ring=64 bank=1 table=1 client=1 v4=1 h=1\n", rate,
                      usec);
        EXPECT_NE(result.out.find(expected), std::string::npos) << result.out;
    }
}

TEST_F(SoundDriver, GroupVolumesFollowTheirMask) {
    write_u16(snd::effect_volume, 1);
    write_u16(snd::other_volume, 2);
    // Bit 0 of the mask selects the effect volume and bit 1 the other. A mask of 0 must leave both
    // alone, and a mask of 2 must not touch the effects.
    call(func_80023918, {0, 0x1234});
    EXPECT_EQ(read_u16(snd::effect_volume), 1u);
    EXPECT_EQ(read_u16(snd::other_volume), 2u);
    call(func_80023918, {3, 0x1234});
    EXPECT_EQ(read_u16(snd::effect_volume), 0x1234u);
    EXPECT_EQ(read_u16(snd::other_volume), 0x1234u);
    call(func_80023918, {2, 0x10});
    EXPECT_EQ(read_u16(snd::effect_volume), 0x1234u);
    EXPECT_EQ(read_u16(snd::other_volume), 0x10u);
}

} // namespace
