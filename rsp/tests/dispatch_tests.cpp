// Command fetch and dispatch of the audio microcode.
#include "audio_ucode_fixture.h"

#include "rsp/dmem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using namespace rsp_testing;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

using DispatchTest = AudioUcodeTest;

constexpr std::uint32_t set_right_rate_low_cmd = OpLowPass << 24; // entry 0x12B0 in the image

TEST_F(DispatchTest, FortyOneCommandsAreFetchedAs320BytesThen8) {
    for (std::uint32_t n = 0; n < 40; ++n) {
        cmd(OpNop << 24, n);
    }
    cmd(set_right_rate_low_cmd, 0xBEEF);
    write_u32(list_addr + 41 * 8, 0xFFFFFFFF); // just past the list: never fetched
    ASSERT_TRUE(run());

    EXPECT_EQ(rsp::dmem_load_u16(0xFEA), 0xBEEF);                 // the 41st command ran
    EXPECT_EQ(rsp::dmem_load_u32(0x2B0), set_right_rate_low_cmd); // it landed at 0x2B0 again
    EXPECT_EQ(rsp::dmem_load_u32(0x2B4), 0xBEEFu);
    EXPECT_EQ(rsp::dmem_load_u32(0x2BC), 1u); // the rest is still the first block
    EXPECT_EQ(rsp::dmem_load_u32(0x3EC), 39u);
}

TEST_F(DispatchTest, AnEntryThatIsNoCommandEndsTheTaskWithBothMessages) {
    cmd(OpSetLoop << 24, 0x00ABCDEF); // overwrites the entries of opcodes 7 and 8
    cmd(7u << 24, 0);
    cmd(set_right_rate_low_cmd, 0x1111); // not reached

    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(run());
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_THAT(out, StartsWith("Unhandled jump target 0x00AB in microcode tvn2_audio_ucode, coming from "
                                "[rsp/tvn2_audio:85]\nRegister dump: r0  = 00000000 r1  = 000000AB "));
    EXPECT_THAT(out, HasSubstr("\n               r8  = "));
    EXPECT_THAT(out, HasSubstr("\n               r24 = 07000000 r25 = 00000000 "));
    EXPECT_EQ(err, "RSP ucode 2 exited unexpectedly. exit_reason: 3\n");
    EXPECT_NE(rsp::dmem_load_u16(0xFEA), 0x1111);
}

struct EntryCase {
    std::uint16_t entry;
    bool runs;
};

TEST_F(DispatchTest, OnlyCommandEntriesRunWhateverTheirUpperBits) {
    const EntryCase cases[] = {
        {entry::set_right_rate_low, true},
        {0xF2B0, true}, // upper bits do not matter
        {0x02B0, true},
        {0x10B8, false}, // resumption points of the loop are no commands
        {0x1104, false},
        {0x1A4C, false},
        {0x12B4, false},
        {0x9000, false}, // printed sign-extended
    };
    for (const EntryCase& c : cases) {
        image.set_entry(OpLowPass, c.entry);
        cmd(set_right_rate_low_cmd, 0x2222);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const bool ok = run();
        const std::string out = ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, c.runs) << std::hex << c.entry;
        EXPECT_EQ(rsp::dmem_load_u16(0xFEA) == 0x2222, c.runs) << std::hex << c.entry;
        if (c.entry == 0x9000) {
            EXPECT_THAT(out, StartsWith("Unhandled jump target 0xFFFF9000 "));
        }
        rsp::dmem_store_u16(0xFEA, 0);
    }
}

TEST_F(DispatchTest, OpcodesWrapAt128AndHighOpcodesReadTheConstants) {
    cmd((0x80u | OpSetVolume) << 24 | 0x1234, 0x00056789); // like opcode 9: left target and rate
    cmd((0x80u | OpLowPass) << 24, 0x4321);                // like opcode 14
    ASSERT_TRUE(run());
    EXPECT_EQ(rsp::dmem_load_u16(0xFE0), 0x1234);
    EXPECT_EQ(rsp::dmem_load_u32(0xFE2), 0x00056789u);
    EXPECT_EQ(rsp::dmem_load_u16(0xFEA), 0x4321);

    cmd(0x10u << 24, 0); // entry at 0x20: the first nibble mask 0xF000
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(run());
    EXPECT_THAT(::testing::internal::GetCapturedStdout(), StartsWith("Unhandled jump target 0xFFFFF000 "));
    ::testing::internal::GetCapturedStderr();
}

TEST_F(DispatchTest, ATrailingPartCommandDoesNotRunOnStaleBytes) {
    // The first task leaves a set-loop command at 0x2B8.
    cmd(OpNop << 24, 0);
    cmd(OpSetLoop << 24, 0x00123456);
    ASSERT_TRUE(run());
    ASSERT_EQ(rsp::dmem_load_u32(0x2B8), OpSetLoop << 24);

    // 12 bytes: one command and the first word of a set-loop whose second word would be stale.
    list = {OpNop << 24, 0, OpSetLoop << 24};
    ASSERT_TRUE(run());
    EXPECT_EQ(rsp::dmem_load_u16(0x00E), entry::nop2); // table entries intact: no set-loop ran
    EXPECT_EQ(rsp::dmem_load_u16(0x010), entry::nop3);
}

TEST_F(DispatchTest, EmptyNegativeAndHugeListSizesEndCleanly) {
    for (const std::uint32_t size : {0u, 4u, 0x80000000u, 0xFFFFFFF8u}) {
        OSTask t = task();
        t.data_size = size;
        EXPECT_TRUE(run(t)) << size;
    }
    // A size far past any real list walks whatever memory follows until the length bound or a
    // byte pattern that is no command (here the microcode image); either way it ends.
    OSTask t = task();
    t.data_size = 0x7FFFFFF8;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    run(t);
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
}

TEST_F(DispatchTest, CommandsWithEveryOperandBitSetStayInsideTheirMemories) {
    for (const std::uint32_t w1 : {0xFFFFFFFFu, 0x7FFFFFF8u, 0x00FFFFF9u}) {
        for (std::uint32_t op = 0; op < 16; ++op) {
            cmd(op << 24 | 0xFFFFFF, w1);
            EXPECT_TRUE(run()) << op << " " << std::hex << w1;
        }
    }
}

} // namespace
