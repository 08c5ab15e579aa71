#include "player_match.h"

#include "hud_meters.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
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

using Check = std::function<bool(const Second& now, const Second& start, const PlayerObservations&)>;

PlayerStage stage(std::string name, std::set<PlayerInput> held, Check reached) {
    PlayerStage s;
    s.name = std::move(name);
    s.held = std::move(held);
    s.reached = std::move(reached);
    return s;
}

// A stage of nothing pressed with its own budget.
PlayerStage long_stage(std::string name, Check reached, std::uint64_t budget_vi) {
    PlayerStage s = stage(std::move(name), {}, std::move(reached));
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

// The program's default bindings: the keyboard's keys and the controller's buttons and stick (the
// console's B is the pad's X, the stick the pad's right stick, and the pad's left stick the D-pad).
constexpr PlayerBinding bindings[] = {
    {PlayerInput::Start, "Return", "Return", "down start", "up start", start_bit},
    {PlayerInput::A, "space", "Space", "down a", "up a", 0x8000},
    {PlayerInput::B, "Shift_L", "Left Shift", "down x", "up x", b_bit},
    {PlayerInput::StickUp, "i", "I", "axis righty -32768", "axis righty 0", 0},
    {PlayerInput::StickDown, "k", "K", "axis righty 32767", "axis righty 0", 0},
    {PlayerInput::StickLeft, "j", "J", "axis rightx -32768", "axis rightx 0", 0},
    {PlayerInput::StickRight, "l", "L", "axis rightx 32767", "axis rightx 0", 0},
    {PlayerInput::DpadUp, "w", "W", "down dpup", "up dpup", 0x0800},
    {PlayerInput::DpadDown, "s", "S", "down dpdown", "up dpdown", 0x0400},
    {PlayerInput::DpadLeft, "a", "A", "down dpleft", "up dpleft", 0x0200},
    {PlayerInput::DpadRight, "d", "D", "down dpright", "up dpright", 0x0100},
    {PlayerInput::DpadStickUp, "w", "W", "axis lefty -32768", "axis lefty 0", 0x0800},
    {PlayerInput::CDown, "Down", "Down arrow", "down b", "up b", 0x0004},
};

// The pause screen's place on the screen (the entries' column, the arrow's beside it), where the
// HUD's panels stand and where the result card stands: the image's own layout.
constexpr ScreenRegion pause_entries{185, 70, 305, 147};
constexpr ScreenRegion pause_arrows{165, 66, 183, 150};
constexpr ScreenRegion hud_panels{24, 8, 456, 40};
constexpr ScreenRegion result_card{150, 44, 330, 100};
// Where the rules screen draws the time limit's values while it is edited, and the ring's mat and
// apron in the introduction before the match.
constexpr ScreenRegion time_limit_values{72, 96, 408, 149};
constexpr ScreenRegion introduction_ring{48, 139, 432, 204};
// Where the start screen writes MATCH and TITLE on its two buttons.
constexpr ScreenRegion start_match_text{208, 80, 272, 96};
constexpr ScreenRegion start_title_text{208, 144, 272, 160};
// The HUD's two-panel layout: the labels at the right of the left panel (the player's, PLAYER) and
// of the right one (the computer's, CPU), and the top middle between them, where the four-panel
// layout has panels and the two-panel one none.
constexpr ScreenRegion hud_middle{160, 4, 320, 40};
// The result display's card: under its title, the outcome (DRAW).
constexpr ScreenRegion result_card_outcome{198, 74, 282, 94};
// The result display's name panel: the rows just above its band and the band's first rows.
constexpr ScreenRegion name_panel_edge{150, 172, 330, 184, 1};
// The picks' first member tile (its name) and the prompt at the bottom right (A: PICK).
constexpr ScreenRegion pick_first_name{44, 28, 98, 48};
constexpr ScreenRegion pick_prompt{380, 206, 446, 224};
// The ring with the participants on it.
constexpr ScreenRegion ring_area{30, 60, 450, 225};
// Second lines of the mirror match's start whose reads of the ring must each show both figures.
constexpr std::size_t figures_shown_reads = 4;
// The share of a region's samples that must differ from its picture before (by more than 48 in a
// channel) for a menu's value or the introduction's ring to count as drawn.
constexpr double drawn_share = 0.1;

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

// The ring's far side (+z, away from the match's camera): the ring's square reaches 250 out, and the
// player's participant walked up to it stands against its edge short of that; the ring side's band
// reaches the side line 265, where a participant stepped down from it stands on the floor.
constexpr float far_edge = 225.0f;
constexpr float ring_edge = 250.0f;
// The action of a participant's zone change out of the ring and down from the ring side.
constexpr std::uint32_t zone_change_action = 119;
// Second lines between two taps of C-down while the stepped-down way waits for one to be taken.
constexpr std::uint64_t step_tap_lines = 3;

// The result flags of a match the computer (slot 1) won over the player (slot 0): their winner
// and loser bits, without the flag of a decision on time.
bool computer_won(std::uint32_t result) {
    return (result & 0x0002u) != 0 && (result & 0x0010u) != 0 && (result & 0x4000u) == 0;
}

std::optional<float> word_float(const Second& s, const char* name) {
    const auto v = s.word(name);
    return v ? std::optional<float>(std::bit_cast<float>(*v)) : std::nullopt;
}

// The README's step down: W held until the player's participant stands against the ring's far
// edge (let go for a line and held again while it does not get on, as a player does when the
// computer's participant holds it), then, with W still held, C-down tapped: out onto the ring
// side, and again: down onto the floor outside, where the match is decided at once for the
// computer. The result display then shows the decided match's card and the name panel.
std::vector<PlayerStage> stepped_down_stages(const DecidedClock& decided) {
    using P = PlayerInput;
    std::vector<PlayerStage> stages;
    // The player's z when W was last seen to get it on, and the lines since: a walk that has not got
    // on for two lines is let go for one and held again. The inputs are chosen once a line.
    struct Walk {
        std::optional<std::uint64_t> line;
        std::set<PlayerInput> inputs;
        std::optional<float> z;
        int still = 0;
    };
    auto walk = std::make_shared<Walk>();
    stages.push_back(stage("player-to-far-edge", {}, [](const Second& s, const Second&, const PlayerObservations&) {
        const auto z = word_float(s, "p0_z");
        return z && *z >= far_edge;
    }));
    stages.back().steer = [walk](const Second& s) -> std::set<PlayerInput> {
        if (walk->line == s.index) {
            return walk->inputs;
        }
        walk->line = s.index;
        const auto z = word_float(s, "p0_z");
        walk->inputs = {P::DpadUp};
        if (!z || !walk->z || *z >= *walk->z + 2.0f || walk->still < 0) {
            walk->z = z;
            walk->still = 0;
        } else if (++walk->still >= 2) {
            walk->still = -1; // let go for this line
            walk->inputs.clear();
        }
        return walk->inputs;
    };
    stages.back().budget_vi = 3600;
    // W held, C-down tapped on every few lines from the stage's second until the step it makes shows.
    const auto tapping = [](std::shared_ptr<std::optional<std::uint64_t>> first) {
        return [first](const Second& s) -> std::set<PlayerInput> {
            if (!*first) {
                *first = s.index;
            }
            return (s.index - **first) % step_tap_lines == 1 ? std::set<PlayerInput>{P::DpadUp, P::CDown}
                                                             : std::set<PlayerInput>{P::DpadUp};
        };
    };
    // Out of the ring: the zone change's action (119), the player past the ring's square, or the
    // match already decided (on a host that runs fewer of the game's frames a second, one tap may
    // take the participant down to the floor at once).
    stages.push_back(stage("player-steps-out", {}, [](const Second& s, const Second&, const PlayerObservations&) {
        const auto z = word_float(s, "p0_z");
        const auto result = s.word("result");
        return any_value(s, "p0_action", [](std::uint32_t a) { return a == zone_change_action; }) ||
               (z && *z > ring_edge) || (result && computer_won(*result));
    }));
    stages.back().steer = tapping(std::make_shared<std::optional<std::uint64_t>>());
    stages.back().brief = {P::CDown};
    stages.back().budget_vi = 1800;
    stages.back().picture = true;
    // Decided at once for the computer: its winner bit and the player's loser bit, not on time.
    stages.push_back(
        stage("player-steps-down", {}, [decided](const Second& s, const Second&, const PlayerObservations&) {
            const auto result = s.word("result");
            if (in_match(s) && result && computer_won(*result)) {
                *decided = clock_seconds(s);
                return true;
            }
            return false;
        }));
    stages.back().steer = tapping(std::make_shared<std::optional<std::uint64_t>>());
    stages.back().brief = {P::CDown};
    stages.back().budget_vi = 1800;
    // The result display: the camera's shot of the decided participant, the card's title MATCH OVER
    // (yellow) over it, and the name panel with its name. Nothing is pressed: a button ends it.
    stages.push_back(stage("decided-display", {}, [](const Second& s, const Second&, const PlayerObservations& seen) {
        const auto result = s.word("result");
        return in_match(s) && word_is(s, "flow_state", 4) && result && computer_won(*result) &&
               text_line(seen, "card-title", yellow_text, 0.6) && name_panel_shown(seen);
    }));
    stages.back().reads = {
        {"card-title", result_card_title}, {"name-edge", name_panel_edge}, {"name", name_panel_text}};
    stages.back().picture = true;
    return stages;
}

using Seen = PlayerObservations;
using P = PlayerInput;

// --- The stages of the player's run, a function per part of the way --------------------------------
// Each step of the README's way a person takes: one press (a second line after the screen has come
// on, as a person waits for it), then the check, which the one press must bring about within the
// budget.
Check on_screen(std::uint32_t want) {
    return [want](const Second& s, const Second&, const Seen&) {
        const auto screen = s.word("screen"), exit = s.word("exit");
        return screen && *screen == want && exit && *exit == 0;
    };
}
Check focus_on(const char* word, std::uint32_t screen_want, std::uint32_t want) {
    return [word, screen_want, want](const Second& s, const Second&, const Seen&) {
        const auto screen = s.word("screen"), focus = s.word(word);
        return screen && *screen == screen_want && focus && *focus == want;
    };
}
// The README's words for the stage just added: the screen and what it shows ("" as the row before),
// and what its keys do.
void way(std::vector<PlayerStage>& stages, std::string screen, std::string shows, std::string does) {
    PlayerStage& s = stages.back();
    s.way = true;
    s.way_screen = std::move(screen);
    s.way_shows = std::move(shows);
    s.way_does = std::move(does);
}
void press(std::vector<PlayerStage>& stages, std::string name, P input, Check reached) {
    PlayerStage s = stage(std::move(name), {}, std::move(reached));
    s.sequence = {{input}};
    s.rest_lines = 1;
    stages.push_back(std::move(s));
}
PlayerStage tap(std::string name, P input, Check reached) {
    PlayerStage s = stage(std::move(name), {input}, std::move(reached));
    s.tapped = true;
    return s;
}

// The keys reach the game before the way begins.
void add_keys_seen(std::vector<PlayerStage>& stages) {
    const auto zero = [](std::uint32_t v) { return v == 0; };
    // The window shows screen 0: a read-back is not one flat colour.
    stages.push_back(
        stage("screen-0-drawn", {}, [](const Second&, const Second&, const Seen& seen) { return seen.drawn; }));
    stages.back().wants_read_back = true;
    // The keys reach port 0's controller record on screen 0, where neither does anything: the stick
    // pushed right (L, or the pad's right stick), then B (Left Shift, or the pad's X: the bindings
    // are not the pad's own names).
    stages.push_back(stage("stick-held", {P::StickRight}, [](const Second& s, const Second&, const Seen&) {
        return any_value(s, "pad0_stick", [](std::uint32_t v) { return stick_x(v) >= 64; });
    }));
    stages.push_back(stage("b-held", {P::B}, [](const Second& s, const Second&, const Seen&) {
        return any_value(s, "pad0_held", [](std::uint32_t v) { return (v & b_bit) != 0; });
    }));
    // Everything let go: a whole second with no button and the stick centred.
    stages.push_back(stage("released", {}, [zero](const Second& s, const Second&, const Seen&) {
        return all_values(s, "pad0_held", zero) && all_values(s, "pad0_stick", zero);
    }));
}

// The way through the menus, from screen 0 to the confirmation's hand-off to the introduction.
void add_way_through_menus(std::vector<PlayerStage>& stages, bool kept, Picks picks) {
    // Start on screen 0 opens the start screen; the press was seen in port 0's record.
    // The window shows the start screen's two buttons with their words.
    press(stages, "menu-opens", P::Start, [](const Second& s, const Second& start, const Seen& seen) {
        const RegionPixels* match = last_read(seen, "start-match");
        const RegionPixels* title = last_read(seen, "start-title");
        const auto text = [](const RegionPixels* p) {
            return p != nullptr && colour_share(*p, light_text) >= 0.04 && colour_span(*p, light_text) >= 0.6;
        };
        return on_screen(1)(s, start, seen) && (seen.buttons & start_bit) != 0 && text(match) && text(title);
    });
    way(stages, "title screen", "two pictures", "the start screen");
    stages.back().picture = true;
    stages.back().reads = {{"start-match", start_match_text}, {"start-title", start_title_text}};
    // A on the start screen's MATCH, the mode menu's singles, the first grade, the controllers'
    // option (player 1 against the computer) and the record list's no record leads to the pick.
    press(stages, "screen-4", P::A, on_screen(4));
    way(stages, "start screen", "MATCH and TITLE, the cursor (drawn bright) on MATCH",
        "a one-on-one match: the mode menu");
    press(stages, "screen-2", P::A, on_screen(2));
    way(stages, "mode menu", "SINGLES", "the grade");
    press(stages, "screen-3", P::A, on_screen(3));
    way(stages, "grade", "GRADE 1 to GRADE 4, the cursor on GRADE 1", "the controllers");
    press(stages, "screen-9", P::A, on_screen(9));
    way(stages, "controllers", "1P VS CPU", "player 1 against the computer: the record list");
    press(stages, "screen-19", P::A, on_screen(19));
    way(stages, "record list", "NO RECORD", "no record: your participant");
    // The player's pick shows the member's figure: looked at for a few seconds, then A. The window
    // shows the first member's name as high as other texts (not squeezed into a sliver) and the
    // prompt A: PICK at the bottom right (not a stray character).
    stages.push_back(stage("pick-shown", {}, [](const Second& s, const Second& start, const Seen& seen) {
        const RegionPixels* name = last_read(seen, "pick-name");
        const RegionPixels* prompt = last_read(seen, "pick-prompt");
        return on_screen(19)(s, start, seen) && name != nullptr && colour_height(*name, light_text) >= 0.28 &&
               prompt != nullptr && colour_span(*prompt, light_text) >= 0.6;
    }));
    stages.back().reads = {{"pick-name", pick_first_name}, {"pick-prompt", pick_prompt}};
    stages.back().rest_lines = 3;
    stages.back().picture = true;
    if (picks == Picks::Mirror) {
        // The player picks the second member too: the cursor down to it first.
        press(stages, "own-pick-second", P::DpadDown, focus_on("own_pick_focus", 19, 1));
    }
    press(stages, "screen-20", P::A, on_screen(20));
    way(stages, "your participant",
        "PLAYER at the top right, the members' names at the left, the focused one's figure, name and record",
        "picks the first member: the computer's participant");
    // The computer's pick: down to the second member, A.
    press(stages, "opponent-focused", P::DpadDown, focus_on("pick_focus", 20, 1));
    way(stages, "the computer's participant", "the same, CPU at the top right", "the cursor to the second member");
    press(stages, "screen-17", P::A, on_screen(17));
    way(stages, "", "", "picks it: the rules");
    // The rules: up to the time limit; A opens it (its values drawn where the row stands, the
    // other rows fading out); a tap up steps it to its short value (a held up would step it on
    // every auto-repeat); A keeps it; down to the last node; Start.
    press(stages, "rules-top", P::DpadUp, focus_on("rules_focus", 17, 0));
    way(stages, "rules", "TIME NONE (on a kept data folder TIME 1:00) and eleven RULE - rows, the cursor on START",
        "the cursor to TIME");
    // On a kept data folder the rules come back as the last match left them: TIME 1:00.
    press(stages, "time-limit-open", P::A, [kept](const Second& s, const Second&, const Seen& seen) {
        const auto edit = s.word("rules_edit"), value = s.word("rules_value");
        return changed_share(seen.before, seen.now, 48) > drawn_share && edit && *edit == 1 && value &&
               *value == (kept ? 1u : 0u);
    });
    way(stages, "", "",
        "opens TIME: its values, NONE bright (the value being set) and 1:00 under it; on a kept data "
        "folder 1:00, the last match's, is bright already");
    stages.back().references = {{"before-time-edit", time_limit_values}};
    stages.back().compares = "before-time-edit";
    stages.back().picture = true;
    press(stages, "time-limit-value", P::DpadUp, [](const Second& s, const Second&, const Seen&) {
        const auto edit = s.word("rules_edit"), value = s.word("rules_value");
        return edit && *edit == 1 && value && *value == 1;
    });
    way(stages, "", "",
        "1:00 bright (each tap steps once between NONE and 1:00, and a W held on steps again: tap "
        "once more if NONE is bright)");
    stages.back().new_folder_only = true;
    stages.back().brief = {P::DpadUp};
    stages.back().picture = true;
    // A person's tap steps the value once. The driver's tap, let go by the frames it sees, may reach
    // a loaded machine's event pump together with its release (no step) or hang on into the
    // auto-repeat (two): it is tapped again until the value is the short one.
    stages.back().repeat = true;
    stages.back().budget_vi = 2400;
    press(stages, "time-limit-set", P::A, [](const Second& s, const Second&, const Seen&) {
        const auto screen = s.word("screen"), edit = s.word("rules_edit"), value = s.word("time_rule");
        return screen && *screen == 17 && edit && *edit != 1 && value && *value == 1;
    });
    way(stages, "", "", "keeps it: TIME 1:00");
    press(stages, "rules-done", P::DpadDown, focus_on("rules_focus", 17, 12));
    way(stages, "", "", "the cursor to START");
    press(stages, "screen-18", P::Start, on_screen(18));
    way(stages, "", "", "the confirmation");
    // The confirmation: A confirms the player, and the same press takes the prompt's action, which
    // hands the played match over to sub-overlay A's introduction (GameModeWord 18), with screen 33
    // to come back to.
    press(stages, "hand-off", P::A, [](const Second& s, const Second&, const Seen&) {
        const auto screen = s.word("screen"), mode = s.word("mode");
        return screen && *screen == 33 && mode && *mode == 18;
    });
    way(stages, "confirmation", "1P, 1 ON 1 and the time limit, <1:00>", "confirms the player: the introduction");
    stages.back().references = {{"before-introduction", introduction_ring}};
}

// The introduction, passed by Start, and the match's start.
void add_introduction(std::vector<PlayerStage>& stages) {
    // The introduction's first picture: a cycle state (2-21) faded in, the ring drawn where the
    // confirmation showed none.
    stages.push_back(stage("introduction", {}, [](const Second& s, const Second&, const Seen& seen) {
        const auto fade = s.word("fade");
        return changed_share(seen.before, seen.now, 48) > drawn_share && fade && *fade == 0 &&
               all_values(s, "state", [](std::uint32_t v) { return v >= 2 && v <= 21; });
    }));
    stages.back().compares = "before-introduction";
    stages.back().picture = true;
    stages.back().budget_vi = 900;
    // Start passes the introduction: the roster call (states 22-26) comes on.
    press(stages, "introduction-passed", P::Start, [](const Second& s, const Second&, const Seen&) {
        const auto mode = s.word("mode");
        return any_value(s, "state", [](std::uint32_t v) { return v >= 22 && v <= 26; }) || (mode && *mode == 24);
    });
    way(stages, "introduction",
        "left to run: the ring; the computer's participant walking to its middle; the computer's at the right "
        "while the player's walks in beside it, both side by side; then, after 30 to 50 seconds, the roster call",
        "the roster call: both participants side by side and their names; the match follows by itself");
    // The roster call ends by itself: the 3D mode runs (GameModeWord 24) with its overlay.
    stages.push_back(stage("match-starts", {}, [](const Second& s, const Second& start, const Seen&) {
        const auto mode = s.word("mode"), overlay = s.word("overlay"), before = start.word("overlay");
        return mode && *mode == 24 && overlay && before && *overlay != *before;
    }));
    stages.back().budget_vi = 1800;
}

// The player's participant walked up to the computer's, and its strike.
void add_walk_and_strike(std::vector<PlayerStage>& stages) {
    // The player's participant walks right while the D-pad is held right (the participants walk on
    // the D-pad, not the stick).
    stages.push_back(stage("player-moves", {P::DpadRight}, [](const Second& s, const Second& start, const Seen&) {
        const auto x = s.word("p0_x"), before = start.word("p0_x");
        return x && before && std::bit_cast<float>(*x) > std::bit_cast<float>(*before) + 10.0f;
    }));
    way(stages, "match", "the ring and the two participants, the player's on the left", "walks right");
    // On toward the computer until it is near enough for A's directed move.
    stages.push_back(stage("player-near", {P::DpadRight}, [](const Second& s, const Second&, const Seen&) {
        const auto d = ground_distance(s);
        return d && *d < near_distance;
    }));
    stages.back().budget_vi = 1800;
    way(stages, "", "", "on, up to the computer's participant");
    // Back to the ring's left half: the computer, which may have gone to the ring side meanwhile
    // (its strikes and grapples push it there, and it fights from there while the player stands
    // near), follows the player away from it.
    stages.push_back(stage("player-centres", {P::DpadLeft}, [](const Second& s, const Second&, const Seen&) {
        const auto x = s.word("p0_x");
        return x && std::bit_cast<float>(*x) < 0.0f;
    }));
    stages.back().budget_vi = 1800;
    way(stages, "", "", "back to the ring's left half, away from the ring side");
    // Until the two stand within a strike's reach of each other with the computer away from the
    // ring's edge (a strike at the ring side knocks it out of the ring, where the count decides the
    // match at once): the computer comes up to the player when it walks up to grapple or strike, and
    // while it stands off, the player steps up to it in short taps. A tap moves the player a short way,
    // and it taps only while the computer stands away from the edge, so as not to drive it there.
    const auto computer_away_from_edge = [](const Second& s) {
        const auto x1 = s.word("p1_x"), z1 = s.word("p1_z");
        return x1 && z1 && std::fabs(std::bit_cast<float>(*x1)) < away_from_edge &&
               std::fabs(std::bit_cast<float>(*z1)) < away_from_edge;
    };
    stages.push_back(
        stage("player-in-reach", {}, [computer_away_from_edge](const Second& s, const Second&, const Seen&) {
            const auto d = ground_distance(s);
            return d && *d < strike_distance && computer_away_from_edge(s);
        }));
    stages.back().steer = [computer_away_from_edge](const Second& s) -> std::set<PlayerInput> {
        const auto d = ground_distance(s);
        const auto x0 = s.word("p0_x"), x1 = s.word("p1_x");
        if (!d || *d < strike_distance || !x0 || !x1 || !computer_away_from_edge(s)) {
            return {};
        }
        return {std::bit_cast<float>(*x1) > std::bit_cast<float>(*x0) ? P::DpadRight : P::DpadLeft};
    };
    stages.back().brief = {P::DpadLeft, P::DpadRight};
    stages.back().budget_vi = 1800;
    stages.back().wants_figure = true;
    way(stages, "", "",
        "waits for the computer's participant to come within reach, stepping up to it while it stands off");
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
    way(stages, "", "", "strikes, until one lands");
}

// The pause screen opened, its cursor moved and resume chosen; then the HUD.
void add_pause_and_hud(std::vector<PlayerStage>& stages) {
    // The pause screen: Start opens it, its options drawn on its panel (brighter than the match
    // before it); down moves its cursor to the second option (the arrow's column changes); up takes
    // it back (on the pad by its left stick, which the bindings give the D-pad) and A chooses
    // resume.
    const auto paused = [](const Second& s, std::uint32_t cursor) {
        return in_match(s) && word_is(s, "pause_step", 6) && word_is(s, "pause_cursor", cursor);
    };
    // The ribbon's calls are on (the pause screen's TEXT ON): a one-on-one match shows them.
    press(stages, "pause-opens", P::Start, [paused](const Second& s, const Second&, const Seen& seen) {
        return paused(s, 0) && word_is(s, "text_on", 1) && brightened_share(seen.before, seen.now) >= 0.02;
    });
    stages.back().references = {{"before-pause", pause_entries}, {"before-hud", hud_panels}};
    stages.back().compares = "before-pause";
    way(stages, "", "", "pauses: the pause screen");
    press(stages, "pause-cursor", P::DpadDown, [paused](const Second& s, const Second&, const Seen& seen) {
        return paused(s, 1) && changed_share(seen.before, seen.now) >= 0.02;
    });
    stages.back().references = {{"cursor-on-first", pause_arrows}};
    stages.back().compares = "cursor-on-first";
    stages.back().picture = true;
    way(stages, "pause screen",
        "RESUME, RESTART and QUIT, the switches HUD, TEXT and REPLAY, the yellow arrow at RESUME",
        "the arrow to RESTART");
    press(stages, "pause-cursor-back", P::DpadStickUp,
          [paused](const Second& s, const Second&, const Seen&) { return paused(s, 0); });
    way(stages, "", "", "the arrow back to RESUME");
    press(stages, "pause-resumed", P::A, [](const Second& s, const Second&, const Seen&) {
        return in_match(s) && word_is(s, "pause_step", 0) && word_is(s, "flow_state", 2);
    });
    way(stages, "", "", "resumes the match");
    // The match goes on: its clock runs again (its colon's digit slot drawn), both panels' meters
    // have been drawn (the HUD's copies of them are not 0: a panel draws a meter of at least 1), and
    // the HUD's panels, which the first pause brings up, are drawn where the match before the pause
    // showed none.
    // The HUD is the two-panel one (its participant count 2), its labels PLAYER and CPU where they
    // belong and nothing between them; the clock's digits change in the window, and both
    // participants are there, each in its colours. The strike that landed before the pause has moved
    // the bars off their rest (it lifts the striker's meter and takes from the struck one's).
    stages.push_back(stage("hud-shown", {}, [](const Second& s, const Second& start, const Seen& seen) {
        const auto now = clock_seconds(s), before = clock_seconds(start);
        const auto meters = s.word("hud_meters"), digits = s.word("clock_digits");
        constexpr std::uint32_t both_resting = hud_resting_meter << 8 | hud_resting_meter;
        return in_match(s) && word_is(s, "hud_shown", 1) && word_is(s, "hud_count", 2) && meters &&
               (*meters & 0xFF00u) != 0 && (*meters & 0x00FFu) != 0 && *meters != both_resting && digits &&
               (*digits & 0xFF00u) == 0x0A00u && now && before && *now > *before &&
               changed_share(seen.before, seen.now) >= 0.4 && two_panels_shown(seen) && clock_changed(seen) &&
               both_figures_shown(seen);
    }));
    stages.back().compares = "before-hud";
    stages.back().reads = {{"hud-left-label", hud_left_label},
                           {"hud-right-label", hud_right_label},
                           {"hud-middle", hud_middle},
                           {"clock", clock_digits},
                           {"ring", ring_area}};
    stages.back().budget_vi = 1200;
    stages.back().picture = true;
    way(stages, "match",
        "the clock at the bottom and now the participants' panels at the top, PLAYER (blue) at the left "
        "and CPU (red) at the right, each with its meter's bar",
        "the match goes on, its clock running");
}

// The match's end, the results and the save, and the way back to the title screen.
void add_match_end(std::vector<PlayerStage>& stages, const DecidedClock& decided) {
    // The overlay word differs from the one when the stage began.
    const auto overlay_changed = [](const Second& s, const Second& start, const Seen&) {
        const auto overlay = s.word("overlay"), before = start.word("overlay");
        return overlay && before && *overlay != *before;
    };
    // The match is decided (on time, at the short limit): its result flags are set. Nothing is
    // pressed, since Start would pause the match.
    stages.push_back(long_stage(
        "match-decided",
        [decided](const Second& s, const Second& start, const Seen&) {
            const auto result = s.word("result"), before = start.word("result");
            if (result && *result != 0 && (!before || *result != *before)) {
                *decided = clock_seconds(s);
                return true;
            }
            return false;
        },
        14400));
    way(stages, "", "", "after one minute the match is decided on time: the result display");
    stages.back().references = {{"before-card", result_card}};
    // The result display's card: eased in whole over the upper screen, where the match before the
    // decision showed none. Nothing is pressed: a button ends the display.
    // The match was decided on time (result flag 0x4000), and the card reads so: its yellow title
    // (TIME UP) over its grey outcome (DRAW), each a line across the card.
    stages.push_back(stage("result-card", {}, [](const Second& s, const Second&, const Seen& seen) {
        const auto result = s.word("result");
        return in_match(s) && word_is(s, "flow_state", 4) && word_is(s, "card_alpha", opaque_alpha) && result &&
               (*result & 0x4000u) != 0 && changed_share(seen.before, seen.now) >= 0.3 &&
               text_line(seen, "card-title", yellow_text, 0.6) && text_line(seen, "card-outcome", grey_text, 0.6);
    }));
    stages.back().compares = "before-card";
    stages.back().reads = {{"card-title", result_card_title}, {"card-outcome", result_card_outcome}};
    stages.back().picture = true;
    // Start once ends the result display, its card in whole: the play overlay gives way to the
    // front end's.
    press(stages, "results-closed", P::Start, overlay_changed);
    stages.back().budget_vi = 1800;
    way(stages, "result display", "its card over the ring: TIME UP over DRAW", "closes it: the results screen");
    // The match's outcome is saved: the save image changed since the player's stages began.
    // The results screen's match card shows the outcome the game keeps: the match's time over how it
    // was decided, read in the image's font between the card's brackets.
    stages.push_back(long_stage(
        "save-written",
        [decided](const Second& s, const Second&, const Seen& seen) {
            const bool card = results_card_reads_outcome(s, seen, decided);
            if (!seen.save_changed) {
                seen.why += "; the save image not changed";
            }
            return card && seen.save_changed;
        },
        1200));
    stages.back().picture = true; // the results screen
    stages.back().reads = {{"results-time", results_card_time}, {"results-decision", results_card_decision}};
    // A on the results' continue node answers the start screen; down to TITLE and A: the title
    // screen.
    press(stages, "back-to-start", P::A, on_screen(1));
    stages.back().budget_vi = 1200;
    way(stages, "results screen", "MATCH OVER, CONTINUE and the match card: the names, the time, TIME UP, the marks",
        "the start screen (the outcome is saved by then)");
    press(stages, "title-focused", P::DpadDown, [](const Second& s, const Second&, const Seen&) {
        const auto screen = s.word("screen"), focus = s.word("start_focus");
        return screen && *screen == 1 && focus && *focus == 1;
    });
    way(stages, "start screen", "MATCH and TITLE", "the cursor to TITLE");
    press(stages, "back-to-title", P::A, on_screen(0));
    way(stages, "", "", "the title screen");
}

} // namespace

