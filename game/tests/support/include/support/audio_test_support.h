// A fixture for the audio tests: real guest memory with the main segment mapped for calls by
// vram, a synthetic ROM, the audio heap over its real block, the constants of the segment's data
// that the audio code reads, and helpers that build the synthesizer from a preset list.
#pragma once

#include "tvn2/audio.h"
#include "tvn2/game_functions.h"
#include "tvn2/registration.h"
#include "tvn2/section_table.h"
#include "tvn2/sound_glue.h"

#include "guestos/external_messages.h"
#include "guestos/threads.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix/sections.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "quorix_testing/rom_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace audio_testing {

using namespace tvn2::audio;

inline constexpr std::uint32_t heap_block = tvn2::audio_config::audio_heap_start;
inline constexpr std::uint32_t heap_bytes = 0x30800u;
inline constexpr std::uint32_t synth_config_addr = 0x80600000u;
inline constexpr std::uint32_t list_addr = 0x80610000u; // command lists built by the tests
inline constexpr std::uint32_t count_addr = 0x8060FFF0u;
inline constexpr std::uint32_t output_addr = 0x80640000u; // output buffer (physical 0x00640000)
inline constexpr std::uint32_t client_addr = 0x80600100u;
inline constexpr std::uint32_t client_callback = 0x80700000u;
inline constexpr std::uint32_t rom_size = 0x200000u;

// One section of a delay preset, in list order.
struct Section {
    std::uint32_t input = 0, output = 0;
    std::int32_t feedback = 0, feed_forward = 0, gain = 0, chorus_rate = 0, chorus_depth = 0, low_pass = 0;
};

inline int dma_replies = 0;

inline void counting_sender(std::uint8_t* /*rdram*/, std::uint32_t queue, std::uint32_t message) {
    ++dma_replies;
    guestos::enqueue_external_message(queue, message, false, true);
}

// The sound driver's stand-in: asks to be called again a second later.
inline void client_stand_in(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    set_result32(ctx, 1000000);
}

