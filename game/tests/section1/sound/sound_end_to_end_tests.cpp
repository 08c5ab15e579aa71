// The sound stack end to end on the runtime: a synthetic ROM is booted as the game start does
// it, and a stand-in at the game thread's entry runs the sound start, which loads the sound
// blocks from their ROM addresses and runs the audio start, then starts a one-note sound. The
// audio thread sends an audio task each retrace, the native microcode renders it, and the
// buffers the audio interface queues must carry the note at its period; they are kept as
// "sound_end_to_end.wav" in the test's temporary folder.
#include "rsp_testing/audio_ucode_image.h"
#include "support/audio_tasks.h"
#include "support/runtime_boot_fixture.h"
#include "tvn2/audio.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/main_segment.h"
#include "tvn2/registration.h"
#include "tvn2/section_table.h"
#include "tvn2/sound_driver.h"
#include "tvn2/sound_glue.h"
#include "tvn2_cartridge_data/sdk_math_constants.h"
#include "tvn2_cartridge_data/sound_data.h"
#include "tvn2_testing/wav_file.h"

#include "guestos/callbacks.h"
#include "guestos/errors.h"
#include "guestos/events.h"
#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "guestos/os_task.h"
#include "guestos/os_thread_routines.h"
#include "guestos/renderer_context.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "guestos/vi.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix/sections.h"
#include "quorix_testing/fake_callbacks.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "quorix_testing/rom_builder.h"
#include "rsp/rsp.h"
#include "rsp/tvn2_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2_testing;

constexpr std::uint32_t wave_frames = 2000u;

std::promise<std::uint32_t>* started = nullptr;

// Stands in for the game thread's entry: the sound start and a one-note sound, then it parks.
void stand_in_game_thread(std::uint8_t* rdram, GuestContext* ctx) {
    call(rdram, ctx, func_80003720);
    const std::uint32_t h = call(rdram, ctx, func_80003944, 0);
    call(rdram, ctx, func_80024180, h, 127); // all of it dry
    started->set_value(h);
    const std::uint32_t queue = 0x80510000u;
    call(rdram, ctx, osCreateMesgQueue, queue, queue + 0x18, 1);
    call(rdram, ctx, receive_message_shim, queue, 0, 1);
}

std::atomic<int> audio_tasks{0};

RspUcodeFunc audio_lookup(const OSTask* task) {
    if (task->type == os_task_type_audio) {
        ++audio_tasks;
    }
    return task->type == os_task_type_audio ? tvn2_audio_ucode : nullptr;
}

class SoundEndToEnd : public tvn2_test::RuntimeBootTest {
protected:
    void SetUp() override {
        RuntimeBootTest::SetUp();
        static const RspCallbackTable rsp{audio_lookup};
        tvn2_test::run_audio_tasks(rsp);
        use_rom(synthetic_rom());
    }

