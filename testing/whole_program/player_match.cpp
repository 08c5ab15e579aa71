#include "player_match.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace whole_program {

namespace {

constexpr std::uint32_t start_bit = 0x1000, b_bit = 0x4000;

bool any_value(const Second& s, const char* word, const std::function<bool(std::uint32_t)>& test) {
    const std::vector<std::uint32_t> values = s.values(word);
    return std::any_of(values.begin(), values.end(), test);
}

// Every value the word held this second passes `test` (and the word was read).
bool all_values(const Second& s, const char* word, const std::function<bool(std::uint32_t)>& test) {
    const std::vector<std::uint32_t> values = s.values(word);
    return !values.empty() && std::all_of(values.begin(), values.end(), test);
}

// The stick's x from "pad0_stick" (x in the high byte, s8).
int stick_x(std::uint32_t stick) {
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(stick >> 8));
}

// The ground distance between the two participants, from their x and z.
std::optional<float> ground_distance(const Second& s) {
    const auto x0 = s.word("p0_x"), z0 = s.word("p0_z"), x1 = s.word("p1_x"), z1 = s.word("p1_z");
    if (!x0 || !z0 || !x1 || !z1) {
        return std::nullopt;
    }
    const float dx = std::bit_cast<float>(*x1) - std::bit_cast<float>(*x0);
    const float dz = std::bit_cast<float>(*z1) - std::bit_cast<float>(*z0);
    return std::sqrt(dx * dx + dz * dz);
}

// Out of grapple reach, where A is the directed move that walks up and lands.
constexpr float near_distance = 200.0f;

// Frame lines a brief press is held for: the first may have been written before the press, the
// next shows a frame whose controller read took it. The menus' auto-repeat steps a value again only
// after six frames held.
constexpr std::size_t brief_frames = 3;

using Check = std::function<bool(const Second& now, const Second& start, const PlayerObservations&)>;

PlayerStage stage(std::string name, std::set<PlayerInput> held, Check reached) {
    PlayerStage s;
    s.name = std::move(name);
    s.held = std::move(held);
    s.reached = std::move(reached);
    return s;
}

// A stage with its own budget; `tapped` presses and lets go in turn.
PlayerStage long_stage(std::string name, std::set<PlayerInput> held, bool tapped, Check reached,
                       std::uint64_t budget_vi) {
    PlayerStage s = stage(std::move(name), std::move(held), std::move(reached));
    s.tapped = tapped;
    s.budget_vi = budget_vi;
    return s;
}

// Within which ground distance the player strikes: inside a strike's reach (the torso's and the
// head's radii), where the computer's strikes land too.
constexpr float strike_distance = 140.0f;
// How far from the ring's middle (in x and in z) the computer stands when the player strikes: the
// ring's zones reach 250 out, and at the ring side a strike knocks a participant out of the ring.
constexpr float away_from_edge = 190.0f;

// The player's strike actions: the strikes that B starts (34, 40, 41), the other strike handlers'
// actions and the directed move, whose bound move is a strike of the image.
bool is_strike_action(std::uint32_t action) {
    return action == 7 || action == 27 || (action >= 31 && action <= 47);
}
constexpr std::uint32_t struck_reaction = 48;
// The figure read-backs must see the player's arms stand this far apart (in shirt heights).
constexpr float arms_moved = 0.2f;

// The check of the player's strike, over the seconds of its stage, from the joined words
// "p0_p1_action" (the player's action, the computer's) and "p1_action_meter" (the computer's action,
// its meter), whose values come in the order they were first held.
class StrikeOrder {
public:
    bool operator()(const Second& s, const Second& start, const PlayerObservations& seen) {
        if (start.index != stage_start_) {
            *this = StrikeOrder{};
            stage_start_ = start.index;
        }
        for (const std::uint32_t v : s.values("p0_p1_action")) {
            strike_seen_ = strike_seen_ || is_strike_action(v >> 16);
            if (strike_seen_ && (v & 0xFFFFu) == struck_reaction) {
                struck_ = true;
            }
        }
        for (const std::uint32_t v : s.values("p1_action_meter")) {
            const std::uint32_t action = v >> 16, meter = v & 0xFFFFu;
            if (action != struck_reaction) {
                meter_before_ = meter;
            } else if (struck_ && meter_before_ && meter != *meter_before_) {
                meter_changed_ = true;
            }
        }
        const bool arms = seen.arms_highest && seen.arms_lowest && *seen.arms_lowest - *seen.arms_highest >= arms_moved;
        return meter_changed_ && arms;
    }

private:
    std::uint64_t stage_start_ = ~std::uint64_t{0};
    bool strike_seen_ = false, struck_ = false, meter_changed_ = false;
    std::optional<std::uint32_t> meter_before_;
};

} // namespace

