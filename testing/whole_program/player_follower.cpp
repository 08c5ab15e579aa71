#include "player_follower.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace whole_program {

namespace {

// The frames a second line shows when the game ran on it: at the slowest the runs meet, about ten
// frames a second on two loaded cores, a line shows ten; a frame the renderer spends seconds over
// leaves the count where it was.
constexpr std::uint64_t frames_of_a_running_line = 3;

// Port 0's record held the buttons of every input of `press` at some tick of the stage.
bool game_took(const std::set<PlayerInput>& press, std::uint32_t buttons) {
    return std::all_of(press.begin(), press.end(), [buttons](PlayerInput input) {
        const std::uint16_t bit = binding_of(input).button;
        return bit == 0 || (buttons & bit) != 0;
    });
}

} // namespace

bool PlayerMatchFollower::valid_through(const std::vector<PlayerStage>& stages, const std::string& through) {
    return std::any_of(stages.begin(), stages.end(), [&](const PlayerStage& s) { return s.name == through; });
}

PlayerMatchFollower::PlayerMatchFollower(std::vector<PlayerStage> stages, const std::string& through, Budgets budgets)
    : attract_(Stage::Menus, {}, budgets), stages_(std::move(stages)), stall_vi_(budgets.stall_vi) {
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
    seen_.buttons = 0;
    pressed_buttons_.reset();
    seen_.before = {};
    seen_.now = {};
    seen_.reads.clear();
    seen_.why.clear();
    references_taken_ = 0;
    compared_ = false;
    reads_taken_ = 0;
    tap_down_ = true;
    lines_ = 0;
    press_made_ = false;
    waited_vi_ = 0;
    stood_vi_ = 0;
    if (current_ >= end_) {
        progress_ = Progress::Passed;
    }
}

