// The joybus walk, controller reads through the input callbacks, the stick mapping and the
// controller initialisation.
#include "event_test_support.h"

#include "guestos/callbacks.h"
#include "guestos/os_device_routines.h"
#include "guestos/si.h"
#include "quorix_testing/fake_callbacks.h"
#include "quorix_testing/guest_call.h"

#include <gtest/gtest.h>

namespace {

using namespace event_tests;
using quorix_testing::callback_log;

// The three guest ranges must not overlap: the command block takes 64 bytes, the port pattern is
// one byte, and the four status records of 4 bytes each run from 0x80300010 to 0x8030001F.
constexpr std::uint32_t block_vram = 0x8009B080u;
constexpr std::uint32_t pattern_vram = 0x80300000u;
constexpr std::uint32_t status_vram = 0x80300010u;

using Block = std::vector<std::uint8_t>;

// Every test goes through the guest-facing shims on the shared test memory. The fake input
// callbacks are installed again in each SetUp, so a test that sets a table of its own does not
// affect the next one.
class SiTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        const InputCallbackTable input = quorix_testing::fake_input_callbacks();
        guestos::set_input_callbacks(&input);
    }
    // Writes `bytes` (padded to 64 with 0xAA) and runs it; returns the block read back.
    Block run(const Block& bytes) {
        Block b = bytes;
        // The 0xAA padding makes bytes past the end marker recognisable, so a test can prove the
        // walk left them alone.
        b.resize(64, 0xAA);
        write_bytes(block_vram, b);
        call.call(pif_ram_dma, {1, block_vram});
        return read_back();
    }
    Block read_back() {
        // Guest memory is zeroed first, so whatever is returned came from the direction 0 transfer
        // and not from the bytes run() wrote there.
        write_bytes(block_vram, Block(64, 0));
        call.call(pif_ram_dma, {0, block_vram});
        return read_bytes(block_vram, 64);
    }
    void init_controllers() { call.call(controller_init_shim, {0, pattern_vram, status_vram}); }
    quorix_testing::GuestCall call{quorix_testing::test_rdram()};
};

TEST_F(SiTest, StatusOnChannel0ThenEndAnswersAndLeavesTheRest) {
    // One byte sent, three expected back, command 0x00. The three 0xFF bytes at offsets 3 to 5 are
    // overwritten with 05 00 01, and 0xFE ends the walk.
    const Block b = run({0x01, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFE});
    EXPECT_EQ(Block(b.begin(), b.begin() + 7), (Block{0x01, 0x03, 0x00, 0x05, 0x00, 0x01, 0xFE}));
    EXPECT_EQ(b[7], 0xAA);
    EXPECT_EQ(b[63], 0xAA);
}