std::vector<PlayerStage> player_match_stages() {
    using Seen = PlayerObservations;
    const auto zero = [](std::uint32_t v) { return v == 0; };
    // The overlay word differs from the one when the stage began.
    const auto overlay_changed = [](const Second& s, const Second& start, const Seen&) {
        const auto overlay = s.word("overlay"), before = start.word("overlay");
        return overlay && before && *overlay != *before;
    };
    std::vector<PlayerStage> stages;
    // The window shows screen 0: a read-back is not one flat colour.
    stages.push_back(
        stage("screen-0-drawn", {}, [](const Second&, const Second&, const Seen& seen) { return seen.drawn; }));
    stages.back().wants_read_back = true;
    // Start (Return, or the pad's Start) reaches port 0's controller record.
    stages.push_back(stage("start-held", {PlayerInput::Start}, [](const Second& s, const Second&, const Seen&) {
        return any_value(s, "pad0_held", [](std::uint32_t v) { return (v & start_bit) != 0; });
    }));
    // The stick pushed right (L, or the pad's right stick) reaches it too.
    stages.push_back(stage("stick-held", {PlayerInput::StickRight}, [](const Second& s, const Second&, const Seen&) {
        return any_value(s, "pad0_stick", [](std::uint32_t v) { return stick_x(v) >= 64; });
    }));
    // B (Left Shift, or the pad's X: the bindings are not the pad's own names) reaches it too.
    stages.push_back(stage("b-held", {PlayerInput::B}, [](const Second& s, const Second&, const Seen&) {
        return any_value(s, "pad0_held", [](std::uint32_t v) { return (v & b_bit) != 0; });
    }));
    // Everything let go: a whole second with no button and the stick centred.
    stages.push_back(stage("released", {}, [zero](const Second& s, const Second&, const Seen&) {
        return all_values(s, "pad0_held", zero) && all_values(s, "pad0_stick", zero);
    }));

    // --- Through the menus into the match ------------------------------------------------------
    // One stage per screen of the path: the button tapped on the screen before, until the report's
    // screen word shows the next one (the taps repeat while a screen still fades in or slides).
    const auto on_screen = [](std::uint32_t want) {
        return [want](const Second& s, const Second&, const Seen&) {
            const auto screen = s.word("screen"), exit = s.word("exit");
            return screen && *screen == want && exit && *exit == 0;
        };
    };
    const auto focus_on = [](const char* word, std::uint32_t screen_want, std::uint32_t want) {
        return [word, screen_want, want](const Second& s, const Second&, const Seen&) {
            const auto screen = s.word("screen"), focus = s.word(word);
            return screen && *screen == screen_want && focus && *focus == want;
        };
    };
    const auto tap = [](std::string name, PlayerInput input, Check reached) {
        PlayerStage s = stage(std::move(name), {input}, std::move(reached));
        s.tapped = true;
        return s;
    };
    // Start on screen 0 opens the start screen.
    stages.push_back(tap("menu-opens", PlayerInput::Start, on_screen(1)));
    stages.back().picture = true;
    // A on the start screen's one-on-one, the mode menu, the one-on-one options (player 1 against the
    // computer) and the record list (no record) leads to the player's pick.
    for (const std::uint32_t screen : {4u, 2u, 3u, 9u, 19u}) {
        stages.push_back(tap("screen-" + std::to_string(screen), PlayerInput::A, on_screen(screen)));
    }
    // The player's pick shows the member's figure: looked at for a few seconds, then A.
    stages.push_back(stage("pick-shown", {}, on_screen(19)));
    stages.back().rest_lines = 3;
    stages.back().picture = true;
    stages.push_back(tap("screen-20", PlayerInput::A, on_screen(20)));
    // The computer's pick: down to the second member, A.
    stages.push_back(tap("opponent-focused", PlayerInput::DpadDown, focus_on("pick_focus", 20, 1)));
    stages.push_back(tap("screen-17", PlayerInput::A, on_screen(17)));
    // The rules: up to the time limit; A edits it, a tap up steps it to its short value (a held up
    // would step it on every auto-repeat), A keeps it; down to the last node; Start.
    stages.push_back(tap("rules-top", PlayerInput::DpadUp, focus_on("rules_focus", 17, 0)));
    stages.push_back(stage("time-limit-set", {}, [](const Second& s, const Second&, const Seen&) {
        const auto screen = s.word("screen"), focus = s.word("rules_focus"), value = s.word("time_rule");
        return screen && *screen == 17 && focus && *focus == 0 && value && *value == 1;
    }));
    stages.back().sequence = {{PlayerInput::A}, {PlayerInput::DpadUp}, {PlayerInput::A}};
    stages.back().brief = {PlayerInput::DpadUp};
    stages.back().budget_vi = 2400;
    stages.push_back(tap("rules-done", PlayerInput::DpadDown, focus_on("rules_focus", 17, 12)));
    stages.push_back(tap("screen-18", PlayerInput::Start, on_screen(18)));
    // The confirmation: A confirms, A again on its first option hands the played match over to
    // sub-overlay A's pre-match presentation (GameModeWord 18), with screen 33 to come back to.
    stages.push_back(tap("hand-off", PlayerInput::A, [](const Second& s, const Second&, const Seen&) {
        const auto screen = s.word("screen"), mode = s.word("mode");
        return screen && *screen == 33 && mode && *mode == 18;
    }));
    stages.back().budget_vi = 1200;
    // A passes the pre-match presentation (A, not Start: a Start that lands after the match has begun
    // pauses it); the 3D mode runs (GameModeWord 24) with its overlay.
    stages.push_back(tap("match-starts", PlayerInput::A, [](const Second& s, const Second& start, const Seen&) {
        const auto mode = s.word("mode"), overlay = s.word("overlay"), before = start.word("overlay");
        return mode && *mode == 24 && overlay && before && *overlay != *before;
    }));
    stages.back().budget_vi = 1800;
    // The player's participant walks right while the D-pad is held right (the participants walk on
    // the D-pad, not the stick).
    stages.push_back(
        stage("player-moves", {PlayerInput::DpadRight}, [](const Second& s, const Second& start, const Seen&) {
            const auto x = s.word("p0_x"), before = start.word("p0_x");
            return x && before && std::bit_cast<float>(*x) > std::bit_cast<float>(*before) + 10.0f;
        }));
    // On toward the computer until it is near enough for A's directed move.
    stages.push_back(stage("player-near", {PlayerInput::DpadRight}, [](const Second& s, const Second&, const Seen&) {
        const auto d = ground_distance(s);
        return d && *d < near_distance;
    }));
    stages.back().budget_vi = 1800;
    // The computer comes up to the player (it walks up to grapple or strike), until the two stand
    // within a strike's reach of each other with the computer away from the ring's edge: a strike
    // at the ring side knocks it out of the ring, where the count decides the match at once. The
    // player walks no further, so as not to drive it there.
    stages.push_back(stage("player-in-reach", {}, [](const Second& s, const Second&, const Seen&) {
        const auto d = ground_distance(s);
        const auto x1 = s.word("p1_x"), z1 = s.word("p1_z");
        return d && *d < strike_distance && x1 && z1 && std::fabs(std::bit_cast<float>(*x1)) < away_from_edge &&
               std::fabs(std::bit_cast<float>(*z1)) < away_from_edge;
    }));
    stages.back().budget_vi = 1800;
    stages.back().wants_figure = true;
    // The player's own strike lands: B starts a strike (or, on an opponent open to it, the seize
    // that strikes). In that order: the player's participant in a strike action, the computer's
    // in the struck reaction after it, and the computer's meter 1 changed from what it was before
    // the reaction (the computer's own grapples change its meter too, with no strike of the
    // player's). Meanwhile the window shows the player's arms move against its body: the figure
    // read-backs see them raised and lowered.
    stages.push_back(tap("player-strikes", PlayerInput::B, StrikeOrder{}));
    stages.back().budget_vi = 3600;
    stages.back().picture = true;
    stages.back().wants_figure = true;

    // --- The match's end, the results and the save ---------------------------------------------------
    // The match is decided (on time, at the short limit): its result flags are set. Nothing is
    // pressed, since Start would pause the match.
    stages.push_back(long_stage(
        "match-decided", {}, false,
        [](const Second& s, const Second& start, const Seen&) {
            const auto result = s.word("result"), before = start.word("result");
            return result && *result != 0 && (!before || *result != *before);
        },
        14400));
    // Start ends the result display: the play overlay gives way to the front end's.
    stages.push_back(long_stage("results-closed", {PlayerInput::Start}, true, overlay_changed, 1800));
    // The match's outcome is saved: the save image changed since the player's stages began.
    stages.push_back(long_stage(
        "save-written", {}, false, [](const Second&, const Second&, const Seen& seen) { return seen.save_changed; },
        1200));
    stages.back().picture = true; // the results screen
    return stages;
}

