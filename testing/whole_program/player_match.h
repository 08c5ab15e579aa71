// The stages of a run that a player drives: the attract test's stages up to screen 0 (boot,
// power-on with a valid save image, the menus idling), then the player's stages, each with the
// console inputs the driver holds while it runs (as keys through the X server, or as the test pad's
// commands) and a check on the game report's second lines, the window's read-backs or the save
// image. Budgets count VI ticks of the game, never the wall clock.
#pragma once

#include "figures.h"
#include "stages.h"
#include "window_judges.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace whole_program {

// The console's inputs a stage holds; the driver maps them to keys or pad commands.
enum class PlayerInput {
    Start,
    A,
    B,
    StickUp,
    StickDown,
    StickLeft,
    StickRight,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    // Up on the pad's left stick, which the program's default bindings give the console's D-pad;
    // on the keyboard, which has no second stick, the D-pad's up key.
    DpadStickUp,
    // The C buttons' down: the keyboard's Down arrow, the pad's B.
    CDown
};

// The program's default bindings of each input: the X key a person types (its keysym's name), the
// key as the README names it, the test pad's commands that press and let go of it, and its bit in
// port 0's record of held buttons (0 for the stick).
struct PlayerBinding {
    PlayerInput input;
    const char* keysym;
    const char* key;
    const char* pad_down;
    const char* pad_up;
    std::uint16_t button;
};
const PlayerBinding& binding_of(PlayerInput input);

// VI ticks a brief press is held for: the keyboard's is let go once the frame lines show the ticks
// past the last one seen when it was made and as many frames as they hold (the game takes its
// controller at every frame, two ticks; a frame may give more than one line, and the lines' ticks
// may run ahead of the game's), the test pad's is one command of the game's own ticks. The menus'
// auto-repeat steps a value again only after six frames held.
inline constexpr std::uint64_t brief_press_ticks = 6;

// What the driver saw besides the report, for the checks.
struct PlayerObservations {
    bool drawn = false;        // a window read-back during this stage was not one flat colour
    bool save_changed = false; // the save image differs from the one when the player's stages began
    std::uint32_t buttons = 0; // every button port 0's record held during the stage, or-ed
    // The lowest and the highest stand of the player's arms against its shirt seen in the window
    // during this stage (figure read-backs: 0 at the shirt's top, 1 at its bottom).
    std::optional<float> arms_highest, arms_lowest;
    // The region the stage compares: as read for its reference (before what it looks for appeared)
    // and as read after this stage's last second line (empty before the first).
    RegionPixels before, now;
    // The regions the stage reads on every second line (PlayerStage::reads), by name: as read on
    // the stage's first line and on its last, and all of them.
    struct Read {
        RegionPixels first, last;
        std::vector<RegionPixels> all; // the stage's reads, the last `kept_reads` of them
    };
    static constexpr std::size_t kept_reads = 32;
    std::map<std::string, Read> reads;
    // The cartridge image's font, which the checks read the screen's texts by (none: no text is
    // read, and a check that needs one does not pass).
    const ImageFont* font = nullptr;
    // The members the participants were picked as (the report's participant slots, once they hold
    // the picks), whose colours the figures are told by.
    Cast cast;
    // What the stage's check last found short of what it looks for, for the report of a stage not
    // reached ("" when it says nothing).
    mutable std::string why;
};

