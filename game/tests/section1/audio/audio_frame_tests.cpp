// The frame builder: golden command lists written out by hand from the command table (steps,
// bus clears, the reverb's fold, delay-line saves split at the line's end, the closing mixes and
// save), when pending updates apply, the bounded list, and frames rendered through the native
// audio microcode.
#include "support/audio_test_support.h"

#include "guestos/callbacks.h"
#include "guestos/os_task.h"
#include "rsp/dmem.h"
#include "rsp/rsp.h"
#include "rsp/tvn2_audio.h"
#include "rsp_testing/audio_ucode_image.h"
#include "tvn2/audio.h"
#include "tvn2/guest_float.h"

#include <cstring>

namespace {

using namespace audio_testing;
using Cmd = std::pair<std::uint32_t, std::uint32_t>;
using List = std::vector<Cmd>;

constexpr std::uint32_t stale = 0xA5A5A5A5u;
constexpr std::uint32_t wave_rom = 0x100000u;
constexpr std::uint32_t wave_table = 0x80680000u;
constexpr std::uint32_t book_record = 0x80680100u;
constexpr std::uint32_t wave_frames = 300;

class Frame : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        for (std::uint32_t i = 0; i < 0x4000; i += 4) {
            write_u32(list_addr + i, stale);
        }
    }

    // A square wave of compressed frames in ROM: 16 samples of +7 << 8, then 16 of -7 << 8, and
    // so on; a book of zero coefficients, so every sample is its nibble times the scale.
    void put_square_wave() {
        quorix_testing::RomBuilder rom(rom_size);
        for (std::uint32_t f = 0; f < wave_frames; ++f) {
            rom.put_u8(wave_rom + 9 * f, 0x80);
            for (std::uint32_t b = 1; b < 9; ++b) {
                rom.put_u8(wave_rom + 9 * f + b, (f & 1) == 0 ? 0x77 : 0x99);
            }
        }
        quorix::set_rom_contents(std::vector<std::uint8_t>(rom.big_endian()));
        write_words(wave_table, {wave_rom, 9 * wave_frames, 0, 0, book_record});
        write_words(book_record, {2, 1});
    }
    static std::int16_t square(std::uint32_t i) { return ((i / 16) & 1) == 0 ? 1792 : -1792; }

    // A wave whose frame f holds the nibble f % 7 + 1 at scale 8, looping endlessly over samples
    // [16, 64); the loop's decoder state holds the frame the loop starts in (frame 1).
    static constexpr std::uint32_t loop_record = 0x80680200u;
    void put_looped_wave() {
        quorix_testing::RomBuilder rom(rom_size);
        for (std::uint32_t f = 0; f < 16; ++f) {
            const auto n = static_cast<std::uint8_t>(f % 7 + 1);
            rom.put_u8(wave_rom + 9 * f, 0x80);
            for (std::uint32_t b = 1; b < 9; ++b) {
                rom.put_u8(wave_rom + 9 * f + b, static_cast<std::uint8_t>(n << 4 | n));
            }
        }
        quorix::set_rom_contents(std::vector<std::uint8_t>(rom.big_endian()));
        write_words(wave_table, {wave_rom, 9 * 16, 0, loop_record, book_record});
        write_words(loop_record, {16, 64, 0xFFFFFFFFu});
        for (std::uint32_t i = 0; i < 16; ++i) {
            write_u16(loop_record + 12 + 2 * i, 2 << 8);
        }
        write_words(book_record, {2, 1});
    }
    static std::int16_t looped(std::uint32_t i) {
        const std::uint32_t src = i < 64 ? i : 16 + (i - 64) % 48;
        return static_cast<std::int16_t>((src / 16 % 7 + 1) << 8);
    }

    std::uint32_t synth_voice(std::uint32_t i) const { return 0x80620000u + 28 * i; }
    // Allocates SynthVoice i at priority 80 with unity pitch and starts the square wave at full
    // volume with the given pan and effect amount.
    void start_voice(std::uint32_t i, std::uint32_t pan, std::uint32_t amount, std::uint8_t unity = 1) {
        const std::uint32_t cfg = 0x80621000u;
        write_u16(cfg + vc::priority, 80);
        write_u8(cfg + vc::unity, unity);
        ASSERT_EQ(call(func_8002A430, {synth_voice(i), cfg}), 1u);
        call(func_8002A890, {synth_voice(i), wave_table});
        call(func_8002A7E0, {synth_voice(i), 0x7FFF, 0});
        call(func_8002A6C0, {synth_voice(i), pan});
        call(func_8002A620, {synth_voice(i), amount});
    }

    // The fixed commands of a step of this fixture's reverb (no sections), the delay-line save
    // given as its commands.
    static List step(const List& save, std::uint32_t output) {
        List l = {{0x020004E0, 736}, {0x020007C0, 736}, {0x0C00DA83, 0x07C007C0}, {0x0C005A82, 0x093007C0}};
        l.insert(l.end(), save.begin(), save.end());
        const List tail = {{0x02000930, 0x170},      {0x0A000930, 0x07C00170}, {0x0C007FFF, 0x07C004E0},
                           {0x0C007FFF, 0x09300650}, {0x0D000000, stale},      {0x062E0000, output}};
        l.insert(l.end(), tail.begin(), tail.end());
        return l;
    }
    // The 0x03 commands of a list, as 1 for the form that loads new volumes and 0 otherwise.
    static std::vector<int> envelope_forms(const List& l) {
        std::vector<int> forms;
        for (const Cmd& c : l) {
            if ((c.first >> 24) == 0x03) {
                forms.push_back((c.first & 0x00FF0000u) == 0x00010000u ? 1 : 0);
            }
        }
        return forms;
    }
};

