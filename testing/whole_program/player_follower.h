// The follower of a player's run: the attract stages through screen 0, then the player's stages
// (player_match.h) one by one, each judged on the game report's second lines and the driver's
// read-backs, with the inputs the driver is to hold at each moment.
#pragma once

#include "player_match.h"
#include "stages.h"
#include "window_judges.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace whole_program {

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
    // The region of the screen to read back now (after a second line), if any: the current stage's
    // references first, then the region it compares, then those it reads. The driver hands what it
    // read to on_region, which is true when another region is due after it.
    std::optional<ScreenRegion> wants_region() const;
    bool on_region(const RegionPixels& pixels);
    // The driver compares the save image with the one at the player stages' start while this holds.
    bool in_player_stages() const {
        return attract_.progress() == Progress::Passed && progress_ == Progress::Following;
    }
    void set_save_changed(bool changed) { seen_.save_changed = changed; }
    // The font the stages' checks read the screen's texts by.
    void set_image_font(const ImageFont* font) { seen_.font = font; }
    // The members the participants were picked as, by the report's participant slots (the README's
    // way's, ORANGE and GREEN, before they hold the picks).
    Cast cast() const { return seen_.cast; }

    // The inputs to hold now (none once the run passed or failed).
    std::set<PlayerInput> held() const;
    // held(), for the driver, which presses and lets go of them now: a brief press's ticks count
    // from here, port 0's record is looked at for the stage's last press from here, and a step's
    // press counts as made (until then the stage waits on that step). An input of
    // the last take that a second line since let go of is left out (the game may run ahead of the
    // driver, which then follows two lines at once: a press let go on one and made again on the
    // next is two presses, so the driver lets go of it now and presses it on the next take).
    std::set<PlayerInput> take_held();
    // A brief press is held: the driver looks for new lines often, to let go of it in time.
    bool wants_quick_poll() const;
    // The inputs the current stage presses briefly (the test pad taps them in one command).
    std::set<PlayerInput> brief_inputs() const;
    // The stage whose picture is due after the last second line ("" when none); taking it clears it.
    std::string take_picture_due();

    Progress progress() const;
    std::string passed_text() const;
    // The last stage passed ("" before the first).
    std::string reached() const;
    // Why the run failed: the stage it aimed for, the stage it reached and the last words.
    std::string failure() const;
    // The stage being followed ("" before the player's stages or after the last).
    std::string current_stage() const;
    // The value of `word` on the last second line, if it had one.
    std::optional<std::uint32_t> last_word(const char* word) const;
    // "second N vi=... mode=... screen=... exit=... idle=... state=... fade=... overlay=...
    // pad0_held=... pad0_stick=... p0_x=... p1_x=... p1_meter=...".
    std::string last_words() const;

private:
    void follow_second(const Second& second);
    void begin(std::size_t stage, const Second& at);
    // `inputs` hold one the current stage presses briefly.
    bool holds_brief(const std::set<PlayerInput>& inputs) const;
    // The press of the sequence step the stage is on, or null on its rest and let-go lines.
    const std::set<PlayerInput>* step_press() const;

    StageFollower attract_;
    std::vector<PlayerStage> stages_;
    std::size_t end_ = 0; // stages_[0, end_) are followed
    std::size_t current_ = 0;
    Progress progress_ = Progress::Following;
    std::string failure_;
    std::optional<Second> start_, last_;
    PlayerObservations seen_;
    bool tap_down_ = true;
    bool release_line_ = false;       // nothing held for this line, before a press is made again
    bool press_made_ = false;         // a take_held() handed the driver the press of the step the stage is on
    std::uint64_t waited_vi_ = 0;     // the stage's VI ticks in which a press waited for the driver, or the game stood
    std::uint64_t stood_vi_ = 0;      // the VI ticks of the last lines in a row on which the game stood
    std::uint64_t stall_vi_ = 0;      // a game standing for longer fails the run
    std::size_t lines_ = 0;           // second lines since the stage began
    std::uint64_t last_frame_vi_ = 0; // the VI tick of the last frame line
    std::size_t frames_ = 0;          // frame lines since the brief press was made
    std::uint64_t brief_from_vi_ = 0; // the last frame line's tick when the brief press was made
    bool brief_pressed_ = false;      // a brief press of this second line was handed to the driver
    std::set<PlayerInput> taken_, let_go_; // the last take_held(), and what lines since let go of
    // Once the stage's last press went down with a take_held(): the buttons port 0's record held on
    // the lines since, or-ed (whether the game took that press, not one of the stage before).
    std::optional<std::uint32_t> pressed_buttons_;
    std::string picture_due_;
    std::map<std::string, std::pair<ScreenRegion, RegionPixels>> references_;
    std::size_t references_taken_ = 0; // of the current stage's references
    bool compared_ = false;            // the compared region was read after this second line
    std::size_t reads_taken_ = 0;      // of the current stage's reads, after this second line
};

} // namespace whole_program
