// A note from the game's sound call to samples: a one-note sound started through the sound
// glue is played by the driver as the synthesizer's client, the frame builder turns it into
// command lists and the native audio microcode renders them. The output must carry the note at
// its expected period; it is kept as "sound_driver_note.wav" in the test's temporary folder.
#include "rsp_testing/audio_ucode_image.h"
#include "support/audio_test_support.h"
#include "tvn2_testing/wav_file.h"

#include "tvn2/sound_driver.h"
#include "tvn2_cartridge_data/sound_data.h"
#include "tvn2_testing/sound_stack.h"

#include "guestos/os_task.h"
#include "rsp/rsp.h"
#include "rsp/tvn2_audio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2_testing;
namespace snd = tvn2::sound;

constexpr std::uint32_t wave_rom = 0x10000u;
constexpr std::uint32_t wave_frames = 2000u; // 16 samples each
constexpr std::uint32_t image_addr = 0x806A0000u;
constexpr std::uint32_t list_addr = 0x80610000u;
constexpr std::uint32_t count_addr = 0x8060FFF0u;
constexpr std::uint32_t output_addr = 0x80640000u;
constexpr std::uint32_t samples_per_frame = 552u;

RspUcodeFunc audio_lookup(const OSTask*) {
    return tvn2_audio_ucode;
}

class SoundRender : public audio_testing::AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        static const RspCallbackTable table{audio_lookup};
        set_rsp_ucode_lookup(&table);
        // A compressed square wave: frames alternate between two nibble values, so the wave
        // changes sign every 16 samples (a period of 32 at a pitch ratio of 1).
        quorix_testing::RomBuilder rom(audio_testing::rom_size);
        for (std::uint32_t f = 0; f < wave_frames; ++f) {
            rom.put_u8(wave_rom + 9 * f, 0x80);
            for (std::uint32_t b = 1; b < 9; ++b) {
                rom.put_u8(wave_rom + 9 * f + b, (f & 1) == 0 ? 0x77 : 0x99);
            }
        }
        quorix::set_rom_contents(std::vector<std::uint8_t>(rom.big_endian()));
        build_sound_stack(rdram);
        write_preset(2000, {});
    }
    void TearDown() override {
        set_rsp_ucode_lookup(nullptr);
        AudioTest::TearDown();
    }

    // Registers one sound of one note (note 60 at a pitch ratio of 1) over a bank of one wave as
    // the default table, and returns the address of the wave's codebook header.
    std::uint32_t install_one_note_sound() {
        Wave wave;
        wave.sample = wave_rom;
        wave.length = 9 * wave_frames;
        wave.type = 0;
        wave.root = 244;
        const std::uint32_t bank = 0x80700000u;
        const std::uint32_t table = 0x80710000u;
        write_bytes(bank, build_bank({wave}));
        write_bytes(
            table,
            build_table({{Bytes{cmd::envelope, 1, 127, 1, 127, 1, 127, 20, 0x3C, 0x81, 0x00, cmd::end}, 0}}, {0}));
        install_command_table(rdram);
        call(func_800243D0, {table});
        call(func_80024208, {bank, 0});
        call(func_80024480, {table, bank});
        write_u32(snd::default_table, table);
        return read_u32(read_u32(read_u32(bank + 0x2C)) + 0x10);
    }

    // One frame built and rendered; its interleaved samples.
    std::vector<std::int16_t> render_frame() {
        const std::uint32_t end =
            call(func_8002AC10, {list_addr, count_addr, output_addr & 0x1FFFFFFFu, samples_per_frame});
        rsp_testing::write_image(rdram, image_addr, rsp_testing::UcodeDataImage{});
        OSTask t{};
        t.type = os_task_type_audio;
        t.ucode_data = image_addr;
        t.ucode_data_size = rsp_testing::ucode_data_len;
        t.data_ptr = list_addr;
        t.data_size = end - list_addr;
        EXPECT_TRUE(run_rsp_ucode_task(rdram, &t));
        call(func_8002ADBC);
        std::vector<std::int16_t> out(2 * samples_per_frame);
        for (std::uint32_t i = 0; i < out.size(); ++i) {
            out[i] = static_cast<std::int16_t>(read_u16(output_addr + 2 * i));
        }
        return out;
    }
};

TEST_F(SoundRender, AOneNoteSoundReachesTheOutputAtItsPeriod) {
    const std::uint32_t book = install_one_note_sound();
    write_words(book, {2, 1}); // all-zero predictors: the nibbles alone

    const std::uint32_t h = call(func_80003944, {0});
    ASSERT_NE(h, 0u);
    call(func_80024180, {h, 127}); // all of it dry: the preset has no effect sections
    std::vector<std::int16_t> all;
    for (int f = 0; f < 40; ++f) {
        const std::vector<std::int16_t> out = render_frame();
        all.insert(all.end(), out.begin(), out.end());
    }
    tvn2_testing::keep_test_wav("sound_driver_note.wav", all, 28805);

    // Frames 4 to 20 (the note has started and not yet been released): left-channel sign changes
    // every 16 samples.
    std::vector<std::size_t> changes;
    std::int32_t peak = 0;
    for (std::size_t i = 4 * samples_per_frame; i < 20 * samples_per_frame; ++i) {
        const std::int16_t a = all[2 * (i - 1)], b = all[2 * i];
        peak = std::max<std::int32_t>(peak, std::abs(b));
        if ((a < 0) != (b < 0)) {
            changes.push_back(i);
        }
    }
    EXPECT_GT(peak, 500); // 1792 at full scale, times the volume and the centre pan's gain
    ASSERT_GT(changes.size(), 100u);
    const double period = 2.0 * static_cast<double>(changes.back() - changes.front()) / (changes.size() - 1);
    EXPECT_NEAR(period, 32.0, 0.5);
    EXPECT_EQ(call(func_80023F5C, {h}), 1u);
}

// A codebook larger than the microcode's 256 bytes for it: the note does not start, every task
// stays one the microcode runs, and the bank is reported once however often it is played.
TEST_F(SoundRender, ACodebookTooLargeForTheMicrocodeStartsNoVoice) {
    const std::uint32_t book = install_one_note_sound();
    struct Case {
        std::uint32_t order, predictors;
        bool plays;
    };
    for (const Case c : {Case{16, 16, false}, Case{2, 9, false}, Case{2, 8, true}}) {
        write_words(book, {c.order, c.predictors});
        testing::internal::CaptureStderr();
        std::int32_t peak = 0;
        for (int start = 0; start < 2; ++start) {
            const std::uint32_t h = call(func_80003944, {0});
            ASSERT_NE(h, 0u);
            call(func_80024180, {h, 127}); // all of it dry
            for (int f = 0; f < 10; ++f) {
                for (const std::int16_t v : render_frame()) {
                    peak = std::max<std::int32_t>(peak, std::abs(v));
                }
            }
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(peak != 0, c.plays) << c.order << "x" << c.predictors;
        std::size_t messages = 0;
        for (std::size_t at = log.find("codebook"); at != std::string::npos; at = log.find("codebook", at + 1)) {
            ++messages;
        }
        EXPECT_EQ(messages, c.plays ? 0u : (c.order == 16 ? 1u : 0u)) << log;
    }
}

} // namespace