TEST_F(Frame, AnEmptyClientListGivesCountZeroAndNoCommands) {
    write_preset(300, {});
    build_synth();
    write_u32(count_addr, 77);
    EXPECT_EQ(call(func_8002AC10, {list_addr, count_addr, 0x00640000u, 552}), list_addr);
    EXPECT_EQ(read_u32(count_addr), 0u);
    EXPECT_EQ(read_u32(list_addr), stale);
    EXPECT_EQ(read_u32(driver() + driver::current_time), 0u);
}

TEST_F(Frame, FourStepsWithTheDelayLineSavesSplitAtItsEnd) {
    write_preset(300, {}); // 600 bytes of delay line
    build_synth();
    add_client();
    const std::uint32_t b = read_u32(unit() + fx::base) & 0x1FFFFFFFu;
    const std::uint32_t out = output_addr & 0x1FFFFFFFu;
    List expected;
    for (const List& s :
         {step({{0x061707C0, b}}, out), step({{0x060E87C0, b + 368}, {0x060888A8, b}}, out + 736), // 232 + 136 bytes
          step({{0x061707C0, b + 136}}, out + 2 * 736),
          step({{0x060607C0, b + 504}, {0x06110820, b}}, out + 3 * 736)}) { // 96 + 272
        expected.insert(expected.end(), s.begin(), s.end());
    }
    EXPECT_EQ(frame(736), expected);
    EXPECT_EQ(read_u32(unit() + fx::write) & 0x1FFFFFFFu, b + 504 + 368 - 600);
    EXPECT_EQ(read_u32(driver() + driver::current_time), 736u);
    EXPECT_EQ(read_u32(driver() + driver::step_output), out + 3 * 736);
}

