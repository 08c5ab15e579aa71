// The judge of every presented frame of the match, on captures written as the program writes them:
// the capture read back (and a cut-short one left for later), what a frame of the match shows, a
// frame that loses for one frame what its neighbours show, the result display's parts, and the
// judge over a folder that a run fills.
#include "present_frames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using whole_program::FrameParts;
using whole_program::PresentedFrame;

constexpr int width = 160, height = 120;

// A frame of one colour, with rectangles of other colours painted on it.
struct Painter {
    PresentedFrame frame{width, height, std::vector<std::uint32_t>(width* height, 0x000000)};
    Painter& fill(double x0, double y0, double x1, double y1, std::uint32_t rgb) {
        for (int y = static_cast<int>(y0 * height); y < static_cast<int>(y1 * height); ++y) {
            for (int x = static_cast<int>(x0 * width); x < static_cast<int>(x1 * width); ++x) {
                frame.rgb[y * width + x] = rgb;
            }
        }
        return *this;
    }
};

constexpr std::uint32_t mat_blue = 0x3C6ED2, shirt_orange = 0xF07820, shirt_green = 0x30B050, digit_white = 0xF0F0F0,
                        card_yellow = 0xE8D030, floor_grey = 0x505060;

// The ring's floor and mat: what the first of the frame's runs draws.
PresentedFrame ring_only() {
    return Painter().fill(0, 0.4, 1, 1, floor_grey).fill(0.3, 0.45, 0.7, 0.7, mat_blue).frame;
}
// The whole frame of the match: the ring, both figures, the clock.
PresentedFrame whole_match() {
    Painter p;
    p.frame = ring_only();
    return p.fill(0.4, 0.4, 0.45, 0.5, shirt_orange)
        .fill(0.55, 0.4, 0.6, 0.5, shirt_green)
        .fill(0.42, 0.9, 0.58, 0.95, digit_white)
        .frame;
}
PresentedFrame result_display() {
    Painter p;
    p.frame = whole_match();
    return p.fill(0.35, 0.15, 0.65, 0.3, 0x182858).fill(0.4, 0.2, 0.6, 0.25, card_yellow).frame;
}

// A capture as the present thread writes it: "BM", the 40-byte info header, the height negative,
// blue, green, red and alpha.
void write_capture(const fs::path& path, const PresentedFrame& frame, std::size_t cut = 0) {
    std::string bytes(54, '\0');
    const auto put = [&bytes](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    };
    const std::uint32_t image = static_cast<std::uint32_t>(frame.width * frame.height * 4);
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, image + 54);
    put(10, 54);
    put(14, 40);
    put(18, static_cast<std::uint32_t>(frame.width));
    put(22, static_cast<std::uint32_t>(-frame.height));
    put(26, 1 | (32u << 16));
    put(34, image);
    for (const std::uint32_t p : frame.rgb) {
        bytes += static_cast<char>(p & 0xFF);
        bytes += static_cast<char>((p >> 8) & 0xFF);
        bytes += static_cast<char>((p >> 16) & 0xFF);
        bytes += '\xFF';
    }
    bytes.resize(bytes.size() - cut);
    std::ofstream(path, std::ios::binary) << bytes;
}

class PresentFramesTest : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("present_frames_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path capture(std::uint64_t number) const {
        char name[32];
        std::snprintf(name, sizeof name, "jtn_present_%04llu.bmp", static_cast<unsigned long long>(number));
        return folder / name;
    }
    fs::path folder;
};

TEST_F(PresentFramesTest, ACaptureIsReadBackAndOneCutShortIsLeftForLater) {
    write_capture(capture(1), whole_match());
    const auto read = whole_program::read_present_capture(capture(1));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->width, width);
    EXPECT_EQ(read->height, height);
    EXPECT_EQ(read->rgb, whole_match().rgb);
    write_capture(capture(2), whole_match(), 100);
    EXPECT_FALSE(whole_program::read_present_capture(capture(2)));
    std::ofstream(capture(3)) << "not a picture";
    EXPECT_FALSE(whole_program::read_present_capture(capture(3)));
}

