// The controller reads on the SDK's controller and motor routines and the runtime's serial
// device: the start-up, PadState from successive samples, the SI access lock, the probe cycle,
// mode 1's status queries, the rumble timeline with its retries and the reset that switches every
// motor off. The runtime's port 0 has a rumble pak; the other ports have none.
//
// A read's answer is taken when the read starts, at the end of a frame's read: PadState after a
// read shows the input of the read before it.
#include "support/sdk_serial_fixture.h"

#include "tvn2/controllers.h"
#include "tvn2/game_functions.h"
#include "tvn2/sdk.h"

#include "guestos/events.h"
#include "guestos/external_messages.h"
#include "guestos/message_queue.h"
#include "quorix_testing/child_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using namespace tvn2::controllers;
using tvn2_test::SentCommand;
using tvn2_test::serial_log;

struct Pad {
    std::uint16_t held, pressed, released;
    std::int8_t x, y;
    bool operator==(const Pad&) const = default;
};

// One accessory command: 0x02 read or 0x03 write, its port and block, and a write's data byte.
struct Accessory {
    std::uint8_t command;
    int channel;
    std::uint32_t block;
    bool operator==(const Accessory&) const = default;
};

class Controllers : public tvn2_test::SdkSerialTest {
protected:
    void SetUp() override {
        SdkSerialTest::SetUp();
        set_port(0, true);
        set_port(1, true);
        set_port(2, true);
        set_port(3, true);
    }

    void run(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) { call(fn, args); }
    std::uint32_t result(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) { return v0(fn, args); }
    // The start-up with every port wanted, then a clean log.
    void start() {
        run(func_800044D0);
        run(func_800049E8, {15});
        serial_log().sent.clear();
    }
    void read(std::uint32_t mode = 0) { run(func_80004628, {mode}); }

    Pad pad(std::uint32_t port) const {
        const auto at = pad_state_of(port);
        return {tvn2::lhu(rdram, at + pad::held), tvn2::lhu(rdram, at + pad::pressed),
                tvn2::lhu(rdram, at + pad::released), static_cast<std::int8_t>(tvn2::lbu(rdram, at + pad::stick_x)),
                static_cast<std::int8_t>(tvn2::lbu(rdram, at + pad::stick_y))};
    }
    static Pad pad_of(std::uint16_t held, std::uint16_t pressed, std::uint16_t released, float x, float y) {
        const guestos::StickBytes s = guestos::map_stick(x, y);
        return {held, pressed, released, s.x, s.y};
    }
    std::int8_t timer(std::uint32_t port) const { return static_cast<std::int8_t>(read_u8(rumble_timer + port)); }
    std::int32_t lock_messages() {
        guestos::deliver_external_messages(rdram);
        return static_cast<std::int32_t>(read_u32(si_access_lock + guestos::mq_valid_offset));
    }
    // Accessory commands sent since the log was last cleared (then cleared).
    std::vector<Accessory> accessory() {
        std::vector<Accessory> out;
        for (const SentCommand& c : serial_log().sent) {
            if (c.command == 0x02 || c.command == 0x03) {
                out.push_back({c.command, c.channel, c.block});
            }
        }
        serial_log().sent.clear();
        return out;
    }
    // The commands of the all-port lists sent since the log was last cleared (then cleared):
    // 0x00 status query, 0x01 read.
    std::vector<std::uint8_t> port_lists() {
        std::vector<std::uint8_t> out;
        for (const SentCommand& c : serial_log().sent) {
            if (c.command == 0x00 || c.command == 0x01) {
                out.push_back(c.command);
            }
        }
        serial_log().sent.clear();
        return out;
    }
    // Motor commands to port 0 sent since the log was last cleared, 1 on and 0 off, with -1 for
    // each motor set-up (its bank select of the rumble pak); then cleared.
    std::vector<int> motor() {
        std::vector<int> out;
        for (const SentCommand& c : serial_log().sent) {
            if (c.channel != 0) {
                continue;
            }
            if (c.command == 0x03 && c.block == tvn2::pak_motor_block) {
                out.push_back(c.data);
            } else if (c.command == 0x03 && c.block == tvn2::pak_bank_register_block && c.data == 0xFE) {
                out.push_back(-1);
            }
        }
        serial_log().sent.clear();
        return out;
    }
    // The next `n` motor answers of port 0 fail their data check.
    void fail_motor_answers(int n) {
        failures = n;
        serial_log().after_read = [this](std::uint8_t* r, std::uint32_t buffer) {
            if (buffer == tvn2::motor_command_buffers && failures > 0) {
                --failures;
                const std::int64_t check = guestos::sign_extend_addr(buffer + 38);
                guestos::store_u8(r, check, static_cast<std::uint8_t>(guestos::load_u8(r, check) ^ 0x5A));
            }
        };
    }
    int failures = 0;
};

