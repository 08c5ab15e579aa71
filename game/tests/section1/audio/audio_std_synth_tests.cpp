// Smoke tests of the audio library's standard synthesizer, which the game never starts: its
// construction, block sizes and segment commands, wave set-up and empty pulls.
#include "support/audio_test_support.h"
#include "tvn2/audio.h"

#include <array>
#include <vector>

namespace {

using namespace audio_testing;

// Builds the synthesizer in guest memory at one fixed address from a configuration at another, so
// the tests can follow its pointers with plain reads. Nothing exists until start runs, so start
// has to come before a test reads through record.
class StdSynth : public AudioTest {
protected:
    static constexpr std::uint32_t record = 0x80660000u;
    static constexpr std::uint32_t config = 0x80661000u;

    // Both preset lists get the same sections, so kinds 0 and 1 differ only in how the buses are
    // wired. Kind 6 takes its preset through the configuration's own pointer, which is not filled
    // in here.
    void start(std::uint8_t kind, const std::vector<Section>& sections = {{.input = 0, .output = 16, .gain = 0x1000}},
               std::uint32_t length = 64) {
        write_u32(config + synth_config::voices, 4);
        write_u32(config + synth_config::params, 16);
        write_u32(config + synth_config::dma_new, dma_new_routine);
        write_u32(config + synth_config::heap, audio_heap);
        write_u32(config + synth_config::rate, 32000);
        write_u8(config + synth_config::effect_type, kind);
        write_preset(length, sections, tvn2::audio::effect_presets::other);
        write_preset(length, sections, tvn2::audio::effect_presets::kind_1);
        call(func_8002F9E0, {record, config});
    }
    std::uint32_t main_bus_of() const { return read_u32(record + std_driver::main_bus); }
};

TEST_F(StdSynth, EffectKindZeroFeedsTheMainBusFromTheAuxBusAlone) {
    start(0);
    EXPECT_EQ(read_u32(std_driver_word), record);
    EXPECT_EQ(read_u32(main_bus_of() + std_bus::count), 1u);
    const std::uint32_t aux = read_u32(record + std_driver::aux_buses);
    // The source is the aux bus itself. With kind 1 it is the effect unit inside that bus.
    EXPECT_EQ(read_u32(read_u32(main_bus_of() + std_bus::sources)), aux);
    EXPECT_EQ(read_u32(aux + std_bus::count), 4u); // every voice's mixer
    EXPECT_EQ(read_u32(record + std_driver::block_samples), 160u);
    // The update records are handed out last-built first; a second start changes nothing.
    const std::uint32_t first_free = read_u32(record + std_driver::free_params);
    // Uses another record address, so a second build would show up as a changed driver word.
    call(func_8002F9E0, {0x80670000u, config});
    EXPECT_EQ(read_u32(std_driver_word), record);
    EXPECT_EQ(call(func_8002FFDC, {}), first_free);
    call(func_8002FA0C, {record});
    EXPECT_EQ(read_u32(std_driver_word), 0u);
}

TEST_F(StdSynth, AnyOtherKindFeedsItThroughTheEffectUnit) {
    start(1);
    const std::uint32_t aux = read_u32(record + std_driver::aux_buses);
    EXPECT_EQ(read_u32(main_bus_of() + std_bus::count), 1u);
    // The effect unit lies inside the aux bus record, so its address is the bus plus an offset and
    // not a pointer to load. Sound goes from the aux bus through the unit into the main bus.
    EXPECT_EQ(read_u32(read_u32(main_bus_of() + std_bus::sources)), aux + std_bus::effect);
    EXPECT_EQ(read_u32(aux + std_bus::effect + filter::source), aux);
}

TEST_F(StdSynth, AFrameOf400SamplesIsThreeBlocksEachOpenedByASegment) {
    start(0);
    write_u32(client_addr + client::callback, client_callback);
    write_u32(record + std_driver::clients, client_addr);
    // 400 samples split into blocks of 160, 160 and 80. The call returns the address just past the
    // last command it wrote.
    const std::uint32_t end = call(func_8002FE2C, {list_addr, count_addr, 0x00640000u, 400});
    std::vector<std::uint32_t> segments;
    std::vector<std::uint32_t> save_counts;
    for (std::uint32_t p = list_addr; p < end; p += 8) {
        if (read_u32(p) == 0x07000000u) {
            segments.push_back((p - list_addr) / 8);
        }
        if (read_u32(p) == 0x06000000u) {
            // A save takes its length from the command before it, whose second word is at p - 4.
            // The length is in bytes: 160 samples x 2 channels x 2 bytes = 640, and the last 80
            // samples give 320.
            save_counts.push_back(read_u32(p - 4) & 0xFFFFu); // the set buffers before the save
        }
    }
    EXPECT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments.front(), 0u);
    EXPECT_EQ(save_counts, (std::vector<std::uint32_t>{640, 640, 320}));
    EXPECT_EQ(read_u32(count_addr), (end - list_addr) / 8);
    EXPECT_EQ(read_u32(record + std_driver::current_time), 400u);
    // The saver still points at the start of the last block: 320 samples in, at 4 bytes for each
    // stereo pair.
    EXPECT_EQ(read_u32(read_u32(record + std_driver::saver) + saver::address), 0x00640000u + 4 * 320);

