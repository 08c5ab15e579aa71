// The command-list trace that JTN_AUDIO_LOG switches on (this process runs with it set). Its
// counters live for the whole process, so one test walks through the calls in order.
#include "audio_ucode_fixture.h"

#include "guestos/callbacks.h"
#include "platform/switches.h"
#include "rsp/rsp.h"
#include "switches.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using namespace rsp_testing;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = 0; (p = text.find(what, p)) != std::string::npos; p += what.size()) {
        ++n;
    }
    return n;
}

class AudioTraceTest : public AudioUcodeTest {
protected:
    void SetUp() override {
        AudioUcodeTest::SetUp();
        const RspCallbackTable table{choose_rsp_ucode};
        set_rsp_ucode_lookup(&table);
    }
    // Runs one audio task and returns what it printed on stderr.
    std::string traced_run(const OSTask& t) {
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(run(t));
        return ::testing::internal::GetCapturedStderr();
    }
};

TEST_F(AudioTraceTest, DumpsTheFirstTwoListsCountsOpcodesAndReportsEvery256Lists) {
    ASSERT_TRUE(platform::switch_set(rsp_switches::audio_log));

    // Call 1: 45 commands; the dump stops at 40. Opcode 0x80 runs as 0 and counts in bucket 15.
    for (int i = 0; i < 44; ++i) {
        cmd(OpNop << 24 | 0x123456, 0xCAFE0000u + i);
    }
    cmd(0x80u << 24, 0);
    std::string err = traced_run(task());
    EXPECT_THAT(err, HasSubstr("[rsp][aud] data_ptr=0x80300000 data_size=0x168 yield_data_ptr=0x00000000 "
                               "output_buff=0x00000000\n"));
    EXPECT_THAT(err, HasSubstr("[rsp][acmd] list @0x80300000 size=0x168:\n  00 123456 CAFE0000\n"));
    EXPECT_THAT(err, HasSubstr("  00 123456 CAFE0027\n"));
    EXPECT_THAT(err, Not(HasSubstr("CAFE0028")));
    EXPECT_EQ(count_of(err, "\n  "), 40u);

    // Call 2: a list address without bit 31 is neither dumped nor counted (the microcode still
    // runs it: its DMA address is physical).
    cmd(OpNop << 24, 0);
    OSTask physical = task();
    physical.data_ptr = list_addr & 0x7FFFFFFF;
    err = traced_run(physical);
    EXPECT_THAT(err, Not(HasSubstr("[rsp][acmd]")));

    // Calls 3..256: one set-volume command each; the 256th prints the histogram and the voices.
    write_u32(0x80104DB0, 0x1);
    write_u32(0x80104DB0 + 60, 0x100);
    write_u32(0x80106610 + 4, 0x80000000);
    write_u32(0x80060508, 7);
    write_u32(0x80060504, 5);
    write_u32(0x800604E8, 3);
    write_u16(0x80036748, 0x1234);
    write_u32(0x8002EED0, 0xDEADBEEF);
    write_u32(0x800604C8, 3);
    write_u32(0x800604D0, 0x80100000);
    write_words(0x80100000, {1, 1});
    write_words(0x80100000 + 344, {1, 0});
    write_words(0x80100000 + 688, {2, 5});
    write_u32(0x80036F54, 0x80110000);
    write_u32(0x80110008, 0x80001234);
    for (int call = 3; call <= 256; ++call) {
        cmd(OpSetVolume << 24, 0);
        err = traced_run(task());
        if (call <= 8) {
            EXPECT_THAT(err, HasSubstr("[rsp][aud] ")) << call;
        } else if (call < 256) {
            EXPECT_EQ(err, "") << call;
        }
    }
    EXPECT_EQ(err, "[rsp][acmd-histo] 00:44 09:254 0F:1 | in104DB0=00000101 in105850=00000000 in106610=80000000\n"
                   "[voice] qw=7 qr=5 handles=3 track=4660 hmus=DEADBEEF voices=3 act=2 flag=2 alhead=80110000 "
                   "handler=80001234\n");

    // The next report walks a voice array outside guest memory without reading it.
    write_u32(0x800604C8, 2);
    write_u32(0x800604D0, 0xBFFFFF00);
    write_u32(0x80036F54, 0x00110000);
    for (int call = 257; call <= 512; ++call) {
        cmd(OpSetVolume << 24, 0);
        err = traced_run(task());
    }
    EXPECT_THAT(err, HasSubstr("voices=2 act=0 flag=0 alhead=00000000 handler=00000000\n"));
}

} // namespace