class AudioTest : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        guestos::reset_external_messages();
        guestos::mark_game_side_thread();
        static std::array<quorix::SectionTableEntry, tvn2::num_sections> table{};
        const quorix::SectionTableData data = tvn2::section_table_data();
        std::copy(data.code_sections, data.code_sections + tvn2::num_sections, table.begin());
        quorix::register_section_table({table.data(), tvn2::num_sections, tvn2::num_sections});
        quorix::clear_loaded_sections();
        quorix::map_sections_in_rom_range(0x1000, tvn2::entrypoint_vram, 0x100000);
        quorix::map_boot_resident_sections(0x1000, tvn2::entrypoint_vram, 0x100000);
        quorix::add_loaded_function(client_callback, client_stand_in);
        quorix::set_dma_reply_sender(counting_sender);
        dma_replies = 0;
        quorix_testing::RomBuilder rom(rom_size);
        for (std::uint32_t i = 0; i < rom_size; i += 4) {
            rom.put_u32(i, 0x5A000000u | i);
        }
        quorix::set_rom_contents(std::vector<std::uint8_t>(rom.big_endian()));
        set_command_capacity(2048);
        reset_command_list_overflow();
        poke_constants();
        call(func_80027E70, {heap_block, heap_bytes});
    }
    void TearDown() override {
        quorix::set_dma_reply_sender(nullptr);
        guestos::unmark_game_side_thread();
        guestos::reset_external_messages();
        GuestMemoryTest::TearDown();
    }

    // Calls a routine with 32-bit arguments; returns v0.
    std::uint32_t call(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        quorix_testing::GuestCall c(rdram);
        return static_cast<std::uint32_t>(c.call(fn, args).v0);
    }

    // The doubles of the segment's data that the audio code reads, and an equal-power table whose
    // entry p is 256 p (entry 127 is 0x7FFF).
    void poke_constants() {
        write_f64(tvn2::audio::d_depth_divisor, 1000.0);         // chorus depth divisor
        write_f64(tvn2::audio::d_negative_length, 4294967296.0); // unsigned correction
        write_f64(tvn2::audio::d_usec_divisor, 1000000.0);       // microseconds per second
        write_f64(tvn2::audio::d_usec_offset, 0.5);
        write_f64(tvn2::audio::d_client_divisor, 1000000.0);
        write_f64(tvn2::audio::d_client_offset, 0.5);
        write_f64(tvn2::audio::d_rate_one, 1.0);   // envelope rate: one
        write_f64(tvn2::audio::d_rate_scale, 8.0); // eight samples per ramp step
        write_f64(tvn2::audio::d_rate_low_scale, 65536.0);
        write_f64(tvn2::audio::d_rate_low_bias, 2147483648.0);
        write_f64(tvn2::audio::d_pitch_limit, 1.99996);
        write_f64(tvn2::audio::d_chorus_one, 1.0);
        write_f64(tvn2::audio::d_low_pass_scale, 16384.0); // low-pass coefficient scale
        write_f64(tvn2::audio::d_std_low_pass_scale, 16384.0);
        for (std::uint32_t p = 0; p < 128; ++p) {
            write_u16(equal_power_table + 2 * p, static_cast<std::uint16_t>(p == 127 ? 0x7FFF : 256 * p));
        }
    }

    // The start-up preset list (at its address, the only entry of the preset table).
    void write_preset(std::uint32_t length, const std::vector<Section>& sections, std::uint32_t at = startup_preset) {
        write_u32(at, static_cast<std::uint32_t>(sections.size()));
        write_u32(at + 4, length);
        std::uint32_t a = at + 8;
        for (const Section& s : sections) {
            write_words(a, {s.input, s.output, static_cast<std::uint32_t>(s.feedback),
                            static_cast<std::uint32_t>(s.feed_forward), static_cast<std::uint32_t>(s.gain),
                            static_cast<std::uint32_t>(s.chorus_rate), static_cast<std::uint32_t>(s.chorus_depth),
                            static_cast<std::uint32_t>(s.low_pass)});
            a += 32;
        }
        write_u32(preset_count_word, 1);
        write_u32(preset_table, at);
        write_u32(preset_table + 4, 0);
    }

    // The SynthConfig the audio manager builds, then the sample DMA cache and the synthesizer.
    void build_synth(std::uint32_t voices = 24, std::uint32_t params = 256, std::uint32_t rate = 28805) {
        const std::uint32_t c = synth_config_addr;
        write_u32(c + synth_config::voices_a, voices);
        write_u32(c + synth_config::voices, voices);
        write_u32(c + synth_config::params, params);
        write_u32(c + synth_config::dma_new, call(func_800275A0, {256, 384}));
        write_u32(c + synth_config::heap, audio_heap);
        write_u32(c + synth_config::rate, rate);
        write_u8(c + synth_config::effect_type, 2);
        call(func_80026D50, {synth_record, c});
    }

    std::uint32_t driver() const { return read_u32(synth_driver_word); }
    std::uint32_t main_bus() const { return read_u32(driver() + driver::main_bus); }
    std::uint32_t voice(std::uint32_t i) const { return read_u32(read_u32(main_bus() + bus::sources) + 4 * i); }
    std::uint32_t unit() const { return read_u32(main_bus() + bus::effect); }

    // The sound driver's client, due at once.
    void add_client() {
        write_u32(client_addr + client::callback, client_callback);
        call(func_8002A3E0, {client_addr});
    }

    // Builds one frame of `samples` into list_addr; returns the commands as word pairs.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> frame(std::uint32_t samples) {
        const std::uint32_t end = call(func_8002AC10, {list_addr, count_addr, output_addr & 0x1FFFFFFFu, samples});
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (std::uint32_t p = list_addr; p < end; p += 8) {
            out.emplace_back(read_u32(p), read_u32(p + 4));
        }
        EXPECT_EQ(read_u32(count_addr), out.size());
        return out;
    }
};

} // namespace audio_testing