    // With no client there is nothing to render, so the list stays empty and the count is written
    // as 0.
    write_u32(record + std_driver::clients, 0);
    EXPECT_EQ(call(func_8002FE2C, {list_addr, count_addr, 0x00640000u, 400}), list_addr);
    EXPECT_EQ(read_u32(count_addr), 0u);
}

TEST_F(StdSynth, TheEffectPullRunsItsSectionsInOrderAndChainsASectionThatReadsThePreviousOutput) {
    // The second section reads where the first wrote, so it reuses that buffer instead of
    // loading its input again; the write position sits mid-line so no transfer is split.
    start(1,
          {{.input = 0, .output = 16, .feedback = 0x100, .feed_forward = 0x200, .gain = 0x1000},
           {.input = 16, .output = 32, .gain = 0x800}},
          512);
    write_u32(client_addr + client::callback, client_callback);
    write_u32(record + std_driver::clients, client_addr);
    const std::uint32_t unit = read_u32(record + std_driver::aux_buses) + std_bus::effect;
    // The commands carry physical addresses, so the segment bits are stripped before comparing.
    const std::uint32_t line = read_u32(unit + fx::base) & 0x1FFFFFFFu;
    // Byte 512 is sample 256 of the 512. A tap lies behind the write position by its delay x 2
    // bytes, so delays of 0, 16 and 32 samples give offsets 512, 480 and 448.
    write_u32(unit + fx::write, read_u32(unit + fx::base) + 512);
    const std::uint32_t end = call(func_8002FE2C, {list_addr, count_addr, 0x00640000u, 160});

    constexpr std::uint32_t load = 0x000, work = 0x140, aux_left = 0x6C0, aux_right = 0x800;
    struct Transfer {
        std::uint32_t op, dmem, offset;
        bool operator==(const Transfer&) const = default;
    };
    std::vector<Transfer> transfers;
    std::vector<std::array<std::uint32_t, 3>> mixes; // gain, from, to
    // These hold the buffers named by the latest 0x08 command, because a transfer itself carries
    // only a memory address. Loads use in and saves use out.
    std::uint32_t in = 0, out = 0;
    for (std::uint32_t p = list_addr; p < end; p += 8) {
        const std::uint32_t w0 = read_u32(p), w1 = read_u32(p + 4);
        const std::uint32_t op = w0 >> 24;
        if (op == 0x08) {
            in = w0 & 0xFFFFu;
            out = w1 >> 16;
        } else if ((op == 0x04 || op == 0x06) && w1 >= line && w1 < line + 1024) {
            // The address range keeps the delay line's transfers and drops the others, such as the
            // save of the finished block.
            transfers.push_back({op, op == 0x04 ? in : out, w1 - line});
        } else if (op == 0x0C && (w0 & 0xFFFFu) != 0x7FFF) {
            mixes.push_back({w0 & 0xFFFFu, w1 >> 16, w1 & 0xFFFFu});
        }
    }
    EXPECT_EQ(transfers, (std::vector<Transfer>{{6, aux_left, 512}, // the aux mix into the line
                                                {4, load, 512},
                                                {4, work, 480}, // first: input, tap
                                                {6, work, 480},
                                                {6, load, 512}, // feed forward, feedback
                                                {6, work, 480}, // its output
                                                {4, load, 448},
                                                {6, load, 448}})); // second: tap, output
    // As signed fractions of 0x8000, 0xDA83 is about -0.293 and 0x5A82 about 0.707. Mixing the
    // left buffer into itself at -0.293 leaves 0.707 of it, and the right is then added at 0.707.
    // After that come the first section's feed forward, feedback and gain. The second section
    // finds its input in work, so its tap is loaded into load and its gain is applied from there.
    EXPECT_EQ(mixes, (std::vector<std::array<std::uint32_t, 3>>{{0xDA83, aux_left, aux_left},
                                                                {0x5A82, aux_right, aux_left},
                                                                {0x200, load, work},
                                                                {0x100, work, load},
                                                                {0x1000, work, aux_right},
                                                                {0x800, load, aux_right}}));
    EXPECT_EQ(read_u32(unit + fx::write) - read_u32(unit + fx::base), 512u + 320u);
}

