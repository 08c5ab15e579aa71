// Every frame the program presents during a player's match, outside lock-step: the program's own
// present capture (JTN_PRESENT_LUM with JTN_BMP_START and JTN_BMP_COUNT writes each presented
// swap-chain image as jtn_present_NNNN.bmp in its working folder), read back and judged against
// what each frame must show: from the introduction's ring, through the roster call and the whole
// match, to its result display.
#pragma once

#include "figures.h"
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
using PresentedFrame = RegionPixels;

// Reads a capture: a 54-byte header ("BM", 40-byte info header, 32 bits per pixel, no compression,
// the height negative: rows from the top) and its pixels in the swap chain's byte order (blue,
// green, red, alpha). Nothing for a file that is not such an image or not written whole yet (its
// size short of the header's).
std::optional<PresentedFrame> read_present_capture(const std::filesystem::path& path);

// What a frame shows: the ring's blue mat and its red apron (shares of the frame), both figures (figures.h, the HUD's
// panels left out), the clock (the smaller share of its digits' region that is light or dark: its
// light digits on their dark box), the yellow of the result card's title in the upper middle (a
// share of that part), whether the HUD's two labels are there, the mean level (0-255) of the
// frame's top band (the HUD's panels left out), where the roster call shows its dark backdrop, and
// of the whole frame; and, when a font is given, the name the result display's name panel shows.
// `card_plate` is where the result card's plate is drawn in the frame, `clock_box` the clock's. `cast` gives the
// colours each participant's figure is told by; `plate` whether the result card's plate may stand over the ring, where
// a figure's shirt and head are looked for in its tints too.
enum class PlateDue {
    never,         // it does not (the pause screen's panel darkens the figures alike)
    if_card_shows, // where the card's yellow title shows
    expected,      // it eases in or stands there
};
struct FrameContents {
    double mat = 0, clock = 0, card = 0, apron = 0;
    FiguresSeen figures;
    PixelRect card_plate, clock_box;
    bool panels = false;
    double backdrop = 0, brightness = 0;
    std::string name;
};
FrameContents frame_contents(const PresentedFrame& frame, const ImageFont* font = nullptr, const Cast& cast = {},
                             PlateDue plate = PlateDue::if_card_shows);

// The scenes of a player's run, in the order they come: the introduction's views (the ring alone;
// the computer's participant walking to the ring's middle and standing at its right; the player's
// walking in beside it and the two side by side), the roster call (both participants side by side
// on a dark backdrop), the match (and the result display of a match decided on time, its card over
// the ring), and the result display of a match decided before time (the camera's close shot of the
// decided participant with its name panel).
enum class Scene { IntroductionRing, IntroductionComputer, IntroductionBoth, RosterCall, Match, DecidedDisplay };
const char* scene_name(Scene scene);

// What a frame lacks to show `scene` whole ("" when it lacks nothing): each view of the
// introduction the ring's mat and apron, the participants it shows whole as in the match (in a
// cross-fade each of them at least once) and no participant drawn in the other's colours (two
// figures of one and none of the other); the roster call the mat, both figures with their bodies
// in its near view (in a cross-fade each at least once) and a dark backdrop, and no clock; the
// match the mat (but in a close view of a figure), both figures (their
// shirts alone while the pause screen's panel eases over them: `paused`; one behind the result
// card's plate, its shirt seen there, once the card's title shows or while the card eases in:
// `plate`; never while paused), the clock and, once shown (`panels`), the HUD's two panels, and
// with `card` the result card; the decided match's display the decided participant in its close
// shot with its head, the clock, the card and the name panel with the player's participant's name.
struct SceneDue {
    bool panels = false, card = false, paused = false;
    const FiguresLastSeen* last = nullptr; // where the figures were seen in the frames before
    bool plate = false;                    // the result card eases in, its title not yet drawn
};
std::string scene_lacks(Scene scene, const FrameContents& contents, const SceneDue& due = {});

// The player's stages of the run on a new data folder (MatchEnd::OnTime) or on the kept one
// (MatchEnd::SteppedDown, as player_match_stages gives them): the README's way into the match (the
// stages through "match-starts", each press three second lines after its screen came on, the
// introduction left to run to its roster call without Start: "introduction-runs"); then, in
// a match decided on time, a few seconds of the match ("match-runs"), the pause opened and resumed
// (which brings up the HUD's panels), no input while the match runs to its decision and its card
// comes, the result display left up for five seconds ("result-held"), Start to close it and the
// results screen ("save-written": the outcome saved for the run on the kept folder); in a match
// decided before time, the step down, its result display left up for five seconds ("decided-held")
// and Start to close it.
std::vector<PlayerStage> present_frame_stages(DataFolder folder, MatchEnd end);

