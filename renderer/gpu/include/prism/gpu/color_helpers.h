// Conversions between the console's colour and depth encodings and floats, JSON writers and
// readers of vectors and tile records, the JSON hooks of the presets' base, and printf-style
// formatting into a string. Free functions without state: any thread.
#pragma once

#include "prism/hle/rdp_types.h"
#include "prism/math_types.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace Prism {

using json = nlohmann::json;

void toJsonFloat3(json& value, const float3& v);
void toJsonFloat4(json& value, const float4& v);
// Checked element access: a non-array or a short array throws the JSON library's errors.
void fromJsonFloat3(const json& value, float3& v);
void fromJsonFloat4(const json& value, float4& v);
// An object of the descriptor's fields as unsigned numbers.
void toJsonTile(json& value, const LoadTile& tile);
void toJsonTextureImage(json& value, const ImageDescription& image);

// Base of the renderer's presets, read and written as JSON objects.
class PresetBase {
public:
    virtual ~PresetBase() = default;
    // `enabled` = "enabled", false when absent. Always true.
    virtual bool readJson(const json& value);
    virtual bool writeJson(json& value) const;

    bool enabled = false;
};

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