struct PlayerStage {
    std::string name;
    std::set<PlayerInput> held;
    // Press and let go on alternate second lines (a button the menus take on its press), instead of
    // holding.
    bool tapped = false;
    // Instead of `held`: these presses in order, each held for one second line and let go for the
    // next, then nothing; the check is made only once they are all done. With `repeat` a sequence
    // whose check does not pass then is pressed again (moves whose effect the report does not show);
    // without, the stage waits for the check after its one go (a player's way: each key once), and
    // presses again only a press the game never took (port 0's record never held its button).
    std::vector<std::set<PlayerInput>> sequence;
    bool repeat = false;
    // Instead of `held`: the inputs to hold, chosen afresh on each second line from the last one (a
    // player walking up to the other participant). Inputs it gives that are in `brief` are tapped.
    std::function<std::set<PlayerInput>(const Second& last)> steer;
    // Inputs of the stage that are let go a few frames after their press, as a person's quick tap,
    // instead of at the next second line: a held direction steps a menu value again on each of the
    // menus' auto-repeats, so only a tap steps it once.
    std::set<PlayerInput> brief;
    // Second lines at the stage's start with nothing held (a screen that has just come on shows
    // itself before it is pressed).
    unsigned rest_lines = 0;
    // The driver saves a picture of the window, named after the stage, on each second line while the
    // stage runs: the last one is of the line its check passed on.
    bool picture = false;
    // A stage of the README's way into the match: the screen it is taken on and what it shows (""
    // for the same as the stage before), and what its keys do there; the README's table quotes these
    // and the stage's inputs (player_way_table).
    bool way = false;
    std::string way_screen, way_shows, way_does;
    // A step taken only on a new data folder: a kept one already holds what it sets (the rules the
    // last match was played by), and the way on it leaves the step out.
    bool new_folder_only = false;
    // The check on a second line; `start` is the second on which the stage began.
    std::function<bool(const Second& now, const Second& start, const PlayerObservations&)> reached;
    // The VI ticks the stage may take from its start, less those in which a press waited for the
    // driver to make it.
    std::uint64_t budget_vi = 600;
    bool wants_read_back = false;
    // The driver reads the player's figure out of the window on every pass while the stage runs.
    bool wants_figure = false;
    // Regions of the screen read on the stage's first second line, before its inputs are pressed,
    // each kept under its name as the reference of a later comparison.
    std::vector<std::pair<std::string, ScreenRegion>> references;
    // The reference whose region the stage reads on each second line, for its check to compare
    // (PlayerObservations::before and ::now).
    std::string compares;
    // Regions read on every second line after the references and the compared one, for the check to
    // look at (PlayerObservations::reads).
    std::vector<std::pair<std::string, ScreenRegion>> reads;
};

// The player's stages in their order: "screen-0-drawn", "stick-held", "b-held", "released" (the
// keys reach port 0's record), then the README's way: "menu-opens" (Start on screen 0 opens screen
// 1), one stage per press of the way through the menus, "hand-off" (screen 33), "introduction" (its
// first picture), "introduction-passed" (Start: the roster call), "match-starts" (the 3D mode),
// "player-moves", "player-near", "player-centres", "player-in-reach", "player-strikes"; the pause
// screen and the HUD: "pause-opens", "pause-cursor", "pause-cursor-back", "pause-resumed",
// "hud-shown"; then those that need the match's end: "match-decided", "result-card",
// "results-closed", "save-written", "back-to-start", "title-focused", "back-to-title".
// The data folder a run starts on: a new one, or one a match was played on before (whose save the
// program takes back, with the rules that match was played by).
enum class DataFolder { New, Kept };
// How the match is decided: on its one-minute limit, as the README's way plays it, or before it by
// the README's step down (the player's participant walked to the ring's far edge and stepped out of
// the ring and down onto the floor, which loses at once: the computer wins). The stepped-down way
// leaves out the walk up, the strike, the pause and the wait for the limit ("player-moves" through
// "result-card") and takes "player-to-far-edge", "player-steps-out", "player-steps-down" and
// "decided-display" (the result display of the decided match: MATCH OVER and the name panel with
// the player's participant's name) in their place.
enum class MatchEnd { OnTime, SteppedDown };
// The participants the way picks: the player's the first member (ORANGE) and the computer's the
// second (GREEN), as the README's way does; or both the second ("own-pick-second": the cursor
// moved down before the player's pick), a mirror match, after whose start "figures-shown" reads the
// ring for a few seconds and finds both figures there in GREEN's colours (the way goes on as the
// README's, though the strike's read-back of the player's yellow sleeves finds none).
enum class Picks { Different, Mirror };
std::vector<PlayerStage> player_match_stages(DataFolder folder = DataFolder::New, MatchEnd end = MatchEnd::OnTime,
                                             Picks picks = Picks::Different);
// The README's table of the way: a row per stage of the way (screen, what it shows, the keys the
// stage presses and how, what they do), in Markdown.
std::string player_way_table(const std::vector<PlayerStage>& stages);
// The stage of a run started again on the same data folder: on screen 0, the game's count of
// power-ons, which it reads from its save and counts on, is one more than the run before left it
// (a save it did not take back would start it afresh).
PlayerStage records_kept_stage(std::uint32_t power_ons_before);

} // namespace whole_program