// Judges the captures that appear in a folder while a run is followed, in the order of their
// numbers, and deletes them (a capture a frame, at the window's size, would fill the disk). Frames
// are judged from the introduction's stage until the press that closes the result display
// ("results-closed"): each scene of the run (the introduction, the roster call, the match, and for a
// match decided before time its result display) comes on with the first frame that shows it whole,
// in the stages it may come in, and from then each frame must show it whole until the next scene
// comes on; a frame that does not is held until a later frame shows the scene again (then it fails,
// with every frame held with it: a run of bad frames as a single one) or the next scene comes on
// (then the frames held are its way in: a fade toward white passes, and so do the match's first
// frames before its clock is drawn and the camera's move to the decided participant; any other
// fails), or the judging ends (then they fail). A scene that never comes on fails the run.
// The first frames that fail and the first of each judged stage are kept as PPM pictures in
// `results`, with each judged frame's measures in its frames.csv. Not thread-safe; the driver calls
// it between its passes.
class PresentedFrameJudge {
public:
    PresentedFrameJudge(std::filesystem::path captures, std::filesystem::path results, MatchEnd end,
                        const ImageFont* font);
    // Deletes the captures left in the folder.
    ~PresentedFrameJudge();
    PresentedFrameJudge(const PresentedFrameJudge&) = delete;
    PresentedFrameJudge& operator=(const PresentedFrameJudge&) = delete;

    // The members the participants were picked as on the way (the README's way: ORANGE and GREEN),
    // whose colours the figures are told by from the next frame judged.
    void set_cast(const Cast& cast) { cast_ = cast; }
    // Takes the captures written since the last call; `stage` is the player's stage being followed.
    void take(const std::string& stage);
    // At the run's end (after the last take): every problem met ("" when there is none): the frames
    // that failed, captures that were not whole pictures, the scenes that never came on.
    std::string problems();
    std::size_t judged() const { return judged_; }
    // One line per scene and per stage: the frames judged in it and how many failed.
    std::string summary() const;

private:
    struct Held {
        std::uint64_t number = 0;
        std::string stage, lacks;
        FrameContents contents;
        std::optional<PresentedFrame> frame; // the picture, for the first failures only
    };
    void judge(std::uint64_t number, PresentedFrame frame, const std::string& stage);
    // Lets go of the frames held from `from` to `to` that a cut or a cross-fade between near views
    // shows.
    void excuse_cross_fade(Scene from, Scene to);
    void fail(const Held& frame, const std::string& why);
    void fail_held(const std::string& why);
    void finish();

    std::filesystem::path captures_, results_;
    std::vector<Scene> scenes_;
    const ImageFont* font_;
    Cast cast_;
    std::uint64_t next_ = 0; // the lowest capture number not yet taken
    bool judging_on_ = false, judging_over_ = false, finished_ = false;
    std::optional<std::size_t> scene_; // index into scenes_ of the scene on
    std::uint64_t scene_from_ = 0;     // the capture that brought it on
    bool panels_seen_ = false;         // a frame of the match showed the HUD's two panels
    FiguresLastSeen last_seen_;        // where the frames before showed each figure
    double settled_backdrop_ = 0;      // the darkest top band of the scene's whole frames
    std::vector<Held> held_;           // frames since the scene's last whole frame
    std::size_t judged_ = 0, failed_ = 0, before_ = 0, kept_pictures_ = 0;
    std::map<std::string, std::pair<std::size_t, std::size_t>> per_stage_; // judged, failed
    std::map<std::string, std::size_t> per_scene_;                         // judged frames in each scene
    // For a scene not yet on: the frame of the stages it may come in that lacked the fewest parts
    // of it (the latest of those), and what it lacked.
    std::map<Scene, std::pair<std::uint64_t, std::string>> last_lacks_;
    std::vector<Scene> missed_; // scenes that never came on
    std::vector<std::string> failures_;
    std::vector<std::uint64_t> unreadable_; // captures of the judged stages that were not whole pictures
    std::ofstream log_;                     // frames.csv in `results`: each judged frame's measures
};

} // namespace whole_program
