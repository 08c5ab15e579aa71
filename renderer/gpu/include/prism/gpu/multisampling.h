// The antialiasing record handed to render targets and the multisample shader records.
#pragma once

#include "facet/render_types.h"

#include <cstdint>

namespace Prism {

// This system always runs with one sample, no custom positions.
struct Multisampling {
    uint32_t sampleCount = 1;
    uint8_t sampleLocations[32] = {}; // sixteen (x, y) pairs as signed bytes
    bool sampleLocationsEnabled = false;

    // The same record in the render interface's terms.
    facet::RenderMultisampling toRender() const;
};

} // namespace Prism
