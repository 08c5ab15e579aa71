#include "tvn2_testing/play_mode_fakes.h"

#include "guestos/guest_context.h"

#include <array>
#include <cmath>

namespace tvn2_testing {
namespace {

// Ring floor test of (f12, f14): 1 when both lie inside the ring square.
std::uint32_t on_ring_floor(std::uint8_t*, GuestContext* ctx) {
    const float x = fpr_f32(ctx, 12);
    const float z = fpr_f32(ctx, 14);
    return std::fabs(x) < fake_ring_half_width && std::fabs(z) < fake_ring_half_width ? 1u : 0u;
}

// The participant music track: -1 (none) unless scripted.
std::uint32_t no_track(std::uint8_t*, GuestContext*) {
    return 0xFFFFFFFFu;
}

const std::array rows = {
    TVN2_FAKE_ROW(0x800123FCu, "restart animation", nullptr),
    TVN2_FAKE_ROW(0x80014730u, "participant actor set-up", nullptr),
    TVN2_FAKE_ROW(0x80014A40u, "participant actor values", nullptr),
    TVN2_FAKE_ROW(0x80014AACu, "participant actor release", nullptr),
    TVN2_FAKE_ROW(0x80014C70u, "ring floor test", on_ring_floor),
    TVN2_FAKE_ROW(0x8001504Cu, "actor record update", nullptr),
    TVN2_FAKE_ROW(0x800159A8u, "show model", nullptr),
    TVN2_FAKE_ROW(0x80015B60u, "scene step", nullptr),
    TVN2_FAKE_ROW(0x80017EF4u, "scene 2D resources", nullptr),
    TVN2_FAKE_ROW(0x80018158u, "scene 2D release", nullptr),
    TVN2_FAKE_ROW(0x800182F0u, "scene display lists", nullptr),
    TVN2_FAKE_ROW(0x8001CAD0u, "arena objects", nullptr),
    TVN2_FAKE_ROW(0x8001D2F0u, "scene camera object", nullptr),
    TVN2_FAKE_ROW(0x8001D408u, "arena objects release", nullptr),
    TVN2_FAKE_ROW(0x8001E6FCu, "arena kind", nullptr),
    TVN2_FAKE_ROW(0x8001E93Cu, "lighting step", nullptr),
    TVN2_FAKE_ROW(0x8001F6ACu, "scene records", nullptr),
    TVN2_FAKE_ROW(0x8001FFCCu, "effect objects start", nullptr),
    TVN2_FAKE_ROW(0x80020104u, "effect objects step", nullptr),
    TVN2_FAKE_ROW(0x800204FCu, "effect objects release", nullptr),
    TVN2_FAKE_ROW(0x800205CCu, "scene points in front", nullptr),
    TVN2_FAKE_ROW(0x8002122Cu, "overlay elements start", nullptr),
    TVN2_FAKE_ROW(0x800218ACu, "overlay elements release", nullptr),
    TVN2_FAKE_ROW(0x80021D94u, "element update", nullptr),
    TVN2_FAKE_ROW(0x80022754u, "3D objects step", nullptr),
    TVN2_FAKE_ROW(0x800EFC10u, "scene set-up", nullptr),
    TVN2_FAKE_ROW(0x800F0054u, "3D step", nullptr),
    TVN2_FAKE_ROW(0x800F032Cu, "scene teardown", nullptr),
    TVN2_FAKE_ROW(0x800F051Cu, "participant track", no_track),
    TVN2_FAKE_ROW(0x800F11A4u, "pair camera", nullptr),
    TVN2_FAKE_ROW(0x800F270Cu, "sequence camera", nullptr),
};

} // namespace

std::span<const FakeRow> play_mode_fake_table() {
    return rows;
}

} // namespace tvn2_testing
