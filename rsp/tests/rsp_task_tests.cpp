// Task execution, the runtime entry points, the microcode choice and the lookup tables.
#include "audio_ucode_fixture.h"

#include "rsp/dmem.h"
#include "rsp/rsp.h"
#include "rsp/tvn2_audio.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

using rsp_testing::AudioUcodeTest;
using ::testing::HasSubstr;

namespace {

// What a recording microcode saw in data memory.
std::array<std::uint8_t, dmem_size> seen_dmem{};
std::uint32_t seen_ucode_addr = 0;
// What recording_ucode returns. A test sets it before a run to play a microcode that ends in some
// other way.
RspExitReason answer = RspExitReason::Finished;
RspUcodeFunc lookup_answer = nullptr;

// Keeps a copy of data memory as the microcode finds it on entry, since the live array can change
// before a test gets to look. The copy is raw, so readers of single bytes must apply the ^ 3
// themselves.
RspExitReason recording_ucode(std::uint8_t*, std::uint32_t ucode_addr) {
    std::memcpy(seen_dmem.data(), dmem, dmem_size);
    seen_ucode_addr = ucode_addr;
    return answer;
}

// Ignores the task: the test decides through lookup_answer, where null plays a task type with no
// microcode.
RspUcodeFunc fixed_lookup(const OSTask*) {
    return lookup_answer;
}

class RspTaskTest : public AudioUcodeTest {
protected:
    void SetUp() override {
        AudioUcodeTest::SetUp();
        // These globals outlive a test, so each one starts from a microcode that is found and
        // finishes.
        answer = RspExitReason::Finished;
        lookup_answer = recording_ucode;
        const RspCallbackTable table{fixed_lookup};
        set_rsp_ucode_lookup(&table);
    }
};

TEST_F(RspTaskTest, LoadsTaskWordsAndMicrocodeDataThenRunsTheMicrocode) {
    OSTask t{};
    t.type = 7;
    t.ucode = 0x80123450;
    t.ucode_data = 0x80200005; // lowered to 0x80200000
    t.data_ptr = 0xCAFEF00D;
    t.yield_data_size = 0x11223344;
    for (std::uint32_t i = 0; i < 0xF80; ++i) {
        // Neighbouring bytes differ by 7, so a shifted load shows: without the lowering of the
        // address, byte 0 would be 5 * 7 + 1 = 36 instead of 1.
        write_u8(0x80200000 + i, static_cast<std::uint8_t>(i * 7 + 1));
    }
    write_u8(0x80200F80, 0xEE); // past the 0xF80 bytes: never loaded

    ASSERT_TRUE(run_rsp_ucode_task(rdram, &t));

    EXPECT_EQ(seen_ucode_addr, 0x80123450u);
    // The 64 bytes of the task record fill 0xFC0..0xFFF, the top of data memory.
    for (std::uint32_t k = 0; k < 16; ++k) {
        std::uint32_t word;
        // Whole words lie in host order and are copied as they are; only narrower accesses need
        // their address adjusted.
        std::memcpy(&word, &seen_dmem[0xFC0 + 4 * k], 4);
        std::uint32_t expected;
        std::memcpy(&expected, reinterpret_cast<const std::uint32_t*>(&t) + k, 4);
        EXPECT_EQ(word, expected) << "task word " << k;
    }
    for (std::uint32_t i = 0; i < 0xF80; ++i) {
        // The bytes of each word are stored reversed: data byte 0 is at index 3, byte 1 at index
        // 2.
        ASSERT_EQ(seen_dmem[i ^ 3], static_cast<std::uint8_t>(i * 7 + 1)) << "byte " << i;
    }
    // Zero is what the byte held before the task; 0xEE here would mean that the load ran too far.
    EXPECT_EQ(seen_dmem[0xF80 ^ 3], 0);
}

TEST_F(RspTaskTest, BytesF80ToFBFSurviveFromOneTaskToTheNext) {
    OSTask t{};
    t.type = 2;
    t.ucode_data = 0x80200000;
    // The gap of 64 bytes between the end of the microcode data and the task record. The stored
    // values run from 0x80 to 0xBF, none of them zero, so clearing the gap would show.
    for (std::uint32_t a = 0xF80; a < 0xFC0; ++a) {
        rsp::dmem_store_u8(a, static_cast<std::uint8_t>(a));
    }
    ASSERT_TRUE(run_rsp_ucode_task(rdram, &t));
    // The second run replaces the first one's copy in seen_dmem, so the loop below sees the gap as
    // the second task found it.
    ASSERT_TRUE(run_rsp_ucode_task(rdram, &t));
    for (std::uint32_t a = 0xF80; a < 0xFC0; ++a) {
        EXPECT_EQ(seen_dmem[a ^ 3], static_cast<std::uint8_t>(a));
    }
}

TEST_F(RspTaskTest, OtherExitsAndAMissingMicrocodeFail) {
    OSTask t{};
    t.type = 2;
    t.ucode_data = 0x80200000;
    // Only Finished counts as success; the value 0 must fail like a named reason.
    for (const auto reason : {RspExitReason::UnhandledJumpTarget, static_cast<RspExitReason>(0)}) {
        answer = reason;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(run_rsp_ucode_task(rdram, &t));
        // An exact match, so any further output on stderr fails the test too. Reading the capture
        // also ends it, which is why each pass starts a new one.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "RSP ucode 2 exited unexpectedly. exit_reason: " + std::to_string(static_cast<int>(reason)) + "\n");
    }

    // With no microcode to run, answer no longer matters; the failure comes from the lookup alone.
    lookup_answer = nullptr;
    t.type = 5;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(run_rsp_ucode_task(rdram, &t));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "No registered RSP ucode for 5 (returned `nullptr`)\n");
}

