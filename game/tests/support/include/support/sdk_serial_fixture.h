// A fixture for the game's SDK serial routines on the runtime's real serial device: the fake
// input callbacks, the SI event bound to a guest queue, the Controller Pak image in a temporary
// data folder, and a recording device in front of pif_ram_dma that logs the pak commands sent
// and can change answers on their way back (for devices that answer what the runtime never
// does).
#pragma once

#include "tvn2/game_functions.h"
#include "tvn2/sdk.h"

#include "guestos/callbacks.h"
#include "guestos/events.h"
#include "guestos/external_messages.h"
#include "guestos/message_queue.h"
#include "guestos/os_device_routines.h"
#include "guestos/si.h"
#include "guestos/threads.h"
#include "quorix_testing/fake_callbacks.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

namespace tvn2_test {

// One command the game sent through the serial device.
struct SentCommand {
    std::uint8_t command = 0;
    std::uint32_t block = 0; // pak commands: the block number
    std::uint8_t data = 0;   // pak writes: the first data byte (not compared)
    int channel = 0;         // the port, counted by the skip bytes before the command (not compared)
    bool operator==(const SentCommand& o) const { return command == o.command && block == o.block; }
};

struct SerialLog {
    int transfers = 0;
    std::vector<SentCommand> sent; // the first command of every outgoing buffer
    // Called with the buffer's guest address after each transfer back.
    std::function<void(std::uint8_t* rdram, std::uint32_t buffer)> after_read;
};

inline SerialLog& serial_log() {
    static SerialLog log;
    return log;
}

inline void recording_device(std::uint8_t* rdram, GuestContext* ctx) {
    SerialLog& log = serial_log();
    const auto direction = static_cast<std::uint32_t>(ctx->r4);
    const auto buffer = static_cast<std::uint32_t>(ctx->r5);
    ++log.transfers;
    if (direction == 1) {
        std::uint32_t pos = 0;
        int channel = 0;
        while (pos < 60) {
            const std::uint8_t b = guestos::load_u8(rdram, guestos::sign_extend_addr(buffer + pos));
            if (b != 0x00 && b != 0xFF) {
                break;
            }
            channel += b == 0x00 ? 1 : 0;
            ++pos;
        }
        const auto byte = [&](std::uint32_t i) {
            return guestos::load_u8(rdram, guestos::sign_extend_addr(buffer + pos + i));
        };
        SentCommand c{byte(2), 0, 0, channel};
        if (c.command == 0x02 || c.command == 0x03) {
            c.block = (static_cast<std::uint32_t>(byte(3)) << 3) | (byte(4) >> 5);
        }
        if (c.command == 0x03) {
            c.data = byte(5);
        }
        log.sent.push_back(c);
    }
    pif_ram_dma(rdram, ctx);
    if (direction == 0 && log.after_read) {
        log.after_read(rdram, buffer);
    }
}

inline std::filesystem::path& fixture_save_path() {
    static std::filesystem::path p;
    return p;
}
inline std::filesystem::path fixture_save_source() {
    return fixture_save_path();
}

class SdkSerialTest : public quorix_testing::GuestMemoryTest {
protected:
    static constexpr std::uint32_t si_queue = 0x80300000u;
    static constexpr std::uint32_t si_ring = 0x80300040u;
    static constexpr std::uint32_t si_message = 0x222u;
    static constexpr std::uint32_t rec = tvn2::port_accessory_records;

    void SetUp() override {
        GuestMemoryTest::SetUp();
        guestos::reset_events();
        guestos::reset_external_messages();
        guestos::reset_si_state();
        guestos::clear_callbacks();
        quorix_testing::reset_callback_log();
        guestos::mark_game_side_thread();
        input = quorix_testing::fake_input_callbacks();
        guestos::set_input_callbacks(&input);
        dir = std::filesystem::temp_directory_path() / ("tvn2_sdk_serial_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        fixture_save_path() = dir / "tvn.tvn2.jp.bin";
        guestos::set_save_path_source(&fixture_save_source);
        guestos::set_pak_in_own_image(true);
        serial_log() = SerialLog{};
        tvn2::set_serial_device(&recording_device);
        guestos::create_message_queue(rdram, si_queue, si_ring, 16);
        guestos::set_os_event_message(guestos::event_si, si_queue, si_message);
        // The game's controller start: the runtime's initialisation, then four ports.
        call(controller_init_shim, {si_queue, 0x80300200u, tvn2::controller_status_records});
        call(func_800309C0, {4});
        serial_log() = SerialLog{};
    }
    void TearDown() override {
        tvn2::set_serial_device(nullptr);
        guestos::reset_si_state(); // the pak save thread ends before its folder goes
        guestos::set_save_path_source(nullptr);
        std::filesystem::remove_all(dir);
        guestos::unmark_game_side_thread();
        guestos::clear_callbacks();
        GuestMemoryTest::TearDown();
    }

    quorix_testing::CallResult call(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        quorix_testing::GuestCall c(rdram);
        return c.call(fn, args);
    }
    std::uint32_t v0(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        return static_cast<std::uint32_t>(call(fn, args).v0);
    }

    // Messages waiting on the SI event queue (taken).
    int drain_si_queue() {
        guestos::deliver_external_messages(rdram);
        int n = 0;
        while (guestos::do_recv(rdram, si_queue, 0, false)) {
            ++n;
        }
        return n;
    }

    static void set_port(int port, bool connected, std::uint16_t buttons = 0, float x = 0.0f, float y = 0.0f) {
        quorix_testing::CallbackLog& l = quorix_testing::callback_log();
        std::lock_guard lock(l.mutex);
        l.ports[port] = quorix_testing::PortInput{connected, buttons, x, y};
    }

    // The pak the runtime loads on its next access: `image` written as the pak file, with the
    // runtime's pak state reset so that it reads the file again.
    void use_pak_image(const guestos::PakImage& image) {
        guestos::reset_si_state();
        guestos::set_pak_in_own_image(true);
        std::ofstream out(guestos::pak_path_for_save(fixture_save_path()), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        out.close();
        call(controller_init_shim, {si_queue, 0x80300200u, tvn2::controller_status_records});
    }
    static guestos::PakImage fresh_pak() {
        guestos::PakImage image{};
        guestos::format_empty_pak(image);
        return image;
    }
    // The runtime's pak image as the last transfer left it.
    static const guestos::PakImage& pak() { return guestos::pak_image(); }

    InputCallbackTable input{};
    std::filesystem::path dir;
};

} // namespace tvn2_test