TEST_F(Frame, FramesAreCutIntoStepsOf184Samples) {
    write_preset(2000, {});
    build_synth();
    add_client();
    const std::uint32_t out = output_addr & 0x1FFFFFFFu;
    std::uint32_t time = 0;
    for (const auto& [samples, steps] : {std::pair{552u, 3u}, std::pair{368u, 2u}, std::pair{736u, 4u}}) {
        const List l = frame(samples);
        ASSERT_EQ(l.size(), 11u * steps) << samples;
        for (std::uint32_t k = 0; k < steps; ++k) {
            EXPECT_EQ(l[11 * k], (Cmd{0x020004E0, 736})) << samples;
            EXPECT_EQ(l[11 * k + 10], (Cmd{0x062E0000, out + 736 * k})) << samples;
        }
        time += samples;
        EXPECT_EQ(read_u32(driver() + driver::current_time), time);
    }
    // The client asked for a second: its next call is 28805 samples after the first.
    EXPECT_EQ(read_u32(client_addr + client::next_time), 28805u);
}

TEST_F(Frame, UpdatesApplyBeforeTheBlockAfterItOrInALaterStep) {
    write_preset(2000, {});
    build_synth();
    add_client();
    put_square_wave();
    start_voice(0, 64, 127);
    EXPECT_EQ(envelope_forms(frame(184)), (std::vector<int>{1}));
    for (const auto& [due, forms] :
         {std::pair{91, std::vector<int>{1, 0, 0}}, std::pair{92, std::vector<int>{0, 1, 0}},
          std::pair{276, std::vector<int>{0, 0, 1}}, std::pair{275, std::vector<int>{0, 1, 0}}}) {
        const std::uint32_t now = read_u32(driver() + driver::current_time);
        write_u32(driver() + driver::param_time, now + static_cast<std::uint32_t>(due));
        call(func_8002A6C0, {synth_voice(0), 32});
        EXPECT_EQ(envelope_forms(frame(552)), forms) << due;
    }
}

TEST_F(Frame, ALoopedWaveDecodesItsRunsAndMovesThemBehindTheFirst) {
    write_preset(2000, {});
    build_synth();
    add_client();
    put_looped_wave();
    start_voice(0, 32, 127);
    const List l = frame(184);
    const std::uint32_t v = read_u32(synth_voice(0) + sv::physical);
    const std::uint32_t state = read_u32(v + pv::decoder_state) & 0xFFFFFF;
    const std::uint32_t loop = read_u32(v + pv::loop_state) & 0x1FFFFFFF;
    // Every run reads from one cache buffer: the first from the wave's start, the loop runs from
    // the frame after the loop start (18 bytes in, 2 bytes past an 8-byte boundary).
    const std::uint32_t buf = read_u32(read_u32(dma_in_use_head) + dma_buffer::buffer) & 0x1FFFFFFF;
    ASSERT_EQ(buf & 7, 0u);
    const List expected = {
        {0x0B000020, (book_record + 8) & 0x1FFFFFFF},
        {0x04028000, buf},
        {0x01000000 | state, 0x10800170}, // 64 samples: to the loop end
        {0x04018000, buf + 16},
        {0x0F000000, loop},
        {0x01000000 | state, 0x20402240},
        {0x0A000240, 0x02100060},
        {0x04018000, buf + 16},
        {0x0F000000, loop},
        {0x01000000 | state, 0x20402280},
        {0x0A000280, 0x02700060},
        {0x04010000, buf + 16},
        {0x0F000000, loop},
        {0x01000000 | state, 0x201022E0},
        {0x0A0002E0, 0x02D00030},
        {0x0A000190, 0x00000170}, // the 184 samples into the block
    };
    ASSERT_GE(l.size(), 2 + expected.size());
    EXPECT_EQ(List(l.begin() + 2, l.begin() + 2 + static_cast<std::ptrdiff_t>(expected.size())), expected);
    EXPECT_EQ(read_u32(v + pv::position), 40u);
    EXPECT_EQ(read_u32(v + pv::in_frame), 8u);
    EXPECT_EQ(read_u32(v + pv::next_byte), wave_rom + 27);
    EXPECT_EQ(read_u32(v + pv::loop_count), 0xFFFFFFFFu);
}

