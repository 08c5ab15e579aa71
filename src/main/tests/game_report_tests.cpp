// The game report: the display-list digest's walk (calls, segments, branches, ends and its bounds on
// lists that never end or leave guest memory), the second and frame lines a test parses, and the
// audio output's count of batches with sound.
#include "audio_output.h"
#include "game_report.h"

#include "guestos/renderer_context.h"
#include "quorix/start.h"
#include "quorix_testing/child_process.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

// Each command that reads guest memory through a segment: the bytes it reads are in the digest,
// the bytes just past them are not.
TEST_F(DisplayListDigestTest, TheBytesACommandReadsThroughItsSegmentAreInTheDigest) {
    constexpr std::uint32_t data = 0x80220000u;
    struct Case {
        const char* what;
        std::vector<std::uint32_t> commands; // before the end; segment 2 is the data
        std::uint32_t bytes;                 // read from the data's start
    };
    const Case cases[] = {
        {"two vertices", {0x01002004u, 0x02000000u}, 32},
        {"a matrix", {0xDA380003u, 0x02000000u}, 64},
        {"a movemem block", {0xDC080008u, 0x02000000u}, 16},
        {"a block of 16-bit texels", {0xFD100000u, 0x02000000u, 0xF3000000u, 0x07007000u}, 16},
        {"a palette of 16 colours", {0xFD100000u, 0x02000000u, 0xF0000000u, 0x0703C000u}, 32},
        {"a tile of two rows of four 8-bit texels", {0xFD080003u, 0x02000000u, 0xF4000000u, 0x0700C004u}, 8},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> words = {0xDB060008u, data & 0x00FFFFFFu};
        words.insert(words.end(), c.commands.begin(), c.commands.end());
        words.insert(words.end(), {end_op, 0});
        for (std::size_t i = 0; i < words.size(); ++i) {
            write_u32(list + 4 * static_cast<std::uint32_t>(i), words[i]);
        }
        for (std::uint32_t i = 0; i < 64 + 8; i += 4) {
            write_u32(data + i, 0x11111111u * (i / 4 % 15 + 1));
        }
        const DisplayListDigest before = digest_display_lists(rdram, list);
        EXPECT_FALSE(before.truncated) << c.what;
        write_u32(data + c.bytes, 0xFFFFFFFFu);
        EXPECT_EQ(digest_display_lists(rdram, list).digest, before.digest) << c.what << ": a byte past the read";
        write_u32(data + c.bytes - 4, 0xFFFFFFFFu);
        EXPECT_NE(digest_display_lists(rdram, list).digest, before.digest) << c.what << ": the last word read";
    }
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

// A word read at every tick shows each value it held in the second once, in the order first seen;
// past the limit the line says more were left out, and each second starts afresh.
TEST_F(GameReportTest, AnEveryTickWordShowsTheDistinctValuesOfItsSecond) {
    static constexpr GameReportWord words[] = {
        {"action", 0x80100000u, 2, true}, {"outside", 0x7FFFFFFCu, 4, true}, {"plain", 0x80100000u, 2}};
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    GameReport report(out, words, nullptr);
    report.set_rdram(rdram);
    const auto second = [&](std::initializer_list<std::uint16_t> held) {
        for (int i = 0; i < 60; ++i) {
            write_u16(0x80100000u, *(held.begin() + static_cast<std::ptrdiff_t>(i % held.size())));
            report.vi_tick();
        }
    };
    second({1, 27, 1, 3});
    second({5});
    std::initializer_list<std::uint16_t> many = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    second(many);
    EXPECT_EQ(file_text(out),
              "second 1 vi=60 frames=0 audio=0 action=0x0001/0x001B/0x0003 outside=- plain=0x0003\n"
              "second 2 vi=120 frames=0 audio=0 action=0x0005 outside=- plain=0x0005\n"
              "second 3 vi=180 frames=0 audio=0 action=0x0001/0x0002/0x0003/0x0004/0x0005/0x0006/0x0007/0x0008/"
              "0x0009/0x000A/0x000B/0x000C/0x000D/0x000E/0x000F/0x0010/+ outside=- plain=0x0006\n");
    std::fclose(out);
}

// A joined word reads its two parts at the same tick, high then low, so that the order in which
// they changed shows; a part that cannot be read, or parts wider than a word, give "-".
TEST_F(GameReportTest, AJoinedWordShowsItsTwoPartsAsTheyChangedTogether) {
    static constexpr GameReportWord words[] = {{"pair", 0x80100000u, 2, true, 0x80100010u, 2},
                                               {"bytes", 0x80100001u, 1, false, 0x80100011u, 1},
                                               {"outside", 0x80100000u, 2, false, 0x7FFFFFFEu, 2},
                                               {"wide", 0x80100000u, 2, false, 0x80100010u, 4}};
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    GameReport report(out, words, nullptr);
    report.set_rdram(rdram);
    // The high part changes first, then the low one: (1, 9), (48, 9), (48, 7).
    const std::pair<std::uint16_t, std::uint16_t> held[] = {{1, 9}, {48, 9}, {48, 7}};
    for (int i = 0; i < 60; ++i) {
        const auto& [high, low] = held[std::min(i / 20, 2)];
        write_u16(0x80100000u, high);
        write_u16(0x80100010u, low);
        report.vi_tick();
    }
    EXPECT_EQ(file_text(out), "second 1 vi=60 frames=0 audio=0 pair=0x00010009/0x00300009/0x00300007 bytes=0x3007 "
                              "outside=- wide=-\n");
    std::fclose(out);
}

// A word held through a pointer reads the field of the record the pointer names, and "-" while the
// pointer names no guest memory or the field is misaligned.
TEST_F(GameReportTest, AWordThroughAPointerReadsTheFieldOfTheRecordThePointerNames) {
    static constexpr GameReportWord words[] = {
        {.name = "edit", .vram = 0x80100000u, .bytes = 2, .through_pointer = true, .offset = 0x62},
        {.name = "value", .vram = 0x80100000u, .bytes = 1, .through_pointer = true, .offset = 0x4C},
        {.name = "odd", .vram = 0x80100000u, .bytes = 2, .through_pointer = true, .offset = 0x4D}};
    write_u16(0x80200062u, 0x0001u);
    write_u8(0x8020004Cu, 0x01u);
    struct Case {
        const char* what;
        std::uint32_t pointer;
        const char* line;
    };
    const Case cases[] = {
        {"a record in guest memory", 0x80200000u, " edit=0x0001 value=0x01 odd=-\n"},
        {"no record yet", 0, " edit=- value=- odd=-\n"},
        {"a physical address", 0x00200000u, " edit=- value=- odd=-\n"},
        {"a record past guest memory", 0xFFFFFFF0u, " edit=- value=- odd=-\n"},
    };
    for (const Case& c : cases) {
        write_u32(0x80100000u, c.pointer);
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        GameReport report(out, words, nullptr);
        report.set_rdram(rdram);
        for (int i = 0; i < 60; ++i) {
            report.vi_tick();
        }
        EXPECT_EQ(file_text(out), std::string("second 1 vi=60 frames=0 audio=0") + c.line) << c.what;
        std::fclose(out);
    }
}

// The program's renderer context as the wrapper sees it: counts the tasks it is handed.
class CountingContext final : public guestos::renderer::RendererContext {
public:
    static inline int tasks = 0;
    bool is_ready() override { return true; }
    std::uint32_t setup_error() override { return 0; }
    std::uint32_t active_graphics_api() override { return 2; }
    bool apply_config(const guestos::renderer::GraphicsConfig&, const guestos::renderer::GraphicsConfig&) override {
        return false;
    }
    void use_immediate_present() override {}
    void run_graphics_task(const OSTask&) override { ++tasks; }
    void run_placeholder_workload(std::uint32_t) override {}
    void present_screen() override {}
    void stop() override {}
    std::uint32_t output_refresh_rate() override { return 60; }
    float render_scale() override { return 1.0f; }
};

std::unique_ptr<guestos::renderer::RendererContext> create_counting(std::uint8_t*, WindowHandle, bool) {
    return std::make_unique<CountingContext>();
}
int chained_ticks = 0;
void count_tick() {
    ++chained_ticks;
}

quorix::StartCallbacks program_tables() {
    quorix::StartCallbacks tables;
    tables.renderer.create_render_context = &create_counting;
    tables.events.vi_callback = &count_tick;
    return tables;
}

TEST_F(GameReportTest, WithoutTheVariableTheTablesStayAsTheyAreWithItTheRendererIsWrappedAndTheViChained) {
    static constexpr GameReportWord words[] = {{"screen", 0x80100004u, 2}};
    const std::string report =
        (std::filesystem::temp_directory_path() / ("game_report_" + std::to_string(getpid()) + ".txt")).string();
    std::uint8_t* memory = rdram;
    write_words(list, {end_op, 0});
    write_u16(0x80100004u, 7);
    const auto r = quorix_testing::run_in_child([&] {
        unsetenv("JTN_GAME_REPORT");
        quorix::StartCallbacks tables = program_tables();
        install_game_report(tables, words);
        if (tables.renderer.create_render_context != &create_counting || tables.events.vi_callback != &count_tick) {
            std::printf("changed without the variable\n");
        }
        setenv("JTN_GAME_REPORT", report.c_str(), 1);
        install_game_report(tables, words);
        auto context = tables.renderer.create_render_context(memory, WindowHandle{}, false);
        OSTask task{};
        task.data_ptr = list & 0x03FFFFFFu;
        context->run_graphics_task(task);
        for (int i = 0; i < 60; ++i) {
            tables.events.vi_callback();
        }
        std::printf("tasks %d ticks %d ready %d\n", CountingContext::tasks, chained_ticks, context->is_ready() ? 1 : 0);
    });
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.out, "tasks 1 ticks 60 ready 1\n");
    std::ifstream in(report);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(report);
    EXPECT_NE(text.find("frame 1 vi=0 digest="), std::string::npos) << text;
    EXPECT_NE(text.find(" commands=1\nsecond 1 vi=60 frames=1 audio=0 screen=0x0007\n"), std::string::npos) << text;
}