// The callbacks below capture nothing, so they report what happened through these two globals.
bool init_called = false;
const OSTask* run_task_seen = nullptr;

TEST(RspRuntime, InitAndRunTaskGoThroughTheInstalledPair) {
    set_rsp_runtime_callbacks(nullptr);
    rsp_runtime_init(); // nothing installed: nothing happens

    const RspRuntimeCallbacks pair{[] { init_called = true; },
                                   [](std::uint8_t*, const OSTask* task) {
                                       run_task_seen = task;
                                       // False, so that the check below shows the callback's own
                                       // result coming back to the caller.
                                       return false;
                                   }};
    set_rsp_runtime_callbacks(&pair);
    rsp_runtime_init();
    EXPECT_TRUE(init_called);
    OSTask t{};
    EXPECT_FALSE(rsp_runtime_run_task(nullptr, &t));
    EXPECT_EQ(run_task_seen, &t);
    // The pair is local to this test, so it is uninstalled before it goes out of scope.
    set_rsp_runtime_callbacks(nullptr);
}

// The only test in this process that calls choose_rsp_ucode, so its counters start at zero.
TEST_F(AudioUcodeTest, ChooseRunsTheNoOpMicrocodeForNonAudioTasksAndLogsTheFirstFour) {
    const RspCallbackTable table{choose_rsp_ucode};
    set_rsp_ucode_lookup(&table);

    ::testing::internal::CaptureStderr();
    // Type 1 comes twice to show that the log limit counts calls, not distinct types.
    for (const std::uint32_t type : {1u, 3u, 1u}) {
        OSTask t = task();
        t.type = type;
        EXPECT_TRUE(run(t));
    }
    OSTask audio = task();
    // The fourth call, the last to log a task line. The fifth, just below, must add none, which
    // gives the count of 4 checked further down.
    EXPECT_EQ(choose_rsp_ucode(&audio), &tvn2_audio_ucode);
    EXPECT_EQ(choose_rsp_ucode(&audio), &tvn2_audio_ucode);
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_THAT(err, HasSubstr("[rsp] task type=3 ucode=0x00000000 ucode_data=0x80200000 ucode_size=0x0\n"));
    EXPECT_THAT(err, HasSubstr("[rsp] unknown task type=3 \u2014 running no-op ucode\n"));
    std::size_t task_lines = 0;
    std::size_t noop_lines = 0;
    // Stepping p one past each match keeps find from returning the same one forever. The "unknown
    // task type=" lines don't match, because "[rsp] " is not directly followed by "task" there.
    for (std::size_t p = 0; (p = err.find("[rsp] task type=", p)) != std::string::npos; ++p) {
        ++task_lines;
    }
    for (std::size_t p = 0; (p = err.find("running no-op ucode", p)) != std::string::npos; ++p) {
        ++noop_lines;
    }
    EXPECT_EQ(task_lines, 4u);
    EXPECT_EQ(noop_lines, 3u);
    // A sixth call, well past the logging limit: the choice itself must not depend on the
    // counters.
    EXPECT_EQ(choose_rsp_ucode(&audio), &tvn2_audio_ucode);
}

TEST_F(AudioUcodeTest, NoOpTaskLeavesGuestMemoryAlone) {
    const RspCallbackTable table{[](const OSTask*) -> RspUcodeFunc { return noop_ucode; }};
    set_rsp_ucode_lookup(&table);
    // Address 0x00400000 is the same memory as 0x80400000, so a save would replace the marker
    // written below.
    cmd(0x06000000 | (16 << 12), 0x00400000); // would save a buffer if it ran
    write_u32(0x80400000, 0x12345678);
    EXPECT_TRUE(run());
    EXPECT_EQ(read_u32(0x80400000), 0x12345678u);
}

