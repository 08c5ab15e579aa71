// The embedded raster modules: the ubershader pair, the three post-blend noise shaders and the
// six modules prepared for specialisation (SPIR-V only on this platform).
#pragma once

#include "prism/gpu/embedded_shaders.h"

namespace Prism::RasterModules {

extern const EmbeddedModule uberVS;         // RasterVS reading DynamicRenderParams
extern const EmbeddedModule uberPS;         // RasterPS, one sample
extern const EmbeddedModule uberPSMS;       // RasterPS, multisampled background depth
extern const EmbeddedModule postBlendPS[3]; // add noise, subtract noise, darken

// Optimizer slots of the specialisation modules: 0 vertex smooth, 1 vertex flat, 2 pixel smooth,
// 3 pixel smooth multisampled, 8 pixel flat, 9 pixel flat multisampled.
constexpr unsigned specializationSlots[6] = {0, 1, 2, 3, 8, 9};
const EmbeddedModule& specializationModule(unsigned slot); // slot of `specializationSlots`

} // namespace Prism::RasterModules
