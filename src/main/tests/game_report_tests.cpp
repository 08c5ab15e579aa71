// The game report: the display-list digest's walk (calls, segments, branches, ends and its bounds on
// lists that never end or leave guest memory), the second and frame lines a test parses, and the
// audio output's count of batches with sound.
#include "audio_output.h"
#include "game_report.h"

#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

constexpr std::uint32_t list = 0x80200000u;
constexpr std::uint32_t sub_list = 0x80210000u;
constexpr std::uint32_t end_op = 0xDF000000u;

class DisplayListDigestTest : public quorix_testing::GuestMemoryTest {
protected:
    // A list that sets segment 1 to the sub-list's physical address and calls its command 1.
    void write_calling_list(std::uint32_t sub_command_word) {
        write_words(list, {0xDB060004u, sub_list & 0x00FFFFFFu, 0xDE000000u, 0x01000008u, 0xE7000000u, 0, end_op, 0});
        write_words(sub_list, {0xFA000000u, 0xFFFFFFFFu, sub_command_word, 0x12345678u, end_op, 0});
    }
};

TEST_F(DisplayListDigestTest, ACalledSubListIsWalkedThroughItsSegmentAndItsWordsChangeTheDigest) {
    write_calling_list(0x01020040u);
    const DisplayListDigest first = digest_display_lists(rdram, list);
    EXPECT_FALSE(first.truncated);
    // Four commands of the list and, from the sub-list's command 1, two more.
    EXPECT_EQ(first.commands, 6u);
    EXPECT_EQ(digest_display_lists(rdram, list).digest, first.digest);
    write_u32(sub_list + 8, 0x01020041u);
    EXPECT_NE(digest_display_lists(rdram, list).digest, first.digest);
    // The sub-list's command 0 is not on the walk.
    write_calling_list(0x01020040u);
    write_u32(sub_list, 0xFB000000u);
    EXPECT_EQ(digest_display_lists(rdram, list).digest, first.digest);
}

TEST_F(DisplayListDigestTest, ABranchDoesNotReturnAndTheFirstEndOfTheStartingListEndsTheWalk) {
    write_words(list, {0xDE010000u, sub_list, 0xE7000000u, 0, end_op, 0});
    write_words(sub_list, {0xE7000000u, 0, end_op, 0});
    const DisplayListDigest d = digest_display_lists(rdram, list);
    EXPECT_FALSE(d.truncated);
    EXPECT_EQ(d.commands, 3u);
}

TEST_F(DisplayListDigestTest, GuestListsThatLoopNestTooDeepOrLeaveMemoryAreCutOffNotFollowed) {
    struct Case {
        const char* what;
        std::uint32_t w0, w1;
        std::uint32_t commands;
    };
    const Case cases[] = {
        {"a branch to itself", 0xDE010000u, list, 100u},
        {"a call to itself, 18 deep", 0xDE000000u, list, 19u},
        {"a misaligned call", 0xDE000000u, list + 4, 1u},
    };
    for (const Case& c : cases) {
        write_words(list, {c.w0, c.w1, end_op, 0});
        const DisplayListDigest d = digest_display_lists(rdram, list, 100);
        EXPECT_TRUE(d.truncated) << c.what;
        EXPECT_EQ(d.commands, c.commands) << c.what;
    }
    // A list whose first command runs past the readable region.
    const DisplayListDigest outside = digest_display_lists(rdram, 0x9FFFFFF8u + 8u);
    EXPECT_TRUE(outside.truncated);
    EXPECT_EQ(outside.commands, 0u);
}

std::string file_text(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), file) != nullptr) {
        text += buffer;
    }
    return text;
}

std::uint64_t audio_batches = 0;
std::uint64_t fake_audio() {
    return audio_batches;
}

using GameReportTest = quorix_testing::GuestMemoryTest;

TEST_F(GameReportTest, EverySixtiethViTickWritesTheWordsAndTheSecondsAudioAndEachTaskItsDigest) {
    static constexpr GameReportWord words[] = {{"mode", 0x80100000u, 4},
                                               {"screen", 0x80100004u, 2},
                                               {"count", 0x80100007u, 1},
                                               {"odd", 0x80100009u, 2},
                                               {"outside", 0x7FFFFFFCu, 4}};
    write_u32(0x80100000u, 0x1002u);
    write_u16(0x80100004u, 0x21u);
    write_u8(0x80100007u, 3u);
    write_words(list, {0xE7000000u, 0, end_op, 0});
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    audio_batches = 5;
    GameReport report(out, words, &fake_audio);
    OSTask task{};
    task.type = os_task_type_graphics;
    task.data_ptr = list & 0x03FFFFFFu; // the renderer takes it as physical
    report.graphics_task(task);         // no guest memory yet: not reported
    for (int i = 0; i < 60; ++i) {
        report.vi_tick();
    }
    report.set_rdram(rdram);
    report.graphics_task(task);
    audio_batches = 9;
    for (int i = 0; i < 59; ++i) {
        report.vi_tick();
    }
    EXPECT_EQ(file_text(out).find("second 2"), std::string::npos);
    report.vi_tick();
    const std::string text = file_text(out);
    const std::string digest = [&] {
        char hex[17];
        std::snprintf(hex, sizeof(hex), "%016llX",
                      static_cast<unsigned long long>(digest_display_lists(rdram, list).digest));
        return std::string(hex);
    }();
    EXPECT_EQ(text, "second 1 vi=60 frames=0 audio=5 mode=- screen=- count=- odd=- outside=-\n"
                    "frame 1 vi=60 digest=" +
                        digest +
                        " commands=2\n"
                        "second 2 vi=120 frames=1 audio=4 mode=0x00001002 screen=0x0021 count=0x03 odd=- outside=-\n");
    std::fclose(out);
}

TEST(AudioOutputSound, OnlyBatchesWithASampleThatIsNotZeroAreCountedAsSound) {
    AudioOutput out([] { return std::uint64_t{0}; });
    testing::internal::CaptureStderr();
    out.reset(32000); // no audio subsystem: simulated
    testing::internal::GetCapturedStderr();
    std::int16_t silent[4] = {0, 0, 0, 0};
    std::int16_t quiet[4] = {0, 0, -1, 0};
    out.enqueue_stereo_samples(silent, 4);
    EXPECT_EQ(out.sound_batches(), 0u);
    out.enqueue_stereo_samples(quiet, 4);
    out.enqueue_stereo_samples(silent, 4);
    out.enqueue_stereo_samples(quiet, 4);
    EXPECT_EQ(out.sound_batches(), 2u);
}

} // namespace