    // The main segment's data the sound stack reads, and the five sound blocks at their ROM
    // addresses: the default table's sound 0 is one long note of a square wave in the bank it is
    // bound to.
    static quorix_testing::RomBuilder synthetic_rom() {
        quorix_testing::RomBuilder rom(0x1570000);
        auto f64 = [&rom](std::uint32_t vram, double v) {
            const std::uint64_t bits = bits_of(v);
            rom.put_u32(rom_offset(vram), static_cast<std::uint32_t>(bits >> 32));
            rom.put_u32(rom_offset(vram) + 4, static_cast<std::uint32_t>(bits));
        };
        auto u32 = [&rom](std::uint32_t vram, std::uint32_t v) { rom.put_u32(rom_offset(vram), v); };
        tvn2_test::put_sdk_math_constants(tvn2_test::ConstantSink{f64, u32});
        using namespace tvn2::audio;
        const std::pair<std::uint32_t, double> audio_constants[] = {{d_depth_divisor, 1000.0},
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
        for (const auto& [a, v] : audio_constants) {
            f64(a, v);
        }
        for (std::uint32_t p = 0; p < 128; ++p) {
            rom.put_u16(rom_offset(equal_power_table + 2 * p), static_cast<std::uint16_t>(p == 127 ? 0x7FFF : 256 * p));
        }
        namespace snd = tvn2::sound;
        f64(snd::d_pitch_factor, std::log(2.0) / 12.0);
        f64(snd::d_highest_ratio, 1.99996);
        f64(snd::d_bend_centre, 64.0);
        const double taylor[7] = {1.0, 1.0, 1.0 / 2, 1.0 / 6, 1.0 / 24, 1.0 / 120, 1.0 / 720};
        for (int i = 0; i < 7; ++i) {
            f64(snd::d_exp_above[i], taylor[i]);
            f64(snd::d_exp_below[i], taylor[i]);
        }
        f64(snd::d_fine_tune, 128.0);
        f64(snd::d_envelope_command, 1.0);
        // The command table holds its handlers by vram: 0x80026400 is func_80026400.
        for (std::uint32_t i = 0; i < 128; ++i) {
            u32(snd::command_table + 4 * i, 0x80026400u);
        }
        u32(snd::command_table + 4 * (cmd::envelope & 0x7F), 0x8002647Cu);
        u32(startup_preset, 0); // no effect sections
        u32(startup_preset + 4, 2000);
        u32(preset_count_word, 1);
        u32(preset_table, startup_preset);
        const rsp_testing::UcodeDataImage image;
        for (std::uint32_t i = 0; i < rsp_testing::ucode_data_len; ++i) {
            rom.put_u8(rom_offset(ucode_data) + i, image.bytes()[i]);
        }
        // The sound blocks: S3 (the default table) is bound to the bank S2.
        Wave wave;
        wave.sample = 0;
        wave.length = 9 * wave_frames;
        wave.type = 0;
        wave.root = 244;
        Bytes bank = build_bank({wave});
        rom.put_bytes(sound_block_s2.rom, bank);
        rom.put_bytes(sound_block_s1.rom, bank);
        rom.put_bytes(
            sound_block_s3.rom,
            build_table({{Bytes{cmd::envelope, 1, 127, 1, 127, 1, 127, 20, 0x3C, 0xFF, 0xFF, cmd::end}, 0}}, {0}));
        for (std::uint32_t f = 0; f < wave_frames; ++f) {
            rom.put_u8(sound_bank_s2_data_rom + 9 * f, 0x80);
            for (std::uint32_t b = 1; b < 9; ++b) {
                rom.put_u8(sound_bank_s2_data_rom + 9 * f + b, (f & 1) == 0 ? 0x77 : 0x99);
            }
        }
        return rom;
    }
};

TEST_F(SoundEndToEnd, AOneNoteSoundStartedByTheGameReachesTheAudioOutput) {
    std::promise<std::uint32_t> promise;
    started = &promise;
    audio_tasks = 0;
    auto handle = promise.get_future();

    start_runtime(1);
    quorix::add_loaded_function(game_thread_entry, stand_in_game_thread);
    GuestContext ctx;
    init_guest_context(&ctx);
    get_function(entrypoint_vram)(rdram, &ctx);
    ASSERT_EQ(handle.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the sound did not start";
    EXPECT_NE(handle.get(), 0u);

    // Wait for 40 queued buffers (a little over 40 retraces), at most 30 s.
    std::vector<std::vector<std::int16_t>> buffers;
    for (int i = 0; i < 3000; ++i) {
        {
            auto& log = quorix_testing::callback_log();
            std::lock_guard lock(log.mutex);
            if (log.queued_buffers.size() >= 40) {
                buffers = log.queued_buffers;
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(buffers.size(), 40u) << "the audio thread did not queue its buffers";
    EXPECT_GE(audio_tasks.load(), 40); // one audio task a retrace, each rendered by the microcode
    std::vector<std::int16_t> all;
    for (const auto& b : buffers) {
        all.insert(all.end(), b.begin(), b.end());
    }
    tvn2_testing::keep_test_wav("sound_end_to_end.wav", all, 28805);

    std::int32_t peak = 0;
    std::vector<std::size_t> changes;
    const std::size_t frames = all.size() / 2;
    for (std::size_t i = frames / 4; i < frames * 3 / 4; ++i) {
        const std::int16_t a = all[2 * (i - 1)], b = all[2 * i];
        peak = std::max<std::int32_t>(peak, std::abs(b));
        if ((a < 0) != (b < 0)) {
            changes.push_back(i);
        }
    }
    EXPECT_GT(peak, 500);
    ASSERT_GT(changes.size(), 100u);
    const double period = 2.0 * static_cast<double>(changes.back() - changes.front()) / (changes.size() - 1);
    EXPECT_NEAR(period, 32.0, 0.5);
}

} // namespace
