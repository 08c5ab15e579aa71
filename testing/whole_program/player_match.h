// The stages of a run that a player drives: the attract test's stages up to screen 0 (boot,
// power-on with a valid save image, the menus idling), then the player's stages, each with the
// console inputs the driver holds while it runs (as keys through the X server, or as the test pad's
// commands) and a check on the game report's second lines, the window's read-backs or the save
// image. Budgets count VI ticks of the game, never the wall clock.
#pragma once

#include "stages.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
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
    DpadRight
};

// What the driver saw besides the report, for the checks.
struct PlayerObservations {
    bool drawn = false;        // a window read-back during this stage was not one flat colour
    bool save_changed = false; // the save image differs from the one when the player's stages began
    // The lowest and the highest stand of the player's arms against its shirt seen in the window
    // during this stage (figure read-backs: 0 at the shirt's top, 1 at its bottom).
    std::optional<float> arms_highest, arms_lowest;
};

struct PlayerStage {
    std::string name;
    std::set<PlayerInput> held;
    // Press and let go on alternate second lines (a button the menus take on its press), instead of
    // holding.
    bool tapped = false;
    // Instead of `held`: these presses in order, each held for one second line and let go for the
    // next, then nothing; the check is made only once they are all done (moves whose effect the
    // report does not show), and a sequence whose check does not pass then is pressed again.
    std::vector<std::set<PlayerInput>> sequence;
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
    // The check on a second line; `start` is the second on which the stage began.
    std::function<bool(const Second& now, const Second& start, const PlayerObservations&)> reached;
    std::uint64_t budget_vi = 600;
    bool wants_read_back = false;
    // The driver reads the player's figure out of the window on every pass while the stage runs.
    bool wants_figure = false;
};

// The player's stages in their order: "screen-0-drawn", "start-held", "stick-held", "b-held",
// "released", then through the menus: "menu-opens" (screen 1), one stage per screen of the path to
// the match and per focus move the report shows, "hand-off" (screen 33), "match-starts" (the 3D
// mode), "player-moves", "player-near", "player-strikes"; then those that need the match's end:
// "match-decided", "results-closed", "save-written".
std::vector<PlayerStage> player_match_stages();
// The stage of a run started again on the same data folder: on screen 0, the game's count of
// power-ons, which it reads from its save and counts on, is one more than the run before left it
// (a save it did not take back would start it afresh).
PlayerStage records_kept_stage(std::uint32_t power_ons_before);

class PlayerMatchFollower {
public:
    using Progress = StageFollower::Progress;

    // Follows the attract stages through screen 0, then `stages` through the one named `through`
    // (all of them when no stage has that name; see valid_through).
    PlayerMatchFollower(std::vector<PlayerStage> stages, const std::string& through, Budgets budgets = {});
    static bool valid_through(const std::vector<PlayerStage>& stages, const std::string& through);

    void on_second(const Second& second);
    void on_frame(const Frame& frame);
    void set_save_valid(bool valid) { attract_.set_save_valid(valid); }
    bool wants_save_check() const { return attract_.wants_save_check(); }
    void on_read_back(bool content);
    bool wants_read_back() const;
    // A figure read-back: where the player's arms stand against its shirt (see PlayerObservations).
    void on_figure(float arms);
    bool wants_figure() const;
    // The driver compares the save image with the one at the player stages' start while this holds.
    bool in_player_stages() const {
        return attract_.progress() == Progress::Passed && progress_ == Progress::Following;
    }
    void set_save_changed(bool changed) { seen_.save_changed = changed; }

    // The inputs to hold now (none once the run passed or failed).
    std::set<PlayerInput> held() const;
    // held(), for the driver, which presses and lets go of them now: a brief press's frames count
    // from here.
    std::set<PlayerInput> take_held();
    // A brief press is held: the driver looks for new lines often, to let go of it in time.
    bool wants_quick_poll() const;
    // The stage whose picture is due after the last second line ("" when none); taking it clears it.
    std::string take_picture_due();

    Progress progress() const;
    std::string passed_text() const;
    // Why the run failed: the stage and the last words.
    std::string failure() const;
    // The stage being followed ("" before the player's stages or after the last).
    std::string current_stage() const;
    // The value of `word` on the last second line, if it had one.
    std::optional<std::uint32_t> last_word(const char* word) const;
    // "second N vi=... mode=... screen=... exit=... idle=... overlay=... pad0_held=... pad0_stick=...
    // p0_x=... p1_x=... p1_meter=...".
    std::string last_words() const;

private:
    void begin(std::size_t stage, const Second& at);
    // `inputs` hold one the current stage presses briefly.
    bool holds_brief(const std::set<PlayerInput>& inputs) const;

    StageFollower attract_;
    std::vector<PlayerStage> stages_;
    std::size_t end_ = 0; // stages_[0, end_) are followed
    std::size_t current_ = 0;
    Progress progress_ = Progress::Following;
    std::string failure_;
    std::optional<Second> start_, last_;
    PlayerObservations seen_;
    bool tap_down_ = true;
    std::size_t lines_ = 0; // second lines since the stage began
    std::size_t frames_ = 0;     // frame lines since the brief press was made
    bool brief_pressed_ = false; // a brief press of this second line was handed to the driver
    std::string picture_due_;
};

} // namespace whole_program
