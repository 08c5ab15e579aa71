// The menu screens of the player's path and the introduction before the match: one table of every
// choice the image's front-end data make (node action codes and kinds, cursor links, the section-4
// lists and rows the set-up steps read, the pictures and texts the nodes show, the scene sub-overlay
// A's introduction plays in), each with its reason, and the writers that put them into sub-overlay
// B's, sub-overlay A's and the resident data.
//
// The path, with A (or Start where the screen's Start handler leads the same way) confirming:
//   0 title --0x400--> 1 start --0x402 (mode 2)--> 4 mode menu --0x40C (singles)--> 2 grade
//   --0x416--> 3 controllers --0x40D (player 1 against the computer)--> 9 record list
//   --0x44B (no record)--> 19 first pick --0x417--> 20 second pick --0x417--> 17 rules
//   --0x41D--> 18 confirmation --A: the pad confirms, and in the same frame the button stage runs
//   node 0's 0x442--> 33 match screen --> the shell's leave state 1, sub-overlay A's introduction
//   (Start skips to its roster call, which hands over by itself), the play mode. After the match:
//   22 results --B or 0x458--> 1 start --action 0--> 0 title.
#include "menu_screens.h"

#include "menu_pictures.h"
#include "sound_image.h"

#include "tvn2_cartridge_data/menu_tables.h"
#include "tvn2_cartridge_data/save_tables.h"

#include "tvn2/characters.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/menu_match.h"
#include "tvn2/menu_progression.h"
#include "tvn2/menu_records.h"
#include "tvn2/subovl_a.h"

#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

namespace tvn2_cartridge::detail {
namespace {

// Section-4 tables the path's set-up steps read (their places are the overlay's).
constexpr std::uint32_t mode_menu_rows = tvn2::menu::setup::mode_menu_row_table; // {u16 kind, u16 value} by row
constexpr std::uint32_t mode_menu_lists =
    tvn2::menu::setup::mode_menu_lists[0];                                      // byte lists for kinds 2, 7, 11, others
constexpr std::uint32_t option_lists = tvn2::menu::setup::option_list_table[0]; // byte lists: default, 0x80, 0x20, 0x40
constexpr std::uint32_t option_rows = tvn2::menu::setup::option_gate_table;     // 6-byte rows: least pads, four pads
constexpr std::uint32_t record_options = tvn2::menu::records::option_table_b;   // screen 9's two option nodes
constexpr std::uint32_t confirm_lists = tvn2::menu::match::option_list::plain;  // screen 18's option list, kinds 0-3
constexpr std::uint32_t marker_places =
    tvn2::menu::match::slot_marker_positions; // screen 18's {s16 x, s16 y} by group, slot
constexpr std::uint32_t rule_list_pointers = tvn2::menu::match::rule_list_pointers; // five pointers to 12 u16 row kinds
constexpr std::uint32_t rule_rows = tvn2::menu::setup::option_values; // 10-byte rows by the kind's low byte
constexpr std::uint32_t time_limit_codes =
    tvn2::menu::match::rule_01_values;              // the play mode's time-limit code by rule 1
constexpr std::uint32_t time_limit_code_short = 14; // the play mode's short limit
constexpr std::uint32_t unlock_scripts =
    tvn2::menu::progress::unlock_scripts; // 63 pointers to the unlock flags' scripts
constexpr std::uint32_t unlock_flag_count = 63;
constexpr std::uint32_t panel_entries = tvn2::menu::drawers::panel_entries; // {u16 image key, u16 caption} by variant
constexpr std::uint32_t caption_entries = tvn2::menu::text_kind_table;      // {u16 message, u16 text box flags}
constexpr std::uint32_t value_labels = tvn2::menu::drawers::value_labels;   // {u16 message, u16 text box flags}
constexpr std::uint32_t cell_records = tvn2::menu::drawers::cell_grid::cell_records; // cell-grid nodes' 4 signed bytes
constexpr std::uint32_t message_pointers = tvn2::frontend::message_pointer_table;
constexpr std::uint32_t first_table_message = tvn2::frontend::first_table_message;
// The one unlock script: its first opcode names no operation, so it never passes.
constexpr std::uint32_t failing_script_at = menu_path_descriptors_end - 0x10u;
// Sub-overlay B's data (the section's own bounds); the shell's defaults of a fresh save lie in the
// shell's data.
constexpr std::uint32_t overlay_data_start = 0x8016A580u, overlay_data_end = 0x80175EE0u;
// Sub-overlay A's data (the section's own bounds).
constexpr std::uint32_t intro_data_start = 0x801240D0u, intro_data_end = 0x8012C0D0u;

// The data image a table lies in; each image's builder writes its own tables.
enum class Image { resident, sub_overlay_a, sub_overlay_b };
Image image_of(std::uint32_t at) {
    if (at >= overlay_data_start && at < overlay_data_end) {
        return Image::sub_overlay_b;
    }
    return at >= intro_data_start && at < intro_data_end ? Image::sub_overlay_a : Image::resident;
}

void put_table_rows(std::uint8_t* rdram, Image image) {
    for (const MenuPathChoice& c : menu_path_choices()) {
        if (c.screen >= 0 || image_of(c.table) != image) {
            continue;
        }
        for (std::size_t i = 0; i < c.bytes.size(); ++i) {
            tvn2::sb(rdram, c.table + static_cast<std::uint32_t>(i), c.bytes[i]);
        }
    }
}

// The row kinds of screen 17, in row order: the time limit first, next to the confirmation.
constexpr std::uint16_t rule_row_kind = 0x6200;
constexpr std::uint32_t rule_row_count = 12;
constexpr std::uint8_t time_rule = 1;
// The animation the shell takes for a request it has no animation for.
constexpr std::uint16_t neutral_animation = 6805;

std::vector<std::uint32_t> default_animation_tables() {
    namespace sh = tvn2::frontend::shell;
    std::vector<std::uint32_t> t{sh::default_animations};
    t.insert(t.end(), std::begin(sh::default_animation_tables), std::end(sh::default_animation_tables));
    return t;
}

std::vector<std::uint8_t> be16s(std::initializer_list<std::int32_t> values) {
    std::vector<std::uint8_t> b;
    for (const std::int32_t v : values) {
        b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> 8));
        b.push_back(static_cast<std::uint8_t>(v));
    }
    return b;
}

