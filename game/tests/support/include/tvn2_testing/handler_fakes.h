// Fake rows of the engine routines that the 3D play overlay's action handlers reach through the
// function lookup before their translation lands (the participant model-data calls). Installed
// on top of the action harness's rows by the handler tests.
#pragma once

#include "tvn2_testing/fake_table.h"

#include <span>

namespace tvn2_testing {

std::span<const FakeRow> handler_fake_table();

} // namespace tvn2_testing