TEST(RspTables, ReciprocalsAndInverseSquareRoots) {
    init_rsp_tables();
    EXPECT_EQ(rsp_reciprocals[0], 0xFFFF);
    EXPECT_EQ(rsp_reciprocals[1], 0xFF00);
    EXPECT_EQ(rsp_reciprocals[2], 0xFE01);
    EXPECT_EQ(rsp_reciprocals[511], 0x0040); // 65600 kept to 16 bits
    // The search that starts from 2^17, for every entry.
    for (std::uint64_t i = 0; i < 512; ++i) {
        // Even entries keep 512..1022, odd ones are halved to 256..511.
        const std::uint64_t a = (i | 512) >> (i & 1);
        std::uint64_t b = 1ull << 17;
        // Finds the largest b with a * b * b below 2^44. Entry 0 has a = 512 and ends at b =
        // 185363, which is stored as 92681 cut to 16 bits, 0x6A09. Entry 1 has a = 256, where 2^18
        // would reach 2^44 exactly, so b stops at 262143 and 0xFFFF is stored. Even for a = 1022
        // the root is above 2^17, so the start is never too high.
        while (a * (b + 1) * (b + 1) < (1ull << 44)) {
            ++b;
        }
        ASSERT_EQ(rsp_inverse_square_roots[i], static_cast<std::uint16_t>(b >> 1)) << i;
    }
}

} // namespace

// The bulk reads of data memory against its byte and halfword accessors, at every alignment,
// over lengths that take the vector, word and byte steps, and across the wrap at 4096.
TEST(Dmem, BulkReadsMatchTheSingleAccessors) {
    for (std::uint32_t i = 0; i < dmem_size; ++i) {
        // i * 7 alone repeats every 256 bytes; adding i >> 8 makes the pages differ, so a read
        // from the wrong page is caught.
        dmem[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    }
    // From 0xFD0 only 48 bytes remain below the top, so the longer reads continue at address 0.
    for (const std::uint32_t base : {0x4F0u, 0xFD0u}) {
        for (std::uint32_t start = base; start < base + 4; ++start) {
            // Count 0 compares nothing and only exercises the call.
            for (const std::size_t count : {0, 1, 3, 4, 15, 16, 17, 35, 48, 63}) {
                std::uint8_t bytes[64];
                rsp::dmem_read_bytes(start, bytes, count);
                for (std::size_t k = 0; k < count; ++k) {
                    ASSERT_EQ(bytes[k], rsp::dmem_load_u8(start + static_cast<std::uint32_t>(k)))
                        << std::hex << start << " " << std::dec << count << " " << k;
                }
                std::int16_t samples[64];
                rsp::dmem_read_samples(start, samples, count);
                for (std::size_t k = 0; k < count; ++k) {
                    ASSERT_EQ(samples[k], rsp::dmem_load_s16(start + 2 * static_cast<std::uint32_t>(k)))
                        << std::hex << start << " " << std::dec << count << " " << k;
                }
            }
        }
    }
    // Data memory is shared by the tests of this process, so the pattern is not left behind for
    // them.
    std::memset(dmem, 0, dmem_size);
}

// Transfers between RDRAM and data memory against a byte-by-byte copy, at every data-memory
// phase (the same phase as RDRAM moves whole words) and over lengths that take the vector,
// word and byte steps.
TEST_F(AudioUcodeTest, TransfersCopyEachByteToItsPlace) {
    constexpr std::uint32_t from = 0x80400000;
    constexpr std::uint32_t to = 0x80500000;
    for (std::uint32_t i = 0; i < 128; ++i) {
        // The values 0x80..0xFF are distinct and never zero, so both a misplaced byte and an
        // untouched one can be told apart.
        write_u8(from + i, static_cast<std::uint8_t>(0x80 + i));
    }
    for (std::uint32_t at = 0x600; at < 0x604; ++at) {
        for (const std::uint32_t len : {1u, 5u, 16u, 19u, 36u, 64u, 83u}) {
            // Clears 16 bytes before the lowest target and well past the longest transfer, so that
            // stray writes on either side show up.
            rsp::dmem_clear(0x5F0, 0x100);
            ASSERT_TRUE(rsp::dmem_load_from_rdram(rdram, from, at, len));
            for (std::uint32_t k = 0; k < 0x100; ++k) {
                const std::uint32_t a = 0x5F0 + k;
                // With at = 0x601 and len = 5, addresses 0x601..0x605 hold 0x80..0x84, while 0x600
                // and 0x606 stay 0.
                const std::uint8_t want = a >= at && a < at + len ? static_cast<std::uint8_t>(0x80 + a - at) : 0;
                ASSERT_EQ(rsp::dmem_load_u8(a), want) << std::hex << at << " " << std::dec << len << " " << k;
            }
            for (std::uint32_t i = 0; i < 128; ++i) {
                write_u8(to + i, 0);
            }
            // Sends back the bytes just loaded, which the loop above has already checked, so a
            // mismatch below points to the store.
            ASSERT_TRUE(rsp::dmem_store_to_rdram(rdram, to, at, len));
            for (std::uint32_t i = 0; i < 128; ++i) {
                // Bytes from len on must keep the zero written above: a store of 19 bytes may not
                // be rounded up to 20.
                const std::uint8_t want = i < len ? static_cast<std::uint8_t>(0x80 + i) : 0;
                ASSERT_EQ(guestos::load_u8(rdram, guestos::sign_extend_addr(to + i)), want)
                    << at << " " << len << " " << i;
            }
        }
    }
}