TEST_F(Frame, ThePitchIsQuantisedBoundedAndItsFractionCarried) {
    write_preset(2000, {});
    build_synth();
    add_client();
    put_square_wave();
    struct Case {
        float pitch;
        std::uint32_t first_word, second_word; // the resample commands of two steps
    } cases[] = {
        // 1.3 becomes 42598 / 32768: 239.198 samples a step, 239 decoded, the rest carried.
        {1.3f, 0x40000000u | 42598u << 14 | (0x190u << 2), 42598u << 14 | ((0x170u + 2 * 15) << 2)},
        // Above the bound: 1.99996, 65534 / 32768.
        {2.5f, 0x40000000u | 65534u << 14 | (0x190u << 2), 65534u << 14 | ((0x170u + 2 * 15) << 2)},
    };
    for (std::uint32_t k = 0; k < 2; ++k) {
        start_voice(k, 64, 127, 0);
        const std::uint32_t pitch = tvn2::bits_of(cases[k].pitch);
        call(func_8002A750, {synth_voice(k), pitch});
        std::vector<std::uint32_t> words;
        const std::uint32_t state = read_u32(read_u32(synth_voice(k) + sv::physical) + pv::resampler_state) & 0xFFFFFF;
        for (const Cmd& c : frame(368)) {
            if (c.first == (0x05000000u | state)) {
                words.push_back(c.second);
            }
        }
        EXPECT_EQ(words, (std::vector<std::uint32_t>{cases[k].first_word, cases[k].second_word})) << k;
        call(func_8002A920, {synth_voice(k)}); // stopped before the next case
        frame(184);
    }
}

TEST_F(Frame, AFullListLeavesVoicesOutButEveryStepClosesWithItsMixesAndSave) {
    write_preset(2000, {});
    build_synth();
    add_client();
    put_square_wave();
    for (std::uint32_t i = 0; i < 24; ++i) {
        start_voice(i, 64, 127);
    }
    set_command_capacity(40);
    testing::internal::CaptureStderr();
    const List l = frame(552);
    frame(552);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_LE(l.size(), 40u);
    EXPECT_TRUE(command_list_overflowed());
    std::size_t reports = 0;
    for (std::size_t at = err.find("The audio command list is full"); at != std::string::npos;
         at = err.find("The audio command list is full", at + 1)) {
        ++reports;
    }
    EXPECT_EQ(reports, 1u) << err;
    // Each step that was built runs from the main-bus clear to the save of its output.
    std::vector<List> steps;
    for (const Cmd& c : l) {
        if (c == Cmd{0x020004E0, 736}) {
            steps.emplace_back();
        }
        ASSERT_FALSE(steps.empty());
        steps.back().push_back(c);
    }
    ASSERT_GE(steps.size(), 1u);
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const List& s = steps[k];
        ASSERT_GE(s.size(), 5u);
        EXPECT_EQ(s[s.size() - 4], (Cmd{0x0C007FFF, 0x07C004E0})) << k;
        EXPECT_EQ(s[s.size() - 3], (Cmd{0x0C007FFF, 0x09300650})) << k;
        EXPECT_EQ(s[s.size() - 2].first, 0x0D000000u) << k;
        EXPECT_EQ(s.back(), (Cmd{0x062E0000, (output_addr & 0x1FFFFFFFu) + 736 * static_cast<std::uint32_t>(k)})) << k;
    }
    EXPECT_GE(envelope_forms(l).size(), 1u); // some voices did fit
    EXPECT_LT(envelope_forms(l).size(), 24u);
}

