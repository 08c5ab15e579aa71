// The SDK's controller layer on the runtime's serial device: the port count, the read and
// status lists with their reuse, unpacking into the per-port records and the access token.
#include "support/sdk_serial_fixture.h"

#include "tvn2/game_functions.h"
#include "tvn2/sdk.h"

#include <gtest/gtest.h>

#include <cstdint>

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
    std::int8_t stick_x(int port) const { return static_cast<std::int8_t>(read_u8(controller_raw_data + 6u * port + 2)); }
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

} // namespace
