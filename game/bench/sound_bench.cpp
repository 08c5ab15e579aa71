// One second of game audio from a synthetic sequence that keeps all 24 voices busy: the sound
// driver's updates and the synthesizer's frame builder make the command lists, the native audio
// microcode renders them. Prints each part's speed as a multiple of real time, measured on the
// same lists in the same run, and the driver and builder's time as a share of the microcode's
// (the goal is at most one half).
#include "rsp_testing/audio_ucode_image.h"

#include "tvn2/audio.h"
#include "tvn2/game_functions.h"
#include "tvn2/registration.h"
#include "tvn2/section_table.h"
#include "tvn2/sound_driver.h"
#include "tvn2_cartridge_data/sound_data.h"
#include "tvn2_testing/sound_stack.h"

#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "guestos/os_task.h"
#include "guestos/threads.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix/sections.h"
#include "rsp/rsp.h"
#include "rsp/tvn2_audio.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2_testing;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t rate = 28805;
constexpr std::uint32_t samples_per_frame = 552;
// Rounds up so that at least a full second is covered: 28805 / 552 is 52.18, so 53 frames are
// built, which is 29256 samples or about 1.016 s.
constexpr std::uint32_t frames = (rate + samples_per_frame - 1) / samples_per_frame;
constexpr std::uint32_t wave_rom = 0x10000u;
constexpr std::uint32_t wave_frames = 4000u;
// Fixed guest addresses that must not overlap what is written at them. The command list has
// 0x30000 bytes before it would run into the output at 0x80640000, and the count word sits 16
// bytes below the list.
constexpr std::uint32_t image_addr = 0x806A0000u;
constexpr std::uint32_t list_addr = 0x80610000u;
constexpr std::uint32_t count_addr = 0x8060FFF0u;
constexpr std::uint32_t output_addr = 0x80640000u;
constexpr std::uint32_t bank_addr = 0x80700000u;
constexpr std::uint32_t sequence_addr = 0x80710000u;

// Runs a guest function on a fresh register context, so nothing but guest memory carries over
// between calls. The stack pointer restarts at the same address each time, and the result is the
// low 32 bits of r2.
std::uint32_t call(std::uint8_t* rdram, NativeFunction fn, std::initializer_list<std::uint32_t> args) {
    GuestContext ctx;
    init_guest_context(&ctx);
    ctx.r29 = sign_extend32(0x807FFF00u);
    std::uint32_t i = 0;
    // Arguments fill consecutive registers from r4, which relies on the context storing them side
    // by side. Four is the limit of the MIPS register arguments; a fifth would land in r8 instead
    // of on the guest stack.
    for (const std::uint32_t a : args) {
        (&ctx.r4)[i++] = sign_extend32(a);
    }
    fn(rdram, &ctx);
    return static_cast<std::uint32_t>(ctx.r2);
}

} // namespace

