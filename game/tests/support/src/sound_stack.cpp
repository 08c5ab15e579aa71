// The sound stack without its audio thread.
#include "tvn2_testing/sound_stack.h"

#include "tvn2/audio.h"
#include "tvn2/game_functions.h"
#include "tvn2/sound_driver.h"
#include "tvn2/sound_glue.h"
#include "tvn2_cartridge_data/sound_data.h"

#include "guestos/guest_memory.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace tvn2_testing {

namespace {

using namespace tvn2;
using namespace tvn2::audio;
namespace snd = tvn2::sound;

constexpr std::uint32_t heap_block = tvn2::audio_config::audio_heap_start;
constexpr std::uint32_t heap_bytes = 0x30800u;
// The two configuration records sit at fixed guest addresses, 0x100 bytes apart and below the
// stack top that Caller sets, and are filled by hand.
constexpr std::uint32_t config_at = 0x80600000u;
constexpr std::uint32_t voice_config_at = 0x80600100u;
// The first four channels get no voice, which leaves 24, the same number as the synthesizer is
// configured with below.
constexpr std::uint32_t channels = 28;

// Runs native routines with the guest's register conventions. One context serves all calls, so
// registers that are not set here keep what the previous routine left in them.
struct Caller {
    std::uint8_t* rdram;
    GuestContext ctx;
    explicit Caller(std::uint8_t* r) : rdram(r) { init_guest_context(&ctx); }
    std::uint32_t operator()(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        // Each call starts from the same stack top, whatever the last one did to r29. The address
        // is sign-extended because guest registers hold 32-bit addresses in that form.
        ctx.r29 = sign_extend32(0x807FFF00u);
        std::uint32_t i = 0;
        // Arguments go into r4 and the registers stored after it in the context. This suits up to
        // four; nothing is placed on the guest stack, and the calls below pass two at most.
        for (const std::uint32_t a : args) {
            (&ctx.r4)[i++] = sign_extend32(a);
        }
        fn(rdram, &ctx);
        return static_cast<std::uint32_t>(ctx.r2);
    }
};

void put(std::uint8_t* rdram, std::uint32_t a, std::uint32_t v) {
    guestos::store_u32(rdram, guestos::sign_extend_addr(a), v);
}

} // namespace

// Works from the bottom up: cleared memory and constants, then the heap, the synthesizer, the
// channels and player, and last the voices. Later steps use addresses returned by earlier calls,
// so the order has to stay.
void build_sound_stack(std::uint8_t* rdram, std::uint32_t rate) {
    Caller call(rdram);
    // Has to come first, since it wipes all guest memory, including anything a test stored there
    // before this call.
    guestos::fill_guest(rdram, guestos::sign_extend_addr(guestos::rdram_base_vram), 0, guestos::game_rdram_size);
    tvn2_testing::poke_driver_constants(rdram);
    tvn2_testing::install_full_command_table(rdram);
    // These doubles are read from guest memory, where the clearing has left 0.0, so each needs its
    // value before the routines that use it run.
    const std::pair<std::uint32_t, double> constants[] = {{d_depth_divisor, 1000.0},
                                                          {d_negative_length, 4294967296.0},
                                                          {d_usec_divisor, 1000000.0},
                                                          {d_usec_offset, 0.5},
                                                          {d_client_divisor, 1000000.0},
                                                          {d_client_offset, 0.5},
                                                          {d_rate_one, 1.0},
                                                          {d_rate_scale, 8.0},
                                                          {d_rate_low_scale, 65536.0},
                                                          {d_rate_low_bias, 2147483648.0},
                                                          {d_pitch_limit, 1.99996},
                                                          {d_chorus_one, 1.0},
                                                          {d_low_pass_scale, 16384.0}};
    for (const auto& [a, v] : constants) {
        guestos::store_f64(rdram, guestos::sign_extend_addr(a), v);
    }
    // Entries form a straight ramp of 256 per step: 64 gives 0x4000. The last would be 0x7F00 and
    // is raised to 0x7FFF, the largest positive halfword.
    for (std::uint32_t p = 0; p < 128; ++p) {
        guestos::store_u16(rdram, guestos::sign_extend_addr(equal_power_table + 2 * p),
                           static_cast<std::uint16_t>(p == 127 ? 0x7FFF : 256 * p));
    }
    put(rdram, startup_preset, 0);
    put(rdram, startup_preset + 4, 2000);
    put(rdram, preset_count_word, 1);
    put(rdram, preset_table, startup_preset);
    call(func_80027E70, {heap_block, heap_bytes});
    set_command_capacity(2048);
    const std::uint32_t c = config_at;
    put(rdram, c + synth_config::voices_a, 24);
    put(rdram, c + synth_config::voices, 24);
    put(rdram, c + synth_config::params, 256);
    // The configuration takes the result of this call, so the call must precede the one that
    // receives the finished record.
    put(rdram, c + synth_config::dma_new, call(func_800275A0, {256, 384}));
    put(rdram, c + synth_config::heap, audio_heap);
    put(rdram, c + synth_config::rate, rate);
    guestos::store_u8(rdram, guestos::sign_extend_addr(c + synth_config::effect_type), 2);
    call(func_80026D50, {synth_record, c});

    put(rdram, snd::channel_count, channels);
    put(rdram, snd::updates_per_second, 60);
    // One update at 60 per second, 1000000 / 60, cut to whole microseconds.
    put(rdram, snd::usec_per_update, 16666);
    // This 28 is the byte stride of a voice, not the channel count: 24 voices take 672 bytes.
    put(rdram, snd::voices_word, call(func_80027EBC, {28 * (channels - 4)}));
    const std::uint32_t array = call(func_80027EBC, {snd::channel_size * channels});
    put(rdram, snd::channels_word, array);
    // Points at the fifth channel, the first one that has a voice.
    put(rdram, snd::channel4_word, array + 4 * snd::channel_size);
    call(func_80024584, {64});
    put(rdram, snd::next_handle, 1);
    put(rdram, snd::random_state, snd::initial_random_state);
    call(func_80023918, {3, 0x7FFF});
    // Owner and callback are filled in before the player record is handed over.
    put(rdram, snd::player + client::owner, snd::player);
    put(rdram, snd::player + client::callback, snd::update_handler);
    call(func_8002A3E0, {snd::player});
    guestos::store_u16(rdram, guestos::sign_extend_addr(voice_config_at + vc::priority), 80);
    for (std::uint32_t i = 0; i < channels; ++i) {
        call(func_80025BA0, {array + snd::channel_size * i});
        if (i >= 4) {
            // Channel 4 takes voice 0 and channel 27 takes voice 23 at offset 644, which ends
            // exactly at the block's 672 bytes. All share one configuration with priority 80.
            call(func_8002A430, {guestos::load_u32(rdram, guestos::sign_extend_addr(snd::voices_word)) + 28 * (i - 4),
                                 voice_config_at});
        }
    }
}

} // namespace tvn2_testing
