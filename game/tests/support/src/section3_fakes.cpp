#include "tvn2_testing/section3_fakes.h"

#include "tvn2/arena.h"
#include "tvn2/characters.h"
#include "tvn2/engine.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/sound_effects.h"
#include "tvn2/subovl_a.h"

#include <array>
#include <vector>

namespace tvn2_testing {
namespace {

// The tint: for each component v of a0-a2, v <= 0 sets the tint halfword to -v, v > 0 steps it
// by a3 toward v - 1 without passing it.
std::uint32_t tint(std::uint8_t* rdram, GuestContext* ctx) {
    // Signed on purpose, because the sign picks the mode: zero or below sets the component at
    // once, above zero moves it in steps. A stepped target is passed one higher than its value, so
    // v = 1 steps toward 0 while v = 0 jumps to it.
    const std::int32_t v[3] = {static_cast<std::int32_t>(ctx->r4), static_cast<std::int32_t>(ctx->r5),
                               static_cast<std::int32_t>(ctx->r6)};
    const std::int32_t speed = static_cast<std::int32_t>(ctx->r7);
    for (std::uint32_t i = 0; i < 3; ++i) {
        // The three components lie side by side as halfwords, so component 2 is 4 bytes past the
        // first.
        const std::uint32_t at = tvn2::frontend::stage::tint + 2u * i;
        std::int32_t c = tvn2::lh(rdram, at);
        if (v[i] <= 0) {
            // The speed plays no part here: v = -255 stores 255 in one call.
            c = -v[i];
        } else if (c < v[i] - 1) {
            // Rising: from c = 90 with v = 101, a speed of 5 gives 95, while a speed of 20 would
            // reach 110 and is held at 100.
            c = c + speed > v[i] - 1 ? v[i] - 1 : c + speed;
        } else if (c > v[i] - 1) {
            // Falling, with the clamp turned round: from c = 20 with v = 11, a speed of 15 would
            // reach 5 and is held at 10.
            c = c - speed < v[i] - 1 ? v[i] - 1 : c - speed;
        }
        // A component already at v - 1 takes none of the branches and is written back unchanged,
        // so further calls after arrival do no harm to the value.
        tvn2::sh(rdram, at, static_cast<std::uint16_t>(c));
    }
    return 0;
}

// The ground rule without flags: y = 90 strictly inside the ring square of +-300, else 0.
std::uint32_t ground(std::uint8_t* rdram, GuestContext* ctx) {
    // a0 points at three consecutive floats x, y, z; x and z are read at +0 and +8, and the y
    // between them is replaced.
    const std::uint32_t p = static_cast<std::uint32_t>(ctx->r4);
    const float x = tvn2::lwf(rdram, p), z = tvn2::lwf(rdram, p + 8);
    // The old y is never looked at. The comparisons are strict, so the point x = 299, z = 0 gets
    // 90 while x = 300, z = 0 gets 0.
    tvn2::swf(rdram, p + 4, x > -300.0f && x < 300.0f && z > -300.0f && z < 300.0f ? 90.0f : 0.0f);
    return 0;
}

// The labels record which registers carry the arguments. Where a label says "0 unless scripted", a
// test that needs another answer, such as an active stage effect, has to script it.
const std::array rows = {
    TVN2_FAKE_ROW(tvn2::subovl_a::later::lighting_mode, "lighting mode", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::build_stage_variant, "build the stage variant (a0)", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::stage_effect, "start (a0 1) or stop (0) the stage effect", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::stage_effect_active, "stage effect active (v0, 0 unless scripted)", nullptr),
    TVN2_FAKE_ROW(tvn2::rope_reaction_routine, "scene object part (a0 kind, a1 part, a2 angle)", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::fill_rectangle, "fill rectangles (a0 cursor, a1-a3 x0 y0 x1, sp+16 y1)",
                  nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::shade_fill, "shade fill (a0 cursor, a1 shade word)", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::fade_band, "fade band (a0 cursor, a1 level)", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::effect_layer, "full-screen effect layer (a0 cursor, a1 = 0)", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::backdrop_element,
                  "framed backdrop element (a0 cursor, a1 kind, a2 x, a3 y, sp+16-24 level, word, flags)", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::mark_objects, "mark the shell's front-end objects", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::open_static_list, "static list call (a0 cursor)", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::close_static_list, "static list call (a0 cursor)", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::element_command, "command to the shell's element list (a0)", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::tint_step, "tint (a0-a2 targets, a3 speed)", tint),
    TVN2_FAKE_ROW(tvn2::frontend::stage::camera_path_start, "camera path start (a0 path)", nullptr),
    TVN2_FAKE_ROW(tvn2::frontend::stage::camera_path_move, "camera view or move (a0, a1 views)", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::camera_restart, "camera move restarted (a0, a1 views)", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::camera_point_matrix, "node matrix at the camera-path point (a0 matrix)",
                  nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::ground_height, "ground height of the point at a0 (flags a1 = 0)", ground),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::model_position, "the slot model's x and z into the point at a1", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::slot_lighting, "display-slot lighting (a0 slot, a1-a3, sp+16, sp+20)",
                  nullptr),
    TVN2_FAKE_ROW(tvn2::frontend::shell::dispatcher, "shell screen dispatcher (a0 state)", nullptr),
};

// No bank-A voice playing: the low halfword negative.
std::uint32_t voice_idle(std::uint8_t*, GuestContext*) {
    // The low halfword is 0xFFFF, which is -1 as a signed value. The arguments are ignored, so a
    // request to play a voice gets the same answer as the query with a0 = -1.
    return 0xFFFFFFFFu;
}

// Rows of the screen states, introduction cycles and presentation routines: sound and camera
// calls they make are observed.
const std::array screen_state_rows = {
    TVN2_FAKE_ROW(tvn2::sfx::play_effect_routine, "play sound effect a0", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::stop_sound, "stop sound handle a0", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::ambient_start, "start the looped ambient sound (a0)", nullptr),
    TVN2_FAKE_ROW(tvn2::sfx::stop_ambient_routine, "stop the ambient sound", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::music, "music request (a0 music, a1 fade, a2 volume)", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::bank_a_load, "load sound bank set A (a0 variant)", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::bank_a_unload, "unload sound bank set A", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::voice, "voice a0 of bank A (-1 asks); v0 low half negative: none playing",
                  voice_idle),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::bank_c_load, "load sound bank set C", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::bank_c_unload, "unload sound bank set C", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::props_reset, "reset the scene's props", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::draw_text, "draw text a0 at (a1, a2), flags a3, style sp+16", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::scene_tint, "scene tint target (a0, a1)", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::camera_stop, "stop the camera path", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::record_unpack, "unpack saved record a1 into the buffer a0", nullptr),
    TVN2_FAKE_ROW(tvn2::fesave::routine::records_restore, "restore the records block from the save image", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::clear_area_1, "clear save area 1 and write the save", nullptr),
    TVN2_FAKE_ROW(tvn2::subovl_a::later::clear_area_2, "clear save area 2 and write the save", nullptr),
    TVN2_FAKE_ROW(tvn2::frontend_read_field50, "packed profile field a1 of the block a0 (v0, 0 unless scripted)",
                  nullptr),
};

} // namespace

// The returned span stays valid until the program ends, since it views a static vector that is not
// changed after it is built.
std::span<const FakeRow> section3_fake_table() {
    // The initialiser runs once, on the first call. Without static, the span returned below would
    // point into a vector destroyed at the end of this function.
    static const std::vector<FakeRow> all = [] {
        // A span needs one contiguous block, and the two arrays are separate objects, so their
        // rows are copied together, with the stage rows first.
        std::vector<FakeRow> v(rows.begin(), rows.end());
        v.insert(v.end(), screen_state_rows.begin(), screen_state_rows.end());
        return v;
    }();
    return all;
}

} // namespace tvn2_testing
