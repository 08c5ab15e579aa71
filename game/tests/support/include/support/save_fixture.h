// A fixture for the front end's save code on the runtime's real save RAM: a temporary data
// folder with the save file, the PI path and its replies, the SI access lock, a synthetic
// SaveBlockTable built from the blocks' default sizes, width tables whose sums fit their fields,
// descriptor lists, built-in selections, defaults and a small character list. Every PI transfer
// is recorded (device offset and length, from the I/O message), and every locked write can be
// counted by the controller read that its lock release starts on the runtime's serial device.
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
#include "sdk_serial_fixture.h"
#include "stand_ins.h"
#include "tvn2_cartridge_data/save_tables.h"
#include "tvn2_cartridge_data/text_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace tvn2_test {

namespace fs = tvn2::fesave;

struct Transfer {
    std::uint32_t device, length;
    bool operator==(const Transfer&) const = default;
};

inline std::vector<Transfer>& transfers() {
    static std::vector<Transfer> t;
    return t;
}

// Transfers back of the all-port list (one per controller read started), since the count was
// last cleared.
inline std::size_t& all_port_reads() {
    static std::size_t n = 0;
    return n;
}

// The recording serial device, counting the controller reads.
inline void save_serial_device(std::uint8_t* rdram, GuestContext* ctx) {
    if (static_cast<std::uint32_t>(ctx->r4) == 0 && static_cast<std::uint32_t>(ctx->r5) == tvn2::si_command_buffer) {
        ++all_port_reads();
    }
    recording_device(rdram, ctx);
}

inline void record_transfer(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message) {
    const auto word = [&](std::uint32_t a) { return guestos::load_u32(rdram, guestos::sign_extend_addr(a)); };
    if (queue == word(fs::io_message + fs::io::queue)) { // the save's own transfers, not ROM reads
        transfers().push_back({word(fs::io_message + fs::io::device), word(fs::io_message + fs::io::length)});
    }
    guestos::enqueue_external_message(queue, message, false, true);
}

class SaveTest : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        guestos::reset_external_messages();
        guestos::mark_game_side_thread();
        install_stand_ins(true);
        // Releasing the lock starts a controller read, whose completion on the SI event gives the
        // lock back.
        serial_log() = SerialLog{};
        all_port_reads() = 0;
        tvn2::set_serial_device(&save_serial_device);
        call(osCreateMesgQueue, {tvn2::controllers::si_access_lock, lock_buffer, 1});
        guestos::set_os_event_message(guestos::event_si, tvn2::controllers::si_access_lock, 0);
        guestos::send_message(rdram, tvn2::controllers::si_access_lock, 0, 0);
        transfers().clear();
        quorix::set_dma_reply_sender(record_transfer);
        quorix::set_current_game("test.fesave.game");
        quorix::set_save_type(3);
        quorix::set_save_quiet_period(std::chrono::milliseconds(1));
        quorix::start_saving(rdram);
        install_tables();
        // The character data reads its files through the real asset routines: every file empty.
        serve_asset_files(rdram);
    }
    void TearDown() override {
        quorix::finish_save_thread();
        quorix::set_dma_reply_sender(nullptr);
        tvn2::set_serial_device(nullptr);
        fakes().reset();
        guestos::unmark_game_side_thread();
        guestos::reset_external_messages();
        guestos::reset_events();
        GuestMemoryTest::TearDown();
    }

    void install_tables() { install_save_tables(rdram); }
    void put_entry(std::uint32_t i, std::uint32_t offset, std::uint32_t write_length, std::uint32_t covered) {
        put_save_block_entry(rdram, i, offset, write_length, covered);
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
    // Clears the recorded calls of the fakes and the count of locked writes.
    void clear_log() {
        fakes().clear_calls();
        all_port_reads() = 0;
    }
    // Locked writes since the calls were last cleared (each releases the SI lock once).
    std::size_t locked_writes() const { return all_port_reads(); }

    quorix_testing::TempConfigDir dir;
};

} // namespace tvn2_test
