// A fixture for the front end's save code on the runtime's real save RAM: a temporary data
// folder with the save file, the PI path and its replies, the SI access lock, a synthetic
// SaveBlockTable built from the blocks' default sizes, width tables whose sums fit their fields,
// descriptor lists, built-in selections, defaults and a small character list. Every PI transfer
// is recorded (device offset and length, from the I/O message), and every locked write can be
// counted by the lock releases it causes.
#pragma once

#include "tvn2/characters.h"
#include "tvn2/controllers.h"
#include "tvn2/frontend_save.h"
#include "tvn2/game_functions.h"
#include "tvn2/text.h"

#include "guestos/events.h"
#include "guestos/external_messages.h"
#include "guestos/message_queue.h"
#include "guestos/os_thread_routines.h"
#include "guestos/threads.h"
#include "quorix/game_state.h"
#include "quorix/pi.h"
#include "quorix/saves.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "quorix_testing/temp_config_dir.h"
#include "stand_ins.h"
#include "text_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace tvn2_test {

namespace fs = tvn2::fesave;

// Image offset and default size of blocks 0-10 (block 1 runs to 0x6EBD).
struct BlockShape {
    std::uint32_t offset, size;
};
inline constexpr BlockShape block_shapes[11] = {
    {0x0000, 0x6B3E}, {0x6B50, 0x036E}, {0x6ED0, 0x360}, {0x7240, 0x140}, {0x7390, 0x336}, {0x76D0, 0x157},
    {0x7830, 0x167},  {0x79A0, 0x132},  {0x7AE0, 0x86},  {0x7B70, 0x20F}, {0x7D90, 0x40}};

inline constexpr std::uint32_t descriptor_lists = 0x80600100u; // four lists of {offset, width}
inline constexpr std::uint32_t lock_buffer = 0x80600000u;
inline constexpr std::uint32_t character_records = 0x80610000u; // static records, 0x20 bytes each
inline constexpr std::uint32_t profiles = 0x80620000u;
inline constexpr std::uint32_t cards = 0x80630000u;

// The code of character index i (1-114) in the synthetic list.
inline constexpr std::uint32_t code_of(std::uint32_t i) {
    return 0x100u + i;
}

struct Transfer {
    std::uint32_t device, length;
    bool operator==(const Transfer&) const = default;
};

inline std::vector<Transfer>& transfers() {
    static std::vector<Transfer> t;
    return t;
}

inline void record_transfer(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message) {
    const auto word = [&](std::uint32_t a) { return guestos::load_u32(rdram, guestos::sign_extend_addr(a)); };
    transfers().push_back({word(fs::io_message + fs::io::device), word(fs::io_message + fs::io::length)});
    guestos::enqueue_external_message(queue, message, false, true);
}

