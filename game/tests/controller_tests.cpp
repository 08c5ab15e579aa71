// The controller reads against recording fakes of the SDK's controller and motor routines: the
// start-up, PadState from successive samples, the SI access lock, the probe cycle, mode 1's status
// queries, the rumble timeline with its retries and the reset that switches every motor off.
#include "tvn2/controllers.h"
#include "tvn2/game_functions.h"

#include "guestos/callbacks.h"
#include "guestos/events.h"
#include "guestos/external_messages.h"
#include "guestos/message_queue.h"
#include "guestos/threads.h"
#include "quorix_testing/fake_callbacks.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "tvn2_testing/fake_routines.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using namespace tvn2::controllers;
using tvn2_testing::recorded;
using tvn2_testing::RecordedCall;

// One port's raw controller sample, which the fake fetch writes to guest memory. A nonzero error
// makes the port read as zero whatever the other fields hold.
struct Sample {
    std::uint16_t buttons = 0;
    std::int8_t x = 0;
    std::int8_t y = 0;
    std::uint8_t error = 0;
};

// A port's PadState as the tests compare it. The member order matters, because the expected values
// are brace lists: held, pressed, released, stick x, stick y.
struct Pad {
    std::uint16_t held, pressed, released;
    std::int8_t x, y;
    bool operator==(const Pad&) const = default;
};

