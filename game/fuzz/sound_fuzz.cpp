// Fuzz target of the sound driver: an arbitrary sound table, wave bank and sequence header with
// their streams are registered, a sound and the sequence are started, and the synthesizer's frame
// builder runs a bounded number of frames with the driver as its client, every command byte
// selecting one of the driver's stream commands. Whatever the input, nothing may crash, hang or
// trip a sanitizer, every command list stays within its buffer, and every list runs to its end
// on the native audio microcode (a list the microcode refuses would end the program).
//
// Input: byte 0 flags (bit 0 starts the sequence, bit 1 the mono flag, bit 2 the restart flag),
// bytes 1-2 the sound id, bytes 3-4 the table's length, bytes 5-6 the bank's length (each at most
// 4 KiB), then the table, the bank and the sequence, each placed at its own block. Everything the
// input gives, wave lengths, loop records and codebooks included, reaches the driver unchanged.
#include "fuzz_rdram.h"
#include "fuzz_target.h"

#include "tvn2/audio.h"
#include "tvn2/game_functions.h"
#include "tvn2/registration.h"
#include "tvn2/section_table.h"
#include "tvn2/sound_driver.h"
#include "tvn2_cartridge_data/sound_data.h"
#include "tvn2_testing/sound_stack.h"

#include "rsp_testing/audio_ucode_image.h"

#include "guestos/callbacks.h"
#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "guestos/os_task.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix/sections.h"
#include "rsp/dmem.h"
#include "rsp/rsp.h"
#include "rsp/tvn2_audio.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::audio;
namespace snd = tvn2::sound;

constexpr std::uint32_t list_at = 0x80610000u;
constexpr std::uint32_t count_at = 0x8060FFF0u;
constexpr std::uint32_t output_at = 0x80640000u;
constexpr std::uint32_t table_at = 0x80700000u;
constexpr std::uint32_t bank_at = 0x80710000u;
constexpr std::uint32_t sequence_at = 0x80720000u;
constexpr std::uint32_t max_blob = 0x1000u;
constexpr std::uint32_t frames = 24;
constexpr std::uint32_t frame_samples = 552;
constexpr std::uint32_t rom_size = 0x100000u;
constexpr std::uint32_t ucode_image_at = 0x80740000u;

RspUcodeFunc audio_lookup(const OSTask*) {
    return tvn2_audio_ucode;
}

