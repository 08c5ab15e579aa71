// Sub-overlay A's introduction cycle steps.
#include "support/section3_demo_fixture.h"

#include <gtest/gtest.h>

namespace {} // namespace