TEST_F(Controllers, StartUpLinksTheStatusProbesForPaksAndStartsTheFirstRead) {
    for (std::uint32_t p = 0; p < 4; ++p) {
        write_u8(rumble_timer + p, 5);
        write_u8(rumble_request + p, 1);
        write_u8(rumble_reinit + p, 1);
    }
    write_u8(si_lock_held, 1);
    write_u8(tvn2::si_port_count, 1);
    EXPECT_EQ(result(func_800044D0), 0u);

    for (std::uint32_t p = 0; p < 4; ++p) {
        EXPECT_EQ(tvn2::lw(rdram, pad_state_of(p) + pad::status_entry), tvn2::controller_status_records + 4 * p);
        EXPECT_EQ(read_u16(tvn2::controller_status_records + 4 * p),
                  5u); // from the runtime's controller initialisation
        EXPECT_EQ(timer(p), 0);
        EXPECT_EQ(read_u8(rumble_request + p), 0u);
        EXPECT_EQ(read_u8(rumble_reinit + p), 0u);
    }
    EXPECT_EQ(read_u8(tvn2::si_port_count), 4u);
    EXPECT_EQ(read_u8(present_bits), 0x0Fu);
    EXPECT_EQ(read_u8(rumble_pak_bits), 0x01u);
    EXPECT_EQ(read_u8(si_lock_held), 0u);
    EXPECT_EQ(guestos::os_event_binding(guestos::event_si).queue, si_access_lock);
    EXPECT_EQ(guestos::os_event_binding(guestos::event_si).message, 0u);
    EXPECT_EQ(lock_messages(), 1); // the first read's completion
    EXPECT_EQ(read_u8(tvn2::si_last_command), tvn2::si_cmd_read);
    // Every port is probed in turn; only port 0's rumble pak answers and gets its motor off.
    std::vector<int> probed;
    std::vector<std::pair<int, int>> motor_writes;
    for (const SentCommand& c : serial_log().sent) {
        if (c.command == 0x03 && c.block == tvn2::pak_bank_register_block &&
            (probed.empty() || probed.back() != c.channel)) {
            probed.push_back(c.channel);
        }
        if (c.command == 0x03 && c.block == tvn2::pak_motor_block) {
            motor_writes.emplace_back(c.channel, c.data);
        }
    }
    EXPECT_EQ(probed, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(motor_writes, (std::vector<std::pair<int, int>>{{0, 0}}));
}

TEST_F(Controllers, AButtonIsPressedOnceHeldAndReleasedAfterItIsLetGo) {
    start();
    const std::uint16_t a = 0x8000, b = 0x4000;
    struct Step {
        std::uint16_t buttons;
        Pad expected; // after the read that follows
    } steps[] = {
        {a, pad_of(a, a, 0, 0.5f, -0.25f)},         {a, pad_of(a, 0, 0, 0.5f, -0.25f)},
        {a | b, pad_of(a | b, b, 0, 0.5f, -0.25f)}, {b, pad_of(b, 0, a, 0.5f, -0.25f)},
        {0, pad_of(0, 0, b, 0.5f, -0.25f)},         {0, pad_of(0, 0, 0, 0.5f, -0.25f)},
    };
    set_port(1, true, a, 0.5f, -0.25f);
    read(); // takes the start-up's sample and the first step's
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        if (i + 1 < std::size(steps)) {
            set_port(1, true, steps[i + 1].buttons, 0.5f, -0.25f);
        }
        read();
        EXPECT_EQ(pad(1), steps[i].expected) << i;
        EXPECT_EQ(lock_messages(), 1) << i; // the next read is started
    }
}

TEST_F(Controllers, PortsWithErrorsOrNotWantedReadAsZero) {
    start();
    for (int p = 0; p < 4; ++p) {
        set_port(p, true, 0x1000, 0.25f, 0.5f);
    }
    read();
    read();
    EXPECT_EQ(pad(2), pad_of(0x1000, 0x1000, 0, 0.25f, 0.5f));
    set_port(2, false); // unplugged
    read();
    read();
    EXPECT_EQ(pad(2), (Pad{0, 0, 0, 0, 0}));
    EXPECT_EQ(pad(3), pad_of(0x1000, 0, 0, 0.25f, 0.5f));

    run(func_800049E8, {1}); // only port 0 wanted from the next read on
    read();
    EXPECT_EQ(read_u8(present_bits), 1u);
    EXPECT_EQ(pad(0), pad_of(0x1000, 0, 0, 0.25f, 0.5f));
    for (std::uint32_t p = 1; p < 4; ++p) {
        EXPECT_EQ(pad(p), (Pad{0, 0, 0, 0, 0})) << p;
    }
}

