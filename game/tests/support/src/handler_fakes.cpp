#include "tvn2_testing/handler_fakes.h"

#include "tvn2/play/handlers.h"

namespace tvn2_testing {
namespace {

// The handlers rely on nothing but the call: no effect, v0 unused.
const FakeRow table[] = {
    TVN2_FAKE_ROW(tvn2::play::routine::model_data_first, "participant model data, first", nullptr),
    TVN2_FAKE_ROW(tvn2::play::routine::model_data_second, "participant model data, second", nullptr),
};

} // namespace

std::span<const FakeRow> handler_fake_table() {
    return table;
}

} // namespace tvn2_testing
