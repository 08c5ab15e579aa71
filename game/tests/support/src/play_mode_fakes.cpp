/*
 * Supplies a table of routine addresses with labels for tests of the play mode; each row has a
 * null handler, so none computes an answer here, and the accessor returns a view of that one
 * constant array.
 */
#include "tvn2_testing/play_mode_fakes.h"

#include "tvn2/arena.h"
#include "tvn2/engine.h"
#include "tvn2/play/play_mode.h"
#include "tvn2/play/replay.h"

#include "guestos/guest_context.h"

#include <array>

namespace tvn2_testing {
namespace {

const std::array rows = {
    TVN2_FAKE_ROW(tvn2::open_animation_at_frame_vram, "restart animation", nullptr),
    TVN2_FAKE_ROW(tvn2::play::replay::routine::show_model, "show model", nullptr),
    TVN2_FAKE_ROW(tvn2::rope_reaction_routine, "scene records", nullptr),
    TVN2_FAKE_ROW(tvn2::play::mode::routine::scene_setup, "scene set-up", nullptr),
    TVN2_FAKE_ROW(tvn2::play::mode::routine::scene_teardown, "scene teardown", nullptr),
};

} // namespace

std::span<const FakeRow> play_mode_fake_table() {
    return rows;
}

} // namespace tvn2_testing
