// Conversions between the console's colour and depth encodings and floats, JSON writers of tile
// records, and printf-style formatting into a string. The vector forms and the presets' base
// come from the presets' header. Free functions without state: any thread.
#pragma once

#include "prism/hle/rdp_types.h"
#include "prism/math_types.h"
#include "prism/presets/presets.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

namespace Prism {

using json = nlohmann::json;

// An object of the descriptor's fields as unsigned numbers.
void toJsonTile(json& value, const LoadTile& tile);
void toJsonTextureImage(json& value, const ImageDescription& image);

// RGBA 5551: each 5-bit channel widened to 8 bits, then / 255; alpha from bit 0.
float4 rgba16ToFloat4(uint16_t c);
// Each component clamped to [0, 1], scaled by 255 and rounded with halves going down; packed R high.
uint32_t float4ToRGBA32(const float4& c);
float4 rgba32ToFloat4(uint32_t c);
// The 16-bit depth word (3-bit exponent, 11-bit mantissa) as a depth in [0, 1].
float depthToFloat(uint16_t z);

// vsnprintf into a string of exactly the formatted length; empty on a formatting error.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Prism