guestos::RdramRegion& region() {
    static guestos::RdramRegion r = [] {
        guestos::RdramRegion made = tvn2_fuzz::reserve_rdram("sound fuzz");
        guestos::mark_game_side_thread();
        static std::array<quorix::SectionTableEntry, tvn2::num_sections> table{};
        const quorix::SectionTableData data = tvn2::section_table_data();
        std::copy(data.code_sections, data.code_sections + tvn2::num_sections, table.begin());
        quorix::register_section_table({table.data(), tvn2::num_sections, tvn2::num_sections});
        quorix::clear_loaded_sections();
        quorix::map_sections_in_rom_range(0x1000, tvn2::entrypoint_vram, 0x100000);
        quorix::map_boot_resident_sections(0x1000, tvn2::entrypoint_vram, 0x100000);
        quorix::set_dma_reply_sender([](std::uint8_t*, std::uint32_t, std::uint32_t) {});
        std::vector<std::uint8_t> rom(rom_size);
        for (std::uint32_t i = 0; i < rom_size; ++i) {
            rom[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
        }
        quorix::set_rom_contents(std::move(rom));
        static const RspCallbackTable lookup{audio_lookup};
        set_rsp_ucode_lookup(&lookup);
        return made;
    }();
    return r;
}

struct Caller {
    std::uint8_t* rdram;
    GuestContext ctx;
    explicit Caller(std::uint8_t* r) : rdram(r) { init_guest_context(&ctx); }
    std::uint32_t operator()(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        ctx.r29 = sign_extend32(0x807FFF00u);
        std::uint32_t i = 0;
        for (const std::uint32_t a : args) {
            if (i < 4) {
                (&ctx.r4)[i] = sign_extend32(a);
            } else {
                guestos::store_u32(rdram, guestos::sign_extend_addr(0x807FFF00u + 16 + 4 * (i - 4)), a);
            }
            ++i;
        }
        fn(rdram, &ctx);
        return static_cast<std::uint32_t>(ctx.r2);
    }
};

void put(std::uint8_t* rdram, std::uint32_t a, std::uint32_t v) {
    guestos::store_u32(rdram, guestos::sign_extend_addr(a), v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 7) {
        return 0;
    }
    std::uint8_t* rdram = region().base();
    guestos::reset_external_messages();
    reset_command_list_overflow();
    Caller call(rdram);
    tvn2_testing::build_sound_stack(rdram);

    const std::uint8_t flags = data[0];
    const std::uint32_t id = (std::uint32_t{data[1]} << 8) | data[2];
    std::size_t table_len = std::min<std::size_t>((std::size_t{data[3]} << 8) | data[4], max_blob);
    std::size_t bank_len = std::min<std::size_t>((std::size_t{data[5]} << 8) | data[6], max_blob);
    const std::uint8_t* p = data + 7;
    std::size_t left = size - 7;
    table_len = std::min(table_len, left);
    guestos::copy_to_guest(rdram, guestos::sign_extend_addr(table_at), p, table_len);
    p += table_len;
    left -= table_len;
    bank_len = std::min(bank_len, left);
    guestos::copy_to_guest(rdram, guestos::sign_extend_addr(bank_at), p, bank_len);
    p += bank_len;
    left -= bank_len;
    guestos::copy_to_guest(rdram, guestos::sign_extend_addr(sequence_at), p, std::min<std::size_t>(left, max_blob));

    call(func_800243D0, {table_at});
    call(func_80024208, {bank_at, 0x1000});
    call(func_80024480, {table_at, bank_at});
    call(func_800263F4, {(flags & 2u) != 0 ? 1u : 0u});
    call(func_80023C44, {id, 128, 128, (flags & 4u) != 0 ? 1u : 0u, 0xFFFFFFFFu});
    if ((flags & 1u) != 0) {
        call(func_80023944, {sequence_at});
    }
    call(func_80023BC4, {id + 1});
    for (std::uint32_t f = 0; f < frames; ++f) {
        const std::uint32_t end = call(func_8002AC10, {list_at, count_at, output_at & 0x1FFFFFFFu, frame_samples});
        const std::uint32_t count = guestos::load_u32(rdram, guestos::sign_extend_addr(count_at));
        if (end < list_at || end - list_at > command_capacity() * 8u || count > command_capacity()) {
            std::fprintf(stderr, "sound fuzz: the command list left its buffer (%u commands)\n", count);
            std::abort();
        }
        // The list as the audio thread hands it to the microcode.
        std::memset(dmem, 0, sizeof dmem);
        rsp_testing::write_image(rdram, ucode_image_at, rsp_testing::UcodeDataImage{});
        OSTask task{};
        task.type = os_task_type_audio;
        task.ucode_data = ucode_image_at;
        task.ucode_data_size = rsp_testing::ucode_data_len;
        task.data_ptr = list_at & 0x1FFFFFFFu;
        task.data_size = end - list_at;
        if (!run_rsp_ucode_task(rdram, &task)) {
            std::fprintf(stderr, "sound fuzz: frame %u gave an audio task the microcode refuses\n", f);
            std::abort();
        }
        call(func_8002ADBC);
        guestos::reset_external_messages();
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    using namespace tvn2_testing;
    Wave wave;
    wave.sample = 0x100;
    wave.length = 0x800;
    wave.root = 244;
    wave.loop = true;
    const Bytes env{0x87, 1, 127, 1, 127, 1, 127, 1}; // an envelope command in the full table
    Bytes effect = env;
    effect.insert(effect.end(), {0x3C, 0x40, 0x81, 0x10, 0x80});
    const Bytes table = build_table({{effect, 1}, {Bytes{0x82, 2, 0x3C, 0x40, 0x20, 0x83, 0x80}, 2}}, {0});
    const Bytes bank = build_bank({wave});
    Sequence s;
    s.conductor = Bytes{0x89, 120, 0x60, 0x40, 0x7F, 0x80};
    s.tracks = {{Bytes{0x3C, 0x50, 0x20, 0x40, 0x50, 0x20, 0x80}, Bytes{0x40, 0x85, 0x10, 0x20}, Bytes{0x40, 0x50}}};
    s.envelopes = {{1, 100, 2, 127, 2, 90, 8}};
    s.note_maps = {{0, 0, 0, 0, 64, 60}};
    s.wave_map = {0};
    const Bytes sequence = build_sequence(s);
    auto seed = [&](std::uint8_t flags, std::uint16_t id) {
        Bytes out{flags,
                  static_cast<std::uint8_t>(id >> 8),
                  static_cast<std::uint8_t>(id),
                  static_cast<std::uint8_t>(table.size() >> 8),
                  static_cast<std::uint8_t>(table.size()),
                  static_cast<std::uint8_t>(bank.size() >> 8),
                  static_cast<std::uint8_t>(bank.size())};
        out.insert(out.end(), table.begin(), table.end());
        out.insert(out.end(), bank.begin(), bank.end());
        out.insert(out.end(), sequence.begin(), sequence.end());
        return out;
    };
    std::vector<Bytes> seeds{seed(1, 0), seed(7, 1), seed(0, 0xFFFF), Bytes(7, 0), Bytes(40, 0xFF)};
    // A compressed looped wave as it comes, then with its loop inverted and with a codebook of
    // 16 x 16 predictors (bank words are big-endian, offsets from the bank's start).
    wave.type = 0;
    const Bytes compressed = build_bank({wave});
    const auto word = [](const Bytes& b, std::uint32_t at) {
        return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
               b[at + 3];
    };
    const auto set = [](Bytes& b, std::uint32_t at, std::uint32_t v) {
        for (std::uint32_t i = 0; i < 4; ++i) {
            b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
        }
    };
    const std::uint32_t wave_at = word(compressed, word(compressed, 0x2C));
    const auto with_bank = [&](const Bytes& b) {
        Bytes out = seed(0, 0);
        out[5] = static_cast<std::uint8_t>(b.size() >> 8);
        out[6] = static_cast<std::uint8_t>(b.size());
        out.erase(out.begin() + 7 + static_cast<std::ptrdiff_t>(table.size()),
                  out.begin() + 7 + static_cast<std::ptrdiff_t>(table.size() + bank.size()));
        out.insert(out.begin() + 7 + static_cast<std::ptrdiff_t>(table.size()), b.begin(), b.end());
        return out;
    };
    seeds.push_back(with_bank(compressed));
    Bytes inverted = compressed;
    const std::uint32_t loop_at = word(inverted, wave_at + 0x0C);
    set(inverted, loop_at, 0x600);
    set(inverted, loop_at + 4, 0x100);
    seeds.push_back(with_bank(inverted));
    Bytes big_book = compressed;
    const std::uint32_t book_at = word(big_book, wave_at + 0x10);
    set(big_book, book_at, 16);
    set(big_book, book_at + 4, 16);
    seeds.push_back(with_bank(big_book));
    return seeds;
}
