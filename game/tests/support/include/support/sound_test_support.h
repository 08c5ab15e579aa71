// A fixture for the sound driver's tests: the audio fixture's guest memory, sections and data
// constants, plus a driver of n channels over fixed test arrays, the test command table, and a
// spy on the voice posts: each voiced channel's SynthVoice has a physical voice of its own, whose
// pending updates the spy reads and hands back.
#pragma once

#include "audio_test_support.h"

#include "tvn2/sound_driver.h"
#include "tvn2/sound_effects.h"
#include "tvn2_cartridge_data/sound_data.h"

#include <cstdint>
#include <vector>

namespace sound_testing {

namespace snd = tvn2::sound;
using namespace tvn2::audio;
using tvn2_testing::Bytes;

// A raw wave whose root puts note 60 at a pitch ratio of 1.
inline tvn2_testing::Wave unity_wave() {
    tvn2_testing::Wave w;
    w.sample = 0x100;
    w.length = 0x800;
    w.root = 244; // 244 - 48 = -60 as a signed byte
    return w;
}

struct Post {
    std::int16_t type;
    std::uint32_t data;
    std::uint32_t data2;
    bool operator==(const Post&) const = default;
};

class SoundDriverTest : public audio_testing::AudioTest {
protected:
    static constexpr std::uint32_t channels_at = 0x80400000u;
    static constexpr std::uint32_t voices_at = 0x80410000u;
    static constexpr std::uint32_t physical_at = 0x80420000u;
    static constexpr std::uint32_t synth_at = 0x80430000u;
    static constexpr std::uint32_t params_at = 0x80431000u;
    static constexpr std::uint32_t param_count = 1024u;
    static constexpr std::uint32_t data_at = 0x80500000u;

    void SetUp() override {
        AudioTest::SetUp();
        tvn2_testing::poke_driver_constants(rdram);
        tvn2_testing::install_command_table(rdram);
        snd::reset_pending_bank_frees();
        next_data_ = data_at;
        setup_driver(28, 60);
    }

    // A driver of n channels at `rate` updates per second, all channels reset.
    void setup_driver(std::uint32_t n, std::uint32_t rate) {
        write_u32(snd::channel_count, n);
        write_u32(snd::voices_word, voices_at);
        write_u32(snd::channels_word, channels_at);
        write_u32(snd::channel4_word, channel(4));
        write_u32(snd::updates_per_second, rate);
        write_u32(snd::usec_per_update, 1000000u / rate);
        write_u16(snd::effect_volume, 0x7FFF);
        write_u16(snd::other_volume, 0x7FFF);
        write_u32(snd::next_handle, 1);
        for (std::uint32_t w : {snd::default_table, snd::default_bank, snd::one_shot_table, snd::one_shot_bank,
                                snd::mono_flag, snd::marker_callback}) {
            write_u32(w, 0);
        }
        write_u32(snd::random_state, snd::initial_random_state);
        call(func_80024584, {64});
        write_u32(synth_driver_word, synth_at);
        write_u32(synth_at + driver::rate, 32000);
        for (std::uint32_t i = 0; i < param_count; ++i) {
            const std::uint32_t p = params_at + 28 * i;
            write_u32(p + param::next, i + 1 < param_count ? p + 28 : 0);
        }
        write_u32(synth_at + driver::free_params, params_at);
        for (std::uint32_t i = 0; i < n; ++i) {
            call(func_80025BA0, {channel(i)});
            if (i >= 4) {
                write_u32(voices_at + 28 * (i - 4) + sv::physical, physical(i));
            }
        }
    }

    static std::uint32_t channel(std::uint32_t i) { return channels_at + snd::channel_size * i; }
    static std::uint32_t physical(std::uint32_t i) { return physical_at + pv::size * (i - 4); }

    // The updates posted to channel i's voice since the last look, in order.
    std::vector<Post> posts(std::uint32_t i) {
        std::vector<Post> out;
        const std::uint32_t v = physical(i);
        std::uint32_t p = read_u32(v + pv::first_pending);
        for (int n = 0; p != 0 && n < 4096; ++n) {
            const std::uint32_t next = read_u32(p + param::next);
            out.push_back({static_cast<std::int16_t>(read_u16(p + param::type)), read_u32(p + param::data),
                           read_u32(p + param::data2)});
            call(func_8002ADA4, {p});
            p = next;
        }
        write_u32(v + pv::first_pending, 0);
        write_u32(v + pv::last_pending, 0);
        return out;
    }
    // The posts of `type` alone.
    std::vector<std::uint32_t> posted(std::uint32_t i, std::int16_t type) {
        std::vector<std::uint32_t> out;
        for (const Post& p : posts(i)) {
            if (p.type == type) {
                out.push_back(p.data);
            }
        }
        return out;
    }

    void update(int times = 1) {
        for (int i = 0; i < times; ++i) {
            call(func_80024700, {0});
        }
    }

    // Places guest data in the test area (16-byte aligned); v0 = its address.
    std::uint32_t place(const Bytes& bytes) {
        const std::uint32_t at = next_data_;
        write_bytes(at, bytes);
        next_data_ = (at + static_cast<std::uint32_t>(bytes.size()) + 15u) & ~15u;
        return at;
    }
    // A registered bank (samples from ROM 0x1000) and a linked table bound to it.
    std::uint32_t bank_ = 0;
    std::uint32_t table_ = 0;
    void load_sounds(const std::vector<tvn2_testing::Sound>& sounds, const std::vector<std::uint16_t>& map = {0},
                     const std::vector<tvn2_testing::Wave>& waves = {unity_wave()}) {
        bank_ = place(tvn2_testing::build_bank(waves));
        table_ = place(tvn2_testing::build_table(sounds, map));
        call(func_800243D0, {table_});
        call(func_80024208, {bank_, 0x1000});
        call(func_80024480, {table_, bank_});
    }

    // Sound start through func_80023C44 (priority -1: the sound's own).
    std::uint32_t start(std::uint32_t id, std::uint32_t volume = 128, std::uint32_t pan = 128,
                        std::uint32_t restart = 0, std::uint32_t priority = 0xFFFFFFFFu) {
        quorix_testing::GuestCall c(rdram);
        return static_cast<std::uint32_t>(c.call(func_80023C44, {id, volume, pan, restart, priority}).v0);
    }

    std::uint32_t field32(std::uint32_t i, std::uint32_t off) const { return read_u32(channel(i) + off); }
    std::uint16_t field16(std::uint32_t i, std::uint32_t off) const { return read_u16(channel(i) + off); }
    std::uint8_t field8(std::uint32_t i, std::uint32_t off) const { return read_u8(channel(i) + off); }
    float fieldf(std::uint32_t i, std::uint32_t off) const { return read_f32(channel(i) + off); }

private:
    std::uint32_t next_data_ = data_at;
};

// An envelope that sounds at once at full level: step 1, start 127, attack 1, peak 127, decay 1,
// sustain 127, release 1.
inline Bytes full_envelope() {
    using namespace tvn2_testing;
    return stream({cmd::envelope, 1, 127, 1, 127, 1, 127, 1});
}

} // namespace sound_testing