// A double as the guest holds it: its upper word first, each word big-endian.
std::vector<std::uint8_t> be_double(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    std::vector<std::uint8_t> b;
    for (int shift = 56; shift >= 0; shift -= 8) {
        b.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
    return b;
}

std::vector<std::uint8_t> be32s(std::initializer_list<std::uint32_t> values) {
    std::vector<std::uint8_t> b;
    for (const std::uint32_t v : values) {
        b.insert(b.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                           static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    }
    return b;
}

MenuPathChoice screen_choice(const char* reason, std::int32_t screen, std::uint8_t count,
                             std::vector<MenuPathNode> nodes) {
    MenuPathChoice c;
    c.reason = reason;
    c.screen = screen;
    c.node_count = count;
    c.nodes = std::move(nodes);
    return c;
}
MenuPathChoice table_choice(const char* reason, std::uint32_t at, std::vector<std::uint8_t> bytes) {
    MenuPathChoice c;
    c.reason = reason;
    c.table = at;
    c.bytes = std::move(bytes);
    return c;
}

static_assert(failing_script_at == 0x8016DFB0u); // the unlock script pointers below name it

// The menu texts: messages of the shell's own block (their pointers in its table), whose bytes lie
// in sub-overlay B's data, read while it draws them. Every character is in the image's fonts.
enum Text : std::uint16_t {
    t_singles = 0xF1E0,
    t_no_record,
    t_continue,
    t_grade_1,
    t_grade_2,
    t_grade_3,
    t_grade_4,
    t_grade_5,
    t_record,
    t_time_limit,
    t_no_limit,
    t_one_minute,
    t_rule,
    t_off,
    t_start,
    t_ready,
    t_match_over,
    t_match,
    t_title,
    t_end,
    // The confirmation's panel title of a one-on-one match (its set-up has mode bit 0x10).
    t_one_on_one_title = 0xF0EC,
    // The text of a controller option's single picture (cell record byte 0 = 5).
    t_pad_against_computer = 0xF0DC,
    // The prompts the button stage shows at the bottom right while the cursor rests on a grade
    // (command 0x416) or on a member of the picks (0x417): the button that takes it. A prompt the
    // image gives no text of its own shows a stray "0".
    t_grade_prompt = 0xF0C1,
    t_pick_prompt = 0xF0C8,
    // The results' match card: the time's units (hours, minutes, seconds), the title of a match
    // decided on time (outcome code 4, message 0xF1B0 + the code), of a match decided by the
    // countdown (code 6: a one-on-one's participant left on the floor outside the ring) and the
    // sides' result marks. A card whose title has no text draws nothing at all.
    t_hours_unit = 0xF1A7,
    t_minutes_unit = 0xF1A9,
    t_seconds_unit = 0xF1AA,
    t_decided_on_time = 0xF1B4,
    t_decided_by_count = 0xF1B6,
    t_win = 0xF1D4,
    t_lose = 0xF1D5,
    t_draw = 0xF1D6,
    // The titles of the two participant picks (the shell's block has no message of its own for
    // them; these ids no routine names): whose participant the screen picks.
    t_pick_player = 0xF120,
    t_pick_computer = 0xF121
};
constexpr std::pair<Text, const char*> texts[] = {
    {t_singles, "SINGLES"},
    {t_no_record, "NO RECORD"},
    {t_continue, "CONTINUE"},
    {t_grade_1, "GRADE 1"},
    {t_grade_2, "GRADE 2"},
    {t_grade_3, "GRADE 3"},
    {t_grade_4, "GRADE 4"},
    {t_grade_5, "GRADE 5"},
    {t_pad_against_computer, "1P VS CPU"},
    {t_grade_prompt, "A: GRADE"},
    {t_pick_prompt, "A: PICK"},
    {t_record, "RECORD"},
    {t_time_limit, "TIME"},
    {t_no_limit, "NONE"},
    {t_one_minute, "1:00"},
    {t_rule, "RULE"},
    {t_off, "-"},
    {t_start, "START"},
    {t_ready, "READY? A"},
    {t_match_over, "MATCH OVER"},
    {t_one_on_one_title, "1 ON 1"},
    {t_match, "MATCH"},
    {t_title, "TITLE"},
    {t_hours_unit, ":"},
    {t_minutes_unit, ":"},
    {t_seconds_unit, ""},
    {t_decided_on_time, "TIME UP"},
    {t_decided_by_count, "COUNT OUT"},
    {t_win, "WIN"},
    {t_lose, "LOSE"},
    {t_draw, "DRAW"},
    {t_pick_player, "PLAYER"},
    {t_pick_computer, "CPU"},
};
static_assert(t_end <= 0xF1F5u, "the shell's own messages end at 0xF1F4");

// The caption nodes' variants: each names its panel entry, whose caption entry has the same
// number. The game's own steps give the mode menu's row 0x0A, the record option 0x22 and the
// results' continue node 0x12 or 0x13.
enum Panel : std::uint8_t {
    p_singles = 0x0A,
    p_continue_other = 0x12,
    p_continue = 0x13,
    p_no_record = 0x22,
    p_grade = 0x40,
    p_record = 0x46,
    p_time_limit = 0x48,
    p_rule = 0x49,
    p_start = 0x4A,
    p_ready = 0x4B,
    p_match_over = 0x4C,
    p_match = 0x4D,
    p_title = 0x4E,
    p_pick_player = 0x4F,
    p_pick_computer = 0x50
};
constexpr std::pair<std::uint8_t, Text> panels[] = {
    {p_singles, t_singles},
    {p_continue_other, t_continue},
    {p_continue, t_continue},
    {p_no_record, t_no_record},
    {p_grade + 0, t_grade_1},
    {p_grade + 1, t_grade_2},
    {p_grade + 2, t_grade_3},
    {p_grade + 3, t_grade_4},
    {p_grade + 4, t_grade_5},
    {p_record, t_record},
    {p_time_limit, t_time_limit},
    {p_rule, t_rule},
    {p_start, t_start},
    {p_ready, t_ready},
    {p_match_over, t_match_over},
    {p_match, t_match},
    {p_title, t_title},
    {p_pick_player, t_pick_player},
    {p_pick_computer, t_pick_computer},
};
constexpr std::uint16_t caption_kind(std::uint8_t panel) {
    return static_cast<std::uint16_t>(0x0600u | panel);
}
// The rules' value labels: the time limit's two, then the other rules' (their one value, and any
// value a slot's record holds beyond it, shown as no value).
constexpr Text value_label_texts[] = {t_no_limit, t_one_minute};
constexpr std::uint16_t time_labels = 0, other_labels = 2, other_label_count = 32;
// Centred, the text's own width.
constexpr std::uint16_t centred = 0x0001;

// Sub-overlay A's introduction before the match (its screen states 1-26): the scene its cycles and
// roster call show the participants in, a camera to see it by, the places and the walk of the
// display slots, and the animation the shell falls back on.
namespace intro {
namespace a = tvn2::subovl_a;
// The camera path's one transition (position 0 to 0) and its end entry, its track record and the
// tracks' keys, then the one walk, all in the data the ROM gives the camera path.
constexpr std::uint32_t camera_record = a::camera_path + 0x10, camera_keys = camera_record + 0x20;
constexpr std::uint32_t walk = camera_keys + 0x30;
// Where the introduction's camera stands: on the z axis behind the ring's near side, looking
// along +z (angles 0) at its middle, high enough to see the mat; the whole ring and the participants
// standing about its middle fit the view.
constexpr std::int16_t camera_values[6] = {0, 200, -800, 0, 0, 0};
// The walk of the featured participant (cycle step 3): from the ring's back to its middle along the
// z axis, waiting at the way-points the step machine counts on (wait counts 4, 8 and 12), turning at
// the last to face the camera (arrival facing 0 with the turn bit 0x80).
struct WayPoint {
    std::int16_t x, z;
    std::uint16_t flags;
};
constexpr WayPoint walk_points[] = {{0, 240, 0}, {0, 160, 1}, {0, 80, 2}, {0, 0, 0x80 | 3}};
constexpr std::uint32_t placement_count = 32; // position indexes 0-31 the introduction's steps give
constexpr std::uint32_t class_keys = 56;      // keys 0-55, up to the effect table after them
} // namespace intro

void add_introduction_choices(std::vector<MenuPathChoice>& c) {
    namespace a = tvn2::subovl_a;
    c.push_back(table_choice("Sub-overlay A's camera path: one transition from position 0 to 0, then the entry that "
                             "ends the table. Its start-up stands the camera at the transition's values; every move "
                             "the introduction asks for names positions no transition links, so the camera stays "
                             "and only its look turns toward the participants.",
                             a::camera_path, be32s({intro::camera_record, 0, 0, 0})));
    {
        std::vector<std::uint32_t> tracks;
        std::vector<std::uint8_t> keys;
        for (std::uint32_t t = 0; t < 6; ++t) {
            tracks.push_back(intro::camera_keys + 8 * t);
            const std::vector<std::uint8_t> k =
                be16s({intro::camera_values[t], 0, 0, tvn2::frontend::stage::track_end_time});
            keys.insert(keys.end(), k.begin(), k.end());
        }
        std::vector<std::uint8_t> record;
        for (const std::uint32_t t : tracks) {
            const std::vector<std::uint8_t> w = be32s({t});
            record.insert(record.end(), w.begin(), w.end());
        }
        c.push_back(table_choice("The transition's six tracks.", intro::camera_record, record));
        c.push_back(table_choice("Each track one key, then its end: the camera at (0, 200, -800) behind the ring's "
                                 "near side, looking along +z at its middle.",
                                 intro::camera_keys, keys));
    }
    {
        std::vector<std::uint8_t> b;
        for (std::uint32_t e = 0; e < intro::placement_count; ++e) {
            // A featured participant alone (24, 28) in the middle; the others by parity left and right.
            const std::int32_t x = e == 24 || e == 28 ? 0 : (e & 1) != 0 ? 80 : -80;
            const std::vector<std::uint8_t> p = be16s({x, 0, 0, 0});
            b.insert(b.end(), p.begin(), p.end());
        }
        c.push_back(table_choice("The display slots' places by position index: a participant the introduction "
                                 "features alone (28 in cycle step 1, 24 in step 4) in the ring's middle, every "
                                 "other one 80 to the left (even indexes) or right (odd), facing the camera, so "
                                 "the roster call's two (0 and 1, or 12 and 13) stand side by side.",
                                 a::display::placements, b));
    }
    c.push_back(table_choice("The paths by path number: path 0, the walk; the path numbers (0 for every entry) and "
                             "the stage's list offset (0) are the data's zeros.",
                             a::display::paths, be32s({intro::walk})));
    {
        std::vector<std::uint8_t> b;
        for (const intro::WayPoint& w : intro::walk_points) {
            const std::vector<std::uint8_t> p = be16s({w.x, w.z, w.flags, 0});
            b.insert(b.end(), p.begin(), p.end());
        }
        c.push_back(table_choice("The walk: from the ring's back (0, 240) to its middle, waiting at the way-points "
                                 "with the wait counts 4, 8 and 12 that the walking step machine counts to (the "
                                 "participant's step counter reaches 12, which ends cycle step 3), and turning at "
                                 "the last to face the camera.",
                                 intro::walk, b));
    }
    c.push_back(table_choice("The angle factor of the walk's heading: 360/4096, a 12-bit angle in the degrees the "
                             "rotation routine takes.",
                             a::display::angle_factor, be_double(360.0 / 4096.0)));
    c.push_back(table_choice(
        "The roster call's announcer lines (state 23): the voice of bank set A that each of "
        "the first three speaks, by the mode code's low byte, its high byte and the time "
        "limit's code, is the image's announcer voice, a line of about a second (the "
        "fourth, the code's own, is the set's other long voice). The announcer fades the "
        "picture in from the white of the last cycle a step a frame while it speaks; with "
        "the set's short notes (a quarter of a second) it fell silent before the fade had "
        "ended, and the call showed its participants behind a pale veil from then on.",
        a::voices_first,
        std::vector<std::uint8_t>(a::voices_third + 16 - a::voices_first, static_cast<std::uint8_t>(announcer_voice))));
    c.push_back(table_choice("The featured entry by cycle for the one-on-one set-up (mode bit 0x10, which runs two "
                             "cycles): cycle 0 the computer's participant (entry 1), cycle 1 the player's (entry 0). "
                             "From the second cycle on this set-up stands entry 1 in a background slot beside the "
                             "featured one, so the computer's participant, called first, waits at the right while "
                             "the player's walks in; with the player's first, the second cycle showed the "
                             "computer's participant twice, side by side. The roster call keeps this order.",
                             a::cycle_entries_10, {1, 0}));
    {
        std::vector<std::uint8_t> b;
        for (std::uint32_t k = 0; k < intro::class_keys; ++k) {
            b.insert(b.end(),
                     {static_cast<std::uint8_t>(neutral_animation >> 8), static_cast<std::uint8_t>(neutral_animation)});
        }
        c.push_back(table_choice("A front-end figure's animation for request -9 by the key of the animation it "
                                 "played (the walk's end and the roster call ask for it): the neutral stance "
                                 "6805 for every key an animation of the image ends in (0-55, up to the effect "
                                 "table that follows); left zero, asset file 0 is opened.",
                                 tvn2::frontend::shell::class_animations, b));
    }
}

std::vector<MenuPathChoice> build_choices() {
    using N = MenuPathNode;
    std::vector<MenuPathChoice> c;
    // --- Screens ---------------------------------------------------------------------------------
    c.push_back(screen_choice("Title screen: its two pictures; A or Start on either runs 0x400 (the start screen "
                              "reset), which answers screen 1. Each is the other's neighbour, so the cursor moves.",
                              0, 2,
                              {N{0, menu_picture_kind, 0x400, -64, 0, 64, 1, 1, 1, 1},
                               N{1, menu_picture_kind, 0x400, 64, 0, 64, 0, 0, 0, 0}}));
    c.push_back(
        screen_choice("Start screen: node 0 (top; y grows downward) runs 0x402, the one-on-one mode (mode kind 2) "
                      "whose answer is the mode menu 4; node 1 (below) has action 0, which goes back to the title "
                      "screen 0 (the history is empty here, so B cannot). Both are caption nodes, MATCH and TITLE: the "
                      "focused one is drawn bright and the other grey, which shows the cursor; down moves it to TITLE "
                      "and up to MATCH, and neither wraps round, so a held key stops at the end.",
                      1, 2,
                      {N{0, caption_kind(p_match), 0x402, 0, -24, 64, 0, 1, 0, 0, 0, menu_caption_shape},
                       N{1, caption_kind(p_title), 0, 0, 24, 64, 0, 1, 1, 1, 0, menu_caption_shape}}));
    c.push_back(screen_choice(
        "Mode menu: five rows that its enter step fills from the mode kind's list; 0x40C "
        "applies the row in node 0 (the step reads node 0), singles, and answers screen 2. The step gives node 0 "
        "the row's kind 0x60A, a caption node: the panel with SINGLES.",
        4, 5, {N{0, caption_kind(p_singles), 0x40C, 0, -40, 64, -1, -1, -1, -1, 0, menu_caption_shape}}));
    c.push_back(screen_choice(
        "Grade screen: five grades in a row, each 0x416, which keeps the cursor as the "
        "grade byte and answers the controller option list of screen 3; the fifth "
        "is locked (hidden, passed over) until its unlock flag is set. Each is a caption node on a narrow "
        "panel, GRADE 1 to GRADE 5; the focused one is drawn bright, the others grey. The four open "
        "ones stand 46 apart about the screen's middle (x -69 to 69) and the fifth one step on at 115, "
        "so the row a player sees is centred while the fifth is hidden.",
        2, 5,
        {N{0, caption_kind(p_grade + 0), 0x416, -69, 0, 56, -1, -1, 4, 1, 0, menu_button_shape},
         N{1, caption_kind(p_grade + 1), 0x416, -23, 0, 56, -1, -1, 0, 2, 0, menu_button_shape},
         N{2, caption_kind(p_grade + 2), 0x416, 23, 0, 56, -1, -1, 1, 3, 0, menu_button_shape},
         N{3, caption_kind(p_grade + 3), 0x416, 69, 0, 56, -1, -1, 2, 4, 0, menu_button_shape},
         N{4, caption_kind(p_grade + 4), 0x416, 115, 0, 56, -1, -1, 3, 0, 0, menu_button_shape}}));
    c.push_back(
        screen_choice("Controller options: six rows from the default option list; 0x40D copies the "
                      "chosen option's four pad numbers into the set-up entries and opens the record list. Node 0 is "
                      "a cell-grid node (the step gives it kind 0x700 + the option): option 0's cell record "
                      "0 is a single picture, the panel with 1P VS CPU, on the cell shape.",
                      3, 6, {N{0, 0x0700, 0x40D, 0, -40, 64, -1, -1, -1, -1, 0, menu_picture_cell_shape}}));
    c.push_back(
        screen_choice("Record list: nodes 0-7 the stored records (0x44A opens one), 8 and 9 the two "
                      "options (0x44B passes the option's kind: 0x622 plays without a record and answers "
                      "the first pick), 10 the open record. The options are caption nodes (NO RECORD, kind 0x622 from "
                      "the step); the record nodes get the record list's kinds from the step.",
                      9, 11,
                      {N{0, caption_kind(p_record), 0x44A, 0, -84, 24}, N{1, caption_kind(p_record), 0x44A, 0, -70, 24},
                       N{2, caption_kind(p_record), 0x44A, 0, -56, 24}, N{3, caption_kind(p_record), 0x44A, 0, -42, 24},
                       N{4, caption_kind(p_record), 0x44A, 0, -28, 24}, N{5, caption_kind(p_record), 0x44A, 0, -14, 24},
                       N{6, caption_kind(p_record), 0x44A, 0, 0, 24}, N{7, caption_kind(p_record), 0x44A, 0, 14, 24},
                       N{8, caption_kind(p_no_record), 0x44B, -50, 60, 48, -1, -1, 9, 9, 0, menu_caption_shape},
                       N{9, caption_kind(p_no_record), 0x44B, 50, 60, 48, -1, -1, 8, 8, 0, menu_caption_shape}}));
    for (const std::int32_t s : {19, 20}) {
        c.push_back(screen_choice(
            "Participant picks (19 for entry 0, the player's; 20 for entry 1, the computer's): "
            "nodes 0-7 the members of the page, each 0x417 (pick), in a column walked with "
            "up and down; 8-11 the page's own nodes. The step makes the members glyph buttons (their names "
            "on the panel image) on the member shape, whose name box is as high as a name is drawn for "
            "its width; they stand small in a column at the left, out of the figure's way. Node 8 "
            "is the group node, which Start opens into the list of the groups to pick from (the step gives "
            "it kind 0x32xx, the name tiles): a tile on the tile shape above the members, whose 0x418 "
            "applies the group chosen in the open list; with no place and shape the open list drew "
            "nothing, over the members it hides, and the screen went black until B closed it. Node 9, "
            "a fixed node, is a caption at the top right that names whose participant the screen picks, "
            "PLAYER on 19 and CPU on 20: the two screens are otherwise alike, and a player who stepped "
            "back a screen could not tell which pick was on.",
            s, 12,
            {N{0, 0xFF00, 0x417, -84, -60, 20, -1, 1, -1, -1, 0, menu_member_shape},
             N{1, 0xFF00, 0x417, -84, -40, 20, 0, 2, -1, -1, 0, menu_member_shape},
             N{2, 0xFF00, 0x417, -84, -20, 20, 1, 3, -1, -1, 0, menu_member_shape},
             N{3, 0xFF00, 0x417, -84, 0, 20, 2, 4, -1, -1, 0, menu_member_shape},
             N{4, 0xFF00, 0x417, -84, 20, 20, 3, 5, -1, -1, 0, menu_member_shape},
             N{5, 0xFF00, 0x417, -84, 40, 20, 4, 6, -1, -1, 0, menu_member_shape},
             N{6, 0xFF00, 0x417, -84, 60, 20, 5, 7, -1, -1, 0, menu_member_shape},
             N{7, 0xFF00, 0x417, -84, 80, 20, 6, -1, -1, -1, 0, menu_member_shape},
             N{8, 0xFF00, 0x418, -84, -80, 32, -1, -1, -1, -1, 0, menu_tile_shape},
             N{9, caption_kind(s == 19 ? p_pick_player : p_pick_computer), -1, 60, -80, 48, -1, -1, -1, -1, 0,
               menu_caption_shape}}));
    }
    {
        MenuPathChoice rules = screen_choice(
            "Rules: nodes 0-11 the rule rows (0x41C starts and ends a row's edit, "
            "format 0x10: up and down change the value while editing), node 12 the "
            "confirmation (0x41D, also Start), the first focus, at the bottom, whose up neighbour is row 0, the "
            "time limit; node 13 the extra node of the one-on-one mode. The rows are option nodes (the step "
            "gives their kinds) on the row shape, 11 apart (row 0, the time limit, at -70, the last at 51) so "
            "that START at 74 stands clear below the last row and all 13 fit, at menu_row_zoom times "
            "the 40 units their shape's small units are drawn at; node 12 is a caption node, START.",
            17, 14, {});
        for (std::uint8_t i = 0; i < rule_row_count; ++i) {
            N row{i, 0xFF00, 0x41C, 0, static_cast<std::int16_t>(11 * i - 70), 40 * menu_row_zoom};
            row.format = 0x10;
            row.shape = menu_row_shape;
            row.up = static_cast<std::int8_t>(i == 0 ? 0 : i - 1);
            row.down = static_cast<std::int8_t>(i == 0 ? 12 : i == rule_row_count - 1 ? i : i + 1);
            rules.nodes.push_back(row);
        }
        rules.nodes.push_back(N{12, caption_kind(p_start), 0x41D, 0, 74, 40, 0, 12, -1, -1, 0, menu_caption_shape});
        c.push_back(rules);
    }
    c.push_back(
        screen_choice("Confirmation: node 0 the prompt, where each player's pad confirms with A; the step "
                      "answers -1 on the frame the last player confirms, so the same A reaches the button stage, "
                      "whose node 0 runs 0x442 (the match records composed again, then "
                      "the match screen 33, whose late stage leaves for the played match; the list option "
                      "of kind 0x726 would leave for a match decided without play); nodes 1-8 the option "
                      "list, 9-12 the slot markers. The screen's entry makes node 0 the information panel (kind 0x21), "
                      "whose title is message 0xF0EC (1 ON 1) and whose frame is image kind 20; the step makes the "
                      "slot markers kind 0x24xx, a cell of the markers' strip (CPU, 1P-4P) on the marker shape.",
                      18, 13,
                      {N{0, caption_kind(p_ready), 0x442, 0, -60, 64, -1, -1, -1, -1, 0, menu_caption_shape},
                       N{1, 0x0726, 0x444, 0, 0, 64, 1, 1, 1, 1}, N{2, 0xFF00, 0x444, 0, 20},
                       N{9, 0xFF00, -1, 0, 0, 64, -1, -1, -1, -1, 0, menu_marker_shape},
                       N{10, 0xFF00, -1, 0, 0, 64, -1, -1, -1, -1, 0, menu_marker_shape},
                       N{11, 0xFF00, -1, 0, 0, 64, -1, -1, -1, -1, 0, menu_marker_shape},
                       N{12, 0xFF00, -1, 0, 0, 64, -1, -1, -1, -1, 0, menu_marker_shape}}));
    c.push_back(screen_choice(
        "Results: node 0 the rating panel, node 1 the continue node (the first focus), whose "
        "0x458 and whose B answer the screen the set-up resumes on (the start screen). Node 0 is a caption "
        "node, MATCH OVER; the screen's start makes node 1 kind 0x613 (0x612), CONTINUE, which stands "
        "above the match card the screen shows below (the names, the time, the title, the marks).",
        22, 4,
        {N{0, caption_kind(p_match_over), -1, 0, -40, 64, -1, -1, -1, -1, 0, menu_caption_shape},
         N{1, caption_kind(p_continue), 0x458, 0, 16, 48, -1, -1, -1, -1, 0, menu_caption_shape}}));

    c.push_back(screen_choice("Hand-off screen: one node, so that its step (which gives the shell the state "
                              "the award left in its +0x0A) takes input.",
                              32, 1, {N{0, 0xFF00, -1, 0, 0}}));
    c.push_back(screen_choice("Match screen: one node, so that the frame reaches its late stage, which posts the "
                              "leave for the played match and prepares the participants' images.",
                              33, 1, {N{0, 0xFF00, -1, 0, 0}}));

    // --- Tables ----------------------------------------------------------------------------------
    c.push_back(
        table_choice("Mode menu row 0: kind 0x60A (singles: two slots), value 0.", mode_menu_rows, be16s({0x060A, 0})));
    c.push_back(table_choice("Mode menu lists: mode kind 2 lists row 0 alone; the other kinds list nothing.",
                             mode_menu_lists,
                             {0x00, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0xFF}));
    c.push_back(table_choice("Controller option lists: the default list offers option 0 alone; the lists of the "
                             "other formats offer nothing.",
                             option_lists,
                             {0x00, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0xFF}));
    c.push_back(table_choice("Option 0: needs one pad; slot 0 is pad 1 (the player), slot 1 the computer (0).",
                             option_rows, {1, 0, 1, 0, 0, 0}));
    c.push_back(table_choice("Option 38 (the start option of screen 18): needs no pad, sets no pads.",
                             option_rows + 6 * 38, {0, 0, 0, 0, 0, 0}));
    c.push_back(table_choice("Record list options: node 8 kind 0x622 (play without a record), node 9 none.",
                             record_options, be16s({0x0622, 0, 0, 0})));
    c.push_back(table_choice("Screen 18's option lists of the mode kinds below 4 (single and pair): option 38.",
                             confirm_lists, {38, 0xFF, 0, 0, 0, 0, 0, 0, 38, 0xFF}));
    c.push_back(table_choice("Screen 18's marker places of the singles group: slot 0 left, slot 1 right, 2 and 3 "
                             "none.",
                             marker_places,
                             be16s({menu_plane_units(-60), menu_plane_units(-40), menu_plane_units(60),
                                    menu_plane_units(-40), -1, 0, -1, 0})));
    {
        std::vector<std::int32_t> rows;
        for (std::uint32_t e = 0; e < rule_row_count; ++e) {
            // +2 the number of values, +4 the rule the row edits, +6 the node's prompt.
            // +0 the first value label, +8 the panel (its caption).
            rows.insert(rows.end(), {e == time_rule ? time_labels : other_labels, e == time_rule ? 2 : 1,
                                     static_cast<std::int32_t>(e), 0, e == time_rule ? p_time_limit : p_rule});
        }
        std::vector<std::uint8_t> b;
        for (const std::int32_t v : rows) {
            b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> 8));
            b.push_back(static_cast<std::uint8_t>(v));
        }
        c.push_back(
            table_choice("Rule rows 0-11: row e edits rule e; the time limit (rule 1) has two values, the "
                         "others one. The time limit's row shows the caption TIME and its value's label NONE or 1:00, "
                         "every other row RULE and -.",
                         rule_rows, b));
    }
    c.push_back(table_choice("Time-limit codes by rule 1: 0 no limit, 1 code 14, the play mode's short limit (its "
                             "minutes at code 14 are the play data's).",
                             time_limit_codes, {0, static_cast<std::uint8_t>(time_limit_code_short)}));
    {
        std::vector<std::uint8_t> b(2 * (time_limit_code_short + 1), 0);
        for (const auto& [code, text] : {std::pair{0u, t_no_limit}, std::pair{time_limit_code_short, t_one_minute}}) {
            b[2 * code] = static_cast<std::uint8_t>(text >> 8);
            b[2 * code + 1] = static_cast<std::uint8_t>(text);
        }
        c.push_back(table_choice("The confirmation's bracketed label of the match's time limit, by the time-limit "
                                 "code: NONE for no limit, 1:00 for code 14, the labels the rules show for them "
                                 "(the label's message after it is none). Left zero, the label named no text and "
                                 "showed its two brackets alone, which the image's fonts drew as AA.",
                                 tvn2::menu::texts::label_messages_a, b));
    }
    {
        std::vector<std::uint8_t> b;
        for (std::uint32_t f = 0; f < unlock_flag_count; ++f) {
            b.insert(b.end(), {0x80, 0x16, 0xDF, 0xB0});
        }
        c.push_back(table_choice("Unlock scripts: every flag's script is the one failing script, so a "
                                 "match earns no flag and the way back is the set-up's resume screen.",
                                 unlock_scripts, b));
        c.push_back(
            table_choice("The failing script: opcode 0xFF (no operation), then 0.", failing_script_at, {0xFF, 0}));
    }
    // --- What the nodes show --------------------------------------------------------------------------
    {
        std::vector<std::uint8_t> b;
        for (const auto& [panel, text] : panels) {
            b.assign({static_cast<std::uint8_t>(menu_panel_file >> 8), static_cast<std::uint8_t>(menu_panel_file), 0,
                      panel});
            c.push_back(table_choice("A caption node's panel entry: the panel image behind its caption, whose "
                                     "caption entry has the entry's own number.",
                                     panel_entries + 4u * panel, b));
            b.assign({static_cast<std::uint8_t>(text >> 8), static_cast<std::uint8_t>(text), 0,
                      static_cast<std::uint8_t>(centred)});
            c.push_back(table_choice("A caption entry: the message of the caption, centred in the text box.",
                                     caption_entries + 4u * panel, b));
        }
        for (std::uint32_t j = 0; j < std::size(value_label_texts); ++j) {
            c.push_back(table_choice("A value label of the time limit: NONE and 1:00.", value_labels + 4u * j,
                                     be16s({value_label_texts[j], centred})));
        }
        std::vector<std::uint8_t> off;
        for (std::uint32_t j = 0; j < other_label_count; ++j) {
            const std::vector<std::uint8_t> e = be16s({t_off, centred});
            off.insert(off.end(), e.begin(), e.end());
        }
        c.push_back(table_choice("The value labels of the other rules: -, for their one value and for the values "
                                 "a fresh save's rule records hold beyond it (6 to 21).",
                                 value_labels + 4u * other_labels, off));
        // An option opened for editing shows its values as a grid of cells, eight to a column, each
        // offset from the value's box by its row and column times these pitches at full opening.
        c.push_back(table_choice("The value grid's scale: 1/127, so that the pitches below are whole at full "
                                 "opening (127).",
                                 tvn2::menu::drawers::grid_scale, be_double(1.0 / 127.0)));
        c.push_back(table_choice("The value grid's row pitch: 3.25 of the row shape's units, the value box's "
                                 "height (2) and a gap, so that the time limit's NONE and 1:00 stand one under "
                                 "the other; a quarter over the whole pitch, so that 3 survives the cut of the "
                                 "product to a whole number.",
                                 tvn2::menu::drawers::grid_scale + 8, be_double(3.25)));
        c.push_back(table_choice("The value grid's column pitch: 16 units, past the value box's width (12), for "
                                 "an option of more than eight values.",
                                 tvn2::menu::drawers::grid_scale + 16, be_double(16.0)));
        std::uint32_t at = menu_texts_at;
        for (const auto& [id, text] : texts) {
            const std::string bytes = text;
            std::vector<std::uint8_t> t(bytes.begin(), bytes.end());
            t.push_back(0);
            c.push_back(table_choice("A menu text: its bytes in sub-overlay B's data.", at, t));
            c.push_back(table_choice("A menu text's message pointer in the shell's table.",
                                     message_pointers + 4u * (id - first_table_message),
                                     {static_cast<std::uint8_t>(at >> 24), static_cast<std::uint8_t>(at >> 16),
                                      static_cast<std::uint8_t>(at >> 8), static_cast<std::uint8_t>(at)}));
            at += static_cast<std::uint32_t>(t.size());
        }
        if (at > failing_script_at) {
            throw std::logic_error("the menu texts run into the failing script");
        }
        c.push_back(table_choice("Image kind 0x13, the cell-grid nodes' single picture: the panel image.",
                                 tvn2::menu::image_kind_table + 2u * 0x13,
                                 be16s({static_cast<std::int32_t>(menu_panel_file)})));
        c.push_back(table_choice("Cell record 0 (the record of option 0, by its byte +1): byte 0 = 5, a single "
                                 "picture with message 0xF0DC.",
                                 cell_records, {5, 0, 0, 0}));
        c.push_back(table_choice("The match card's result marks: rule points 0 and 1 (and 2, 3 for the marks of "
                                 "three) at the card's two ends, level with the names.",
                                 tvn2::menu::groups::rule_points, be16s({72, 0, 408, 0, 72, 0, 408, 0})));
        {
            // A bracket "[" of 16 x 32 texels in the text palette's white: a bar two texels wide
            // and its two ends eight texels long; the card draws it mirrored on the right.
            std::vector<std::uint8_t> b;
            for (std::uint32_t y = 0; y < 32; ++y) {
                for (std::uint32_t x = 0; x < 16; x += 2) {
                    auto texel = [&](std::uint32_t cx) -> std::uint8_t {
                        return (cx < 2 || ((y < 2 || y >= 30) && cx < 8)) ? 15 : 0;
                    };
                    b.push_back(static_cast<std::uint8_t>(texel(x) << 4 | texel(x + 1)));
                }
            }
            c.push_back(table_choice("The match card's bracket texture: a white bracket.",
                                     tvn2::menu::groups::bracket_texture, b));
        }
        c.push_back(table_choice("Image kind 20, the information panel's frame (the confirmation's prompt once "
                                 "every player has confirmed): the panel image.",
                                 tvn2::menu::image_kind_table + 2u * 20,
                                 be16s({static_cast<std::int32_t>(menu_panel_file)})));
    }
    // --- The main segment's and the shell's defaults of a fresh save ---------------------------------
    c.push_back(table_choice("Member group 0 (the first page of the picks): its source list names list "
                             "characters 1 and 2 (the characters the image has moves and figures for) "
                             "and its name, message 6 (MEMBERS, in the wide characters names are read in; "
                             "message 0's narrow bytes read as two unknown characters); groups 2-16 "
                             "name no list and stay empty.",
                             tvn2::group_source_list, {0x80, 0x03, 0xD5, 0xE0, 0, 0, 0, 6}));
    c.push_back(table_choice("Member group 1: the same two characters under another name, message 7 (ALL), so "
                             "that the list of groups Start opens on a pick is a list to choose from (with one "
                             "group it was the group's own tile alone, on the screen the open list leaves black).",
                             tvn2::group_source_list + 8, {0x80, 0x03, 0xD5, 0xE0, 0, 0, 0, 7}));
    c.push_back(
        table_choice("The groups' members: list indexes 1 and 2, then the end.", menu_group_members_at, {1, 2, 0, 0}));
    {
        // C0 the scale, C1/C3 the column pitch and C2/C4 the row pitch (per unit of the grid's
        // level, which is 127 at rest), C5 the selected tile's scale: at rest the tiles stand in
        // rows 14 apart and columns 96 apart (a tile and a gap), the selected one where its column
        // and row put it.
        std::vector<std::uint8_t> b;
        for (const double v : {1.0, 96.0 / 127, 14.0 / 127, 96.0 / 127, 14.0 / 127, 1.0}) {
            const std::vector<std::uint8_t> d = be_double(v);
            b.insert(b.end(), d.begin(), d.end());
        }
        c.push_back(table_choice("The name tiles' grid constants (the picks' open group list): rows 14 apart and "
                                 "columns 96 apart at rest; left zero, every tile stood on the first.",
                                 tvn2::menu::drawers::name_tile::grid_constants, b));
    }
    c.push_back(table_choice("Grade cursor default (option byte 8): the first grade, which is open; "
                             "the fifth is locked until its unlock flag is set.",
                             tvn2::fesave::option_defaults + 8, {0}));
    c.push_back(table_choice("Match HUD switch default (option byte 1, the 3D mode's OptionBytes +2, which the "
                             "pause screen's HUD entry switches): 0, the HUD shown; any other value hides "
                             "the participants' panels for the whole match.",
                             tvn2::fesave::option_defaults + 1, {0}));
    c.push_back(table_choice("Rule record order (option byte 9): 0, so the one-on-one set-up takes user slot 1's "
                             "rules and then slot 0's, which it keeps; the record's first byte is the slot, and "
                             "slot 1 (1) would ask the copy-out for the period rules, under which the match has "
                             "no time limit.",
                             tvn2::fesave::option_defaults + 9, {0}));
    {
        // The one-on-one rules (both built-in records alike): no time limit until the rules screen
        // sets one, the decision rule 0, and every other rule the copy-out reads off: a rule byte of
        // 0 switches its match rule on (byte 0x0C's brings two accompanying characters into a
        // singles match, the others change how it is decided), and byte 0x09 has two such values.
        std::vector<std::uint8_t> rules(tvn2::fesave::selection_bytes, 0);
        for (const std::uint32_t i : {0x04u, 0x05u, 0x06u, 0x07u, 0x08u, 0x0Au, 0x0Bu, 0x0Cu}) {
            rules[i] = 1;
        }
        rules[0x09] = 2;
        std::vector<std::uint8_t> both = rules;
        both.insert(both.end(), rules.begin(), rules.end());
        c.push_back(table_choice("Built-in selections 0 and 1, the rule records a fresh save's slots 0 and 1 "
                                 "start from (the one-on-one rules come from them): no time limit until the "
                                 "rules screen sets one, and the rules the image's one-on-one match is played "
                                 "without switched off.",
                                 tvn2::fesave::builtin_selections, both));
        // Every kind's descriptor list: the rule bytes 0x01-0x0D, so that a selection packed into the
        // save comes back whole (an unpack leaves the bytes its list does not name as they were: a
        // kept save's match would be played by whatever they held at power-on). 27 bits and the
        // kind's 2 fit the 4 bytes of a packed selection; each value fits its width.
        std::vector<std::uint8_t> list;
        for (std::uint8_t i = 0x01; i <= 0x0D; ++i) {
            list.insert(list.end(), {i, static_cast<std::uint8_t>(i == 0x03 ? 3 : 2)});
        }
        list.insert(list.end(), {0, 0});
        for (std::uint32_t k = 0; k < 4; ++k) {
            c.push_back(table_choice("A selection kind's descriptor list (the builder's place, which the image "
                                     "moves into its table area).",
                                     tvn2_test::descriptor_lists + 0x20 * k, list));
        }
    }
    {
        std::vector<std::uint8_t> b;
        for (std::uint32_t q = 1; q <= 6; ++q) {
            b.insert(b.end(),
                     {static_cast<std::uint8_t>(neutral_animation >> 8), static_cast<std::uint8_t>(neutral_animation)});
        }
        for (const std::uint32_t table : default_animation_tables()) {
            c.push_back(table_choice("A menu figure's default animations (requests -1 to -6, the shell's table for "
                                     "its class flags): all the neutral stance 6805, the one the shell takes for "
                                     "a request it has no animation for; left zero, asset file 0 is opened.",
                                     table + 2, b));
        }
    }
    add_introduction_choices(c);
    return c;
}

} // namespace