PlayerStage records_kept_stage(std::uint32_t power_ons_before) {
    PlayerStage kept =
        stage("records-kept", {}, [power_ons_before](const Second& s, const Second&, const PlayerObservations&) {
            const auto screen = s.word("screen"), power_ons = s.word("power_on");
            return screen && *screen == 0 && power_ons && *power_ons == power_ons_before + 1;
        });
    kept.picture = true;
    return kept;
}

bool PlayerMatchFollower::valid_through(const std::vector<PlayerStage>& stages, const std::string& through) {
    return std::any_of(stages.begin(), stages.end(), [&](const PlayerStage& s) { return s.name == through; });
}

PlayerMatchFollower::PlayerMatchFollower(std::vector<PlayerStage> stages, const std::string& through, Budgets budgets)
    : attract_(Stage::Menus, {}, budgets), stages_(std::move(stages)) {
    end_ = stages_.size();
    for (std::size_t i = 0; i < stages_.size(); ++i) {
        if (stages_[i].name == through) {
            end_ = i + 1;
            break;
        }
    }
}

void PlayerMatchFollower::begin(std::size_t stage, const Second& at) {
    // The figure read-backs of consecutive stages that want them add up.
    const bool figures_go_on = stage == current_ + 1 && stage < stages_.size() && stages_[stage].wants_figure &&
                               stages_[current_].wants_figure;
    if (!figures_go_on) {
        seen_.arms_highest.reset();
        seen_.arms_lowest.reset();
    }
    current_ = stage;
    start_ = at;
    seen_.drawn = false;
    tap_down_ = true;
    lines_ = 0;
    if (current_ >= end_) {
        progress_ = Progress::Passed;
    }
}

