// Smoke tests of the audio library's standard synthesizer, which the game never starts: its
// construction, block sizes and segment commands, wave set-up and empty pulls.
#include "audio_test_support.h"

namespace {

using namespace audio_testing;

// Builds a synthesizer with 4 voices and 16 update records in guest memory and checks it by
// following guest pointers from its driver record. Each test calls start() first, because the
// record has no usable buses or voices before func_8002F9E0 has run. The tests then call guest
// routines directly and compare the words these leave behind.
class StdSynth : public AudioTest {
protected:
    static constexpr std::uint32_t record = 0x80660000u;
    static constexpr std::uint32_t config = 0x80661000u;

    void start(std::uint8_t kind) {
        write_u32(config + synth_config::voices, 4);
        write_u32(config + synth_config::params, 16);
        write_u32(config + synth_config::dma_new, dma_new_routine);
        write_u32(config + synth_config::heap, audio_heap);
        write_u32(config + synth_config::rate, 32000);
        write_u8(config + synth_config::effect_type, kind);
        // The configuration and both presets must be in guest memory before the start call, which
        // is handed only two addresses.
        write_preset(64, {{.input = 0, .output = 16, .gain = 0x1000}}, 0x800484E8u);
        write_preset(64, {{.input = 0, .output = 16, .gain = 0x1000}}, 0x80048380u);
        call(func_8002F9E0, {record, config});
    }
    std::uint32_t main_bus_of() const { return read_u32(record + std_driver::main_bus); }
};

TEST_F(StdSynth, EffectKindZeroFeedsTheMainBusFromTheAuxBusAlone) {
    start(0);
    EXPECT_EQ(read_u32(std_driver_word), record);
    EXPECT_EQ(read_u32(main_bus_of() + std_bus::count), 1u);
    const std::uint32_t aux = read_u32(record + std_driver::aux_buses);
    EXPECT_EQ(read_u32(read_u32(main_bus_of() + std_bus::sources)), aux);
    // The count equals the 4 voices that start() configures.
    EXPECT_EQ(read_u32(aux + std_bus::count), 4u); // every voice's mixer
    EXPECT_EQ(read_u32(record + std_driver::block_samples), 160u);
    // The update records are handed out last-built first; a second start changes nothing.
    const std::uint32_t first_free = read_u32(record + std_driver::free_params);
    // The second start gets another record address, so an unchanged driver word shows that the
    // first record stayed in place.
    call(func_8002F9E0, {0x80670000u, config});
    EXPECT_EQ(read_u32(std_driver_word), record);
    // The answer must be the list head read before the second start, which shows that the free
    // list was not rebuilt.
    EXPECT_EQ(call(func_8002FFDC, {}), first_free);
    call(func_8002FA0C, {record});
    EXPECT_EQ(read_u32(std_driver_word), 0u);
}

TEST_F(StdSynth, AnyOtherKindFeedsItThroughTheEffectUnit) {
    start(1);
    const std::uint32_t aux = read_u32(record + std_driver::aux_buses);
    EXPECT_EQ(read_u32(main_bus_of() + std_bus::count), 1u);
    // The effect unit lies inside the aux bus record, so the chain runs from the main bus to aux +
    // effect and from there back to aux.
    EXPECT_EQ(read_u32(read_u32(main_bus_of() + std_bus::sources)), aux + std_bus::effect);
    EXPECT_EQ(read_u32(aux + std_bus::effect + filter::source), aux);
}

TEST_F(StdSynth, AFrameOf400SamplesIsThreeBlocksEachOpenedByASegment) {
    start(0);
    write_u32(client_addr + client::callback, client_callback);
    // A client has to be linked before the pull: the end of this test shows that without one no
    // commands are produced.
    write_u32(record + std_driver::clients, client_addr);
    // 400 samples split into blocks of 160, 160 and 80. The call answers the address just past the
    // last command.
    const std::uint32_t end = call(func_8002FE2C, {list_addr, count_addr, 0x00640000u, 400});
    std::vector<std::uint32_t> segments;
    std::vector<std::uint32_t> save_counts;
    for (std::uint32_t p = list_addr; p < end; p += 8) {
        if (read_u32(p) == 0x07000000u) {
            // Commands are 8 bytes long, so this stores a command index and not an address.
            segments.push_back((p - list_addr) / 8);
        }
        if (read_u32(p) == 0x06000000u) {
            // p - 4 is the second word of the preceding command; its low 16 bits hold the byte
            // count.
            save_counts.push_back(read_u32(p - 4) & 0xFFFFu); // the set buffers before the save
        }
    }
    EXPECT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments.front(), 0u);
    // A sample takes 4 bytes of output: 160 give 640 and the last 80 give 320.
    EXPECT_EQ(save_counts, (std::vector<std::uint32_t>{640, 640, 320}));
    EXPECT_EQ(read_u32(count_addr), (end - list_addr) / 8);
    EXPECT_EQ(read_u32(record + std_driver::current_time), 400u);
    // The saver keeps the address of the last block's start, 320 samples in, and not the end of
    // the output.
    EXPECT_EQ(read_u32(read_u32(record + std_driver::saver) + saver::address), 0x00640000u + 4 * 320);

    write_u32(record + std_driver::clients, 0);
    EXPECT_EQ(call(func_8002FE2C, {list_addr, count_addr, 0x00640000u, 400}), list_addr);
    EXPECT_EQ(read_u32(count_addr), 0u);
}

TEST_F(StdSynth, AnAdpcmWaveOf100BytesKeeps99) {
    start(0);
    const std::uint32_t voice = read_u32(record + std_driver::free_voices);
    const std::uint32_t loader_addr = voice + std_voice::loader;
    const std::uint32_t table = 0x80662000u;
    write_words(table, {0x1000, 100, 0, 0, 0x80662100u});
    write_words(0x80662100u, {2, 2});
    call(func_8002D840, {loader_addr, req_set_wave, table});
    // ADPCM frames are 9 bytes long: 100 bytes hold 11 whole frames, and the stored length is cut
    // to 99 in the table itself.
    EXPECT_EQ(read_u32(table + wave::length), 99u);
    // Order 2 with 2 predictors makes 4 vectors of eight 16-bit values, 64 bytes.
    EXPECT_EQ(read_u32(loader_addr + loader::book_size), 64u);
    EXPECT_EQ(read_u32(loader_addr + filter::pull), 0x8002D060u);
    // A reset sent to the mixer reaches the loader through the resampler.
    write_u32(loader_addr + loader::position, 77);
    call(func_8002E180, {voice + std_voice::mixer, req_reset, 0});
    EXPECT_EQ(read_u32(loader_addr + loader::position), 0u);
    EXPECT_EQ(read_u32(loader_addr + loader::first), 1u);
}

TEST_F(StdSynth, APullOfCountZeroWritesNothing) {
    start(0);
    const std::uint32_t voice = read_u32(record + std_driver::free_voices);
    // The marker shows whether a pull writes to the list although its sample count is 0.
    write_u32(list_addr, 0xA5A5A5A5u);
    for (const auto& [fn, filter_addr] : {std::pair{&func_8002D060, voice + std_voice::loader},
                                          std::pair{&func_8002D4A4, voice + std_voice::loader},
                                          std::pair{&func_8002EAC0, voice + std_voice::resampler}}) {
        // An unchanged list pointer means no command was added; the marker is checked once, after
        // all three pulls.
        EXPECT_EQ(call(fn, {filter_addr, count_addr, 0, 0, list_addr}), list_addr);
    }
    EXPECT_EQ(read_u32(list_addr), 0xA5A5A5A5u);
}

} // namespace