// Gives each test guest memory, fake SDK routines and the data those fakes answer with. Tests
// change samples, motor_init_result and motor_answers between calls, and the fakes look at them at
// the moment they are called.
class Controllers : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        guestos::reset_external_messages();
        guestos::mark_game_side_thread();
        // Static because the runtime is handed a pointer to the table and holds it beyond this
        // function; TearDown takes it back.
        static const InputCallbackTable input = quorix_testing::fake_input_callbacks();
        guestos::set_input_callbacks(&input);
        auto& f = fakes();
        // The fakes are one instance shared by the whole program, so handlers and calls from an
        // earlier test must go before the routines are installed.
        f.reset();
        f.install<sdk::status_query_start>();
        f.install<sdk::status_fetch>();
        f.install<sdk::read_start>();
        f.install<sdk::read_fetch>();
        f.install<sdk::set_port_count>();
        f.install<sdk::motor_command>();
        f.install<sdk::motor_init>();
        // The read and query starts complete at once: their SI event message reaches the queue.
        for (const std::uint32_t start : {sdk::read_start, sdk::status_query_start}) {
            // The first argument is the queue to notify. Sending the message here stands in for
            // the SI interrupt, so the controller code finds its completion waiting and the test
            // needs no second thread.
            f.on_call(start, [this](std::uint8_t*, GuestContext* ctx) {
                guestos::send_message(rdram, static_cast<std::uint32_t>(ctx->r4), 0, 0);
                return 0u;
            });
        }
        // Writes four consecutive raw records at the address in the first argument, one per port.
        // The samples are taken at fetch time, so a test may set them after the read was started.
        f.on_call(sdk::read_fetch, [this](std::uint8_t*, GuestContext* ctx) {
            const std::uint32_t to = static_cast<std::uint32_t>(ctx->r4);
            for (std::uint32_t p = 0; p < 4; ++p) {
                const std::uint32_t s = to + raw::size * p;
                write_u16(s + raw::buttons, samples[p].buttons);
                write_u8(s + raw::stick_x, static_cast<std::uint8_t>(samples[p].x));
                write_u8(s + raw::stick_y, static_cast<std::uint8_t>(samples[p].y));
                write_u8(s + raw::error, samples[p].error);
            }
            return 0u;
        });
        // The third argument is the port; the mask keeps the index inside the four results. A
        // result of 0 means an accessory answered, 1 that none did.
        f.on_call(sdk::motor_init, [this](std::uint8_t*, GuestContext* ctx) {
            return motor_init_result[static_cast<std::size_t>(ctx->r6 & 3)];
        });
        // Hands out the queued answers one per command, oldest first, then 0 for success once the
        // list is empty.
        f.on_call(sdk::motor_command, [this](std::uint8_t*, GuestContext*) {
            if (motor_answers.empty()) {
                return 0u;
            }
            const std::uint32_t a = motor_answers.front();
            motor_answers.erase(motor_answers.begin());
            return a;
        });
    }
    // The fakes are reset first since their handlers capture this fixture, and the base class goes
    // last because it owns the guest memory.
    void TearDown() override {
        fakes().reset();
        guestos::set_input_callbacks(nullptr);
        guestos::unmark_game_side_thread();
        guestos::reset_external_messages();
        guestos::reset_events();
        GuestMemoryTest::TearDown();
    }
    static tvn2_testing::FakeRoutines& fakes() { return tvn2_testing::FakeRoutines::instance(); }

    // Calls a guest function in a fresh GuestCall and returns the low 32 bits of v0. State passes
    // from one call to the next through guest memory and the fakes.
    std::uint32_t run(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        quorix_testing::GuestCall c(rdram);
        return static_cast<std::uint32_t>(c.call(fn, args).v0);
    }
    // The start-up with every port wanted, then a clean call log.
    void start() {
        // The start-up also starts the first read, so its completion is already queued when a test
        // calls read(). The 15 is a port mask, bits 0 to 3 for the four ports.
        run(func_800044D0);
        run(func_800049E8, {15});
        fakes().clear_calls();
    }
    // One controller read. Mode 0 goes through the probe cycle and the rumble timeline; mode 1
    // queries the status each time instead.
    void read(std::uint32_t mode = 0) { run(func_80004628, {mode}); }

    // Collects a port's PadState from guest memory. The stick bytes are cast to signed, so a
    // stored 0xEC comes back as -20.
    Pad pad(std::uint32_t port) const {
        const std::uint32_t at = pad_state + pad::size * port;
        return {read_u16(at + pad::held), read_u16(at + pad::pressed), read_u16(at + pad::released),
                static_cast<std::int8_t>(read_u8(at + pad::stick_x)),
                static_cast<std::int8_t>(read_u8(at + pad::stick_y))};
    }
    // The timer is a signed byte: 0 is idle, a positive value counts reads since the motor went
    // on, and a negative one is the switch-off under way.
    std::int8_t timer(std::uint32_t port) const { return static_cast<std::int8_t>(read_u8(rumble_timer + port)); }
    // Number of messages waiting in the lock's queue. The queue serves both as lock and as
    // completion signal: 1 means a finished read is ready to be fetched, 0 that someone took the
    // message.
    std::int32_t lock_messages() const {
        return static_cast<std::int32_t>(read_u32(si_access_lock + guestos::mq_valid_offset));
    }
    static std::uint32_t record(std::uint32_t port) { return accessory_records + accessory_record_size * port; }
    // Keeps the motor calls in their order and drops the reads and status queries, so rumble tests
    // need not list the SI traffic around them.
    std::vector<RecordedCall> motor_calls() const {
        std::vector<RecordedCall> out;
        for (const RecordedCall& c : fakes().calls()) {
            if (c.vram == sdk::motor_command || c.vram == sdk::motor_init) {
                out.push_back(c);
            }
        }
        return out;
    }

    std::array<Sample, 4> samples{};
    std::array<std::uint32_t, 4> motor_init_result{0, 1, 1, 1}; // a rumble pak on port 0 only
    std::vector<std::uint32_t> motor_answers;                   // motor command answers, then 0
};