void put_menu_path_defaults(std::uint8_t* rdram) {
    put_table_rows(rdram, Image::resident);
}

void put_introduction(std::uint8_t* rdram) {
    put_table_rows(rdram, Image::sub_overlay_a);
}

const std::vector<MenuPathChoice>& menu_path_choices() {
    static const std::vector<MenuPathChoice> choices = build_choices();
    return choices;
}

void put_menu_screens(std::uint8_t* rdram) {
    namespace m = tvn2::menu;
    tvn2_test::MenuTables tables(rdram);
    for (std::uint32_t s = 0; s < m::screen_count; ++s) {
        tables.screen_raw(s, 0, 0);
    }
    put_table_rows(rdram, Image::sub_overlay_b);
    std::uint32_t at = menu_path_descriptors_at;
    for (const MenuPathChoice& c : menu_path_choices()) {
        if (c.screen < 0) {
            continue;
        }
        const std::uint32_t first = at;
        for (std::uint8_t k = 0; k < c.node_count; ++k) {
            tvn2_test::NodeSpec n;
            n.up = n.down = n.left = n.right = k;
            n.action = -1;
            for (const MenuPathNode& p : c.nodes) {
                if (p.node != k) {
                    continue;
                }
                n.kind = p.kind;
                n.action = p.action;
                n.x = static_cast<std::int16_t>(menu_plane_units(p.x));
                n.y = static_cast<std::int16_t>(menu_plane_units(p.y));
                n.scale = static_cast<std::uint16_t>(menu_plane_units(p.scale));
                n.format = p.format;
                n.shape = p.shape;
                n.up = static_cast<std::uint8_t>(p.up < 0 ? k : p.up);
                n.down = static_cast<std::uint8_t>(p.down < 0 ? k : p.down);
                n.left = static_cast<std::uint8_t>(p.left < 0 ? k : p.left);
                n.right = static_cast<std::uint8_t>(p.right < 0 ? k : p.right);
            }
            tvn2_test::MenuTables::put_descriptor(rdram, at, n);
            at += m::descriptor_bytes;
        }
        at = (at + 3u) & ~3u;
        tables.screen_raw(static_cast<std::uint32_t>(c.screen), first, c.node_count);
    }
    // The rule row kinds, one list for every format, after the descriptors.
    const std::uint32_t list = at;
    for (std::uint32_t i = 0; i < rule_row_count; ++i) {
        tvn2::sh(rdram, list + 2 * i,
                 static_cast<std::uint16_t>(rule_row_kind + (i == 0           ? time_rule
                                                             : i == time_rule ? 0
                                                                              : i)));
    }
    at += 2 * rule_row_count;
    for (std::uint32_t f = 0; f < 5; ++f) {
        tvn2::sw(rdram, rule_list_pointers + 4 * f, list);
    }
    static_assert(menu_shape_points_end == menu_texts_at);
    if (at > menu_member_points_at) {
        throw std::runtime_error("the menu screens' descriptors run into the shapes' points");
    }
}

} // namespace tvn2_cartridge::detail