void PlayerMatchFollower::on_frame(const Frame& frame) {
    if (attract_.progress() == Progress::Following) {
        attract_.on_frame(frame);
    }
    ++frames_;
}

void PlayerMatchFollower::on_read_back(bool content) {
    seen_.drawn = seen_.drawn || content;
}

bool PlayerMatchFollower::wants_read_back() const {
    return in_player_stages() && stages_[current_].wants_read_back && !seen_.drawn;
}

void PlayerMatchFollower::on_figure(float arms) {
    seen_.arms_highest = std::min(seen_.arms_highest.value_or(arms), arms);
    seen_.arms_lowest = std::max(seen_.arms_lowest.value_or(arms), arms);
}

bool PlayerMatchFollower::wants_figure() const {
    return in_player_stages() && stages_[current_].wants_figure;
}

void PlayerMatchFollower::on_second(const Second& second) {
    last_ = second;
    if (attract_.progress() == Progress::Following) {
        attract_.on_second(second);
        if (attract_.progress() == Progress::Passed) {
            begin(0, second);
        } else if (attract_.progress() == Progress::Failed) {
            progress_ = Progress::Failed;
        }
        return;
    }
    if (progress_ != Progress::Following) {
        return;
    }
    const PlayerStage& stage = stages_[current_];
    if (stage.picture) {
        picture_due_ = stage.name;
    }
    brief_pressed_ = false;
    // A sequence is judged once its last press has been let go.
    const bool judged = lines_ >= stage.rest_lines + 2 * stage.sequence.size();
    if (judged && stage.reached(second, *start_, seen_)) {
        begin(current_ + 1, second);
        return;
    }
    if (second.vi - std::min(second.vi, start_->vi) > stage.budget_vi) {
        progress_ = Progress::Failed;
        failure_ = "stage " + stage.name + ": not reached within " + std::to_string(stage.budget_vi) +
                   " VI ticks; passed: " + passed_text() + "; last " + last_words();
        if (seen_.arms_highest && seen_.arms_lowest) {
            failure_ += "; the player's arms seen from " + std::to_string(*seen_.arms_highest) + " to " +
                        std::to_string(*seen_.arms_lowest) + " of the shirt's height";
        }
        return;
    }
    if (judged && !stage.sequence.empty()) {
        lines_ = stage.rest_lines; // pressed again from its first press, on this line
        return;
    }
    ++lines_;
    if (stage.tapped && lines_ > stage.rest_lines) {
        tap_down_ = !tap_down_;
    }
}