// A named pipe at the report's path would hold the program's start until a reader came, for good
// when none does: the report is not written, the tables stay as they are, and the reason is given.
TEST_F(GameReportTest, ANamedPipeAtTheReportsPathIsRefusedAtOnce) {
    static constexpr GameReportWord words[] = {{"screen", 0x80100004u, 2}};
    const std::filesystem::path pipe =
        std::filesystem::temp_directory_path() / ("game_report_pipe_" + std::to_string(getpid()));
    std::filesystem::remove(pipe);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const auto r = quorix_testing::run_in_child([&] {
        alarm(20); // a blocked open ends the child instead of the test run
        setenv("JTN_GAME_REPORT", pipe.c_str(), 1);
        quorix::StartCallbacks tables = program_tables();
        install_game_report(tables, words);
        const bool unchanged =
            tables.renderer.create_render_context == &create_counting && tables.events.vi_callback == &count_tick;
        std::printf(unchanged ? "unchanged\n" : "changed\n");
    });
    const bool still_a_pipe = std::filesystem::is_fifo(pipe);
    std::filesystem::remove(pipe);
    ASSERT_TRUE(r.exited) << "ended by signal " << r.signal;
    EXPECT_EQ(r.out, "unchanged\n");
    EXPECT_NE(r.err.find("[jtn] the game report cannot be written to " + pipe.string() +
                         " (a named pipe is in its place, not a file)\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(still_a_pipe);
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
