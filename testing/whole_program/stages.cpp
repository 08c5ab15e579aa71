/*
 * Turns lines of the text report into Second and Frame records, then feeds them to a state machine
 * that walks through the stages in order. StageFollower::on_second drives it: it stores the
 * second, lets reached() judge the current stage and pass() move on, and finally checks the
 * budgets. What one stage learns, such as the overlay words of the menus and of the demo, is kept
 * in members that later stages compare against. Read-backs and the save check come in from outside
 * and count only from the next on_second. Once the state is Passed or Failed, further seconds
 * change nothing.
 */
#include "stages.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace whole_program {

namespace {

// How far from the ring's centre a participant may stand on either axis: the ring's sides at 265
// and a grapple's reach beyond them.
constexpr float ring_reach = 500.0f;

// Indexed by the numeric value of Stage, so the order here must follow the enum; stage_by_name
// turns the same table round.
constexpr const char* names[stage_count] = {
    "boot",       "power-on",          "menus",         "attract-demo-start", "menus-drawn",
    "demo-match", "front-end-returns", "second-attract"};

// Splits "key=value" tokens after the line's kind and index.
bool split_line(std::string_view line, std::string_view kind, std::uint64_t& index,
                std::map<std::string, std::string>& fields) {
    // The space belongs to the match, so a longer word that merely begins with the kind is
    // refused.
    if (line.substr(0, kind.size() + 1) != std::string(kind) + " ") {
        return false;
    }
    line.remove_prefix(kind.size() + 1);
    const char* end = line.data() + line.size();
    // Parsing stops at the first non-digit: "second 12 vi=720" gives index 12 and leaves " vi=720"
    // as the tail. A space or sign before the digits is an error.
    const auto [rest, error] = std::from_chars(line.data(), end, index);
    if (error != std::errc()) {
        return false;
    }
    std::string_view tail(rest, static_cast<std::size_t>(end - rest));
    while (!tail.empty()) {
        // Line ends count as separators, so a line may be passed in with its "\n" or "\r\n" still
        // on it.
        const std::size_t start = tail.find_first_not_of(" \n\r");
        if (start == std::string_view::npos) {
            break;
        }
        tail.remove_prefix(start);
        // The last token has no separator after it; the npos found then is cut down to the length
        // of the tail.
        const std::size_t stop = std::min(tail.find_first_of(" \n\r"), tail.size());
        const std::string_view token = tail.substr(0, stop);
        tail.remove_prefix(stop);
        // Only the first '=' splits, so "a=b=c" stores "b=c" under "a". A key given twice keeps
        // its last value.
        const std::size_t equals = token.find('=');
        if (equals == std::string_view::npos) {
            fields[std::string(token)] = "";
        } else {
            fields[std::string(token.substr(0, equals))] = std::string(token.substr(equals + 1));
        }
    }
    return true;
}

// The whole text must be a number: a missing key, an empty value, "-", trailing characters or an
// overflow all give nothing, never a partial value.
std::optional<std::uint64_t> number(const std::map<std::string, std::string>& fields, const std::string& key,
                                    int base = 10) {
    const auto it = fields.find(key);
    if (it == fields.end()) {
        return std::nullopt;
    }
    std::string_view text = it->second;
    // from_chars does not accept a "0x" prefix in base 16, so it is taken off first.
    if (base == 16 && text.substr(0, 2) == "0x") {
        text.remove_prefix(2);
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// "participant k is off the ring at (x, z)" when a participant's ground position is not a number or
// lies beyond the ring's reach on either axis.
// A participant's axis from its f32 bits; 0 when the report could not read it.
float axis(const Second& s, std::uint32_t k, const char* name) {
    // The word holds the bit pattern of a float, not an integer to convert: 0x43848000 becomes
    // 265.0.
    const std::optional<std::uint32_t> bits = s.word("p" + std::to_string(k) + name);
    return bits ? std::bit_cast<float>(*bits) : 0.0f;
}

std::optional<std::string> off_the_ring(const Second& s) {
    for (std::uint32_t k = 0; k < 2; ++k) {
        // An axis the report could not read counts as on the ring.
        const float fx = axis(s, k, "_x"), fz = axis(s, k, "_z");
        // Written as a negated "within reach" because comparisons with NaN are false: a NaN axis
        // thus lands here as off the ring, where a plain "greater than" would let it through.
        if (!(std::fabs(fx) <= ring_reach && std::fabs(fz) <= ring_reach)) {
            return "participant " + std::to_string(k) + " is off the ring at (" + std::to_string(fx) + ", " +
                   std::to_string(fz) + ")";
        }
    }
    return std::nullopt;
}

} // namespace

// Indexes the table without a range check, so the stage must be one of the enum's values.
const char* stage_name(Stage stage) {
    return names[static_cast<int>(stage)];
}

std::optional<Stage> stage_by_name(std::string_view name) {
    for (int i = 0; i < stage_count; ++i) {
        if (name == names[i]) {
            return static_cast<Stage>(i);
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> Second::word(const std::string& name) const {
    const auto it = words.find(name);
    // Demands the "0x" that number() treats as optional, so "-" and plain decimals count as
    // unread.
    if (it == words.end() || it->second.substr(0, 2) != "0x") {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> value = number(words, name, 16);
    // number() reads 64 bits; a value such as 0x100000000 is refused here instead of being cut to
    // 0.
    if (!value || *value > 0xFFFFFFFFu) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*value);
}

std::vector<std::uint32_t> Second::values(const std::string& name) const {
    const auto it = words.find(name);
    if (it == words.end()) {
        return {};
    }
    std::vector<std::uint32_t> out;
    std::string_view rest = it->second;
    while (!rest.empty()) {
        const std::size_t slash = std::min(rest.find('/'), rest.size());
        const std::string_view item = rest.substr(0, slash);
        // With no slash left, slash equals the size and slash + 1 would run past the end, which
        // remove_prefix does not allow.
        rest.remove_prefix(std::min(slash + 1, rest.size()));
        if (item == "+") {
            continue;
        }
        // One bad item discards the whole list, so a caller never works with half of a malformed
        // word.
        if (item.size() <= 2 || item.substr(0, 2) != "0x") {
            return {};
        }
        std::uint32_t value = 0;
        const auto [end, error] = std::from_chars(item.data() + 2, item.data() + item.size(), value, 16);
        if (error != std::errc() || end != item.data() + item.size()) {
            return {};
        }
        out.push_back(value);
    }
    return out;
}

// `out` is written only at the end, so a refused line leaves the caller's record as it was.
bool parse_second(std::string_view line, Second& out) {
    std::map<std::string, std::string> fields;
    Second s;
    if (!split_line(line, "second", s.index, fields)) {
        return false;
    }
    const auto vi = number(fields, "vi"), frames = number(fields, "frames"), audio = number(fields, "audio");
    if (!vi || !frames || !audio) {
        return false;
    }
    s.vi = *vi;
    s.frames = *frames;
    s.audio = *audio;
    // The three counts have members of their own; taking them out leaves only the remaining fields
    // in words.
    fields.erase("vi");
    fields.erase("frames");
    fields.erase("audio");
    s.words = std::move(fields);
    out = std::move(s);
    return true;
}

bool parse_frame(std::string_view line, Frame& out) {
    std::map<std::string, std::string> fields;
    Frame f;
    if (!split_line(line, "frame", f.index, fields)) {
        return false;
    }
    // The digest is read as hexadecimal, with or without "0x"; other fields of the line are
    // ignored.
    const auto vi = number(fields, "vi"), digest = number(fields, "digest", 16);
    if (!vi || !digest) {
        return false;
    }
    f.vi = *vi;
    f.digest = *digest;
    out = f;
    return true;
}

StageFollower::StageFollower(Stage through, std::set<Stage> skipped, Budgets budgets)
    : through_(through), skipped_(std::move(skipped)), budgets_(budgets) {
    // The first stage may itself be skipped, and when all stages up to `through` are, the follower
    // is Passed before any second arrives.
    advance_over_skipped();
}

// Skipped stages are not entered in passed_ or passed_frames_. Later stages need what earlier ones
// record: AttractDemoStart compares with the overlay stored by Menus, and DemoMatch and
// SecondAttract with the one stored by AttractDemoStart, so a skipped recorder leaves them
// unreachable.
void StageFollower::advance_over_skipped() {
    while (skipped_.count(current_) != 0 && current_ <= through_) {
        current_ = static_cast<Stage>(static_cast<int>(current_) + 1);
        if (static_cast<int>(current_) >= stage_count) {
            break;
        }
    }
    if (static_cast<int>(current_) >= stage_count || current_ > through_) {
        progress_ = Progress::Passed;
    }
}

// Counted in graphics frames, except for Boot, whose limit is in VI ticks and which on_second
// checks itself. MenusDrawn needs no budget because reached() either passes or fails it at once.
std::uint64_t StageFollower::budget_of(Stage stage) const {
    switch (stage) {
    case Stage::Boot: return budgets_.boot_vi;
    case Stage::PowerOn: return budgets_.power_on;
    case Stage::Menus: return budgets_.menus;
    case Stage::AttractDemoStart: return budgets_.attract;
    case Stage::MenusDrawn: return 0;
    case Stage::DemoMatch: return budgets_.demo_match;
    case Stage::FrontEndReturns: return budgets_.front_end_return;
    case Stage::SecondAttract: return budgets_.second_attract;
    }
    return 0;
}

std::string StageFollower::passed_text() const {
    if (passed_.empty()) {
        return "none";
    }
    std::string text;
    for (Stage stage : passed_) {
        text += (text.empty() ? "" : ", ") + std::string(stage_name(stage));
    }
    return text;
}

std::optional<Stage> StageFollower::last_passed() const {
    if (passed_.empty()) {
        return std::nullopt;
    }
    return passed_.back();
}

std::string StageFollower::last_words() const {
    if (!last_) {
        return "no second line";
    }
    std::string text = "second " + std::to_string(last_->index) + " frames=" + std::to_string(last_->frames);
    for (const char* name : {"mode", "screen", "exit", "overlay", "sub_overlay"}) {
        const auto it = last_->words.find(name);
        // A word the second does not carry is shown as "?".
        text += std::string(" ") + name + "=" + (it != last_->words.end() ? it->second : "?");
    }
    return text;
}

// Uses current_ and last_ as they stand, so it must be called before the stage changes and after
// the failing second is stored.
void StageFollower::fail(const std::string& why) {
    progress_ = Progress::Failed;
    failure_ = "stage " + std::string(stage_name(current_)) + ": " + why + "; passed: " + passed_text() + "; last " +
               last_words();
}

void StageFollower::on_read_back(bool content) {
    ++read_backs_;
    // One read-back with content is enough; later flat ones do not undo it.
    content_seen_ = content_seen_ || content;
}

// Read-backs end at the first one with content or after 20, so a blank window does not keep the
// driver taking pictures.
bool StageFollower::wants_read_back() const {
    return progress_ == Progress::Following && current_ == Stage::AttractDemoStart && !content_seen_ &&
           read_backs_ < 20;
}

// More than a test: it also stores overlays, positions and sets for later seconds and stages, and
// may call fail(). It then returns false, and the loop in on_second stops on the changed progress.
bool StageFollower::reached(const Second& s) {
    const std::optional<std::uint32_t> overlay = s.word("overlay");
    switch (current_) {
    case Stage::Boot: return frames_seen_ > 0 || s.frames > 0;
    case Stage::PowerOn: {
        const auto count = s.word("power_on"), checks = s.word("checks");
        return count && *count >= 1 && checks && *checks != 0 && save_valid_;
    }
    case Stage::Menus: {
        const auto screen = s.word("screen"), idle = s.word("idle");
        if (!screen || *screen != 0 || !idle || !overlay) {
            // The rise must show between neighbouring seconds on screen 0, so leaving the screen
            // or an unread word starts the comparison anew.
            menus_idle_.reset();
            return false;
        }
        // Idle counts 5, 5, 6 pass at the third second; after 6, 2 the smaller count becomes the
        // new base and a 3 passes.
        if (menus_idle_ && *idle > *menus_idle_) {
            menus_overlay_ = overlay;
            return true;
        }
        menus_idle_ = idle;
        return false;
    }
    case Stage::AttractDemoStart:
        // Whatever overlay replaces the menus' one is taken as the play overlay, and the demo's
        // frames are counted from this second.
        if (overlay && menus_overlay_ && *overlay != *menus_overlay_) {
            play_overlay_ = overlay;
            demo_start_frames_ = s.frames;
            return true;
        }
        return false;
    case Stage::MenusDrawn:
        // Judged in the same second that started the demo, when no more read-backs are asked for,
        // so waiting could not help.
        if (!content_seen_) {
            fail(read_backs_ == 0
                     ? "no window read-back was taken while screen 0 ran"
                     : std::to_string(read_backs_) + " window read-backs while screen 0 ran, each one flat colour");
        }
        return content_seen_;
    case Stage::DemoMatch: {
        // Seconds under another overlay add nothing to the match's evidence.
        if (!overlay || !play_overlay_ || *overlay != *play_overlay_) {
            return false;
        }
        std::string positions;
        for (const char* name : {"p0_x", "p0_z", "p1_x", "p1_z"}) {
            const auto it = s.words.find(name);
            positions += it != s.words.end() ? it->second : "?";
        }
        if (!first_positions_) {
            // Compared as text with the first second in play; moved_ stays set even if the
            // participants return to where they began.
            first_positions_ = positions;
        } else if (positions != *first_positions_) {
            moved_ = true;
        }
        if (const std::optional<std::string> off = off_the_ring(s)) {
            fail(*off);
            return false;
        }
        sound_ = sound_ || s.audio > 0;
        // How near the two came on the ground, and whether a meter 1 moved from its first value.
        bool all_read = true;
        for (const char* name : {"p0_x", "p0_z", "p1_x", "p1_z"}) {
            all_read = all_read && s.word(name).has_value();
        }
        // axis() gives 0 for an unread word, which could fake a meeting: one participant at (30,
        // 0) and one unread would seem 30 apart.
        if (all_read) {
            // Participants at (100, 0) and (-20, 50) are 120 and 50 apart on the axes, so 130 in
            // all, just outside strike_reach.
            const float d = std::hypot(axis(s, 0, "_x") - axis(s, 1, "_x"), axis(s, 0, "_z") - axis(s, 1, "_z"));
            closest_ = closest_ ? std::min(*closest_, d) : d;
        }
        for (std::uint32_t k = 0; k < 2; ++k) {
            if (const auto meter = s.word("p" + std::to_string(k) + "_meter")) {
                if (!first_meter_[k]) {
                    first_meter_[k] = meter;
                } else if (*meter != *first_meter_[k]) {
                    meter_changed_ = true;
                }
            }
        }
        for (std::uint32_t k = 0; k < 2; ++k) {
            const std::string slot = "p" + std::to_string(k);
            // Takes the values of all ticks listed in the second, so an action that came and went
            // between two seconds still counts.
            for (const std::uint32_t a : s.values(slot + "_action")) {
                actions_[k].insert(a);
                if (is_paired_action(a)) {
                    paired_.insert(a);
                }
            }
            for (const std::uint32_t c : s.values(slot + "_command")) {
                commands_[k].insert(c);
            }
        }
        // The evidence may have come in different seconds, but the frame minimum must also be met:
        // a demo begun at frame 2000 cannot pass before frame 2300 with the default budget.
        return moved_ && sound_ && acted() && engaged() && s.frames - demo_start_frames_ >= budgets_.demo_frames;
    }
    case Stage::FrontEndReturns: {
        const auto screen = s.word("screen");
        return overlay && menus_overlay_ && *overlay == *menus_overlay_ && screen && *screen == 0;
    }
    case Stage::SecondAttract: return overlay && play_overlay_ && *overlay == *play_overlay_;
    }
    return false;
}

// Each participant left the entrance wait (action 0) for standing (action 1), was seen in an
// action beyond those two, and was given a computer command other than the idle one (0).
bool StageFollower::acted() const {
    // The sets gather the whole match, so order is not checked: actions 0, 1, 65 with commands 0,
    // 3 satisfy a participant, while actions 0, 1 alone do not.
    for (std::uint32_t k = 0; k < 2; ++k) {
        const bool beyond = std::any_of(actions_[k].begin(), actions_[k].end(), [](std::uint32_t a) { return a > 1; });
        const bool commanded =
            std::any_of(commands_[k].begin(), commands_[k].end(), [](std::uint32_t c) { return c != 0; });
        if (actions_[k].count(1) == 0 || !beyond || !commanded) {
            return false;
        }
    }
    return true;
}

bool is_paired_action(std::uint32_t action) {
    static constexpr std::uint32_t paired[] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20,  65,  66,  71,
                                               72, 73, 74, 75, 76, 84, 85, 90, 91, 136, 137, 149, 150};
    return std::find(std::begin(paired), std::end(paired), action) != std::end(paired);
}

std::string StageFollower::paired_text() const {
    std::string text;
    for (const std::uint32_t a : paired_) {
        text += " " + std::to_string(a);
    }
    // The leading space is part of the result, as on_second appends it straight after a colon.
    return text.empty() ? " none" : text;
}

bool StageFollower::engaged() const {
    // Strictly below the reach, so exactly 128 does not count. closest_ is the least distance of
    // the match, so the approach, the meter change and the paired action need not coincide.
    return closest_ && *closest_ < strike_reach && meter_changed_ && !paired_.empty();
}

std::string StageFollower::acted_text() const {
    std::string text;
    for (std::uint32_t k = 0; k < 2; ++k) {
        text += std::string(k == 0 ? "" : "; ") + "participant " + std::to_string(k) + " actions";
        // Sets iterate in ascending order, so the ids are not listed in the order they were seen.
        for (const std::uint32_t a : actions_[k]) {
            text += " " + std::to_string(a);
        }
        text += ", commands";
        for (const std::uint32_t c : commands_[k]) {
            text += " " + std::to_string(c);
        }
    }
    return text;
}

std::optional<std::uint64_t> StageFollower::frames_at(Stage stage) const {
    const auto it = passed_frames_.find(stage);
    if (it == passed_frames_.end()) {
        return std::nullopt;
    }
    return it->second;
}

void StageFollower::pass(const Second& s) {
    passed_.push_back(current_);
    passed_frames_[current_] = s.frames;
    // Restarts the frame budget for the next stage.
    stage_start_frames_ = s.frames;
    // Leaves current_ on the last stage instead of stepping beyond the names table.
    if (current_ == through_ || static_cast<int>(current_) + 1 >= stage_count) {
        progress_ = Progress::Passed;
        return;
    }
    current_ = static_cast<Stage>(static_cast<int>(current_) + 1);
    advance_over_skipped();
}

// Only the count matters, and it takes effect at the next second: it lets Boot pass even when that
// second still reports 0 frames.
void StageFollower::on_frame(const Frame&) {
    ++frames_seen_;
}

void StageFollower::on_second(const Second& s) {
    if (progress_ != Progress::Following) {
        return;
    }
    // The VI count may be far along when the first second arrives, so both the boot and the stall
    // limit are measured from there, not from zero.
    if (!first_vi_) {
        first_vi_ = s.vi;
        last_frame_change_vi_ = s.vi;
    }
    if (s.frames != last_frames_) {
        last_frames_ = s.frames;
        last_frame_change_vi_ = s.vi;
    }
    last_ = s;
    // One second can pass several stages: the demo's start leads straight to MenusDrawn and then
    // to the first look at DemoMatch.
    while (progress_ == Progress::Following && reached(s)) {
        pass(s);
    }
    if (progress_ != Progress::Following) {
        return;
    }
    // Returns before the stall check, whose 1200 ticks by default would otherwise end a slow start
    // long before the 7200 allowed for it.
    if (current_ == Stage::Boot) {
        if (s.vi - *first_vi_ > budgets_.boot_vi) {
            fail("no graphics frame within " + std::to_string(budgets_.boot_vi) + " VI ticks");
        }
        return;
    }
    std::string detail;
    if (current_ == Stage::DemoMatch) {
        detail = std::string(" (participants moved: ") + (moved_ ? "yes" : "no") +
                 ", acted: " + (acted() ? "yes" : "no") + ", sound: " + (sound_ ? "yes" : "no") + ", closest " +
                 (closest_ ? std::to_string(*closest_) : "?") +
                 ", a meter changed: " + (meter_changed_ ? "yes" : "no") + ", paired actions:" + paired_text() + "; " +
                 acted_text() + ")";
    }
    // A frame budget cannot run out when frames stop, so this limit counts VI ticks. With the last
    // new frame at tick 10000 and the default limit, tick 11200 is still accepted and 11201 fails.
    if (s.vi - last_frame_change_vi_ > budgets_.stall_vi) {
        fail("no graphics frame for " + std::to_string(s.vi - last_frame_change_vi_) + " VI ticks" + detail);
    } else if (s.frames - stage_start_frames_ > budget_of(current_)) {
        fail("not reached within " + std::to_string(budget_of(current_)) + " frames" + detail);
    }
}

} // namespace whole_program