const PlayerBinding& binding_of(PlayerInput input) {
    for (const PlayerBinding& b : bindings) {
        if (b.input == input) {
            return b;
        }
    }
    return bindings[0];
}

std::vector<PlayerStage> player_match_stages(DataFolder folder, MatchEnd end, Picks picks) {
    const bool kept = folder == DataFolder::Kept;
    const DecidedClock decided = std::make_shared<std::optional<std::uint32_t>>();
    std::vector<PlayerStage> stages;
    add_keys_seen(stages);
    add_way_through_menus(stages, kept, picks);
    add_introduction(stages);
    if (picks == Picks::Mirror) {
        // Both figures in the ring, in the one member's colours, on a few second lines of the match.
        // The match fades in from the roster call: the last reads, once the ring is drawn.
        stages.push_back(stage("figures-shown", {}, [](const Second&, const Second&, const Seen& seen) {
            const auto it = seen.reads.find("ring");
            if (it == seen.reads.end() || it->second.all.size() < figures_shown_reads) {
                return false;
            }
            Seen last = seen;
            std::vector<RegionPixels>& reads = last.reads["ring"].all;
            reads.erase(reads.begin(), reads.end() - static_cast<std::ptrdiff_t>(figures_shown_reads));
            const bool shown = both_figures_shown(last);
            seen.why = last.why;
            return shown;
        }));
        stages.back().reads = {{"ring", ring_area}};
        stages.back().budget_vi = 900;
        stages.back().picture = true;
    }
    add_walk_and_strike(stages);
    add_pause_and_hud(stages);
    add_match_end(stages, decided);
    if (end == MatchEnd::SteppedDown) {
        const auto named = [&stages](const char* name) {
            return std::find_if(stages.begin(), stages.end(), [name](const PlayerStage& s) { return s.name == name; });
        };
        const auto from = stages.erase(named("player-moves"), std::next(named("result-card")));
        std::vector<PlayerStage> step_down = stepped_down_stages(decided);
        stages.insert(from, std::make_move_iterator(step_down.begin()), std::make_move_iterator(step_down.end()));
    }
    if (kept) {
        std::erase_if(stages, [](const PlayerStage& s) { return s.new_folder_only; });
    }
    return stages;
}