TEST_F(PresentFramesTest, TheMatchsPartsAreToldByTheirColours) {
    struct Case {
        const char* name;
        PresentedFrame frame;
        FrameParts parts;
    } cases[] = {
        {"the whole match", whole_match(), {true, true, true, false}},
        {"the result display", result_display(), {true, true, true, true}},
        {"the ring only", ring_only(), {true, false, false, false}},
        {"black", Painter().frame, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        const FrameParts parts = whole_program::frame_parts(whole_program::frame_contents(c.frame));
        EXPECT_EQ(parts.mat, c.parts.mat) << c.name;
        EXPECT_EQ(parts.figures, c.parts.figures) << c.name;
        EXPECT_EQ(parts.clock, c.parts.clock) << c.name;
        EXPECT_EQ(parts.card, c.parts.card) << c.name;
    }
}

TEST_F(PresentFramesTest, OnlyAPartLostForOneFrameBetweenTwoThatShowItIsAFault) {
    const FrameParts whole{true, true, true, false}, ring{true, false, false, false}, black{};
    const FrameParts replay{true, true, false, false}; // the game's replay draws no clock
    EXPECT_EQ(whole_program::flickered_parts(whole, ring, whole), "the figures, the clock");
    EXPECT_EQ(whole_program::flickered_parts(whole, black, whole), "the ring's mat, the figures, the clock");
    EXPECT_EQ(whole_program::flickered_parts(whole, replay, replay), "");
    EXPECT_EQ(whole_program::flickered_parts(replay, replay, whole), "");
    EXPECT_EQ(whole_program::flickered_parts(whole, whole, whole), "");
    EXPECT_EQ(whole_program::result_display_lacks({true, false, true, true}), "");
    EXPECT_EQ(whole_program::result_display_lacks(black), "the ring's mat, the clock, the result card");
}

TEST_F(PresentFramesTest, TheJudgeTakesTheCapturesOfTheMatchInOrderAndNamesTheUnfinishedOne) {
    whole_program::PresentedFrameJudge judge(folder);
    // The roster call, before the match: deleted, not judged.
    write_capture(capture(240), ring_only());
    judge.take("match-starts");
    EXPECT_FALSE(fs::exists(capture(240)));
    // The match fades in (not yet judged), then runs; one frame shows the ring only; one is still
    // being written.
    write_capture(capture(241), ring_only());
    write_capture(capture(242), whole_match());
    write_capture(capture(243), whole_match());
    write_capture(capture(244), ring_only());
    write_capture(capture(245), whole_match());
    write_capture(capture(246), result_display(), 1);
    judge.take("match-decided");
    EXPECT_TRUE(fs::exists(capture(246)));
    EXPECT_EQ(judge.judged(), 4u);
    // The result display left up: the capture still being written is one of it.
    write_capture(capture(246), result_display());
    write_capture(capture(247), result_display());
    judge.take("result-held");
    EXPECT_EQ(judge.judged(), 6u);
    const std::string problems = judge.problems();
    EXPECT_NE(problems.find("1 of 6 presented frames were not finished"), std::string::npos) << problems;
    EXPECT_NE(problems.find("presented frame 244 (stage match-decided) is without the figures, the clock"),
              std::string::npos)
        << problems;
    EXPECT_TRUE(fs::exists(folder / "unfinished_244.ppm"));
    EXPECT_TRUE(fs::exists(folder / "frames.csv"));
    for (std::uint64_t n = 240; n <= 247; ++n) {
        EXPECT_FALSE(fs::exists(capture(n))) << n;
    }
}

TEST_F(PresentFramesTest, ACaptureLeftShortWithALaterOneBesideItIsAProblem) {
    whole_program::PresentedFrameJudge judge(folder);
    for (std::uint64_t n = 240; n < 244; ++n) {
        write_capture(capture(n), whole_match(), n == 242 ? 8 : 0);
    }
    judge.take("match-decided");
    EXPECT_EQ(judge.judged(), 3u);
    EXPECT_NE(judge.problems().find("1 captures of the match were not whole pictures (the first: 242)"),
              std::string::npos)
        << judge.problems();
    EXPECT_FALSE(fs::exists(capture(242)));
}

TEST_F(PresentFramesTest, AMatchThatNeverCameOnIsAProblem) {
    whole_program::PresentedFrameJudge judge(folder);
    write_capture(capture(240), ring_only());
    judge.take("match-decided");
    EXPECT_NE(judge.problems().find("no presented frame of the match showed"), std::string::npos);
}

} // namespace
