// The table of embedded raster modules, from the headers compiled at build time.
#include "prism/raster/raster_modules.h"

#include "postBlendAddPS.h"
#include "postBlendDarkenPS.h"
#include "postBlendSubtractPS.h"
#include "rasterSpecPSFlat.h"
#include "rasterSpecPSFlatMS.h"
#include "rasterSpecPSSmooth.h"
#include "rasterSpecPSSmoothMS.h"
#include "rasterSpecVSFlat.h"
#include "rasterSpecVSSmooth.h"
#include "rasterUberPS.h"
#include "rasterUberPSMS.h"
#include "rasterUberVS.h"

namespace Prism::RasterModules {

namespace {
// Wraps arrays of compiled SPIR-V words in `EmbeddedModule` records: the ubershader and post-blend
// modules are plain constants, while the specialisation modules are looked up by the slot numbers
// that `rasterVertexSlot` and `rasterPixelSlot` compute.
template <size_t N> constexpr EmbeddedModule spirv(const uint32_t (&words)[N]) {
    // `sizeof` on the array reference gives bytes, not words, so an array of 300 words yields
    // 1200.
    return EmbeddedModule{words, sizeof(words), nullptr, 0};
}
} // namespace

const EmbeddedModule uberVS = spirv(rasterUberVS_spirv);
const EmbeddedModule uberPS = spirv(rasterUberPS_spirv);
const EmbeddedModule uberPSMS = spirv(rasterUberPSMS_spirv);
// The index is the one `getPostBlendPipeline` takes, so this order must stay in step with the
// blend operation that `RasterShaderUber` picks per index.
const EmbeddedModule postBlendPS[3] = {spirv(postBlendAddPS_spirv), spirv(postBlendSubtractPS_spirv),
                                       spirv(postBlendDarkenPS_spirv)};

const EmbeddedModule& specializationModule(unsigned slot) {
    static const EmbeddedModule vsSmooth = spirv(rasterSpecVSSmooth_spirv);
    static const EmbeddedModule vsFlat = spirv(rasterSpecVSFlat_spirv);
    static const EmbeddedModule psSmooth = spirv(rasterSpecPSSmooth_spirv);
    static const EmbeddedModule psSmoothMS = spirv(rasterSpecPSSmoothMS_spirv);
    static const EmbeddedModule psFlat = spirv(rasterSpecPSFlat_spirv);
    static const EmbeddedModule psFlatMS = spirv(rasterSpecPSFlatMS_spirv);
    static const EmbeddedModule empty{};
    switch (slot) {
    case 0: return vsSmooth;
    case 1: return vsFlat;
    case 2: return psSmooth;
    case 3: return psSmoothMS;
    case 8: return psFlat;
    case 9: return psFlatMS;
    // Slots 4 to 7 and numbers past 9 get a record without a module instead of a failure.
    default: return empty;
    }
}

} // namespace Prism::RasterModules