TEST_F(Controllers, StartUpLinksTheStatusProbesForPaksAndStartsTheFirstRead) {
    motor_init_result = {0, 1, 0, 1};
    // Nonzero leftovers in every port, so that the zeros expected below can only come from the
    // start-up clearing them.
    for (std::uint32_t p = 0; p < 4; ++p) {
        write_u8(rumble_timer + p, 5);
        write_u8(rumble_request + p, 1);
        write_u8(rumble_reinit + p, 1);
    }
    write_u8(si_lock_held, 1);
    EXPECT_EQ(run(func_800044D0), 0u);

    for (std::uint32_t p = 0; p < 4; ++p) {
        // Each PadState is linked to its own four-byte status entry, port 3 to status + 12.
        EXPECT_EQ(read_u32(pad_state + pad::size * p + pad::status_entry), status + 4 * p);
        EXPECT_EQ(read_u16(status + 4 * p), 5u); // from the runtime's controller initialisation
        EXPECT_EQ(timer(p), 0);
        EXPECT_EQ(read_u8(rumble_request + p), 0u);
        EXPECT_EQ(read_u8(rumble_reinit + p), 0u);
    }
    EXPECT_EQ(read_u8(present_bits), 0x0Fu);
    // Ports 0 and 2 answered the motor initialisation, so bits 0 and 2 are set: 1 + 4 = 5.
    EXPECT_EQ(read_u8(rumble_pak_bits), 0x05u);
    EXPECT_EQ(read_u8(si_lock_held), 0u);
    EXPECT_EQ(guestos::os_event_binding(guestos::event_si).queue, si_access_lock);
    EXPECT_EQ(guestos::os_event_binding(guestos::event_si).message, 0u);
    EXPECT_EQ(lock_messages(), 1); // the first read's completion
    // A motor off follows only where the initialisation returned 0, hence for ports 0 and 2 alone.
    // The read is started last, after the probes are done with the SI queue.
    EXPECT_EQ(fakes().calls(), (std::vector<RecordedCall>{
                                   recorded(sdk::set_port_count, 4),
                                   recorded(sdk::motor_init, si_access_lock, record(0), 0),
                                   recorded(sdk::motor_command, record(0), 0),
                                   recorded(sdk::motor_init, si_access_lock, record(1), 1),
                                   recorded(sdk::motor_init, si_access_lock, record(2), 2),
                                   recorded(sdk::motor_command, record(2), 0),
                                   recorded(sdk::motor_init, si_access_lock, record(3), 3),
                                   recorded(sdk::read_start, si_access_lock),
                               }));
}

TEST_F(Controllers, AButtonIsPressedOnceHeldAndReleasedAfterItIsLetGo) {
    start();
    // Pressed holds the bits that are new since the last sample and released those that went away.
    // Going from a | b to b gives held b, pressed 0 and released a; the next sample with the same
    // buttons clears both edges.
    const std::uint16_t a = 0x8000, b = 0x4000;
    struct Step {
        std::uint16_t buttons;
        Pad expected;
    } steps[] = {
        {a, {a, a, 0, 10, -20}}, {a, {a, 0, 0, 10, -20}}, {a | b, {a | b, b, 0, 10, -20}},
        {b, {b, 0, a, 10, -20}}, {0, {0, 0, b, 10, -20}}, {0, {0, 0, 0, 10, -20}},
    };
    for (const Step& s : steps) {
        samples[1] = {s.buttons, 10, -20, 0};
        read();
        EXPECT_EQ(pad(1), s.expected) << s.buttons;
        EXPECT_EQ(lock_messages(), 1); // the next read is started
    }
}

TEST_F(Controllers, PortsWithErrorsOrNotWantedReadAsZero) {
    start();
    for (std::uint32_t p = 0; p < 4; ++p) {
        samples[p] = {0x1000, 5, 6, 0};
    }
    read();
    EXPECT_EQ(pad(2), (Pad{0x1000, 0x1000, 0, 5, 6}));
    samples[2].error = 0x80; // unplugged
    read();
    // The button was down in the previous sample, yet released stays 0: an error clears the whole
    // record and does not count as letting go.
    EXPECT_EQ(pad(2), (Pad{0, 0, 0, 0, 0}));
    EXPECT_EQ(pad(3), (Pad{0x1000, 0, 0, 5, 6}));

    run(func_800049E8, {1}); // only port 0 wanted from the next read on
    read();
    EXPECT_EQ(read_u8(present_bits), 1u);
    // Port 0 has held the same button over three reads, so only held is set. Narrowing the mask
    // does not disturb a port that is still wanted.
    EXPECT_EQ(pad(0), (Pad{0x1000, 0, 0, 5, 6}));
    for (std::uint32_t p = 1; p < 4; ++p) {
        EXPECT_EQ(pad(p), (Pad{0, 0, 0, 0, 0})) << p;
    }
}

