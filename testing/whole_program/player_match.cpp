#include "player_match.h"

#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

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

using Check = std::function<bool(const Second& now, const Second& start, const PlayerObservations&)>;

PlayerStage stage(std::string name, std::set<PlayerInput> held, Check reached) {
    PlayerStage s;
    s.name = std::move(name);
    s.held = std::move(held);
    s.reached = std::move(reached);
    return s;
}

// A stage that needs the menus screens, with its budget; `tapped` presses and lets go in turn.
PlayerStage menus_stage(std::string name, std::set<PlayerInput> held, bool tapped, Check reached,
                        std::uint64_t budget_vi) {
    PlayerStage s = stage(std::move(name), std::move(held), std::move(reached));
    s.tapped = tapped;
    s.budget_vi = budget_vi;
    s.needs_menus = true;
    return s;
}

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

    // Start on screen 0 opens the menus: another screen, still in the menus' mode.
    stages.push_back(menus_stage(
        "menu-opens", {PlayerInput::Start}, true,
        [](const Second& s, const Second&, const Seen&) {
            const auto mode = s.word("mode"), screen = s.word("screen");
            return mode && *mode == 0 && screen && *screen != 0;
        },
        600));
    stages.back().needs_menus = false;
    // A on the start screen, the mode menu, the grade, the controller option and the record list
    // leads screen by screen to the first pick (one-on-one, singles, the first grade, player 1
    // against the computer, no record).
    for (const auto& [name, next] : std::vector<std::pair<const char*, std::uint32_t>>{
             {"mode-menu", 4}, {"grade", 2}, {"controllers", 3}, {"record-list", 9}, {"first-pick", 19}}) {
        const std::uint32_t want = next;
        stages.push_back(menus_stage(
            name, {PlayerInput::A}, true,
            [want](const Second& s, const Second&, const Seen&) {
                return any_value(s, "screen", [want](std::uint32_t v) { return v == want; });
            },
            600));
        stages.back().needs_menus = false;
    }

    // --- The stages that need the menus screens ---------------------------------------------------
    // A through the menus' choices starts a match: the play overlay replaces the menus'.
    stages.push_back(menus_stage("match-starts", {PlayerInput::A}, true, overlay_changed, 3600));
    // The player's participant walks right while the D-pad is held right (the participants walk on
    // the D-pad, not the stick).
    stages.push_back(menus_stage(
        "player-moves", {PlayerInput::DpadRight}, false,
        [](const Second& s, const Second& start, const Seen&) {
            const auto x = s.word("p0_x"), before = start.word("p0_x");
            return x && before && std::bit_cast<float>(*x) > std::bit_cast<float>(*before) + 10.0f;
        },
        600));
    // A strike of the player's lands: the other participant's meter 1 falls (A's directed move
    // walks up and lands from out of grapple reach).
    stages.push_back(menus_stage(
        "player-strikes", {PlayerInput::A}, true,
        [](const Second& s, const Second& start, const Seen&) {
            const auto meter = s.word("p1_meter"), before = start.word("p1_meter");
            return meter && before && *meter != *before;
        },
        1800));
    // The match is decided (on time, at the short limit): its result flags are set. Nothing is
    // pressed, since Start would pause the match.
    stages.push_back(menus_stage(
        "match-decided", {}, false,
        [](const Second& s, const Second& start, const Seen&) {
            const auto result = s.word("result"), before = start.word("result");
            return result && *result != 0 && (!before || *result != *before);
        },
        7200));
    // Start ends the result display: the play overlay gives way to the front end's.
    stages.push_back(menus_stage("results-closed", {PlayerInput::Start}, true, overlay_changed, 1800));
    // The match's outcome is saved: the save image changed since the player's stages began.
    stages.push_back(menus_stage(
        "save-written", {}, false, [](const Second&, const Second&, const Seen& seen) { return seen.save_changed; },
        1200));
    return stages;
}

std::string last_stage_without_menus(const std::vector<PlayerStage>& stages) {
    std::string last;
    for (const PlayerStage& stage : stages) {
        if (!stage.needs_menus) {
            last = stage.name;
        }
    }
    return last;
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
    current_ = stage;
    start_ = at;
    seen_.drawn = false;
    tap_down_ = true;
    if (current_ >= end_) {
        progress_ = Progress::Passed;
    }
}

void PlayerMatchFollower::on_frame(const Frame& frame) {
    if (attract_.progress() == Progress::Following) {
        attract_.on_frame(frame);
    }
}

void PlayerMatchFollower::on_read_back(bool content) {
    seen_.drawn = seen_.drawn || content;
}

bool PlayerMatchFollower::wants_read_back() const {
    return in_player_stages() && stages_[current_].wants_read_back && !seen_.drawn;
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
    if (stage.reached(second, *start_, seen_)) {
        begin(current_ + 1, second);
        return;
    }
    if (second.vi - std::min(second.vi, start_->vi) > stage.budget_vi) {
        progress_ = Progress::Failed;
        failure_ = "stage " + stage.name +
                   (stage.needs_menus ? " (it needs the menus screens: expected to fail until they land)" : "") +
                   ": not reached within " + std::to_string(stage.budget_vi) + " VI ticks; passed: " + passed_text() +
                   "; last " + last_words();
        return;
    }
    if (stage.tapped) {
        tap_down_ = !tap_down_;
    }
}

std::set<PlayerInput> PlayerMatchFollower::held() const {
    if (!in_player_stages()) {
        return {};
    }
    const PlayerStage& stage = stages_[current_];
    return stage.tapped && !tap_down_ ? std::set<PlayerInput>{} : stage.held;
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

std::string PlayerMatchFollower::last_words() const {
    if (!last_) {
        return "no second line";
    }
    std::string text = "second " + std::to_string(last_->index) + " vi=" + std::to_string(last_->vi);
    for (const char* name : {"mode", "screen", "idle", "overlay", "pad0_held", "pad0_stick", "p0_x"}) {
        const auto it = last_->words.find(name);
        text += std::string(" ") + name + "=" + (it != last_->words.end() ? it->second : "?");
    }
    return text;
}

} // namespace whole_program