TEST_F(SiTest, ReadsAnswerPresentPadsAndFlagAbsentOnes) {
    init_controllers();
    callback_log().ports[0] = {true, 0x8001, 1.0f, 0.0f};
    callback_log().ports[1] = {true, 0x1000, 0.0f, -0.5f};
    // Channels 0-3 each: read command, 4 answer bytes.
    Block cmd;
    for (int ch = 0; ch < 4; ++ch) {
        // Each command takes 7 bytes, so channel ch has its receive length at 7 * ch + 1 and its
        // answer at 7 * ch + 3. For channel 2 that is offsets 15 and 17.
        cmd.insert(cmd.end(), {0x01, 0x04, 0x01, 0xFF, 0xFF, 0xFF, 0xFF});
    }
    cmd.push_back(0xFE);
    const Block b = run(cmd);
    // Buttons 0x8001 come back high byte first, followed by stick x and y. A full deflection of
    // 1.0 becomes 82.
    EXPECT_EQ(Block(b.begin() + 3, b.begin() + 7), (Block{0x80, 0x01, 82, 0}));
    // -0.5 scales to -41, which is held in the byte as two's complement, 0xD7.
    EXPECT_EQ(Block(b.begin() + 10, b.begin() + 14), (Block{0x10, 0x00, 0, static_cast<std::uint8_t>(-41)}));
    // An absent device is reported in the receive length, 0x04 | 0x80 = 0x84, and the answer bytes
    // keep what the command put there.
    EXPECT_EQ(b[15], 0x84); // channel 2: no device
    EXPECT_EQ(Block(b.begin() + 17, b.begin() + 21), (Block{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(b[22], 0x84);

    // Channel 0 is always served: with no input it answers zeros.
    callback_log().ports[0].connected = false;
    const Block zero = run(cmd);
    EXPECT_EQ(zero[1], 0x04);
    EXPECT_EQ(Block(zero.begin() + 3, zero.begin() + 7), (Block{0, 0, 0, 0}));
}

TEST_F(SiTest, EveryFramesReadSeesFreshInputWithoutANewCommandWrite) {
    init_controllers();
    // The command is written only here. Both later read_back() calls make just a direction 0
    // transfer, so the changing answers show that input is sampled on the read and not when the
    // block is written.
    run({0x01, 0x04, 0x01, 0, 0, 0, 0, 0xFE});
    callback_log().ports[0] = {true, 0x8000, 0.0f, 0.0f};
    EXPECT_EQ(read_back()[3], 0x80);
    callback_log().ports[0] = {true, 0x4000, 0.0f, 0.0f};
    EXPECT_EQ(read_back()[3], 0x40);
}

TEST_F(SiTest, UntilControllerInitEveryChannelAnswersAsPresentWithZeroInput) {
    // The two leading 0x00 bytes pass over channels 0 and 1, which puts the read on channel 2.
    // That channel would answer 0x84 after init_controllers() with no pad connected, but here its
    // length stays 0x04.
    const Block b = run({0x00, 0x00, 0x01, 0x04, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE});
    EXPECT_EQ(b[3], 0x04);
    EXPECT_EQ(Block(b.begin() + 5, b.begin() + 9), (Block{0, 0, 0, 0}));
}

TEST_F(SiTest, MalformedCommandsAnswerNoDeviceOrEndTheWalk) {
    // A status with a receive length too short is skipped silently; an unknown command and a
    // pak read on channel 1 set 0x80; a command whose answer passes byte 64 ends the walk.
    const Block b = run({0x01, 0x02, 0x00, 0xEE, 0xEE, 0x00, 0x01, 0x01, 0x77, 0xEE, 0xFE});
    EXPECT_EQ(b[1], 0x02);
    EXPECT_EQ(Block(b.begin() + 3, b.begin() + 5), (Block{0xEE, 0xEE}));
    EXPECT_EQ(b[7], 0x81); // channel 2 (after the 0x00), unknown command
    Block tail(60, 0xFF);
    // The command starts at byte 60 and asks for 0x3F = 63 answer bytes from byte 63, which would
    // run far past the block. Its length byte must come back unflagged, as 0x3F and not 0xBF.
    tail.insert(tail.end(), {0x01, 0x3F, 0x00, 0x00});
    const Block c = run(tail);
    EXPECT_EQ(c[61], 0x3F);
}

TEST_F(SiTest, TheSiEventIsSentAfterEveryTransfer) {
    const std::uint32_t q = make_queue(0);
    guestos::set_os_event_message(5, q, 0x55);
    run({0xFE});
    // run() makes two transfers, the write and the read back, so the message arrives twice.
    EXPECT_EQ(take_messages(0), (std::vector<std::uint32_t>{0x55, 0x55}));
    testing::internal::CaptureStderr();
    // The address lies outside guest memory, yet the event must still be sent, or a game waiting
    // for it would block forever. Stderr is captured to keep what the call prints out of the test
    // output.
    call.call(pif_ram_dma, {1, 0xA0000000u});
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(take_messages(0), std::vector<std::uint32_t>{0x55});
}

TEST_F(SiTest, ControllerInitReportsEveryPortWithADevice) {
    init_controllers();
    // One bit per port, so four devices give 0x0F. Each port's status record is 4 bytes: a 16-bit
    // type, a status byte at +2 and an error byte at +3.
    EXPECT_EQ(read_u8(pattern_vram), 0x0F);
    EXPECT_EQ(read_u16(status_vram), 5u);
    EXPECT_EQ(read_u8(status_vram + 2), 1u);
    EXPECT_EQ(read_u8(status_vram + 3), 0u);
    EXPECT_EQ(read_u8(status_vram + 4 + 2), 0u); // no accessory on port 1

    InputCallbackTable partial = quorix_testing::fake_input_callbacks();
    // Only port 2 reports a device, giving the pattern 1 << 2 = 0x04. Port 0's error byte becomes
    // 8, while port 2's, at 8 + 3, stays 0.
    partial.get_connected_device_info = [](int port) { return ConnectedDeviceInfo{port == 2 ? 1u : 0u, 0}; };
    guestos::set_input_callbacks(&partial);
    init_controllers();
    EXPECT_EQ(read_u8(pattern_vram), 0x04);
    EXPECT_EQ(read_u8(status_vram + 3), 8u);
    EXPECT_EQ(read_u8(status_vram + 8 + 3), 0u);

    partial.get_connected_device_info = nullptr;
    // The table is passed in again after the change, so the test does not depend on whether the
    // setter keeps the pointer or a copy.
    guestos::set_input_callbacks(&partial);
    init_controllers();
    EXPECT_EQ(read_u8(pattern_vram), 0u);
    for (std::uint32_t port = 0; port < 4; ++port) {
        EXPECT_EQ(read_u8(status_vram + 4 * port + 3), 8u) << port;
    }
}

TEST(StickMapping, TheUnitCircleBecomesTheConsoleOctagon) {
    struct Case {
        float x, y;
        int sx, sy;
    } cases[] = {{1, 0, 82, 0}, {0.5f, 0, 41, 0}, {0, 1, 0, 82}, {-1, 0, -82, 0}, {0, 0, 0, 0}, {2, 0, 82, 0}};
    for (const Case& c : cases) {
        const guestos::StickBytes s = guestos::map_stick(c.x, c.y);
        EXPECT_EQ(s.x, c.sx) << c.x << "," << c.y;
        EXPECT_EQ(s.y, c.sy) << c.x << "," << c.y;
    }
    const guestos::StickBytes diag = guestos::map_stick(0.70710677f, 0.70710677f);
    EXPECT_EQ(diag.x, diag.y);
    EXPECT_LT(diag.x, 82);
}

} // namespace

namespace {

// Guest blocks are outside input: any 64 bytes run without touching memory outside the block.
TEST(JoybusWalk, ArbitraryBlocksStayInsideTheBlock) {
    // The walk uses state that outlives a call, and this test has no fixture, so it clears that
    // state before and after itself.
    guestos::reset_si_state();
    // The fixed seed gives the same 3000 blocks on every run, so a failure can be reproduced.
    std::uint32_t seed = 12345;
    for (int n = 0; n < 3000; ++n) {
        std::array<std::uint8_t, guestos::pif_ram_size> block{};
        for (std::uint8_t& b : block) {
            seed = seed * 1103515245u + 12345u;
            const std::uint8_t v = static_cast<std::uint8_t>(seed >> 16);
            // In odd rounds a value above 0x40 is masked into 0 to 7 or 0x20 to 0x27, for example
            // 0xFE & 0x27 = 0x26. Even rounds keep the raw bytes, including 0xFE and 0xFF.
            b = (n & 1) != 0 && v > 0x40 ? static_cast<std::uint8_t>(v & 0x27) : v; // favour short commands
        }
        // Bit 1 of n picks the flag and bit 0 the byte mix, so four successive rounds cover every
        // pairing. Nothing is asserted: a stray access shows up as a crash or a sanitizer report.
        guestos::run_joybus_block(block, (n & 2) != 0);
    }
    guestos::reset_si_state();
}

} // namespace