std::set<PlayerInput> PlayerMatchFollower::held() const {
    if (!in_player_stages()) {
        return {};
    }
    const PlayerStage& stage = stages_[current_];
    if (lines_ < stage.rest_lines) {
        return {};
    }
    const std::size_t step = lines_ - stage.rest_lines;
    std::set<PlayerInput> wanted;
    if (!stage.sequence.empty()) {
        if (step % 2 == 0 && step / 2 < stage.sequence.size()) {
            wanted = stage.sequence[step / 2];
        }
    } else if (!stage.tapped || tap_down_) {
        wanted = stage.held;
    }
    if (brief_pressed_ && frames_ >= brief_frames) {
        for (const PlayerInput input : stage.brief) {
            wanted.erase(input);
        }
    }
    return wanted;
}

bool PlayerMatchFollower::holds_brief(const std::set<PlayerInput>& inputs) const {
    if (!in_player_stages()) {
        return false;
    }
    const std::set<PlayerInput>& brief = stages_[current_].brief;
    return std::any_of(inputs.begin(), inputs.end(), [&](PlayerInput input) { return brief.count(input) != 0; });
}

std::set<PlayerInput> PlayerMatchFollower::take_held() {
    std::set<PlayerInput> wanted = held();
    if (!brief_pressed_ && holds_brief(wanted)) {
        brief_pressed_ = true;
        frames_ = 0;
    }
    return wanted;
}

bool PlayerMatchFollower::wants_quick_poll() const {
    return holds_brief(held());
}

std::string PlayerMatchFollower::take_picture_due() {
    return std::exchange(picture_due_, {});
}

StageFollower::Progress PlayerMatchFollower::progress() const {
    return progress_;
}

std::string PlayerMatchFollower::passed_text() const {
    std::string text = attract_.passed_text();
    if (attract_.progress() != Progress::Passed) {
        return text;
    }
    for (std::size_t i = 0; i < std::min(current_, stages_.size()); ++i) {
        text += ", " + stages_[i].name;
    }
    return text;
}

std::string PlayerMatchFollower::failure() const {
    return attract_.progress() == Progress::Failed ? attract_.failure() : failure_;
}

std::string PlayerMatchFollower::current_stage() const {
    return in_player_stages() ? stages_[current_].name : std::string{};
}

std::optional<std::uint32_t> PlayerMatchFollower::last_word(const char* word) const {
    return last_ ? last_->word(word) : std::nullopt;
}

std::string PlayerMatchFollower::last_words() const {
    if (!last_) {
        return "no second line";
    }
    std::string text = "second " + std::to_string(last_->index) + " vi=" + std::to_string(last_->vi);
    for (const char* name :
         {"mode", "screen", "exit", "idle", "overlay", "pad0_held", "pad0_stick", "p0_x", "p1_x", "p1_meter"}) {
        const auto it = last_->words.find(name);
        text += std::string(" ") + name + "=" + (it != last_->words.end() ? it->second : "?");
    }
    return text;
}

} // namespace whole_program