TEST_F(Frame, ASectionWithChorusAndLowPassAsCommandWords) {
    write_f64(tvn2::audio::d_phase_bound, 2.0); // modulation phase bound, period and offset
    write_f64(tvn2::audio::d_phase_period, 4.0);
    write_f64(tvn2::audio::d_phase_offset, 1.0);
    write_preset(1000, {{.input = 100,
                         .output = 300,
                         .feedback = 0x2000,
                         .feed_forward = 0x1000,
                         .gain = 0x3000,
                         .chorus_rate = 1000,
                         .chorus_depth = 50,
                         .low_pass = 0x2000}});
    build_synth();
    add_client();
    const std::uint32_t b = read_u32(unit() + fx::base) & 0x1FFFFFFFu; // 2000 bytes of line
    const std::uint32_t r_state = read_u32(shared_resampler_state) & 0xFFFFFF;
    const std::uint32_t lp = read_u32(shared_low_pass);
    const std::uint32_t lp_state = read_u32(shared_low_pass_state) & 0xFFFFFF;
    // Phase 1 + 184 x 2 / 28805 gives a modulation of 0.1278 samples over a span of 200: 20 /
    // 32768 off unity pitch, so 183 input samples from 600 bytes back, wrapped to the line's end.
    const List expected = {
        {0x0C00DA83, 0x07C007C0},
        {0x0C005A82, 0x093007C0},
        {0x061707C0, b}, // the fold into the line
        {0x02000930, 0x170},
        {0x040C8000, b + 1800},
        {0x040A80C8, b},        // input tap, 200 bytes back, split
        {0x0416E2E0, b + 1400}, // chorus input: 183 samples
        {0x05000000 | r_state, 0x40000000u | 32748u << 14 | (0x2E0u << 2) | 1},
        {0x0C001000, 0x00000170}, // feed-forward
        {0x0C002000, 0x01700000},
        {0x060C8000, b + 1800},
        {0x060A80C8, b}, // feedback, saved split
        {0x0B000020, (lp + 8) & 0x1FFFFFFFu},
        {0x0E013000, 0x70000000u | lp_state},
        {0x0C003000, 0x01700930}, // gain into the reverb output
        {0x0A000930, 0x07C00170},
    };
    const List l = frame(184);
    ASSERT_GE(l.size(), 2 + expected.size());
    EXPECT_EQ(List(l.begin() + 2, l.begin() + 2 + static_cast<std::ptrdiff_t>(expected.size())), expected);
    const std::uint32_t s = read_u32(unit() + fx::sections);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(s + section::carried)), -1);
    EXPECT_EQ(read_u32(lp + low_pass::first), 0u);
    EXPECT_EQ(read_u32(read_u32(shared_resampler) + resampler::first), 0u);
}

TEST_F(Frame, DelayLineTransfersSplitWhereTheyPassTheEndOfTheLine) {
    const std::uint32_t e = 0x80690000u;
    write_u32(e + fx::base, 0x80400000u);
    write_u32(e + fx::length, 400); // 800 bytes
    const std::uint32_t p = list_addr;
    EXPECT_EQ(call(func_8002A1A8, {e, 0x80400000u + 700, 0x7C0, p}), p + 16);
    EXPECT_EQ(read_u32(p), 0x060647C0u); // 100 bytes at the address
    EXPECT_EQ(read_u32(p + 4), 0x00400000u + 700);
    EXPECT_EQ(read_u32(p + 8), 0x0610C824u); // 268 bytes at the line's start, after them in memory
    EXPECT_EQ(read_u32(p + 12), 0x00400000u);
    // A load from below the start is moved up by the line's length, then split as well.
    const std::uint32_t q = list_addr + 0x100;
    EXPECT_EQ(call(func_8002A080, {e, 0x80400000u - 200, 0x000, 184, q}), q + 16);
    EXPECT_EQ(read_u32(q), 0x040C8000u);
    EXPECT_EQ(read_u32(q + 4), 0x00400000u + 600);
    EXPECT_EQ(read_u32(q + 8), 0x040A80C8u);
    EXPECT_EQ(read_u32(q + 12), 0x00400000u);
    // One that ends exactly at the line's end stays whole.
    EXPECT_EQ(call(func_8002A1A8, {e, 0x80400000u + 800 - 368, 0x930, p}), p + 8);
    EXPECT_EQ(read_u32(p), 0x06170930u);
}