TEST_F(Controllers, WhileTheLockIsHeldReadsLeavePadStateAlone) {
    start();
    set_port(0, true, 0x0020, 0.1f, 0.2f);
    read();
    read();
    const Pad before = pad(0);
    EXPECT_EQ(before.pressed, 0x0020u);

    EXPECT_EQ(result(func_800049F4), si_access_lock);
    EXPECT_EQ(read_u8(si_lock_held), 1u);
    EXPECT_EQ(lock_messages(), 0); // the holder took the read's completion
    const int transfers = serial_log().transfers;
    set_port(0, true, 0x0010, 0.3f, 0.4f);
    read();
    read();
    EXPECT_EQ(pad(0), before);
    EXPECT_EQ(serial_log().transfers, transfers); // nothing reached the serial device

    run(func_80004A38); // the release starts a read, which takes the new input
    EXPECT_EQ(read_u8(si_lock_held), 0u);
    EXPECT_EQ(serial_log().transfers, transfers + 1);
    EXPECT_EQ(lock_messages(), 1);
    read();
    EXPECT_EQ(pad(0), pad_of(0x0010, 0x0010, 0x0020, 0.3f, 0.4f));
}

TEST_F(Controllers, ModeZeroProbesOnePortPerReadThenQueriesTheStatus) {
    start();
    std::vector<std::vector<int>> probed;
    std::vector<std::vector<std::uint8_t>> lists;
    for (int i = 0; i < 6; ++i) {
        read(0);
        std::vector<int> channels;
        for (const SentCommand& c : serial_log().sent) {
            if ((c.command == 0x02 || c.command == 0x03) && (channels.empty() || channels.back() != c.channel)) {
                channels.push_back(c.channel);
            }
        }
        probed.push_back(channels);
        lists.push_back(port_lists());
    }
    EXPECT_EQ(probed, (std::vector<std::vector<int>>{{0}, {1}, {2}, {3}, {}, {0}}));
    // After a probe the read list is built again; the status query replaces it once.
    using L = std::vector<std::uint8_t>;
    EXPECT_EQ(lists, (std::vector<L>{{1}, {1}, {1}, {1}, {0, 1}, {1}}));
    EXPECT_EQ(read_u8(probe_counter), 1u);
    EXPECT_EQ(read_u8(rumble_pak_bits), 1u);
}

TEST_F(Controllers, ModeOneQueriesTheStatusEveryReadAndNeverDrivesRumble) {
    start();
    run(func_80004B44, {0});
    for (int i = 0; i < 3; ++i) {
        write_u16(tvn2::controller_status_records + 4, 0);
        read(1);
        EXPECT_EQ(read_u16(tvn2::controller_status_records + 4), 5u) << i; // the status query's answer
        EXPECT_TRUE(accessory().empty()) << i;
    }
    EXPECT_EQ(read_u8(probe_counter), 0u);
    EXPECT_EQ(timer(0), 0);
}

TEST_F(Controllers, TheRumbleTimelineRunsOnCountsAndSwitchesOffInThreeReads) {
    start();
    write_u8(probe_counter, 4); // keep the probe of port 0 out of this read's commands
    EXPECT_EQ(result(func_80004B44, {0}), 1u);
    EXPECT_EQ(result(func_80004B44, {0}), 1u); // already requested: unchanged
    struct Step {
        std::vector<int> motor;
        std::int8_t timer_after;
        std::uint8_t reinit_after;
    };
    auto step = [&](const Step& s, int line) {
        read(0);
        write_u8(probe_counter, 4);
        EXPECT_EQ(motor(), s.motor) << "line " << line;
        EXPECT_EQ(timer(0), s.timer_after) << "line " << line;
        EXPECT_EQ(read_u8(rumble_reinit), s.reinit_after) << "line " << line;
    };
    step({{1}, 1, 0}, __LINE__);
    step({{}, 2, 0}, __LINE__);
    step({{}, 3, 0}, __LINE__);
    run(func_80004B74, {0});
    EXPECT_EQ(timer(0), -1);
    step({{0}, -2, 0}, __LINE__);
    fail_motor_answers(1); // the accessory's answer failed its check: repeated without counting
    step({{0}, -2, 0}, __LINE__);
    step({{0}, -3, 0}, __LINE__);
    step({{0}, 0, 0}, __LINE__);
    step({{}, 0, 0}, __LINE__);

    // An off request with nothing requested changes nothing, the timer included.
    run(func_80004B74, {0});
    EXPECT_EQ(timer(0), 0);

    // With the re-init flag each motor off is preceded by a motor set-up.
    write_u8(rumble_reinit, 1);
    write_u8(rumble_timer, 0xFF);
    step({{-1, 0}, -2, 1}, __LINE__);
}