TEST_F(Controllers, WhileTheLockIsHeldReadsLeavePadStateAlone) {
    start();
    samples[0] = {0x0020, 1, 2, 0};
    read();
    const Pad before = pad(0);
    EXPECT_EQ(before.pressed, 0x0020u);

    // Taking the lock returns the queue's address, sets the held flag and consumes the waiting
    // completion. Reads made before the release return without any SDK call.
    EXPECT_EQ(run(func_800049F4), si_access_lock);
    EXPECT_EQ(read_u8(si_lock_held), 1u);
    EXPECT_EQ(lock_messages(), 0); // the holder took the read's completion
    fakes().clear_calls();
    samples[0] = {0x0010, 3, 4, 0};
    read();
    read();
    EXPECT_EQ(pad(0), before);
    EXPECT_TRUE(fakes().calls().empty());

    // Giving the lock back clears the flag and starts a new read, which puts a completion in the
    // queue again. Without that the next read would have nothing to fetch.
    run(func_80004A38);
    EXPECT_EQ(read_u8(si_lock_held), 0u);
    EXPECT_EQ(fakes().calls(), (std::vector<RecordedCall>{recorded(sdk::read_start, si_access_lock)}));
    EXPECT_EQ(lock_messages(), 1);
    read();
    // The edges are taken against the state from before the lock: 0x0020 gave way to 0x0010, so
    // the first is released and the second pressed.
    EXPECT_EQ(pad(0), (Pad{0x0010, 0x0010, 0x0020, 3, 4}));
}

TEST_F(Controllers, ModeZeroProbesOnePortPerReadThenQueriesTheStatus) {
    start();
    std::vector<std::vector<std::uint32_t>> per_read;
    for (int i = 0; i < 6; ++i) {
        fakes().clear_calls();
        read(0);
        per_read.push_back(fakes().order());
    }
    const std::uint32_t rs = sdk::read_start, rf = sdk::read_fetch, mi = sdk::motor_init;
    const std::uint32_t qs = sdk::status_query_start, qf = sdk::status_fetch;
    // The cycle is five reads long: counts 0 to 3 probe that port, count 4 queries the status and
    // wraps to 0. The sixth read probes port 0 again and leaves the counter at 1.
    EXPECT_EQ(per_read, (std::vector<std::vector<std::uint32_t>>{
                            {rf, mi, rs}, {rf, mi, rs}, {rf, mi, rs}, {rf, mi, rs}, {rf, qs, qf, rs}, {rf, mi, rs}}));
    EXPECT_EQ(read_u8(probe_counter), 1u);
    EXPECT_EQ(read_u8(rumble_pak_bits), 1u);
}

TEST_F(Controllers, ModeOneQueriesTheStatusEveryReadAndNeverDrivesRumble) {
    start();
    // With a request pending on port 0, a timer still at 0 after three reads shows that mode 1
    // left the rumble timeline alone.
    run(func_80004B44, {0});
    for (int i = 0; i < 3; ++i) {
        fakes().clear_calls();
        read(1);
        EXPECT_EQ(fakes().order(), (std::vector<std::uint32_t>{sdk::read_fetch, sdk::status_query_start,
                                                               sdk::status_fetch, sdk::read_start}));
        EXPECT_EQ(fakes().calls()[1].args[0], si_access_lock);
        EXPECT_EQ(fakes().calls()[2].args[0], status);
    }
    EXPECT_EQ(read_u8(probe_counter), 0u);
    EXPECT_EQ(timer(0), 0);
}

