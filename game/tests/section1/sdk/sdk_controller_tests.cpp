// The SDK's controller layer on the runtime's serial device: the port count, the read and
// status lists with their reuse, unpacking into the per-port records and the access token.
#include "support/sdk_serial_fixture.h"

#include "tvn2/controllers.h"
#include "tvn2/game_functions.h"
#include "tvn2/sdk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using tvn2_test::serial_log;

class ControllerReads : public tvn2_test::SdkSerialTest {
protected:
    // One frame's read as the game's controller code makes it: start, take the answer's
    // message, unpack. Returns the transfers it made.
    int read_frame() {
        const int before = serial_log().transfers;
        EXPECT_EQ(v0(func_800304D0, {si_queue}), 0u);
        EXPECT_EQ(drain_si_queue(), 1); // the message of the transfer back is the caller's
        call(func_80030558, {controller_raw_data});
        return serial_log().transfers - before;
    }
    std::uint16_t buttons(int port) const { return read_u16(controller_raw_data + 6u * port); }
    std::int8_t stick_x(int port) const {
        return static_cast<std::int8_t>(read_u8(controller_raw_data + 6u * port + 2));
    }
    std::uint8_t error(int port) const { return read_u8(controller_raw_data + 6u * port + 4); }
};

TEST_F(ControllerReads, ThePortCountIsClampedToFourAndZeroPortsReadNothing) {
    EXPECT_EQ(v0(func_800309C0, {7}), 0u);
    EXPECT_EQ(read_u8(si_port_count), 4);
    EXPECT_EQ(read_u8(si_last_command), si_cmd_none);
    EXPECT_EQ(v0(func_800309C0, {0x100}), 0u); // the low 8 bits: 0 ports
    EXPECT_EQ(read_u8(si_port_count), 0);

    write_u32(controller_raw_data, 0xA5A5A5A5u);
    write_u16(controller_raw_data + 4, 0xA5A5u);
    set_port(0, true, 0x1234);
    read_frame();
    EXPECT_EQ(read_u8(si_command_buffer), 0xFE); // the list is the end byte alone
    EXPECT_EQ(read_u32(controller_raw_data), 0xA5A5A5A5u);
    EXPECT_EQ(read_u16(controller_raw_data + 4), 0xA5A5u);
}

TEST_F(ControllerReads, APreparedListIsReusedUntilAnotherSerialUserRuns) {
    set_port(0, true, 0x8000, 1.0f, 0.0f);
    EXPECT_EQ(read_frame(), 2); // built, sent, read back
    EXPECT_EQ(read_u8(si_last_command), si_cmd_read);
    EXPECT_EQ(read_u32(si_command_buffer + si_buffer_status), 1u);
    EXPECT_EQ(buttons(0), 0x8000);
    EXPECT_GT(stick_x(0), 60);
    EXPECT_EQ(read_frame(), 1); // only the read back, no wait inside

    // A pak block transfer leaves the pak layout in the runtime's buffer: the next read rebuilds.
    EXPECT_EQ(v0(func_80036D40, {si_queue, 0, 0, 0x80301000u}), PakOk);
    EXPECT_EQ(read_frame(), 2);
    EXPECT_EQ(buttons(0), 0x8000);

    // A read after the input changed sees the new input.
    set_port(0, true, 0x0010, -1.0f, 0.0f);
    EXPECT_EQ(read_frame(), 1);
    EXPECT_EQ(buttons(0), 0x0010);
    EXPECT_LT(stick_x(0), -60);
}

TEST_F(ControllerReads, ASilentPortReportsNoAnswerAndKeepsItsLastValues) {
    set_port(0, true, 0x0001);
    set_port(1, true, 0x4000, 0.5f, 0.0f);
    read_frame();
    EXPECT_EQ(error(1), 0);
    EXPECT_EQ(buttons(1), 0x4000);
    const std::int8_t x = stick_x(1);

    set_port(1, false);
    set_port(0, true, 0x0002);
    read_frame();
    EXPECT_EQ(error(1), 8);
    EXPECT_EQ(buttons(1), 0x4000);
    EXPECT_EQ(stick_x(1), x);
    EXPECT_EQ(error(0), 0);
    EXPECT_EQ(buttons(0), 0x0002);
}