void PlayerMatchFollower::on_frame(const Frame& frame) {
    if (attract_.progress() == Progress::Following) {
        attract_.on_frame(frame);
    }
    last_frame_vi_ = frame.vi;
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

std::optional<ScreenRegion> PlayerMatchFollower::wants_region() const {
    if (!in_player_stages()) {
        return std::nullopt;
    }
    const PlayerStage& stage = stages_[current_];
    if (references_taken_ < stage.references.size()) {
        return stage.references[references_taken_].second;
    }
    const auto it = references_.find(stage.compares);
    if (!compared_ && !stage.compares.empty() && it != references_.end()) {
        return it->second.first;
    }
    if (reads_taken_ < stage.reads.size()) {
        return stage.reads[reads_taken_].second;
    }
    return std::nullopt;
}

bool PlayerMatchFollower::on_region(const RegionPixels& pixels) {
    if (!in_player_stages()) {
        return false;
    }
    const PlayerStage& stage = stages_[current_];
    if (references_taken_ < stage.references.size()) {
        const auto& [name, region] = stage.references[references_taken_++];
        references_[name] = {region, pixels};
        return true;
    }
    if (const auto it = references_.find(stage.compares);
        !compared_ && !stage.compares.empty() && it != references_.end()) {
        seen_.before = it->second.second;
        seen_.now = pixels;
        compared_ = true;
        return reads_taken_ < stage.reads.size();
    }
    if (reads_taken_ < stage.reads.size()) {
        PlayerObservations::Read& read = seen_.reads[stage.reads[reads_taken_++].first];
        if (read.first.empty()) {
            read.first = pixels;
        }
        read.last = pixels;
        if (read.all.size() == PlayerObservations::kept_reads) {
            read.all.erase(read.all.begin());
        }
        read.all.push_back(pixels);
        return reads_taken_ < stage.reads.size();
    }
    return false;
}

void PlayerMatchFollower::on_second(const Second& second) {
    compared_ = false; // the compared region and the reads are read again after each line
    reads_taken_ = 0;
    follow_second(second);
    const std::set<PlayerInput> now = held();
    for (const PlayerInput input : taken_) {
        if (now.count(input) == 0) {
            let_go_.insert(input);
        }
    }
}

void PlayerMatchFollower::follow_second(const Second& second) {
    const std::uint64_t previous_vi = last_ ? std::min(last_->vi, second.vi) : second.vi;
    const std::uint64_t previous_frames = last_ ? last_->frames : 0;
    const bool first_line = !last_;
    last_ = second;
    // The picks, once the participant slots hold them: whose colours each figure is told by.
    const std::optional<std::uint32_t> player = second.word("slot0"), computer = second.word("slot1");
    const std::optional<Member> player_member = player ? member_of_character(*player) : std::nullopt;
    const std::optional<Member> computer_member = computer ? member_of_character(*computer) : std::nullopt;
    if (player_member && computer_member) {
        seen_.cast = {*player_member, *computer_member};
    }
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
    for (const std::uint32_t buttons : second.values("pad0_held")) {
        seen_.buttons |= buttons;
        if (pressed_buttons_) {
            *pressed_buttons_ |= buttons;
        }
    }
    // A line on which the game ran (almost) no frame, as when the renderer takes seconds over a
    // frame whose pipelines it builds on a cold shader cache, shows nothing new of the keys: the
    // game read none of them, and port 0's record still shows what it read before (a press let go
    // of meanwhile among it). Such a line leaves the stage as it is, so that a press is held and a
    // rest kept until the game has run with them, and its ticks do not count against the budget;
    // a game that stands for longer than the stall bound fails the run.
    if (!first_line && second.frames < previous_frames + frames_of_a_running_line) {
        stood_vi_ += second.vi - previous_vi;
        waited_vi_ += second.vi - previous_vi;
        if (stood_vi_ > stall_vi_) {
            progress_ = Progress::Failed;
            failure_ = "stage " + stage.name + ": the game ran no frame for " + std::to_string(stood_vi_) +
                       " VI ticks; passed: " + passed_text() + "; last " + last_words();
        }
        return;
    }
    stood_vi_ = 0;
    if (std::exchange(release_line_, false)) {
        return; // a line with nothing held; the press is made again on the next
    }
    // A sequence pressed again is judged once its last press has been let go; one pressed once from
    // the line its last press was held on (this line shows what the press did).
    const std::size_t presses = stage.sequence.size();
    const bool judged = lines_ >= stage.rest_lines + (stage.repeat || presses == 0 ? 2 * presses : 2 * presses - 2);
    if (judged && stage.reached(second, *start_, seen_)) {
        begin(current_ + 1, second);
        return;
    }
    // The game can run so far ahead of the driver that several lines come in one of its passes. A
    // press the driver has not made yet stays due until it has: moving on would let go of a press
    // never made, and with two lines in every pass the press would be skipped for good. The ticks
    // it waits are the driver's, not the game's answer, and do not count against the budget.
    const bool press_waits = step_press() != nullptr && !press_made_;
    if (press_waits) {
        waited_vi_ += second.vi - previous_vi;
    }
    const std::uint64_t elapsed = second.vi - std::min(second.vi, start_->vi);
    if (elapsed - std::min(elapsed, waited_vi_) > stage.budget_vi) {
        progress_ = Progress::Failed;
        const std::string at = reached();
        failure_ = "stage " + stage.name + ": not reached within " + std::to_string(stage.budget_vi) +
                   " VI ticks; the run reached " + (at.empty() ? std::string("no stage") : at) +
                   "; passed: " + passed_text() + "; last " + last_words();
        if (!seen_.why.empty()) {
            failure_ += "; " + seen_.why;
        }
        if (seen_.arms_highest && seen_.arms_lowest) {
            failure_ += "; the player's arms seen from " + std::to_string(*seen_.arms_highest) + " to " +
                        std::to_string(*seen_.arms_lowest) + " of the shirt's height";
        }
        return;
    }
    if (press_waits) {
        return;
    }
    press_made_ = false; // each branch below moves the stage to another line
    if (judged && stage.repeat && !stage.sequence.empty()) {
        lines_ = stage.rest_lines; // pressed again from its first press, on this line
        return;
    }
    // Two lines after the last press was let go it shows in port 0's record even when the report
    // is read a line late; a press it never showed the game never took (let go before its
    // controller read, say): let go for a line, then press again.
    const bool press_due_seen = lines_ >= stage.rest_lines + 2 * presses;
    if (press_due_seen && !stage.repeat && presses != 0 &&
        !game_took(stage.sequence.back(), pressed_buttons_.value_or(0))) {
        lines_ = stage.rest_lines;
        release_line_ = true;
        pressed_buttons_.reset();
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
    if (lines_ < stage.rest_lines || release_line_) {
        return {};
    }
    std::set<PlayerInput> wanted;
    if (!stage.sequence.empty()) {
        if (const std::set<PlayerInput>* press = step_press()) {
            wanted = *press;
        }
    } else if (stage.steer) {
        if (last_) {
            wanted = stage.steer(*last_);
        }
    } else if (!stage.tapped || tap_down_) {
        wanted = stage.held;
    }
    if (brief_pressed_ && frames_ >= brief_press_ticks / 2 && last_frame_vi_ >= brief_from_vi_ + brief_press_ticks) {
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

const std::set<PlayerInput>* PlayerMatchFollower::step_press() const {
    if (!in_player_stages()) {
        return nullptr;
    }
    const PlayerStage& stage = stages_[current_];
    if (stage.sequence.empty() || lines_ < stage.rest_lines || release_line_) {
        return nullptr;
    }
    const std::size_t step = lines_ - stage.rest_lines;
    return step % 2 == 0 && step / 2 < stage.sequence.size() ? &stage.sequence[step / 2] : nullptr;
}

std::set<PlayerInput> PlayerMatchFollower::take_held() {
    std::set<PlayerInput> wanted = held();
    // A key a line let go of since the last take and wanted again is still down: it is let go of on
    // this take and pressed on the next, so that the game sees two presses.
    for (const PlayerInput input : std::exchange(let_go_, {})) {
        wanted.erase(input);
    }
    const auto holds_all = [](const std::set<PlayerInput>& held, const std::set<PlayerInput>& press) {
        return std::includes(held.begin(), held.end(), press.begin(), press.end());
    };
    if (const std::set<PlayerInput>* press = step_press(); press != nullptr && holds_all(wanted, *press)) {
        press_made_ = true;
        // The stage's last press goes down now: from here port 0's record shows whether the game
        // took it (a line before it may still show the press of the stage before).
        const std::vector<std::set<PlayerInput>>& sequence = stages_[current_].sequence;
        if (press == &sequence.back() && !holds_all(taken_, *press)) {
            pressed_buttons_ = 0;
        }
    }
    taken_ = wanted;
    if (!brief_pressed_ && holds_brief(wanted)) {
        brief_pressed_ = true;
        brief_from_vi_ = last_frame_vi_;
        frames_ = 0;
    }
    return wanted;
}

std::set<PlayerInput> PlayerMatchFollower::brief_inputs() const {
    return in_player_stages() ? stages_[current_].brief : std::set<PlayerInput>{};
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

std::string PlayerMatchFollower::reached() const {
    if (attract_.progress() != Progress::Passed) {
        const std::optional<Stage> last = attract_.last_passed();
        return last ? stage_name(*last) : std::string{};
    }
    if (current_ == 0) {
        const std::optional<Stage> last = attract_.last_passed();
        return last ? stage_name(*last) : std::string{};
    }
    return stages_[std::min(current_, stages_.size()) - 1].name;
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
    for (const char* name : {"mode", "screen", "exit", "idle", "state", "fade", "overlay", "pad0_held", "pad0_stick",
                             "p0_x", "p1_x", "p1_meter"}) {
        const auto it = last_->words.find(name);
        text += std::string(" ") + name + "=" + (it != last_->words.end() ? it->second : "?");
    }
    return text;
}

} // namespace whole_program