std::string player_way_table(const std::vector<PlayerStage>& stages) {
    const auto keys_of = [](const PlayerStage& s) {
        std::string text;
        const auto add = [&text](const std::string& key) { text += (text.empty() ? "" : ", ") + key; };
        for (const std::set<PlayerInput>& press : s.sequence) {
            for (const PlayerInput input : press) {
                add(std::string(binding_of(input).key) +
                    (s.brief.count(input) != 0
                         ? (s.new_folder_only ? " (a short tap; on a new data folder only)" : " (a short tap)")
                         : (s.new_folder_only ? " (on a new data folder only)" : "")));
            }
        }
        for (const PlayerInput input : s.held) {
            add(std::string(binding_of(input).key) + (s.tapped ? " (again and again)" : " (held)"));
        }
        if (s.steer) {
            std::string either;
            for (const PlayerInput input : s.brief) {
                either += (either.empty() ? "" : " or ") + std::string(binding_of(input).key);
            }
            add(either + " (short taps, toward the other participant)");
        }
        return text.empty() ? std::string("(nothing)") : text;
    };
    std::string table = "| screen | what it shows | keys | what they do |\n|---|---|---|---|\n";
    for (const PlayerStage& s : stages) {
        if (!s.way) {
            continue;
        }
        table += "| " + s.way_screen + " | " + s.way_shows + " | " + keys_of(s) + " | " + s.way_does + " |\n";
    }
    return table;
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

} // namespace whole_program