class SaveTest : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        guestos::reset_external_messages();
        guestos::mark_game_side_thread();
        install_stand_ins(true);
        fakes().install<tvn2::controllers::sdk::read_start>();
        // Releasing the lock starts a controller read, whose completion gives the lock back.
        fakes().on_call(tvn2::controllers::sdk::read_start, [](std::uint8_t* r, GuestContext* ctx) {
            guestos::send_message(r, static_cast<std::uint32_t>(ctx->r4), 0, 0);
            return 0u;
        });
        call(osCreateMesgQueue, {tvn2::controllers::si_access_lock, lock_buffer, 1});
        guestos::send_message(rdram, tvn2::controllers::si_access_lock, 0, 0);
        transfers().clear();
        quorix::set_dma_reply_sender(record_transfer);
        quorix::set_current_game("test.fesave.game");
        quorix::set_save_type(3);
        quorix::set_save_quiet_period(std::chrono::milliseconds(1));
        quorix::start_saving(rdram);
        install_tables();
    }
    void TearDown() override {
        quorix::finish_save_thread();
        quorix::set_dma_reply_sender(nullptr);
        fakes().reset();
        guestos::unmark_game_side_thread();
        guestos::reset_external_messages();
        guestos::reset_events();
        GuestMemoryTest::TearDown();
    }

    void install_tables() {
        for (std::uint32_t b = 0; b < 11; ++b) {
            put_entry(b, block_shapes[b].offset, block_shapes[b].size + 4, block_shapes[b].size);
        }
        put_entry(11, 0, 0x8000, 0);
        put_entry(14, 0x8000, 0x1D00, 0x1CFC);
        // Head widths (52 bits of 56), attribute widths (72 of 72), sequential (34 of 40) and
        // all-pairs (32 of 32).
        write_bytes(fs::head_widths, {10, 10, 4, 4, 4, 4, 4, 4, 4, 4});
        write_bytes(fs::attribute_widths, {3, 8, 4, 8, 4, 8, 4, 8, 4, 4, 4, 4, 4, 5});
        write_bytes(fs::sequential_widths, {5, 5, 4, 4, 4, 4, 8});
        write_bytes(fs::all_pairs_widths, {4, 4, 4, 4, 16});
        // Descriptors: kind 0 {1:4, 2:4}, kind 1 {3:6}, kind 2 {1:5, 4:8, 5:8}, kind 3 {6:3}.
        const std::vector<std::vector<std::uint8_t>> lists = {
            {1, 4, 2, 4, 0, 0}, {3, 6, 0, 0}, {1, 5, 4, 8, 5, 8, 0, 0}, {6, 3, 0, 0}};
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u32(fs::selection_descriptors + 4 * k, descriptor_lists + 0x20 * k);
            write_bytes(descriptor_lists + 0x20 * k, lists[k]);
        }
        for (std::uint32_t s = 0; s < fs::builtin_selection_count; ++s) {
            for (std::uint32_t i = 0; i < fs::selection_bytes; ++i) {
                write_u8(fs::builtin_selections + fs::selection_bytes * s + i, static_cast<std::uint8_t>(s + i));
            }
        }
        write_bytes(fs::option_defaults, {5, 1, 2, 1, 0, 1, 6, 3, 4, 1});
        write_bytes(fs::option_record_default, {1, 2, 3, 4, 5, 6, 7, 0});
        // Pair indices of up to 12 members: index(i, j) = T[i] + j, one per pair.
        for (std::int32_t i = 0; i < 12; ++i) {
            write_u8(fs::pair_index_table + static_cast<std::uint32_t>(i),
                     static_cast<std::uint8_t>(i * (23 - i) / 2 - i - 1));
        }
        for (std::uint32_t i = 0; i < tvn2::character_list_count; ++i) {
            const std::uint32_t r = character_records + 0x20 * i;
            write_u32(tvn2::character_code_list + 4 * i, r);
            write_u16(r, static_cast<std::uint16_t>(i == 0 ? 0 : code_of(i)));
        }
        install_character_set(rdram);
    }
    void put_entry(std::uint32_t i, std::uint32_t offset, std::uint32_t write_length, std::uint32_t covered) {
        const std::uint32_t e = fs::block_table + fs::block_entry_bytes * i;
        write_u16(e, static_cast<std::uint16_t>(offset));
        write_u16(e + 2, static_cast<std::uint16_t>(write_length));
        write_u16(e + 4, static_cast<std::uint16_t>(covered));
    }
    // Character data blocks, so that cells and data records are the test's own.
    void load_character_blocks() {
        write_u32(tvn2::profile_block, profiles);
        write_u32(tvn2::card_block, cards);
    }

    std::int64_t call(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        quorix_testing::GuestCall c(rdram);
        return c.call(fn, args).v0;
    }
    std::uint32_t image() const { return read_u32(fs::image_pointer); }

    std::vector<std::uint8_t> save_ram(std::uint32_t offset, std::size_t n) const {
        std::vector<std::uint8_t> out(n);
        EXPECT_TRUE(quorix::fetch_save_bytes(out.data(), offset, n));
        return out;
    }
    void set_save_ram(std::uint32_t offset, const std::vector<std::uint8_t>& bytes) {
        ASSERT_TRUE(quorix::store_save_bytes(bytes.data(), offset, bytes.size()));
    }
    // Save RAM holding the header and a valid copy of the image as it is now.
    void save_image_to_save_ram() {
        call(func_800F4F38, {0xFFFFFFFFu});
        std::vector<std::uint8_t> bytes = read_bytes(image(), fs::cart_part_bytes - 0x20);
        set_save_ram(0x20, bytes);
        std::vector<std::uint8_t> header;
        for (int i = 0; i < 8; ++i) {
            header.insert(header.end(), {0x19, 0x99, 0x11, 0x01});
        }
        set_save_ram(0, header);
    }
    bool block_valid(std::uint32_t b) const {
        const std::uint32_t at = image() + block_shapes[b].offset;
        std::uint32_t g = 0;
        for (std::uint32_t i = 0; i < block_shapes[b].size; ++i) {
            g += i + (static_cast<std::uint32_t>(read_u8(at + i)) << (i & 15u));
        }
        const std::uint32_t s = at + block_shapes[b].size;
        return g == (static_cast<std::uint32_t>(read_u8(s)) << 24 | static_cast<std::uint32_t>(read_u8(s + 1)) << 16 |
                     static_cast<std::uint32_t>(read_u8(s + 2)) << 8 | read_u8(s + 3));
    }
    // Locked writes since the calls were last cleared (each releases the SI lock once).
    std::size_t locked_writes() const { return fakes().calls_to(tvn2::controllers::sdk::read_start).size(); }

    quorix_testing::TempConfigDir dir;
};

} // namespace tvn2_test
