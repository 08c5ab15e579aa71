// Conversion of the antialiasing record to the render interface's form.
#include "prism/gpu/multisampling.h"

namespace Prism {

facet::RenderMultisampling Multisampling::toRender() const {
    facet::RenderMultisampling record;
    record.sampleCount = sampleCount;
    for (int i = 0; i < 16; i++) {
        record.sampleLocations[i].x = static_cast<int8_t>(sampleLocations[i * 2]);
        record.sampleLocations[i].y = static_cast<int8_t>(sampleLocations[i * 2 + 1]);
    }
    record.sampleLocationsEnabled = sampleLocationsEnabled;
    return record;
}

} // namespace Prism