TEST_F(Controllers, TheRumbleTimelineRunsOnCountsAndSwitchesOffInThreeReads) {
    start();
    write_u8(probe_counter, 4); // keep the probe of port 0 out of this read's calls
    EXPECT_EQ(run(func_80004B44, {0}), 1u);
    EXPECT_EQ(run(func_80004B44, {0}), 1u); // already requested: unchanged
    struct Step {
        std::vector<RecordedCall> motor;
        std::int8_t timer_after;
        std::uint8_t reinit_after;
    };
    // Runs one read and checks its motor calls, timer and re-init flag. The counter is put back to
    // 4 each time because the read wraps it to 0, and the next read would then add a probe of port
    // 0. The line number makes a failure point at the calling step.
    auto step = [&](const Step& s, int line) {
        fakes().clear_calls();
        read(0);
        write_u8(probe_counter, 4);
        EXPECT_EQ(motor_calls(), s.motor) << "line " << line;
        EXPECT_EQ(timer(0), s.timer_after) << "line " << line;
        EXPECT_EQ(read_u8(rumble_reinit), s.reinit_after) << "line " << line;
    };
    const RecordedCall on = recorded(sdk::motor_command, record(0), 1);
    const RecordedCall off = recorded(sdk::motor_command, record(0), 0);
    // The motor is switched on by the first read after the request only; later reads just count
    // up.
    step({{on}, 1, 0}, __LINE__);
    step({{}, 2, 0}, __LINE__);
    step({{}, 3, 0}, __LINE__);
    // The off request replaces the count of 3 with -1. Three accepted motor offs then take it
    // through -2 and -3 to 0, and the one that was answered with 4 leaves it at -2.
    run(func_80004B74, {0});
    EXPECT_EQ(timer(0), -1);
    step({{off}, -2, 0}, __LINE__);
    motor_answers = {4}; // the accessory's answer failed its check: repeated without counting
    step({{off}, -2, 0}, __LINE__);
    step({{off}, -3, 0}, __LINE__);
    step({{off}, 0, 0}, __LINE__);
    step({{}, 0, 0}, __LINE__);

    // An off request with nothing requested changes nothing, the timer included.
    run(func_80004B74, {0});
    EXPECT_EQ(timer(0), 0);

    // With the re-init flag each motor off is preceded by a motor initialisation.
    write_u8(rumble_reinit, 1);
    // 0xFF is -1 as a signed byte, the value an off request leaves, so this read sends the first
    // motor off. The flag is still 1 afterwards.
    write_u8(rumble_timer, 0xFF);
    step({{recorded(sdk::motor_init, si_access_lock, record(0), 0), off}, -2, 1}, __LINE__);
}

TEST_F(Controllers, ARequestNeverSwitchedOffWrapsAndSendsMotorOffEverySecondRead) {
    start();
    write_u8(rumble_request, 1);
    // Starts just short of the signed limit. 127 + 1 wraps to -128, which counts as switching off:
    // the next read sends a motor off and steps down, wrapping back to 127. As the request is
    // still set, the two values alternate from then on.
    write_u8(rumble_timer, 126);
    const RecordedCall off = recorded(sdk::motor_command, record(0), 0);
    const std::vector<std::pair<std::int8_t, std::vector<RecordedCall>>> expected = {
        {127, {}}, {-128, {}}, {127, {off}}, {-128, {}}, {127, {off}},
    };
    for (const auto& [t, motor] : expected) {
        write_u8(probe_counter, 4);
        fakes().clear_calls();
        read(0);
        EXPECT_EQ(timer(0), t);
        EXPECT_EQ(motor_calls(), motor) << int(t);
    }
}

TEST_F(Controllers, AResetSwitchesEveryMotorOffOnEveryRead) {
    start();
    write_u16(reset_pending_flag, 1);
    run(func_80004B44, {2});
    // The mode makes no difference while a reset is pending, so mode 1 is tried between two reads
    // in mode 0.
    for (const std::uint32_t mode : {0u, 1u, 0u}) {
        write_u8(probe_counter, 4);
        fakes().clear_calls();
        read(mode);
        std::vector<RecordedCall> expected;
        for (std::uint32_t p = 0; p < 4; ++p) {
            // Every port gets both calls, even ports 1 to 3 whose initialisation returns 1. At
            // start-up such a failure skips the motor off; here it does not.
            expected.push_back(recorded(sdk::motor_init, si_access_lock, record(p), p));
            expected.push_back(recorded(sdk::motor_command, record(p), 0));
        }
        EXPECT_EQ(motor_calls(), expected) << mode;
        for (std::uint32_t p = 0; p < 4; ++p) {
            // Still -2 after the second and third read, not -3 or 0: each read begins the
            // switch-off anew for as long as the reset is pending.
            EXPECT_EQ(timer(p), -2) << p;
            EXPECT_EQ(read_u8(rumble_reinit + p), 1u) << p;
            EXPECT_EQ(read_u8(rumble_request + p), 0u) << p;
        }
    }
}

