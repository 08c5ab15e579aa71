#include "tvn2_testing/play_mode_fakes.h"

#include "guestos/guest_context.h"

#include <array>

namespace tvn2_testing {
namespace {

const std::array rows = {
    TVN2_FAKE_ROW(0x800123FCu, "restart animation", nullptr),
    TVN2_FAKE_ROW(0x800159A8u, "show model", nullptr),
    TVN2_FAKE_ROW(0x8001F6ACu, "scene records", nullptr),
    TVN2_FAKE_ROW(0x800EFC10u, "scene set-up", nullptr),
    TVN2_FAKE_ROW(0x800F032Cu, "scene teardown", nullptr),
};

} // namespace

std::span<const FakeRow> play_mode_fake_table() {
    return rows;
}

} // namespace tvn2_testing