TEST_F(ControllerReads, TheStatusQueryFindsTwoPadsAsStandardControllers) {
    set_port(0, true);
    set_port(1, true);
    const std::uint32_t records = 0x80301100u;
    const std::uint32_t pattern = 0x80301200u;
    EXPECT_EQ(v0(func_80030430, {si_queue}), 0u);
    EXPECT_EQ(read_u8(si_last_command), si_cmd_status);
    drain_si_queue();
    call(func_8003084C, {pattern, records});
    EXPECT_EQ(read_u8(pattern), 0b0011);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(read_u16(records + 4u * p), 0x0005) << p;
        EXPECT_EQ(read_u8(records + 4u * p + 3), 0) << p;
    }
    EXPECT_EQ(read_u8(records + 2), 1); // the accessory of port 0
    EXPECT_EQ(read_u8(records + 4u * 2 + 3), 8);
    EXPECT_EQ(read_u8(records + 4u * 3 + 3), 8);

    // The status list is reused too; the variant without a pattern fills the same records.
    const int before = serial_log().transfers;
    EXPECT_EQ(v0(func_80030430, {si_queue}), 0u);
    EXPECT_EQ(serial_log().transfers - before, 1);
    drain_si_queue();
    write_u16(records, 0);
    call(func_800304B0, {records});
    EXPECT_EQ(read_u16(records), 0x0005);
}

TEST_F(ControllerReads, TheTokenIsCreatedOnceAndLeftFreeAfterEveryTransaction) {
    EXPECT_EQ(read_u32(si_access_created), 1u); // the port-count set-up took it first
    read_frame();
    v0(func_80036D40, {si_queue, 0, 7, 0x80301000u});
    // Exactly the one token is in the queue: it can be taken once without blocking.
    EXPECT_EQ(read_u32(si_access_queue + 8), 1u);
    call(func_80032E44);
    EXPECT_EQ(read_u32(si_access_queue + 8), 0u);
    call(func_80032EB0);
    EXPECT_EQ(read_u32(si_access_queue + 8), 1u);
}

// --- The voice-recognition unit, which no port of the runtime has ---------------------------

using VoiceUnit = tvn2_test::SdkSerialTest;

// The status routines answer as the console's do without a unit: nothing on the port is
// PakNone, a standard controller PakWrongDevice; the start stops at its first query, and the
// reads and writes find no unit. Each leaves the SI token free and its messages taken.
TEST_F(VoiceUnit, WithoutAUnitTheStatusRoutinesAnswerNoDevice) {
    set_port(0, true);
    set_port(1, false);
    const std::uint32_t status = 0x80310000u;
    const std::uint32_t handle = 0x80310010u;
    const std::uint32_t bytes = 0x80310020u;
    write_u8(status, 0x5A);
    struct Case {
        std::uint32_t port, expected;
    };
    for (const Case c : {Case{0, tvn2::PakWrongDevice}, Case{1, tvn2::PakNone}, Case{7, tvn2::PakNone}}) {
        EXPECT_EQ(v0(func_8002C3C0, {si_queue, c.port, status}), c.expected) << c.port;
        EXPECT_EQ(v0(func_8002BBF0, {si_queue, handle, c.port}), c.expected) << c.port;
        EXPECT_EQ(v0(func_8002BD10, {si_queue, c.port, bytes}), c.expected) << c.port;
    }
    EXPECT_EQ(read_u8(status), 0x5A); // no status stored without a unit
    for (const std::uint32_t port : {0u, 1u}) {
        EXPECT_EQ(v0(func_8002BDB0, {si_queue, port, 0x10, bytes}), tvn2::PakNone) << port;
        EXPECT_EQ(v0(func_8002BFA0, {si_queue, port, 0x1E}), tvn2::PakNone) << port;
        EXPECT_EQ(v0(func_8002C1D0, {si_queue, port, 0x10, bytes}), tvn2::PakNone) << port;
    }
    EXPECT_EQ(drain_si_queue(), 0);
    // The token is free: another serial user takes it at once.
    EXPECT_EQ(v0(func_800304D0, {si_queue}), 0u);
}

