// The stages of a whole-program run on the synthetic cartridge, judged from the game report the
// program writes (JTN_GAME_REPORT): its second lines (VI and graphics-frame counts, audio, the
// game's words) and frame lines (display-list digests). Each stage has a budget in graphics frames
// counted from the stage before it; a run whose frames stop for `stall_vi` VI ticks fails at once.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace whole_program {

// In the order a run reaches them. The read-back of screen 0 (MenusDrawn) is taken while the menus
// run and judged when the demo starts, so that a run can be followed through the demo's start
// without it.
enum class Stage {
    Boot,             // the mode loop runs and the front end submits graphics tasks
    PowerOn,          // sub-overlay A's power-on checks ran; a valid save image is in the data folder
    Menus,            // the menus run screen 0 and its idle count rises
    AttractDemoStart, // the attract timeout maps the 3D play overlay
    MenusDrawn,       // a window read-back while screen 0 ran was not one flat colour
    DemoMatch,        // the demo match plays: participants move and act, meet within a strike's reach, a
                      // meter changes and a paired action starts; frames go on, audio has sound
    FrontEndReturns,  // the menus' overlay and screen 0 come back
    SecondAttract,    // the attract timeout starts the demo a second time
};
inline constexpr int stage_count = 8;

const char* stage_name(Stage stage);
std::optional<Stage> stage_by_name(std::string_view name);

// One "second" line.
struct Second {
    std::uint64_t index = 0, vi = 0, frames = 0, audio = 0;
    std::map<std::string, std::string> words; // name -> "0x..." or "-"
    std::optional<std::uint32_t> word(const std::string& name) const;
    // The values of a word read at every tick ("0x0001/0x001B", "/+" when more were left out);
    // empty when the word is missing, unread or malformed.
    std::vector<std::uint32_t> values(const std::string& name) const;
};

// One "frame" line.
struct Frame {
    std::uint64_t index = 0, vi = 0;
    std::uint64_t digest = 0;
};

// Parses one line of the report; false for a line of neither kind.
bool parse_second(std::string_view line, Second& out);
bool parse_frame(std::string_view line, Frame& out);

struct Budgets {
    std::uint64_t boot_vi = 7200; // no frames yet: VI ticks from the first second line (the renderer starts)
    std::uint64_t power_on = 600;
    std::uint64_t menus = 600;
    std::uint64_t attract = 1800;
    // The whole one-minute demo match: its participants walk up to each other before they strike
    // and grapple, and the match submits up to about 120 graphics tasks a second.
    std::uint64_t demo_match = 7200;
    std::uint64_t front_end_return = 7200;
    std::uint64_t second_attract = 3600; // screen 0 idles twice: the other attract step, then the next demo
    std::uint64_t stall_vi = 1200;
    std::uint64_t demo_frames = 300; // frames the demo match must play
};

// The ground distance within which the demo's participants meet: a strike of the image reaches
// 128 torso to torso (the torso joint's radius is its box's 64 width, for each of the two).
inline constexpr float strike_reach = 128.0f;
// The action ids of the paired actions, one side or the other of a pair: the drives, edge pairs
// and pair runs (11-20), the paired hold (65, 66), the holds after the positioning (71, 72), the
// positioning grapple (73, 74), the counter hold (75, 76), the hold pair (84, 85), the hold
// exchange (90, 91), the carry hold (136, 137) and the hand-over (149, 150).
bool is_paired_action(std::uint32_t action);

class StageFollower {
public:
    enum class Progress { Following, Passed, Failed };

    // Follows the stages up to `through`, leaving out `skipped`.
    StageFollower(Stage through, std::set<Stage> skipped, Budgets budgets = {});

    void on_second(const Second& second);
    void on_frame(const Frame& frame);
    // What the driver found: the save image's check and a window read-back (true: not flat).
    void set_save_valid(bool valid) { save_valid_ = valid; }
    void on_read_back(bool content);

    // The driver takes read-backs while this is true (screen 0 runs, the demo has not started).
    bool wants_read_back() const;
    // The driver checks the save image while this is true.
    bool wants_save_check() const { return progress_ == Progress::Following && current_ == Stage::PowerOn; }

    Progress progress() const { return progress_; }
    // The stages passed, in order ("none" before the first).
    std::string passed_text() const;
    std::optional<Stage> last_passed() const;
    // The graphics frames the run had submitted when `stage` passed; nothing before.
    std::optional<std::uint64_t> frames_at(Stage stage) const;
    // Why the run failed, with the stage and the last mode and screen words.
    const std::string& failure() const { return failure_; }
    // The last words seen, "mode=0x... screen=0x...".
    std::string last_words() const;

private:
    bool reached(const Second& s);
    void pass(const Second& s);
    void fail(const std::string& why);
    std::uint64_t budget_of(Stage stage) const;
    void advance_over_skipped();

    Stage through_;
    std::set<Stage> skipped_;
    Budgets budgets_;
    Progress progress_ = Progress::Following;
    Stage current_ = Stage::Boot;
    std::vector<Stage> passed_;
    std::map<Stage, std::uint64_t> passed_frames_;
    std::string failure_;
    std::optional<Second> last_;
    std::uint64_t stage_start_frames_ = 0;
    std::optional<std::uint64_t> first_vi_;
    std::uint64_t frames_seen_ = 0;
    std::uint64_t last_frame_change_vi_ = 0;
    std::uint64_t last_frames_ = 0;
    bool save_valid_ = false;
    bool content_seen_ = false;
    int read_backs_ = 0;
    // Menus: the idle count of the second before; the menus' and the play overlay's code words.
    std::optional<std::uint32_t> menus_idle_;
    std::optional<std::uint32_t> menus_overlay_, play_overlay_;
    // Demo match: the first positions in play, the frames at the demo's start, sound seen, and the
    // actions and computer commands seen of participants 0 and 1.
    std::optional<std::string> first_positions_;
    bool moved_ = false, sound_ = false;
    std::set<std::uint32_t> actions_[2], commands_[2];
    // The participants' least ground distance seen, their first meter-1 words, and whether one
    // changed: shown when the stage fails.
    std::optional<float> closest_;
    std::optional<std::uint32_t> first_meter_[2];
    bool meter_changed_ = false;
    bool acted() const;
    // The participants met (came within a strike's reach), a meter changed and one of them started
    // a paired action; the paired actions seen.
    bool engaged() const;
    std::string paired_text() const;
    std::set<std::uint32_t> paired_;
    std::string acted_text() const;
    std::uint64_t demo_start_frames_ = 0;
};

} // namespace whole_program