int main() {
    guestos::RdramRegion region = guestos::RdramRegion::reserve();
    if (!region.valid()) {
        std::fprintf(stderr, "cannot reserve RDRAM\n");
        return 1;
    }
    std::uint8_t* rdram = region.base();
    guestos::mark_game_side_thread();
    static std::array<quorix::SectionTableEntry, num_sections> table{};
    const quorix::SectionTableData data = section_table_data();
    std::copy(data.code_sections, data.code_sections + num_sections, table.begin());
    quorix::register_section_table({table.data(), num_sections, num_sections});
    quorix::clear_loaded_sections();
    quorix::map_sections_in_rom_range(0x1000, entrypoint_vram, 0x100000);
    quorix::map_boot_resident_sections(0x1000, entrypoint_vram, 0x100000);
    // The reply sender does nothing, so a DMA's completion is not announced through it.
    quorix::set_dma_reply_sender([](std::uint8_t*, std::uint32_t, std::uint32_t) {});
    std::vector<std::uint8_t> rom(0x200000, 0);
    for (std::uint32_t f = 0; f < wave_frames; ++f) {
        // Each nine-byte frame is 0x80 followed by eight equal bytes. Frame 0 repeats 0x11, frame
        // 6 repeats 0x77 and frame 7 starts over at 0x11, so no data byte is zero.
        rom[wave_rom + 9 * f] = 0x80;
        for (std::uint32_t b = 1; b < 9; ++b) {
            rom[wave_rom + 9 * f + b] = static_cast<std::uint8_t>(0x11 * ((f % 7) + 1));
        }
    }
    quorix::set_rom_contents(std::move(rom));
    // Every task gets the same microcode function, whatever its fields say. The table is static
    // because only its address is handed on.
    static const RspCallbackTable lookup{[](const OSTask*) -> RspUcodeFunc { return tvn2_audio_ucode; }};
    set_rsp_ucode_lookup(&lookup);

    build_sound_stack(rdram, rate);
    install_command_table(rdram);
    Wave wave;
    wave.sample = wave_rom;
    wave.length = 9 * wave_frames;
    wave.type = 0;
    wave.root = 244;
    const Bytes bank = build_bank({wave});
    guestos::copy_to_guest(rdram, guestos::sign_extend_addr(bank_addr), bank.data(), bank.size());
    call(rdram, func_80024208, {bank_addr, 0});
    // 24 tracks, each a chain of notes around middle C with pans and a vibrato.
    Sequence s;
    s.conductor = Bytes{cmd::tempo, 120, 0x60, 0x40, 0x81, 0x00, cmd::end};
    for (int t = 0; t < 24; ++t) {
        Bytes track{cmd::envelope,
                    1,
                    100,
                    2,
                    127,
                    4,
                    110,
                    8,
                    cmd::note_pan,
                    static_cast<std::uint8_t>(10 * t),
                    cmd::vibrato,
                    2,
                    20,
                    8,
                    cmd::loop_start,
                    0};
        for (int n = 0; n < 4; ++n) {
            // Neighbouring tracks start one note apart and wrap within 54 to 65: track 0 plays 54,
            // 55, 56, 57 and track 10 plays 64, 65, 54, 55.
            track.insert(track.end(), {static_cast<std::uint8_t>(54 + (t + n) % 12), 0x70, 12});
        }
        track.insert(track.end(), {cmd::loop_end, cmd::end});
        s.tracks.push_back({track});
    }
    s.wave_map = {0};
    const Bytes seq = build_sequence(s);
    guestos::copy_to_guest(rdram, guestos::sign_extend_addr(sequence_addr), seq.data(), seq.size());
    call(rdram, func_80023944, {sequence_addr});

    rsp_testing::write_image(rdram, image_addr, rsp_testing::UcodeDataImage{});
    std::vector<std::vector<std::uint32_t>> lists;
    Clock::duration building{}, rendering{};
    // One second built, then the same lists rendered.
    for (std::uint32_t f = 0; f < frames; ++f) {
        const auto t0 = Clock::now();
        // The builder returns the address just past the list it wrote. The output buffer is passed
        // as a physical address, 0x00640000, with the segment bits masked off.
        const std::uint32_t end =
            call(rdram, func_8002AC10, {list_addr, count_addr, output_addr & 0x1FFFFFFFu, samples_per_frame});
        call(rdram, func_8002ADBC, {});
        building += Clock::now() - t0;
        // Each frame's list is built at the same address, so it has to be saved before the next
        // pass overwrites it. The copy happens after the clock has been read and does not count as
        // building time.
        std::vector<std::uint32_t> words;
        for (std::uint32_t p = list_addr; p < end; p += 4) {
            words.push_back(guestos::load_u32(rdram, guestos::sign_extend_addr(p)));
        }
        lists.push_back(std::move(words));
        guestos::reset_external_messages();
    }
    // The lists are replayed in the order they were built, at the address they were built for. The
    // rendered samples are not checked.
    for (const auto& words : lists) {
        for (std::size_t i = 0; i < words.size(); ++i) {
            guestos::store_u32(rdram, guestos::sign_extend_addr(list_addr + 4 * static_cast<std::uint32_t>(i)),
                               words[i]);
        }
        OSTask t{};
        t.type = os_task_type_audio;
        t.ucode_data = image_addr;
        t.ucode_data_size = rsp_testing::ucode_data_len;
        t.data_ptr = list_addr;
        t.data_size = static_cast<std::uint32_t>(4 * words.size());
        // The clock starts only once the list is back in guest memory and the task is filled in,
        // so the copying is left out of the microcode's time.
        const auto t0 = Clock::now();
        // A failed task ends the program with status 1 before any speed is printed.
        if (!run_rsp_ucode_task(rdram, &t)) {
            std::fprintf(stderr, "a task failed\n");
            return 1;
        }
        rendering += Clock::now() - t0;
    }
    // The driver's own share: as many updates again, alone (their voice posts are dropped after).
    const auto d0 = Clock::now();
    // These updates carry on from the state the building loop left behind, so their time
    // approximates the driver's part of the building time and is not an exact slice of it.
    for (std::uint32_t f = 0; f < frames; ++f) {
        call(rdram, func_80024700, {0});
    }
    const double d = std::chrono::duration<double>(Clock::now() - d0).count();
    std::uint32_t voices = 0;
    // Channels 4 to 27 are the 24 counted here; the first four are skipped. The count is taken
    // after the extra updates, not right after the last built frame.
    for (std::uint32_t i = 4; i < 28; ++i) {
        const std::uint32_t k =
            guestos::load_u32(rdram, guestos::sign_extend_addr(sound::channels_word)) + sound::channel_size * i;
        voices += guestos::load_u8(rdram, guestos::sign_extend_addr(k + sound::ch::voice_active)) != 0 ? 1 : 0;
    }
    // Uses the length really built, about 1.016 s, not a nominal second. A building time of 10 ms
    // would then print as 101.6x.
    const double audio = static_cast<double>(frames * samples_per_frame) / rate;
    const double b = std::chrono::duration<double>(building).count();
    const double r = std::chrono::duration<double>(rendering).count();
    std::printf("voices sounding at the end: %u of 24\n", voices);
    std::printf("driver and frame builder: %.1fx real time (%.3f ms)\n", audio / b, b * 1000);
    std::printf("driver updates alone:     %.1fx real time (%.3f ms)\n", audio / d, d * 1000);
    std::printf("native microcode:         %.1fx real time (%.3f ms)\n", audio / r, r * 1000);
    // Both times cover the same 53 lists, so 20 ms against 50 ms prints 0.40. The goal is only
    // printed: a higher ratio still exits with 0.
    std::printf("driver and builder / microcode: %.2f (goal: at most 0.50)\n", b / r);
    return 0;
}
