#include "tvn2_testing/ring_motion_fakes.h"

namespace tvn2_testing {
namespace {

// Each routine's callers rely on nothing but the call itself: no effect, v0 = 0 unless scripted.
const FakeRow table[] = {
    TVN2_FAKE_ROW(0x80015DC0u, "play sound effect", nullptr),
    TVN2_FAKE_ROW(0x800EF93Cu, "points caption, kind 1", nullptr),
    TVN2_FAKE_ROW(0x800EFA0Cu, "points caption, kind 2", nullptr),
    TVN2_FAKE_ROW(0x800EFADCu, "points caption, kind 0", nullptr),
    TVN2_FAKE_ROW(0x800EFBD4u, "points warning", nullptr),
};

} // namespace

std::span<const FakeRow> ring_motion_fake_table() {
    return table;
}

} // namespace tvn2_testing