TEST_F(Controllers, ARequestNeverSwitchedOffWrapsAndSendsMotorOffEverySecondRead) {
    start();
    write_u8(rumble_request, 1);
    write_u8(rumble_timer, 126);
    const std::vector<std::pair<std::int8_t, std::vector<int>>> expected = {
        {127, {}}, {-128, {}}, {127, {0}}, {-128, {}}, {127, {0}},
    };
    for (const auto& [t, sent] : expected) {
        write_u8(probe_counter, 4);
        read(0);
        EXPECT_EQ(timer(0), t);
        EXPECT_EQ(motor(), sent) << int(t);
    }
}

TEST_F(Controllers, AResetSwitchesEveryMotorOffOnEveryRead) {
    start();
    write_u16(reset_pending_flag, 1);
    run(func_80004B44, {2});
    for (const std::uint32_t mode : {0u, 1u, 0u}) {
        write_u8(probe_counter, 4);
        read(mode);
        // Each port is set up and sent its motor off; only port 0's pak takes the command.
        std::vector<int> set_up;
        for (const SentCommand& c : serial_log().sent) {
            if (c.command == 0x03 && c.block == tvn2::pak_bank_register_block &&
                (set_up.empty() || set_up.back() != c.channel)) {
                set_up.push_back(c.channel);
            }
        }
        EXPECT_EQ(set_up, (std::vector<int>{0, 1, 2, 3})) << mode;
        EXPECT_EQ(motor(), (std::vector<int>{-1, 0})) << mode;
        for (std::uint32_t p = 0; p < 4; ++p) {
            EXPECT_EQ(timer(p), -2) << p;
            EXPECT_EQ(read_u8(rumble_reinit + p), 1u) << p;
            EXPECT_EQ(read_u8(rumble_request + p), 0u) << p;
        }
    }
}

TEST_F(Controllers, AProbeSetsThePakBitOnlyForAnAnsweringAccessory) {
    start();
    struct Case {
        std::uint32_t port;
        std::uint8_t present;
        std::uint16_t type;
        bool set_up_sent;
        bool bit_after;
    } cases[] = {
        {0, 0x0F, 5, true, true},   // the rumble pak answers
        {1, 0x0F, 5, true, false},  // nothing behind port 1
        {0, 0x0E, 5, false, false}, // not present
        {0, 0x0F, 1, false, false}, // no accessory connector
    };
    for (const Case& c : cases) {
        const std::uint32_t bit = 1u << c.port;
        write_u8(present_bits, c.present);
        write_u16(tvn2::controller_status_records + 4 * c.port, c.type);
        write_u8(rumble_pak_bits, 0);
        write_u8(rumble_request + c.port, 1);
        write_u8(rumble_timer + c.port, 0);
        serial_log().sent.clear();
        run(func_80004A64, {c.port});
        EXPECT_EQ(!accessory().empty(), c.set_up_sent) << c.port << " " << c.type;
        EXPECT_EQ((read_u8(rumble_pak_bits) & bit) != 0, c.bit_after) << c.port << " " << c.type;
        // A pak found anew gets the off request; a port without one keeps its request.
        EXPECT_EQ(read_u8(rumble_request + c.port), c.bit_after ? 0u : 1u) << c.port << " " << c.type;
        EXPECT_EQ(timer(c.port), c.bit_after ? -1 : 0) << c.port << " " << c.type;
    }
    // A pak already known keeps its request.
    write_u8(present_bits, 0x0F);
    write_u16(tvn2::controller_status_records, 5);
    write_u8(rumble_pak_bits, 1);
    write_u8(rumble_request, 1);
    run(func_80004A64, {0});
    EXPECT_EQ(read_u8(rumble_request), 1u);
    EXPECT_EQ(read_u8(rumble_pak_bits), 1u);
}

// The pak routine calls each Controller Pak routine with all arguments zero. The file-system
// record is guest data: a record outside guest memory is refused like an unmounted pak, so
// every routine answers "invalid" and the call returns (it ran into a host fault before).
TEST_F(Controllers, ThePakRoutineReturnsAndEachRoutineRefusesTheNullRecord) {
    const quorix_testing::ChildResult r = quorix_testing::run_in_child([this] {
        quorix_testing::GuestCall c(rdram);
        c.call(func_80004BF8);
    });
    EXPECT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.exit_status, 0);
    for (const NativeFunction routine : {func_80034A20, func_80034E50, func_800354B0, func_80035650, func_80035AF0,
                                         func_80035C00, func_80035FD0, func_80035070}) {
        EXPECT_EQ(static_cast<std::uint32_t>(call(routine, {0, 0, 0, 0}).v0), tvn2::PakInvalid);
    }
    // The mount takes the record second.
    EXPECT_EQ(static_cast<std::uint32_t>(call(func_80035D00, {0x80300000u, 0, 0}).v0), tvn2::PakInvalid);
}

} // namespace