TEST_F(Controllers, AProbeSetsThePakBitOnlyForAnAnsweringAccessory) {
    start();
    // One probe of port 1. Its present bit is 0x02, which 0x0D lacks; that or a status type other
    // than 5 ends the probe before the motor initialisation. Otherwise the initialisation's result
    // decides the pak bit.
    struct Case {
        std::uint8_t present;
        std::uint16_t type;
        std::uint32_t init_result;
        bool init_called;
        bool bit_after;
    } cases[] = {
        {0x0F, 5, 0, true, true},
        {0x0F, 5, 1, true, false},
        {0x0D, 5, 0, false, false},
        {0x0F, 1, 0, false, false},
    };
    for (const Case& c : cases) {
        write_u8(present_bits, c.present);
        write_u16(status + 4 * 1, c.type);
        // Clears the pak bit and sets a request before each case, so that an answering accessory
        // counts as newly found and the effect on the request can be seen.
        write_u8(rumble_pak_bits, 0);
        write_u8(rumble_request + 1, 1);
        write_u8(rumble_timer + 1, 0);
        motor_init_result[1] = c.init_result;
        fakes().clear_calls();
        run(func_80004A64, {1});
        EXPECT_EQ(!fakes().calls_to(sdk::motor_init).empty(), c.init_called) << c.type;
        EXPECT_EQ((read_u8(rumble_pak_bits) & 2) != 0, c.bit_after) << c.type;
        // A pak found anew gets the off request; a port without one keeps its request.
        EXPECT_EQ(read_u8(rumble_request + 1), c.bit_after ? 0u : 1u) << c.type;
        EXPECT_EQ(timer(1), c.bit_after ? -1 : 0) << c.type;
    }
    // A pak already known keeps its request.
    write_u16(status + 4 * 1, 5);
    // Bit 1 is port 1's, so the same successful probe now meets a pak it already knows and must
    // not stop a rumble in progress.
    write_u8(rumble_pak_bits, 2);
    write_u8(rumble_request + 1, 1);
    motor_init_result[1] = 0;
    run(func_80004A64, {1});
    EXPECT_EQ(read_u8(rumble_request + 1), 1u);
    EXPECT_EQ(read_u8(rumble_pak_bits), 2u);
}

TEST_F(Controllers, ThePakRoutineCallsEachFileSystemEntryOnceWithZeros) {
    std::vector<RecordedCall> expected;
    // install takes the routine's address as a template argument, which must be a compile-time
    // constant, so a loop variable cannot supply it.
    fakes().install<sdk::pak_routines[0]>();
    fakes().install<sdk::pak_routines[1]>();
    fakes().install<sdk::pak_routines[2]>();
    fakes().install<sdk::pak_routines[3]>();
    fakes().install<sdk::pak_routines[4]>();
    fakes().install<sdk::pak_routines[5]>();
    fakes().install<sdk::pak_routines[6]>();
    fakes().install<sdk::pak_routines[7]>();
    fakes().install<sdk::pak_routines[8]>();
    fakes().install<sdk::pak_routines[9]>();
    // The expected list follows the table, so the routines must be called in table order as well
    // as once each.
    for (const std::uint32_t vram : sdk::pak_routines) {
        expected.push_back(recorded(vram));
    }
    quorix_testing::GuestCall c(rdram);
    c.call(func_80004BF8);
    EXPECT_EQ(fakes().calls(), expected);
    for (const RecordedCall& call : fakes().calls()) {
        // The stack words are checked on their own, to show that arguments passed beyond the
        // registers are zero too.
        EXPECT_EQ(call.stack, (std::array<std::uint32_t, 2>{0, 0}));
    }
}

} // namespace
