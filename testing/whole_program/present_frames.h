// Every frame the program presents during a player's match and its result display, outside
// lock-step: the program's own present capture (JTN_PRESENT_LUM with JTN_BMP_START and
// JTN_BMP_COUNT writes each presented swap-chain image as jtn_present_NNNN.bmp in its working
// folder), read back and judged against what each frame of the match must hold. A frame the game
// had not finished (the ring without the figures and the clock, a black picture) fails the run.
#pragma once

#include "player_match.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace whole_program {

// One presented image: `width` x `height` pixels, row by row from the top, each 0xRRGGBB.
struct PresentedFrame {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
};

// Reads a capture: a 54-byte header ("BM", 40-byte info header, 32 bits per pixel, no compression,
// the height negative: rows from the top) and its pixels in the swap chain's byte order (blue,
// green, red, alpha). Nothing for a file that is not such an image or not written whole yet (its
// size short of the header's).
std::optional<PresentedFrame> read_present_capture(const std::filesystem::path& path);

// What a frame shows, as shares (0 to 1) of the pixels of a part of it, told by hue and
// brightness whatever the light: the ring's blue mat, the player's orange shirt and the computer's
// green shirt (colours nothing else in the ring has) over the whole frame, the light pixels of the
// clock's digits in the bottom band, and the yellow of the result card's first line (TIME UP) in
// the upper middle.
struct FrameContents {
    double mat = 0, player = 0, computer = 0, clock = 0, card = 0;
};
FrameContents frame_contents(const PresentedFrame& frame);

// The parts of the match's picture a frame may lose only with the game's own doing (a camera cut,
// a replay without the clock, a fade), never for one frame between two that show it.
struct FrameParts {
    bool mat = false, figures = false, clock = false, card = false;
};
FrameParts frame_parts(const FrameContents& contents);

// What the middle one of three presented frames in a row lacks that the frames before and after it
// both show: a frame the game had not finished (the ring without the figures and the clock, a
// black picture). "" when it lacks nothing of that.
std::string flickered_parts(const FrameParts& before, const FrameParts& frame, const FrameParts& after);
// What a frame of the result display lacks of the ring's mat, the clock and the result card ("" when
// it shows them all).
std::string result_display_lacks(const FrameParts& frame);

// The player's stages of this run: the README's way into the match (the stages of
// player_match_stages() through "match-starts"), then no input while the match runs to its
// decision and its result card comes, the result display left up for a few seconds, and Start to
// close it ("results-closed").
std::vector<PlayerStage> present_frame_stages();

// Judges the captures that appear in a folder while a run is followed, in the order of their
// numbers, and deletes them (a capture a frame, at the window's size, would fill the disk); the
// first frames that fail and the first of each judged stage are kept as PPM pictures. Not
// thread-safe; the driver calls it between its passes.
class PresentedFrameJudge {
public:
    explicit PresentedFrameJudge(std::filesystem::path folder);
    // Deletes the captures left in the folder.
    ~PresentedFrameJudge();
    PresentedFrameJudge(const PresentedFrameJudge&) = delete;
    PresentedFrameJudge& operator=(const PresentedFrameJudge&) = delete;

    // Takes the captures written since the last call. `stage` is the player's stage being followed.
    // Frames of the stages of the match and its result display are judged once the match has come
    // on (the first of them that shows the mat, a figure and the clock: the match fades in from the
    // roster call): none may lose for one frame what the frames on both sides of it show, and each
    // frame of the result display left up must show the mat, the clock and the card. Frames before
    // and after are only deleted.
    void take(const std::string& stage);
    // At the run's end: every problem met ("" when there is none): the frames that failed, captures
    // that were not whole pictures, or the match that never came on.
    std::string problems() const;
    std::size_t judged() const { return judged_; }
    // One line per stage: the frames judged in it and how many failed.
    std::string summary() const;

private:
    struct Taken {
        std::uint64_t number = 0;
        std::string stage;
        FrameParts parts;
        PresentedFrame frame;
    };
    void judge(std::uint64_t number, PresentedFrame frame, const std::string& stage);
    void fail(const Taken& frame, const std::string& why);

    std::filesystem::path folder_;
    std::uint64_t next_ = 0; // the lowest capture number not yet taken
    bool match_on_ = false;
    bool judging_over_ = false;
    std::size_t judged_ = 0, failed_ = 0, before_match_ = 0;
    std::optional<Taken> before_, middle_;                                 // the two frames judged last, oldest first
    std::map<std::string, std::pair<std::size_t, std::size_t>> per_stage_; // judged, failed
    std::vector<std::string> failures_;
    std::vector<std::uint64_t> unreadable_; // captures of the judged stages that were not whole pictures
    std::ofstream log_;                     // frames.csv in the folder: each judged frame's number, stage and contents
};

} // namespace whole_program
