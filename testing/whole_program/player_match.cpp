#include "player_match.h"

#include <algorithm>
#include <bit>

namespace whole_program {

namespace {

constexpr std::uint32_t start_bit = 0x1000;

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

} // namespace

std::vector<PlayerStage> player_match_stages() {
    std::vector<PlayerStage> stages;
    // The window shows screen 0: a read-back is not one flat colour.
    stages.push_back({"screen-0-drawn", {}, false,
                      [](const Second&, const Second&, const PlayerObservations& seen) { return seen.drawn; }, 600,
                      false, true});
    // Start (Return, or the pad's Start) reaches port 0's controller record.
    stages.push_back({"start-held", {PlayerInput::Start}, false,
                      [](const Second& s, const Second&, const PlayerObservations&) {
                          return any_value(s, "pad0_held", [](std::uint32_t v) { return (v & start_bit) != 0; });
                      }});
    // The stick pushed right (L, or the pad's right stick) reaches it too.
    stages.push_back({"stick-held", {PlayerInput::StickRight}, false,
                      [](const Second& s, const Second&, const PlayerObservations&) {
                          return any_value(s, "pad0_stick", [](std::uint32_t v) { return stick_x(v) >= 64; });
                      }});
    // Everything let go: a whole second with no button and the stick centred.
    stages.push_back({"released", {}, false, [](const Second& s, const Second&, const PlayerObservations&) {
                          const auto zero = [](std::uint32_t v) { return v == 0; };
                          return all_values(s, "pad0_held", zero) && all_values(s, "pad0_stick", zero);
                      }});

    // --- The stages that need the menus screens -------------------------------------------------
    // Start on screen 0 opens the menus: another screen, still in the menus' mode.
    stages.push_back({"menu-opens", {PlayerInput::Start}, true,
                      [](const Second& s, const Second&, const PlayerObservations&) {
                          const auto mode = s.word("mode"), screen = s.word("screen");
                          return mode && *mode == 0 && screen && *screen != 0;
                      },
                      600, true});
    // A through the menus' choices starts a match: the overlay of the menus gives way to the play
    // overlay.
    stages.push_back({"match-starts", {PlayerInput::A}, true,
                      [](const Second& s, const Second& start, const PlayerObservations&) {
                          const auto overlay = s.word("overlay"), before = start.word("overlay");
                          return overlay && before && *overlay != *before;
                      },
                      3600, true});
    // The player's participant walks right while the stick is held right.
    stages.push_back({"player-moves", {PlayerInput::StickRight}, false,
                      [](const Second& s, const Second& start, const PlayerObservations&) {
                          const auto x = s.word("p0_x"), before = start.word("p0_x");
                          return x && before && std::bit_cast<float>(*x) > std::bit_cast<float>(*before) + 10.0f;
                      },
                      600, true});
    // The match ends and the front end comes back.
    stages.push_back({"match-ends", {}, false,
                      [](const Second& s, const Second& start, const PlayerObservations&) {
                          const auto overlay = s.word("overlay"), before = start.word("overlay");
                          return overlay && before && *overlay != *before;
                      },
                      10800, true});
    // The match's outcome is saved: the save image changed since the player's stages began.
    stages.push_back({"save-written", {}, false,
                      [](const Second&, const Second&, const PlayerObservations& seen) { return seen.save_changed; },
                      1200, true});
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
                   ": not reached within " + std::to_string(stage.budget_vi) + " VI ticks; passed: " +
                   passed_text() + "; last " + last_words();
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
