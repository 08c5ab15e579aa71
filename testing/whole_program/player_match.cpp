#include "player_match.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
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

// The pause screen's place on the screen (the entries' column, the arrow's beside it), where the
// HUD's panels stand and where the result card stands: the image's own layout.
constexpr ScreenRegion pause_entries{185, 70, 305, 147};
constexpr ScreenRegion pause_arrows{165, 66, 183, 150};
constexpr ScreenRegion hud_panels{24, 8, 456, 40};
constexpr ScreenRegion result_card{150, 44, 330, 100};

// The f32 bits of 255.0: a commentary panel eased in whole.
constexpr std::uint32_t opaque_alpha = 0x437F0000u;

bool in_match(const Second& s) {
    const auto mode = s.word("mode");
    return mode && *mode == 24;
}
bool word_is(const Second& s, const char* name, std::uint32_t want) {
    const auto v = s.word(name);
    return v && *v == want;
}
// The match clock in seconds.
std::optional<std::uint32_t> clock_seconds(const Second& s) {
    const auto m = s.word("clock_min"), sec = s.word("clock_sec");
    if (!m || !sec) {
        return std::nullopt;
    }
    return *m * 60 + *sec;
}

// The stages of the match's screen while it is played, after the player's strike: Start opens the
// pause screen, whose options are drawn on its panel (brighter than the match before it); a tap
// down moves its cursor to the second option (the arrow's column changes); up takes it back (on the
// pad by its left stick, which the bindings give the D-pad) and A chooses resume. The match goes
// on: its clock runs again (its colon's digit slot drawn), both panels' meters have been drawn (the
// HUD's copies of them are not 0: a panel draws a meter of at least 1), and the HUD's panels, which
// the first pause brings up, are drawn where the match before the pause showed none.
void add_pause_and_hud_stages(std::vector<PlayerStage>& stages) {
    const auto tap = [](std::string name, PlayerInput input, Check reached) {
        PlayerStage s = stage(std::move(name), {input}, std::move(reached));
        s.tapped = true;
        return s;
    };
    const auto paused = [](const Second& s, std::uint32_t cursor) {
        return in_match(s) && word_is(s, "pause_step", 6) && word_is(s, "pause_cursor", cursor);
    };
    stages.push_back(tap("pause-opens", PlayerInput::Start,
                         [paused](const Second& s, const Second&, const PlayerObservations& seen) {
                             return paused(s, 0) && brightened_share(seen.before, seen.now) >= 0.02;
                         }));
    stages.back().references = {{"before-pause", pause_entries}, {"before-hud", hud_panels}};
    stages.back().compares = "before-pause";
    stages.push_back(tap("pause-cursor", PlayerInput::DpadDown,
                         [paused](const Second& s, const Second&, const PlayerObservations& seen) {
                             return paused(s, 1) && changed_share(seen.before, seen.now) >= 0.02;
                         }));
    stages.back().references = {{"cursor-on-first", pause_arrows}};
    stages.back().compares = "cursor-on-first";
    stages.back().picture = true;
    stages.push_back(tap("pause-cursor-back", PlayerInput::DpadStickUp,
                         [paused](const Second& s, const Second&, const PlayerObservations&) { return paused(s, 0); }));
    stages.push_back(
        tap("pause-resumed", PlayerInput::A, [](const Second& s, const Second&, const PlayerObservations&) {
            return in_match(s) && word_is(s, "pause_step", 0) && word_is(s, "flow_state", 2);
        }));
    stages.push_back(stage("hud-shown", {}, [](const Second& s, const Second& start, const PlayerObservations& seen) {
        const auto now = clock_seconds(s), before = clock_seconds(start);
        const auto meters = s.word("hud_meters"), digits = s.word("clock_digits");
        return in_match(s) && word_is(s, "hud_shown", 1) && meters && (*meters & 0xFF00u) != 0 &&
               (*meters & 0x00FFu) != 0 && digits && (*digits & 0xFF00u) == 0x0A00u && now && before &&
               *now > *before && changed_share(seen.before, seen.now) >= 0.4;
    }));
    stages.back().compares = "before-hud";
    stages.back().picture = true;
}

// The result display's card: the match decided, its card eased in whole over the upper screen,
// where the match before the decision showed none. Nothing is pressed: a button ends the display.
PlayerStage result_card_stage() {
    PlayerStage s = stage("result-card", {}, [](const Second& now, const Second&, const PlayerObservations& seen) {
        return in_match(now) && word_is(now, "flow_state", 4) && word_is(now, "card_alpha", opaque_alpha) &&
               changed_share(seen.before, seen.now) >= 0.3;
    });
    s.compares = "before-card";
    s.picture = true;
    s.budget_vi = 600;
    return s;
}

} // namespace

double changed_share(const RegionPixels& before, const RegionPixels& now, int threshold) {
    if (before.rgb.size() != now.rgb.size() || now.rgb.empty()) {
        return 0.0;
    }
    std::size_t changed = 0;
    for (std::size_t i = 0; i < now.rgb.size(); ++i) {
        for (int shift = 0; shift <= 16; shift += 8) {
            const int a = static_cast<int>((before.rgb[i] >> shift) & 0xFF);
            const int b = static_cast<int>((now.rgb[i] >> shift) & 0xFF);
            if (std::abs(a - b) > threshold) {
                ++changed;
                break;
            }
        }
    }
    return static_cast<double>(changed) / static_cast<double>(now.rgb.size());
}

double brightened_share(const RegionPixels& before, const RegionPixels& now, int threshold) {
    if (before.rgb.size() != now.rgb.size() || now.rgb.empty()) {
        return 0.0;
    }
    const auto level = [](std::uint32_t c) {
        return static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3;
    };
    std::size_t brighter = 0;
    for (std::size_t i = 0; i < now.rgb.size(); ++i) {
        if (level(now.rgb[i]) - level(before.rgb[i]) > threshold) {
            ++brighter;
        }
    }
    return static_cast<double>(brighter) / static_cast<double>(now.rgb.size());
}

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
    // A strike of the player's lands: the computer's meter 1 changes (A's directed move walks up
    // and lands from out of grapple reach).
    stages.push_back(tap("player-strikes", PlayerInput::A, [](const Second& s, const Second& start, const Seen&) {
        const auto meter = s.word("p1_meter"), before = start.word("p1_meter");
        return meter && before && *meter != *before;
    }));
    stages.back().budget_vi = 1800;
    stages.back().picture = true;
    add_pause_and_hud_stages(stages);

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
    stages.back().references = {{"before-card", result_card}};
    stages.push_back(result_card_stage());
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
    current_ = stage;
    start_ = at;
    seen_.drawn = false;
    seen_.before = {};
    seen_.now = {};
    references_taken_ = 0;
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

std::optional<ScreenRegion> PlayerMatchFollower::wants_region() const {
    if (!in_player_stages()) {
        return std::nullopt;
    }
    const PlayerStage& stage = stages_[current_];
    if (references_taken_ < stage.references.size()) {
        return stage.references[references_taken_].second;
    }
    const auto it = references_.find(stage.compares);
    if (stage.compares.empty() || it == references_.end()) {
        return std::nullopt;
    }
    return it->second.first;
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
    if (const auto it = references_.find(stage.compares); !stage.compares.empty() && it != references_.end()) {
        seen_.before = it->second.second;
        seen_.now = pixels;
    }
    return false;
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
