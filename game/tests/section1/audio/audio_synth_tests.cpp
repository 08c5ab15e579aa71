// The synthesizer's set-up and reverb presets, voice allocation and stealing, the parameter
// updates and what they do when applied, and the effect unit's constructor and handler.
#include "tvn2/audio.h"

#include "support/audio_test_support.h"

#include <cmath>

namespace {

using namespace audio_testing;

// Two layers of voice meet here: the sound driver's 28-byte SynthVoice records, which the tests
// place themselves, and the physical voices the synthesizer owns. Allocation links one to the
// other, and a steal breaks the link again. Tests write their preset before build_synth, because
// the build reads it and sizes the reverb's memory from it.
class Synth : public AudioTest {
protected:
    // Takes the address of the head pointer, not the head itself, and the link's offset, since
    // voices and update records are linked through different fields. The cap of 10000 ends the
    // walk if a damaged list loops back on itself.
    std::uint32_t free_count(std::uint32_t head_word, std::uint32_t next_offset) const {
        std::uint32_t n = 0;
        for (std::uint32_t p = read_u32(head_word); p != 0 && n < 10000; p = read_u32(p + next_offset)) {
            ++n;
        }
        return n;
    }
    // A SynthVoice of the sound driver at `i`, allocated at `priority`; v0 of the allocation.
    std::uint32_t synth_voice(std::uint32_t i) const { return 0x80620000u + 28 * i; }
    // The configuration block is shared by all calls and rewritten each time. It starts 0x1000
    // bytes after the first SynthVoice, so indices up to 145 stay clear of it.
    std::uint32_t allocate(std::uint32_t i, std::int16_t priority, std::uint8_t unity = 0) {
        const std::uint32_t cfg = 0x80621000u;
        write_u16(cfg + vc::priority, static_cast<std::uint16_t>(priority));
        write_u16(cfg + vc::effect_bus, 0);
        write_u8(cfg + vc::unity, unity);
        return call(func_8002A430, {synth_voice(i), cfg});
    }
    std::uint32_t physical(std::uint32_t i) const { return read_u32(synth_voice(i) + sv::physical); }
    // The pending updates of a physical voice as (type, time, data, data2).
    std::vector<std::array<std::int32_t, 4>> pending(std::uint32_t pv) const {
        std::vector<std::array<std::int32_t, 4>> out;
        // The link is the first word of an update. The cap of 64 stops a looping list from hanging
        // the test.
        for (std::uint32_t u = read_u32(pv + pv::first_pending); u != 0 && out.size() < 64; u = read_u32(u)) {
            out.push_back({static_cast<std::int16_t>(read_u16(u + param::type)),
                           static_cast<std::int32_t>(read_u32(u + param::time)),
                           static_cast<std::int32_t>(read_u32(u + param::data)),
                           static_cast<std::int32_t>(read_u32(u + param::data2))});
        }
        return out;
    }
};

TEST_F(Synth, TheStartUpConfigurationBuildsTwentyFourVoicesAndTheReverb) {
    write_preset(1000, {{.input = 0, .output = 200, .feedback = 0x1000, .feed_forward = -0x2000, .gain = 0x3000}});
    build_synth();
    EXPECT_EQ(read_u32(installed_synth), synth_record);
    EXPECT_EQ(driver(), synth_record);
    EXPECT_EQ(read_u32(reverb_driver_word), synth_record);
    EXPECT_EQ(read_u8(synth_config_addr + synth_config::effect_type), 6u);
    EXPECT_EQ(read_u32(synth_config_addr + synth_config::preset), startup_preset);
    EXPECT_EQ(read_u32(driver() + driver::voice_count), 24u);
    EXPECT_EQ(read_u32(driver() + driver::step_samples), 184u);
    EXPECT_EQ(read_u32(driver() + driver::rate), 28805u);
    EXPECT_EQ(read_u32(main_bus() + bus::count), 24u);
    EXPECT_EQ(free_count(driver() + driver::free_voices, link::next), 24u);
    // Each new voice is pushed at the head of the free list, so the list runs from voice 23 down
    // to voice 0.
    EXPECT_EQ(read_u32(driver() + driver::free_voices), voice(23)); // the last created is first
    EXPECT_EQ(free_count(driver() + driver::free_params, param::next), 256u);
    EXPECT_EQ(read_u32(read_u32(driver() + driver::output) + output_routine), dry_and_reverb_routine);
    EXPECT_EQ(read_u32(voice(0) + pv::dma_routine), sample_dma_routine);
    EXPECT_FLOAT_EQ(read_f32(voice(0) + pv::pitch), 1.0f);
    EXPECT_EQ(read_u32(voice(0) + pv::decoder_first), 1u);
    EXPECT_EQ(read_u16(voice(0) + pv::volume), 1u);

    const std::uint32_t e = unit();
    EXPECT_EQ(read_u32(main_bus() + bus::effect_slot0), e);
    EXPECT_EQ(read_u32(e + fx::handler), reverb_parameter_routine);
    EXPECT_EQ(read_u8(e + fx::section_count), 1u);
    EXPECT_EQ(read_u32(e + fx::length), 1000u);
    // The delay line is circular, and writing begins at its base.
    EXPECT_EQ(read_u32(e + fx::write), read_u32(e + fx::base));
    const std::uint32_t s = read_u32(e + fx::sections);
    EXPECT_EQ(read_u32(s + section::output), 200u);
    EXPECT_EQ(read_u16(s + section::feedback), 0x1000u);
    // The coefficient is a signed 16-bit value, so -0x2000 reads back as 0xE000.
    EXPECT_EQ(read_u16(s + section::feed_forward), 0xE000u);
    EXPECT_EQ(read_u16(s + section::gain), 0x3000u);
    EXPECT_EQ(read_u32(s + section::resampler), 0u); // no chorus
    EXPECT_EQ(read_u32(s + section::low_pass), 0u);  // no low-pass

    // The same heap figure before and after shows that the repeated call allocated nothing.
    const std::uint32_t heap_used = call(func_80027EEC, {});
    call(func_80026D50, {0x80630000u, synth_config_addr}); // a second installation does nothing
    EXPECT_EQ(driver(), synth_record);
    EXPECT_EQ(call(func_80027EEC, {}), heap_used);
}

TEST_F(Synth, ChorusAndLowPassSectionsShareTheirFilters) {
    write_preset(2000, {{.input = 100, .output = 300, .chorus_rate = 1000, .chorus_depth = 50, .low_pass = 0x2000},
                        {.input = 500, .output = 400, .chorus_rate = 500, .low_pass = 0x100}});
    build_synth();
    const std::uint32_t s = read_u32(unit() + fx::sections);
    const std::uint32_t r = read_u32(shared_resampler);
    // Both sections point at one resampler record and so share its state too. Rate, phase and
    // depth stay separate in each section.
    EXPECT_EQ(read_u32(s + section::resampler), r);
    EXPECT_EQ(read_u32(s + section::size + section::resampler), r);
    EXPECT_EQ(read_u32(r + resampler::state), read_u32(shared_resampler_state));
    EXPECT_EQ(read_u32(r + resampler::first), 1u);
    // The increment is the phase added for each output sample. A rate of 1000 gives 2 / 28805.
    EXPECT_FLOAT_EQ(read_f32(s + section::increment), static_cast<float>(2.0 / 28805.0));
    EXPECT_FLOAT_EQ(read_f32(s + section::phase), 1.0f);
    EXPECT_FLOAT_EQ(read_f32(s + section::depth), 10.0f);                // 50 / 1000 x 200
    // This section names a rate but no depth. It still gets the resampler, with a modulation of
    // zero.
    EXPECT_FLOAT_EQ(read_f32(s + section::size + section::depth), 0.0f); // depth 0
    // The second section's taps run backwards: the span converts as an unsigned number.
    write_preset(2000, {{.input = 500, .output = 400, .chorus_rate = 500, .chorus_depth = 1000}});
    // Loads preset 0 again into the unit that already exists, so the section address read earlier
    // stays valid.
    call(func_80027540, {0});
    // The span is 400 - 500 = -100, which as an unsigned 32-bit number is 4294967296 - 100. The
    // depth of 1000 / 1000 then multiplies it by one.
    EXPECT_FLOAT_EQ(read_f32(s + section::depth), static_cast<float>(4294967196.0));

    // The last low-pass configured wins the shared record: cutoff 0x2000 first.
    write_preset(2000, {{.input = 0, .output = 8, .low_pass = 0x2000}});
    call(func_80027540, {0});
    const std::uint32_t lp = read_u32(shared_low_pass);
    EXPECT_EQ(read_u32(s + section::low_pass), lp);
    EXPECT_EQ(read_u32(lp + low_pass::state), read_u32(shared_low_pass_state));
    EXPECT_EQ(read_u16(lp + low_pass::gain), 0x3000u);
    EXPECT_EQ(read_u32(lp + low_pass::first), 1u);
    // A cutoff of 0x2000 is a quarter of 0x8000. The first eight entries stay 0, the ninth is a
    // quarter of 0x4000, and each one after it is a quarter of the one before, down to 1 and then
    // 0 by truncation. The gain of 0x3000 is what remains of 0x4000 after taking off 0x1000.
    const std::uint16_t expected[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0x1000, 1024, 256, 64, 16, 4, 1, 0};
    for (std::uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(read_u16(lp + low_pass::coefficients + 2 * i), expected[i]) << i;
    }
}

TEST_F(Synth, APresetWithNoSectionsStillClearsTheDelayLine) {
    write_preset(300, {{.input = 0, .output = 100}});
    build_synth();
    const std::uint32_t line = read_u32(unit() + fx::base);
    // Fills the line with a nonzero pattern first, so the zeros found later can only come from
    // loading the preset.
    for (std::uint32_t i = 0; i < 300; ++i) {
        write_u16(line + 2 * i, 0x1234);
    }
    write_preset(300, {});
    EXPECT_EQ(call(func_80027540, {0}), 0u);
    EXPECT_EQ(read_u8(unit() + fx::section_count), 0u);
    for (std::uint32_t i = 0; i < 300; ++i) {
        ASSERT_EQ(read_u16(line + 2 * i), 0u) << i;
    }
    // Loading a preset, even an empty one, leaves the unit connected to the main bus.
    EXPECT_EQ(read_u32(unit() + filter::source), main_bus());
}

TEST_F(Synth, PresetIndicesOutsideTheTableAreRefused) {
    write_preset(300, {{.input = 0, .output = 100}});
    build_synth();
    // The table holds one preset, so 1 is the first index past its end. The last two values are
    // negative when read as signed, and a check against the upper bound alone would let them
    // through if it compared signed numbers.
    for (const std::uint32_t index : {1u, 2u, 0xFFFFFFFFu, 0x80000000u}) {
        EXPECT_EQ(call(func_80027540, {index}), 1u) << index;
    }
    // A refused index leaves the unit with no source, unlike an accepted preset, which connects it
    // to the main bus.
    EXPECT_EQ(read_u32(unit() + filter::source), 0u);
}

TEST_F(Synth, APresetLongerThanTheSharedBlocksIsCutToThem) {
    write_preset(300, {{.input = 0, .output = 100}});
    build_synth();
    // This is the next free heap address, just past everything the build allocated. A marker there
    // catches a write that runs over the end.
    const std::uint32_t after = read_u32(audio_heap + heap::current);
    write_u32(after, 0xCAFEF00Du);
    // The blocks were sized by the first preset, for 300 samples and one section. This one asks
    // for more of both, and each is cut down separately.
    write_preset(5000, {{.input = 0, .output = 100}, {.input = 0, .output = 100}});
    call(func_80027540, {0});
    EXPECT_EQ(read_u32(unit() + fx::length), 300u);
    EXPECT_EQ(read_u8(unit() + fx::section_count), 1u);
    EXPECT_EQ(read_u32(after), 0xCAFEF00Du);
}

TEST_F(Synth, UpdatesAreStampedAndQueuedInOrderAndDroppedWithoutAVoice) {
    write_preset(300, {});
    build_synth();
    EXPECT_EQ(allocate(0, 80), 1u);
    const std::uint32_t pv = physical(0);
    // Updates are stamped with the driver's current time, so a chosen value here must appear in
    // all six.
    write_u32(driver() + driver::param_time, 0x40);
    call(func_8002A620, {synth_voice(0), 200});   // effect amount: sent as 127
    call(func_8002A6C0, {synth_voice(0), 0x1C8}); // pan byte 0xC8: clamped to 127
    // The value is the bit pattern of 0.5f, and the update carries it unchanged.
    call(func_8002A750, {synth_voice(0), 0x3F000000u});
    call(func_8002A7E0, {synth_voice(0), 0x7FFF, 3333});
    call(func_8002A890, {synth_voice(0), 0x80640000u});
    call(func_8002A920, {synth_voice(0)});
    const std::vector<std::array<std::int32_t, 4>> expected = {{16, 0x40, 127, 0},
                                                               {12, 0x40, 127, 0},
                                                               {7, 0x40, 0x3F000000, 0},
                                                               {11, 0x40, 0x7FFF, 96},
                                                               {14, 0x40, static_cast<std::int32_t>(0x80640000u), 0},
                                                               {15, 0x40, 0, 0}};
    EXPECT_EQ(pending(pv), expected);
    // Six updates have left the pool of 256 and stay out until a frame applies them.
    EXPECT_EQ(free_count(driver() + driver::free_params, param::next), 250u);
    write_u32(synth_voice(1) + sv::physical, 0);
    call(func_8002A920, {synth_voice(1)}); // no physical voice: nothing
    EXPECT_EQ(free_count(driver() + driver::free_params, param::next), 250u);
}

TEST_F(Synth, AppliedUpdatesSetVolumeRampPanAndEffect) {
    write_preset(300, {});
    build_synth();
    add_client();
    allocate(0, 80);
    const std::uint32_t pv = physical(0);
    // 3333 microseconds at 28805 Hz is 96 samples, more than half of a 184-sample step, and the
    // ramp becomes one step long.
    call(func_8002A7E0, {synth_voice(0), 0x7FFF, 3333}); // 96 samples: one whole step
    call(func_8002A6C0, {synth_voice(0), 200});
    call(func_8002A620, {synth_voice(0), 0});
    frame(184);
    // The requested volume is squared and shifted right by 15: 0x7FFF gives 0x7FFE, and 0x4000
    // further down gives 0x2000.
    EXPECT_EQ(read_u16(pv + pv::volume), 0x7FFEu);
    EXPECT_EQ(read_u32(pv + pv::segment_length), 184u);
    EXPECT_EQ(read_u16(pv + pv::pan), 127u);
    EXPECT_EQ(read_u16(pv + pv::dry), 0u);      // table[0]
    EXPECT_EQ(read_u16(pv + pv::wet), 0x7FFFu); // table[127]
    EXPECT_EQ(pending(pv).size(), 0u);
    // Applied updates go back to the pool, so it is full again.
    EXPECT_EQ(free_count(driver() + driver::free_params, param::next), 256u);
    // 80 samples is less than half a step. The ramp has no length and the new volume holds at
    // once.
    call(func_8002A7E0, {synth_voice(0), 0x4000, 2777}); // 80 samples: an immediate change
    frame(184);
    EXPECT_EQ(read_u32(pv + pv::segment_length), 0u);
    EXPECT_EQ(read_u16(pv + pv::volume), 0x2000u);
}

TEST_F(Synth, AllocationTakesFreeVoicesAndThenStealsTheLastOneNotFading) {
    write_preset(300, {});
    build_synth();
    for (std::uint32_t i = 0; i < 24; ++i) {
        ASSERT_EQ(allocate(i, 80), 1u);
        // A voice taken from the free list has nothing to fade out, so its updates need no delay.
        EXPECT_EQ(read_u32(physical(i) + pv::offset), 0u);
    }
    EXPECT_EQ(read_u32(driver() + driver::free_voices), 0u);
    // A steal needs an owner whose priority is no higher than the request's. Here 79 meets only
    // 80s and fails, while an equal 80 succeeds below.
    EXPECT_EQ(allocate(30, 79), 0u); // every owner has a higher priority
    EXPECT_EQ(physical(30), 0u);

    write_u32(driver() + driver::param_time, 0x100);
    EXPECT_EQ(allocate(24, 80), 1u);
    // Voices join the in-use list at its head, so the last in list order is the first taken.
    const std::uint32_t stolen = physical(24);
    // The old owner's link is cleared, so updates it sends later find no physical voice and are
    // dropped.
    EXPECT_EQ(read_u32(synth_voice(0) + sv::physical), 0u);
    EXPECT_EQ(read_u32(stolen + pv::owner), synth_voice(24));
    // 552 is three steps of 184 samples. The new owner's updates are pushed back by this much,
    // which leaves time for the old sound to end.
    EXPECT_EQ(read_u32(stolen + pv::offset), 552u);
    // Type 11 ramps the volume to 0 over 368 samples, two steps. Type 15 stops the voice at 552,
    // one step after the fade is done.
    const std::vector<std::array<std::int32_t, 4>> expected = {{11, 0x100, 0, 368}, {15, 0x100 + 552, 0, 0}};
    EXPECT_EQ(pending(stolen), expected);
    // The next steal passes over the fading voice.
    EXPECT_EQ(allocate(25, 80), 1u);
    // SynthVoice 1 loses its voice, as the next oldest allocation after SynthVoice 0.
    EXPECT_EQ(read_u32(synth_voice(1) + sv::physical), 0u);
    EXPECT_NE(physical(25), stolen);
}

TEST_F(Synth, ReleasedVoicesReturnToTheFreeListAtTheEndOfTheFrame) {
    write_preset(300, {});
    build_synth();
    allocate(0, 80);
    const std::uint32_t pv = physical(0);
    // Releasing only moves the voice to the released list. It reaches the free list when
    // func_8002ADBC runs.
    call(func_8002AE1C, {pv});
    EXPECT_EQ(read_u32(driver() + driver::released_voices), pv);
    // The free list still holds 23 voices here, so getting pv back shows which list is tried
    // first.
    EXPECT_EQ(allocate(1, 80), 1u); // a released voice is taken first
    EXPECT_EQ(physical(1), pv);
    call(func_8002AE1C, {pv});
    call(func_8002ADBC, {});
    EXPECT_EQ(read_u32(driver() + driver::released_voices), 0u);
    EXPECT_EQ(read_u32(driver() + driver::free_voices), pv);
}

TEST_F(Synth, SettingAnAdpcmWaveLoadsItsBookAndLoop) {
    write_preset(300, {});
    build_synth();
    const std::uint32_t wave_table = 0x80650000u, loop = 0x80650100u, book_rec = 0x80650200u;
    write_words(wave_table, {0x00123450, 100, 0, loop, book_rec});
    // The loop record is start, end and count, followed by 32 bytes of decoder state, which the
    // loop below fills with distinct words.
    write_words(loop, {16, 90, 0xFFFFFFFFu});
    for (std::uint32_t i = 0; i < 8; ++i) {
        write_u32(loop + 12 + 4 * i, 0x11110000u + i);
    }
    write_words(book_rec, {2, 4});
    const std::uint32_t v = voice(0);
    call(func_800294B8, {v, update_wave, wave_table});
    // 100 bytes are cut to 11 whole ADPCM frames of 9 bytes.
    EXPECT_EQ(read_u32(wave_table + wave::length), 99u);
    // Order 2 x 4 predictors x 16 bytes.
    EXPECT_EQ(read_u32(v + pv::book_size), 128u);
    EXPECT_EQ(read_u32(v + pv::next_byte), 0x00123450u);
    EXPECT_EQ(read_u32(v + pv::loop_end), 90u);
    EXPECT_EQ(read_u32(v + pv::loop_count), 0xFFFFFFFFu);
    // Offset 28 is the last of the eight state words, so a copy that stopped short would fail
    // here.
    EXPECT_EQ(read_u32(read_u32(v + pv::loop_state) + 28), 0x11110007u);
    // Moves the count and position away from their starting values, so that the reset has
    // something to restore.
    write_u32(v + pv::loop_count, 0);
    write_u32(v + pv::position, 50);
    call(func_80028C18, {v, 4, 0}); // reset: back to the start, loop count again
    EXPECT_EQ(read_u32(v + pv::position), 0u);
    EXPECT_EQ(read_u32(v + pv::loop_count), 0xFFFFFFFFu);
    EXPECT_EQ(read_u32(v + pv::running), 0u);
}

TEST_F(Synth, TimesConvertThroughTheOutputRate) {
    write_preset(300, {});
    build_synth();
    EXPECT_EQ(call(func_8002AEA4, {3333}), 96u);
    // 2777 microseconds is 79.99 samples, so plain truncation would give 79. func_8002AE54 returns
    // the full second as exactly 28805.
    EXPECT_EQ(call(func_8002AEA4, {2777}), 80u);
    EXPECT_EQ(call(func_8002AE54, {1000000}), 28805u);
}

TEST_F(Synth, TheSecondSetUpTakesItsPresetFromTheEffectType) {
    write_preset(300, {{.input = 0, .output = 64}}, tvn2::audio::second_presets::kind_3);
    write_u32(preset_count_word, 0);
    const std::uint32_t c = synth_config_addr;
    // The fifth word is the return value of func_800275A0, so that routine has run before the
    // synthesizer is built.
    write_words(c, {24, 24, 256, 0, call(func_800275A0, {256, 384}), audio_heap, 28805});
    write_u8(c + synth_config::effect_type, 3);
    call(func_8002A360, {synth_record, c});
    EXPECT_EQ(read_u8(c + synth_config::effect_type), 3u);
    // This route does not register the reverb driver, unlike the start-up one, which stores the
    // record there.
    EXPECT_EQ(read_u32(reverb_driver_word), 0u);
    EXPECT_EQ(read_u32(unit() + fx::length), 300u);
    const std::uint32_t s = read_u32(unit() + fx::sections);
    EXPECT_EQ(read_u32(s + section::output), 64u);
    // The handler takes its value through a pointer. 13 with its low three bits cleared is 8.
    write_u32(0x80668000u, 13);
    call(func_80029C80, {unit(), 3, 0x80668000u}); // section 0's output, low three bits cleared
    EXPECT_EQ(read_u32(s + section::output), 8u);
    // Each section has eight parameter numbers, starting at 2. Number 10 is therefore the first of
    // section 1, and this preset has only section 0.
    call(func_80029C80, {unit(), 10, 0x80668000u}); // section 1 does not exist
    EXPECT_EQ(read_u32(s + section::size + section::input), 0u);
}

TEST_F(Synth, AVoiceRunningWithoutAWaveTableRendersNothing) {
    write_preset(300, {});
    build_synth();
    add_client();
    allocate(0, 80);
    // The flag is set by hand, because this voice has never been given a wave.
    write_u32(physical(0) + pv::running, 1);
    for (const auto& [w0, w1] : frame(184)) {
        EXPECT_NE(w0 >> 24, 0x01u);
        EXPECT_NE(w0 >> 24, 0x0Bu);
    }
}

// Builds the effect unit on its own, with no synthesizer around it. No output rate is available
// until a test supplies a driver record, which matters for changes to the chorus rate.
class EffectUnit : public AudioTest {
protected:
    static constexpr std::uint32_t unit_addr = 0x80660000u;
    // The configuration's preset pointer is filled in for every kind, but the selection below uses
    // it for kind 6 alone.
    void build(std::uint8_t kind) {
        write_u32(synth_config_addr + synth_config::rate, 32000);
        write_u8(synth_config_addr + synth_config::effect_type, kind);
        write_u32(synth_config_addr + synth_config::preset, 0x80670000u);
        call(func_8002C8D4, {unit_addr, synth_config_addr, audio_heap});
    }
    std::uint32_t section_addr(std::uint32_t k) const { return read_u32(unit_addr + fx::sections) + 40 * k; }
    // The handler returns 0 even when it ignores the parameter, so a test has to look at the
    // section to see whether anything changed.
    void set(std::uint32_t id, std::uint32_t value) {
        write_u32(0x80668000u, value);
        EXPECT_EQ(call(func_8002F0F8, {unit_addr, id, 0x80668000u}), 0u);
    }
};

TEST_F(EffectUnit, TheKindChoosesThePresetList) {
    write_preset(64, {{.input = 1}}, tvn2::audio::effect_presets::other);
    write_preset(64, {{.input = 2}, {.input = 3}}, 0x80670000u);
    write_preset(64, {{.input = 4}}, tvn2::audio::effect_presets::kind_1);
    // Each list starts with a different input value, so that value identifies the list that was
    // read. Kinds 0, 7 and 255 share the fallback list.
    const struct {
        std::uint8_t kind;
        std::uint32_t first_input, count;
    } cases[] = {{0, 1, 1}, {7, 1, 1}, {255, 1, 1}, {6, 2, 2}, {1, 4, 1}};
    for (const auto& c : cases) {
        build(c.kind);
        EXPECT_EQ(read_u8(unit_addr + fx::section_count), c.count) << int(c.kind);
        EXPECT_EQ(read_u32(section_addr(0) + section::input), c.first_input) << int(c.kind);
    }
    EXPECT_EQ(read_u32(unit_addr + filter::pull), tvn2::audio::std_synth::effect_pull);
    EXPECT_EQ(read_u32(unit_addr + filter::parameter), effect_set_source_routine);
    EXPECT_EQ(read_u32(unit_addr + filter::kind), 5u);
    EXPECT_EQ(read_u32(unit_addr + fx::handler), reverb_parameter_routine);
}

TEST_F(EffectUnit, TheHandlerChangesOneValueOfAnExistingSection) {
    write_preset(64, {{.input = 8, .output = 16}, {.input = 24, .output = 48, .low_pass = 0x100}},
                 tvn2::audio::effect_presets::other);
    build(0);
    set(0, 99);
    set(1, 99);
    // Numbers 0 and 1 come before the first section's range and change nothing.
    EXPECT_EQ(read_u32(section_addr(0) + section::input), 8u);
    set(2, 13); // section 0 input, low three bits cleared
    EXPECT_EQ(read_u32(section_addr(0) + section::input), 8u);
    set(3, 21);
    EXPECT_EQ(read_u32(section_addr(0) + section::output), 16u);
    set(10, 13); // section 1 input
    // The input was 24 before, so the rounded 8 is visibly the new value.
    EXPECT_EQ(read_u32(section_addr(1) + section::input), 8u);
    set(6, 0x12345);
    // The gain field is 16 bits wide and keeps only the low half of the value.
    EXPECT_EQ(read_u16(section_addr(0) + section::gain), 0x2345u);
    set(9, 0x2000); // section 0 has no low-pass: ignored
    EXPECT_EQ(read_u32(section_addr(0) + section::low_pass), 0u);
    set(17, 0x2000); // section 1's cutoff
    // The cutoff sets the filter up again, and 0x2000 gives a gain of 0x4000 - 0x1000.
    EXPECT_EQ(read_u16(read_u32(section_addr(1) + section::low_pass) + low_pass::gain), 0x3000u);
    const std::uint32_t after = read_u32(audio_heap + heap::current);
    write_u32(after, 0xCAFEF00Du);
    set(18, 0x7777); // section 2 does not exist
    // Number 18 is 2 + 8 x 2, the input of a third section. The marker past the allocated memory
    // shows that nothing was written there.
    EXPECT_EQ(read_u32(after), 0xCAFEF00Du);
    // A rate change with no standard synthesizer has no output rate to use: ignored.
    write_f32(section_addr(0) + section::increment, 0.25f);
    set(7, 1000);
    EXPECT_FLOAT_EQ(read_f32(section_addr(0) + section::increment), 0.25f);
    // A bare record with only its rate filled in is enough, once the driver word points at it.
    write_u32(0x80669000u + std_driver::rate, 32000);
    write_u32(std_driver_word, 0x80669000u);
    set(7, 1000);
    EXPECT_FLOAT_EQ(read_f32(section_addr(0) + section::increment), static_cast<float>(2.0 / 32000.0));
}

TEST_F(EffectUnit, TheModulationStepWrapsItsPhase) {
    write_f64(tvn2::audio::d_phase_bound, 2.0);
    write_f64(tvn2::audio::d_phase_period, 4.0);
    write_f64(tvn2::audio::d_phase_offset, 1.0);
    const std::uint32_t s = 0x80668100u;
    write_f32(s + section::phase, 1.0f);
    write_f32(s + section::increment, 0.01f);
    write_f32(s + section::depth, 10.0f);
    // The result is a float returned in f0, so the guest call object is used directly here.
    quorix_testing::GuestCall c(rdram);
    const float first = c.call(func_8002F87C, {s, 50}).f0; // phase 1.5: |1.5| - 1
    EXPECT_FLOAT_EQ(first, 5.0f);
    // The phase goes from 1.5 to 2.5, passes the bound of 2 and loses the period of 4. The output
    // is (|phase| - 1) x depth, a triangle wave between -10 and 10. Since 2 and -2 give the same
    // output, the wrap causes no jump.
    const float second = c.call(func_8002F87C, {s, 100}).f0; // 2.5 wraps to -1.5
    EXPECT_FLOAT_EQ(read_f32(s + section::phase), -1.5f);
    EXPECT_FLOAT_EQ(second, 5.0f);
}

} // namespace