TEST_F(Frame, EnvelopeRatesAndVolumesReached) {
    quorix_testing::GuestCall c(rdram);
    const std::uint32_t low = 0x80690100u;
    auto rate = [&](double current, double target, std::int32_t samples) {
        set_fpr_f64(&c.ctx(), 12, current);
        set_fpr_f64(&c.ctx(), 14, target);
        const auto high =
            static_cast<std::int16_t>(c.call(func_80028EDC, {0, 0, 0, 0, static_cast<std::uint32_t>(samples), low}).v0);
        return std::pair{high, read_u16(low)};
    };
    EXPECT_EQ(rate(100, 200, 0), (std::pair<std::int16_t, std::uint16_t>{0x7FFF, 0xFFFF}));
    EXPECT_EQ(rate(200, 100, 0), (std::pair<std::int16_t, std::uint16_t>{-0x8000, 0}));
    // 100 up over 80 samples: 10 per step of 8 samples.
    EXPECT_EQ(rate(100, 200, 80), (std::pair<std::int16_t, std::uint16_t>{10, 0}));
    // 1 per step and a half: high 1, low half 0x8000.
    EXPECT_EQ(rate(100, 115, 80), (std::pair<std::int16_t, std::uint16_t>{1, 0x8000}));
    for (const auto& [volume, samples, high, low_part, reached] :
         {std::tuple{100, 7, 10, 0, 100}, std::tuple{100, 80, 10, 0, 200}, std::tuple{100, 16, 1, 0x8000, 103},
          std::tuple{100, 80, -10, 0, 0}}) {
        EXPECT_EQ(static_cast<std::int16_t>(
                      call(func_8002901C, {static_cast<std::uint32_t>(volume), static_cast<std::uint32_t>(samples),
                                           static_cast<std::uint32_t>(high), static_cast<std::uint32_t>(low_part)})),
                  reached);
    }
}

// --- Through the native audio microcode -----------------------------------------------------

RspUcodeFunc audio_lookup(const OSTask*) {
    return tvn2_audio_ucode;
}

class Render : public Frame {
protected:
    static constexpr std::uint32_t image_addr = 0x806A0000u;

    void SetUp() override {
        Frame::SetUp();
        std::memset(dmem, 0, sizeof dmem);
        static const RspCallbackTable table{audio_lookup};
        set_rsp_ucode_lookup(&table);
    }
    void TearDown() override {
        set_rsp_ucode_lookup(nullptr);
        Frame::TearDown();
    }

    // Builds one frame with a client and runs it; returns the interleaved output samples.
    std::vector<std::int16_t> render(std::uint32_t samples) {
        const List l = frame(samples);
        rsp_testing::write_image(rdram, image_addr, rsp_testing::UcodeDataImage{});
        OSTask t{};
        t.type = os_task_type_audio;
        t.ucode_data = image_addr;
        t.ucode_data_size = rsp_testing::ucode_data_len;
        t.data_ptr = list_addr;
        t.data_size = static_cast<std::uint32_t>(8 * l.size());
        EXPECT_TRUE(run_rsp_ucode_task(rdram, &t));
        std::vector<std::int16_t> out(2 * samples);
        for (std::uint32_t i = 0; i < out.size(); ++i) {
            out[i] = static_cast<std::int16_t>(read_u16(output_addr + 2 * i));
        }
        return out;
    }

    // The square-wave voice through a one-section delay at `tap` samples (gain 0x7FFF, no
    // low-pass), wet only; fresh memory each time.
    std::vector<std::int16_t> render_through_delay(std::uint32_t tap) {
        quorix_testing::clear_test_rdram();
        std::memset(dmem, 0, sizeof dmem);
        Frame::TearDown();
        Frame::SetUp();
        write_preset(1000, {{.input = 0, .output = tap, .gain = 0x7FFF}});
        build_synth();
        add_client();
        put_square_wave();
        start_voice(0, 32, 0);
        return render(552);
    }
};

// The microcode's fractional multiply and its mix into a cleared bus.
std::int16_t mulf(std::int32_t a, std::int32_t b) {
    return static_cast<std::int16_t>(std::clamp((a * b + 0x4000) >> 15, -32768, 32767));
}