TEST_F(StdSynth, AnAdpcmWaveOf100BytesKeeps99) {
    start(0);
    const std::uint32_t voice = read_u32(record + std_driver::free_voices);
    const std::uint32_t loader_addr = voice + std_voice::loader;
    const std::uint32_t table = 0x80662000u;
    write_words(table, {0x1000, 100, 0, 0, 0x80662100u});
    write_words(0x80662100u, {2, 2});
    call(func_8002D840, {loader_addr, req_set_wave, table});
    // ADPCM data comes in frames of 9 bytes, so 100 bytes are cut to 11 whole frames.
    EXPECT_EQ(read_u32(table + wave::length), 99u);
    // Order 2 x 2 predictors x 16 bytes.
    EXPECT_EQ(read_u32(loader_addr + loader::book_size), 64u);
    EXPECT_EQ(read_u32(loader_addr + filter::pull), tvn2::audio::std_synth::loader_adpcm_pull);
    // A reset sent to the mixer reaches the loader through the resampler.
    write_u32(loader_addr + loader::position, 77);
    call(func_8002E180, {voice + std_voice::mixer, req_reset, 0});
    EXPECT_EQ(read_u32(loader_addr + loader::position), 0u);
    EXPECT_EQ(read_u32(loader_addr + loader::first), 1u);
}

TEST_F(StdSynth, APullOfCountZeroWritesNothing) {
    start(0);
    const std::uint32_t voice = read_u32(record + std_driver::free_voices);
    // The returned pointer alone would not reveal a command written without advancing it, so a
    // marker word sits at the list's start.
    write_u32(list_addr, 0xA5A5A5A5u);
    for (const auto& [fn, filter_addr] :
         {std::pair{&func_8002D060, voice + std_voice::loader}, std::pair{&func_8002D4A4, voice + std_voice::loader},
          std::pair{&func_8002EAC0, voice + std_voice::resampler}}) {
        EXPECT_EQ(call(fn, {filter_addr, count_addr, 0, 0, list_addr}), list_addr);
    }
    EXPECT_EQ(read_u32(list_addr), 0xA5A5A5A5u);
}

} // namespace
