// The game's words that the game report (JTN_GAME_REPORT) shows once a second, which tell the
// stages of a run apart: the mode word and front-end exit code, the menus' screen and idle count
// (the attract timeout), the focused node of the menu screens a player moves the focus on before
// choosing (the start screen, the two picks and the rules), the rules screen's time-limit
// row while it is edited, the front end's screen state and fade level, sub-overlay A's power-on
// words, the first code words of the overlay mapped at the overlay entry (the front-end shell or
// the 3D play overlay) and of the resident sub-overlay (A or B), which change with each one loaded
// there, the 3D play mode's state and two participants' positions, actions, computer commands,
// meters and animations (with two joined words that show the order of a strike, its reaction and
// the meter), the match's participants, result flags and clock, the outcome the results screen shows, its
// screen's (the HUD, the clock's digits, the pause screen and its cursor, the result card), the
// rules screen's time limit, the match history's first row, and port 0's controller record as the
// game keeps it.
#pragma once

#include "game_report.h"

#include "tvn2/controllers.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/mode_loop.h"
#include "tvn2/model_slots.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2/play/play_mode.h"
#include "tvn2/play/screen.h"
#include "tvn2/subovl_a.h"

inline constexpr GameReportWord game_report_words[] = {
    {"mode", tvn2::game_mode_word, 4},
    {"screen", tvn2::frontend::shell::current_screen, 2},
    {"exit", tvn2::frontend::shell::exit_code_word, 4},
    {"idle", tvn2::menu::idle_frame_counter, 4},
    // The focused node (s16) of screen 1 (the start screen), screen 19 (the player's own pick),
    // screen 20 (the opponent's pick) and screen 17 (the rules).
    {"start_focus", tvn2::menu::screen_records + tvn2::menu::screen_record_bytes * 1 + tvn2::menu::screen::selected, 2},
    {"own_pick_focus", tvn2::menu::screen_records + tvn2::menu::screen_record_bytes * 19 + tvn2::menu::screen::selected,
     2},
    {"pick_focus", tvn2::menu::screen_records + tvn2::menu::screen_record_bytes * 20 + tvn2::menu::screen::selected, 2},
    {"rules_focus", tvn2::menu::screen_records + tvn2::menu::screen_record_bytes * 17 + tvn2::menu::screen::selected,
     2},
    // The rules screen's value of rule 1, the time limit (0 none, 1 the short limit), as its edit
    // commits it.
    {"time_rule", tvn2::menu::setup::rule_edit_bytes + 1, 1},
    // The rules screen's row 0, the time limit's, in its node: its edit state (0 closed, 1 open for
    // editing, 2 closed again) and the value being edited.
    {.name = "rules_edit",
     .vram = tvn2::menu::screen_records + tvn2::menu::screen_record_bytes * 17 + tvn2::menu::screen::nodes,
     .bytes = 2,
     .through_pointer = true,
     .offset = tvn2::menu::node::state},
    {.name = "rules_value",
     .vram = tvn2::menu::screen_records + tvn2::menu::screen_record_bytes * 17 + tvn2::menu::screen::nodes,
     .bytes = 1,
     .through_pointer = true,
     .offset = tvn2::menu::node::edited},
    // The front end's screen state (sub-overlay A's introduction before a match runs states 1-26:
    // the cycles 2-21, the roster call 22-26), every value held at a tick, and the fade level
    // (s32: 0 shown, -255 black, 255 white).
    {"state", tvn2::frontend::shell::state_word, 4, true},
    {"fade", tvn2::frontend::shell::fade_level, 4},
    {"power_on", tvn2::fesave::power_on_count, 1},
    {"checks", tvn2::subovl_a::checks_done, 1},
    {"overlay", tvn2::overlay_entry_vram, 4},
    {"sub_overlay", tvn2::frontend::sub_overlay_init, 4},
    {"play_flags", tvn2::play::match_state_flags, 2},
    {"play_restart", tvn2::play::mode::restart_flag, 4},
    // Two participants' ground positions (x and z, f32 bits): they change while a match plays.
    {"p0_x", (tvn2::play::actor_slot(0) + tvn2::play::slot_field::position).addr, 4},
    {"p0_z", (tvn2::play::actor_slot(0) + tvn2::play::slot_field::position).addr + 8, 4},
    {"p1_x", (tvn2::play::actor_slot(1) + tvn2::play::slot_field::position).addr, 4},
    {"p1_z", (tvn2::play::actor_slot(1) + tvn2::play::slot_field::position).addr + 8, 4},
    // Their action ids and the computer's commands, every one held at a VI tick of the second: they
    // change while the participants act.
    {"p0_action", (tvn2::play::actor_slot(0) + tvn2::play::slot_field::action).addr, 2, true},
    {"p1_action", (tvn2::play::actor_slot(1) + tvn2::play::slot_field::action).addr, 2, true},
    {"p0_command", tvn2::play::ai::record(0) + tvn2::play::ai::field::command, 4, true},
    {"p1_command", tvn2::play::ai::record(1) + tvn2::play::ai::field::command, 4, true},
    // Their meter 1 (s16): it falls when a strike lands.
    {"p0_meter", (tvn2::play::actor_slot(0) + tvn2::play::slot_field::meter1).addr, 2},
    {"p1_meter", (tvn2::play::actor_slot(1) + tvn2::play::slot_field::meter1).addr, 2},
    // Their animation ids, every one held at a VI tick of the second: they change as the figures
    // stand, walk, strike and react.
    {"p0_anim", (tvn2::play::actor_slot(0) + tvn2::play::slot_field::animation).addr, 2, true},
    {"p1_anim", (tvn2::play::actor_slot(1) + tvn2::play::slot_field::animation).addr, 2, true},
    // Joined words, read at every tick: participant 0's action with participant 1's (high and low
    // halfword), and participant 1's action with its meter 1, so that the order shows in which a
    // strike of participant 0's, participant 1's reaction and its meter's change came.
    {"p0_p1_action", (tvn2::play::actor_slot(0) + tvn2::play::slot_field::action).addr, 2, true,
     (tvn2::play::actor_slot(1) + tvn2::play::slot_field::action).addr, 2},
    {"p1_action_meter", (tvn2::play::actor_slot(1) + tvn2::play::slot_field::action).addr, 2, true,
     (tvn2::play::actor_slot(1) + tvn2::play::slot_field::meter1).addr, 2},
    // The match's result flags: set when a match is decided (0x4000: on time).
    {"result", tvn2::play::match::result_flags, 4},
    // The match's outcome as the results screen's card shows it: the minutes and seconds of the
    // match clock that its first result entry keeps (joined, a halfword each), and the outcome code
    // the menus keep of the last match, whose title the card shows (4: on time, 6: by the count).
    {"result_time", tvn2::play::match::result_entries + 2, 2, false, tvn2::play::match::result_entries + 4, 2},
    {"outcome", tvn2::menu::last_outcome_code, 4},
    // The match's time-limit code (0: none) and its clock (minutes and seconds words).
    {"time_limit", tvn2::play::time_limit_code, 1},
    {"clock_min", tvn2::play::match::match_clock + tvn2::play::match::clock_field::minutes, 4},
    {"clock_sec", tvn2::play::match::match_clock + tvn2::play::match::clock_field::seconds, 4},
    // The match's screen, where the 3D mode keeps its state: the HUD panels' show flag (1 once the
    // opening commentary is over), the HUD's meters as its panels last drew them (panels 0 and 1, a
    // byte each), the match clock's digit caches as last drawn (0xFF: not drawn), the match flow's
    // state (4: the result display), the pause panel's step (0 closed, 6 open) and its cursor, and
    // the alpha (f32 bits) of the commentary panel that carries the result card's title.
    {"hud_shown", tvn2::play::hud_shown_flag, 2},
    {"hud_meters", tvn2::slot_first_use_bytes, 2},
    {"clock_digits", tvn2::play::match_clock_display::cache, 4},
    {"flow_state", tvn2::play::match::flow_state, 4},
    {"pause_step", tvn2::play::pause::panel_step, 1},
    {"pause_cursor", tvn2::play::pause::cursor, 2},
    {"card_alpha",
     tvn2::play::commentary_panels + tvn2::play::commentary_panel_size + tvn2::play::commentary_panel::alpha, 4},
    // The match's set-up: the participant slots 0 and 1 (s32 character codes: the players' picks)
    // and 2 and 3 (-1 none: a one-on-one match leaves both empty), the SelectionRecord's rule bytes 0x08-0x0F as the
    // front end hands them over, the HUD's participant count (its two- or four-panel layout), the ribbon's show flag
    // (the pause screen's TEXT) and the result display's kind (0xFFFF none).
    {"slot0", tvn2::play::slot_codes, 4},
    {"slot1", tvn2::play::slot_codes + 4, 4},
    {"slot2", tvn2::play::slot_codes + 8, 4},
    {"slot3", tvn2::play::slot_codes + 12, 4},
    {"rules_08", tvn2::fesave::selection_record + 0x08, 4},
    {"rules_0c", tvn2::fesave::selection_record + 0x0C, 4},
    {"hud_count", tvn2::play::match_hud::count, 2},
    {"text_on", tvn2::play::message_display_flag, 2},
    {"result_kind", tvn2::play::result_kind, 2},
    // The match history's first row, as the menus keep it and the save's load unpacks it: the codes
    // of its two characters, 0 while the history is empty.
    {"history0_a", tvn2::fesave::entry_records + 0x12, 2},
    {"history0_b", tvn2::fesave::entry_records + 0x14, 2},
    // Port 0's PadState: the buttons held and the stick (x in the high byte, y in the low), every
    // value held at a VI tick of the second, so that a press of a few frames is seen.
    {"pad0_held", (tvn2::controllers::pad_state_of(0) + tvn2::controllers::pad::held).addr, 2, true},
    {"pad0_stick", (tvn2::controllers::pad_state_of(0) + tvn2::controllers::pad::stick_x).addr, 2, true},
};
