#include "tvn2_testing/section3_fakes.h"

#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"

#include <array>
#include <vector>

namespace tvn2_testing {
namespace {

// The tint: for each component v of a0-a2, v <= 0 sets the tint halfword to -v, v > 0 steps it
// by a3 toward v - 1 without passing it.
std::uint32_t tint(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t v[3] = {static_cast<std::int32_t>(ctx->r4), static_cast<std::int32_t>(ctx->r5),
                               static_cast<std::int32_t>(ctx->r6)};
    const std::int32_t speed = static_cast<std::int32_t>(ctx->r7);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t at = 0x80118A98u + 2u * i;
        std::int32_t c = tvn2::lh(rdram, at);
        if (v[i] <= 0) {
            c = -v[i];
        } else if (c < v[i] - 1) {
            c = c + speed > v[i] - 1 ? v[i] - 1 : c + speed;
        } else if (c > v[i] - 1) {
            c = c - speed < v[i] - 1 ? v[i] - 1 : c - speed;
        }
        tvn2::sh(rdram, at, static_cast<std::uint16_t>(c));
    }
    return 0;
}

// The ground rule without flags: y = 90 strictly inside the ring square of +-300, else 0.
std::uint32_t ground(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t p = static_cast<std::uint32_t>(ctx->r4);
    const float x = tvn2::lwf(rdram, p), z = tvn2::lwf(rdram, p + 8);
    tvn2::swf(rdram, p + 4, x > -300.0f && x < 300.0f && z > -300.0f && z < 300.0f ? 90.0f : 0.0f);
    return 0;
}

const std::array rows = {
    TVN2_FAKE_ROW(0x80015D14u, "lighting mode", nullptr),
    TVN2_FAKE_ROW(0x8001D5A4u, "build the stage variant (a0)", nullptr),
    TVN2_FAKE_ROW(0x8001E5E4u, "start (a0 1) or stop (0) the stage effect", nullptr),
    TVN2_FAKE_ROW(0x8001E6E8u, "stage effect active (v0, 0 unless scripted)", nullptr),
    TVN2_FAKE_ROW(0x8001F6ACu, "scene object part (a0 kind, a1 part, a2 angle)", nullptr),
    TVN2_FAKE_ROW(0x800EA8D8u, "fill rectangles (a0 cursor, a1-a3 x0 y0 x1, sp+16 y1)", nullptr),
    TVN2_FAKE_ROW(0x800EAB34u, "shade fill (a0 cursor, a1 shade word)", nullptr),
    TVN2_FAKE_ROW(0x800EAD58u, "fade band (a0 cursor, a1 level)", nullptr),
    TVN2_FAKE_ROW(0x800EADECu, "full-screen effect layer (a0 cursor, a1 = 0)", nullptr),
    TVN2_FAKE_ROW(0x800EB0E0u, "framed backdrop element (a0 cursor, a1 kind, a2 x, a3 y, sp+16-24 level, word, flags)",
                  nullptr),
    TVN2_FAKE_ROW(0x800EB9C4u, "mark the shell's front-end objects", nullptr),
    TVN2_FAKE_ROW(0x800ED2F8u, "static list call (a0 cursor)", nullptr),
    TVN2_FAKE_ROW(0x800ED320u, "static list call (a0 cursor)", nullptr),
    TVN2_FAKE_ROW(0x800EF588u, "command to the shell's element list (a0)", nullptr),
    TVN2_FAKE_ROW(0x800F0430u, "tint (a0-a2 targets, a3 speed)", tint),
    TVN2_FAKE_ROW(0x800F2F80u, "camera path start (a0 path)", nullptr),
    TVN2_FAKE_ROW(0x800F3594u, "camera view or move (a0, a1 views)", nullptr),
    TVN2_FAKE_ROW(0x800F3800u, "camera move restarted (a0, a1 views)", nullptr),
    TVN2_FAKE_ROW(0x800F38E8u, "node matrix at the camera-path point (a0 matrix)", nullptr),
    TVN2_FAKE_ROW(0x800FC478u, "ground height of the point at a0 (flags a1 = 0)", ground),
    TVN2_FAKE_ROW(0x800FC72Cu, "the slot model's x and z into the point at a1", nullptr),
    TVN2_FAKE_ROW(0x800FC94Cu, "display-slot lighting (a0 slot, a1-a3, sp+16, sp+20)", nullptr),
    TVN2_FAKE_ROW(0x80102D14u, "shell screen dispatcher (a0 state)", nullptr),
};

// No bank-A voice playing: the low halfword negative.
std::uint32_t voice_idle(std::uint8_t*, GuestContext*) {
    return 0xFFFFFFFFu;
}

// Rows of the screen states, introduction cycles and presentation routines: sound and camera
// calls they make are observed.
const std::array screen_state_rows = {
    TVN2_FAKE_ROW(0x80015DC0u, "play sound effect a0", nullptr),
    TVN2_FAKE_ROW(0x80015E54u, "stop sound handle a0", nullptr),
    TVN2_FAKE_ROW(0x80015EACu, "start the looped ambient sound (a0)", nullptr),
    TVN2_FAKE_ROW(0x8001600Cu, "stop the ambient sound", nullptr),
    TVN2_FAKE_ROW(0x800164FCu, "music request (a0 music, a1 fade, a2 volume)", nullptr),
    TVN2_FAKE_ROW(0x800166CCu, "load sound bank set A (a0 variant)", nullptr),
    TVN2_FAKE_ROW(0x800168F0u, "unload sound bank set A", nullptr),
    TVN2_FAKE_ROW(0x800169C8u, "voice a0 of bank A (-1 asks); v0 low half negative: none playing", voice_idle),
    TVN2_FAKE_ROW(0x80016DC4u, "load sound bank set C", nullptr),
    TVN2_FAKE_ROW(0x80016FCCu, "unload sound bank set C", nullptr),
    TVN2_FAKE_ROW(0x80021A74u, "reset the scene's props", nullptr),
    TVN2_FAKE_ROW(0x800E9B68u, "draw text a0 at (a1, a2), flags a3, style sp+16", nullptr),
    TVN2_FAKE_ROW(0x800F04D8u, "scene tint target (a0, a1)", nullptr),
    TVN2_FAKE_ROW(0x800F3568u, "stop the camera path", nullptr),
    TVN2_FAKE_ROW(0x800F6DD0u, "unpack saved record a1 into the buffer a0", nullptr),
    TVN2_FAKE_ROW(0x800F8110u, "restore the records block from the save image", nullptr),
    TVN2_FAKE_ROW(0x800F8808u, "clear save area 1 and write the save", nullptr),
    TVN2_FAKE_ROW(0x800F8E1Cu, "clear save area 2 and write the save", nullptr),
    TVN2_FAKE_ROW(0x800FE424u, "packed profile field a1 of the block a0 (v0, 0 unless scripted)", nullptr),
};

} // namespace

std::span<const FakeRow> section3_fake_table() {
    static const std::vector<FakeRow> all = [] {
        std::vector<FakeRow> v(rows.begin(), rows.end());
        v.insert(v.end(), screen_state_rows.begin(), screen_state_rows.end());
        return v;
    }();
    return all;
}

} // namespace tvn2_testing