TEST_F(Render, OneVoiceLeavesTheSquareWaveScaledByItsPanGains) {
    write_preset(2000, {});
    build_synth();
    add_client();
    put_square_wave();
    start_voice(0, 32, 127); // pan 32: left table[32], right table[95]; all dry
    const std::vector<std::int16_t> out = render(368);
    const std::int32_t volume = 0x7FFE; // 0x7FFF squared
    const std::int32_t left = mulf((volume * 32 * 256) >> 15, 0x7FFF);
    const std::int32_t right = mulf((volume * 95 * 256) >> 15, 0x7FFF);
    // The updates before the first block leave the current volumes on their targets, so every
    // sample of both steps is at them.
    for (std::uint32_t i = 0; i < 368; ++i) {
        ASSERT_EQ(out[2 * i], mulf(left, square(i))) << i;
        ASSERT_EQ(out[2 * i + 1], mulf(right, square(i))) << i;
    }
    EXPECT_EQ(out[0], 448); // 7 << 8 at about a quarter of full scale
}

TEST_F(Render, ALoopedWavePlaysItsLoopAgainAndAgain) {
    write_preset(2000, {});
    build_synth();
    add_client();
    put_looped_wave();
    start_voice(0, 32, 127);
    const std::vector<std::int16_t> out = render(368);
    const std::int32_t left = mulf((0x7FFE * 32 * 256) >> 15, 0x7FFF);
    for (std::uint32_t i = 0; i < 368; ++i) {
        ASSERT_EQ(out[2 * i], mulf(left, looped(i))) << i;
    }
}

// A loop record that cannot be looped (its end at or before its start, so the first run or the
// loop itself has no length) plays as the same wave without a loop, in tasks the microcode runs.
TEST_F(Render, ALoopWithoutLengthPlaysAsNoLoop) {
    const auto frames_of = [this](std::uint32_t start, std::uint32_t end, std::uint32_t count) {
        quorix_testing::clear_test_rdram();
        std::memset(dmem, 0, sizeof dmem);
        Frame::TearDown();
        Frame::SetUp();
        write_preset(2000, {});
        build_synth();
        add_client();
        put_looped_wave();
        write_words(loop_record, {start, end, count});
        start_voice(0, 32, 127);
        std::vector<std::int16_t> all;
        for (int f = 0; f < 4; ++f) {
            const std::vector<std::int16_t> out = render(184);
            all.insert(all.end(), out.begin(), out.end());
        }
        return all;
    };
    const std::vector<std::int16_t> plain = frames_of(16, 64, 0);
    struct Case {
        std::uint32_t start, end;
    };
    for (const Case c : {Case{64, 16}, Case{16, 16}, Case{200, 100}, Case{0, 0}}) {
        EXPECT_EQ(frames_of(c.start, c.end, 0xFFFFFFFFu), plain) << c.start << ".." << c.end;
    }
    EXPECT_NE(frames_of(16, 64, 0xFFFFFFFFu), plain); // a sound loop still loops
}

TEST_F(Render, ADelaySectionDelaysTheEffectBusByItsTapDistance) {
    const std::vector<std::int16_t> direct = render_through_delay(0);
    const std::vector<std::int16_t> delayed = render_through_delay(100);
    ASSERT_EQ(direct.size(), delayed.size());
    for (std::uint32_t i = 0; i < 100; ++i) {
        ASSERT_EQ(delayed[2 * i], 0) << i;
        ASSERT_EQ(delayed[2 * i + 1], 0) << i;
    }
    for (std::uint32_t i = 0; i + 100 < 552; ++i) {
        ASSERT_EQ(delayed[2 * (i + 100)], direct[2 * i]) << i;
        ASSERT_EQ(delayed[2 * (i + 100) + 1], direct[2 * i + 1]) << i;
    }
    EXPECT_NE(direct[2 * 20], 0); // the effect bus carries the voice
}

} // namespace