// The channel reset sends the port's skip bytes, 0xFD and the end byte in one write.
TEST_F(VoiceUnit, TheChannelResetSendsTheResetFrameForItsPort) {
    const int before = serial_log().transfers;
    EXPECT_EQ(v0(func_8002C580, {si_queue, 2}), 0u);
    EXPECT_EQ(serial_log().transfers - before, 1);
    EXPECT_EQ(read_bytes(tvn2::pak_command_buffer, 4), (std::vector<std::uint8_t>{0, 0, 0xFD, 0xFE}));
    EXPECT_EQ(read_u32(tvn2::pak_command_buffer + tvn2::si_buffer_status), 1u);
    EXPECT_EQ(drain_si_queue(), 0);
    EXPECT_EQ(v0(func_8002C580, {si_queue, 4}), tvn2::PakNone); // the console has four ports
    EXPECT_EQ(serial_log().transfers - before, 1);
}

// The transfer check byte is the pak's data check over the given length.
TEST_F(VoiceUnit, TheDataCheckIsThePaksOverTheGivenLength) {
    const std::uint32_t data = 0x80310100u;
    for (std::uint32_t i = 0; i < 32; ++i) {
        write_u8(data + i, static_cast<std::uint8_t>(i));
    }
    EXPECT_EQ(v0(func_8002C150, {data, 32}), v0(func_80032F4C, {data}));
    EXPECT_EQ(v0(func_8002C150, {data, 32}), 0x33u);
    EXPECT_EQ(v0(func_8002C150, {data, 0}), 0u);
    write_u8(data, 1);
    EXPECT_EQ(v0(func_8002C150, {data, 1}), v0(func_8002C150, {data, 1}));
    EXPECT_EQ(v0(func_8002C150, {data, 0xFFFFFFFFu}), v0(func_8002C150, {data, 64})); // at most the buffer
}

// The game's own controller code over these routines.
class GameControllers : public tvn2_test::SdkSerialTest {
protected:
    struct Pad {
        std::uint16_t held, pressed, released;
        bool operator==(const Pad&) const = default;
    };
    Pad pad(int port) const {
        const auto p = controllers::pad_state_of(static_cast<std::uint32_t>(port));
        return {tvn2::lhu(rdram, p + controllers::pad::held), tvn2::lhu(rdram, p + controllers::pad::pressed),
                tvn2::lhu(rdram, p + controllers::pad::released)};
    }
    // Motor commands sent since the last call: 1 on, 0 off.
    std::vector<int> motor_commands() {
        std::vector<int> out;
        for (const tvn2_test::SentCommand& c : serial_log().sent) {
            if (c.command == 0x03 && c.block == pak_motor_block) {
                out.push_back(c.data);
            }
        }
        serial_log().sent.clear();
        return out;
    }
    void frame() { call(func_80004628, {0}); }
};

TEST_F(GameControllers, TheFrameReadSeesPadStatesAndDrivesTheMotor) {
    set_port(0, true, 0x8000 | 0x0020);
    call(func_800049E8, {0x1}); // the game wants port 0
    call(func_800044D0);
    EXPECT_NE(read_u8(controllers::rumble_pak_bits) & 1, 0); // the runtime's port 0 has a rumble pak
    motor_commands();

    set_port(0, true, 0x8000 | 0x0010);
    frame(); // sees the sample the start-up's read took
    EXPECT_EQ(pad(0), (Pad{0x8020, 0x8020, 0x0000}));
    frame();
    EXPECT_EQ(pad(0), (Pad{0x8010, 0x0010, 0x0020}));
    frame();
    EXPECT_EQ(pad(0), (Pad{0x8010, 0x0000, 0x0000}));

    motor_commands();
    call(func_80004B44, {0});
    frame();
    EXPECT_EQ(motor_commands(), (std::vector<int>{1}));
    frame();
    EXPECT_EQ(motor_commands(), std::vector<int>{}); // running: nothing more is sent
    call(func_80004B74, {0});
    std::vector<int> offs;
    for (int i = 0; i < 4; ++i) {
        frame();
        const std::vector<int> sent = motor_commands();
        offs.push_back(static_cast<int>(std::count(sent.begin(), sent.end(), 0)));
    }
    EXPECT_EQ(offs, (std::vector<int>{1, 1, 1, 0}));
    {
        quorix_testing::CallbackLog& l = quorix_testing::callback_log();
        std::lock_guard lock(l.mutex);
        EXPECT_NE(std::find(l.rumble_calls.begin(), l.rumble_calls.end(), std::pair<int, bool>{0, true}),
                  l.rumble_calls.end());
        EXPECT_EQ(l.rumble_calls.back(), (std::pair<int, bool>{0, false}));
    }
}

} // namespace
