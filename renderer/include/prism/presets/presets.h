// Presets: named records that retune the renderer's drawing without touching the game.
// Contents:
//   DrawCallKey, DrawCallMask        - the draw-call state a draw-call preset looks for
//   PresetBase and its four kinds    - draw-call, material, lights and scene presets
//   JSON conversions                 - the sub-record forms and the float vector forms
//   readPresetJson, writePresetJson  - the guarded entry points every caller uses
// A preset's JSON is outside input. Its readers raise the JSON library's errors and may stop half
// way, so callers go through readPresetJson, which reads into a copy, reports a failure in one
// line and changes the preset only when the whole read succeeded. Presets have no locks: they
// are used on the thread that owns the renderer state.
#pragma once

#include "prism/hle/draw_call.h"
#include "prism/hle/workload.h"
#include "prism/math_types.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace Prism {

// The draw-call state a preset is matched on. Its full 88-byte image is hashed, so the layout
// is fixed and the padding word is always 0.
struct DrawCallKey {
    static constexpr uint32_t hashSlots = 8;

    uint64_t tmemHashes[hashSlots] = {}; // slot i: the hash of the call's tile i; 0 = none
    uint32_t combineL = 0;
    uint32_t combineH = 0;
    uint32_t otherModeL = 0;
    uint32_t otherModeH = 0;
    uint32_t geometryMode = 0;
    uint32_t zero = 0;

    DrawCallKey() = default;
    // The key of one draw call: its combiner, other-mode and geometry words and the hashes of
    // its tiles in the workload's tile list. A tile without a hash, or one taken from a
    // framebuffer copy, leaves its own slot 0; tiles outside the list are skipped.
    DrawCallKey(const DrawCall& call, const Workload& workload);

    // True when every non-zero hash of `other` is found in this key's slots before the first
    // zero slot.
    bool containsHashes(const DrawCallKey& other) const;
    // XXH3-64 (seed 0) of the 88 bytes.
    uint64_t hash() const;
};

static_assert(sizeof(DrawCallKey) == 88);
static_assert(offsetof(DrawCallKey, combineL) == 64);
static_assert(offsetof(DrawCallKey, combineH) == 68);
static_assert(offsetof(DrawCallKey, otherModeL) == 72);
static_assert(offsetof(DrawCallKey, otherModeH) == 76);
static_assert(offsetof(DrawCallKey, geometryMode) == 80);
static_assert(offsetof(DrawCallKey, zero) == 84);

// Which parts of a key a draw-call preset compares. Bits 7 (combine), 8 (texture), 9 (other
// mode) and 11 (geometry mode) of `attribute` select the tests; the rest are carried.
struct DrawCallMask {
    uint32_t otherModeL = 0; // only these bits of the other-mode words are compared
    uint32_t otherModeH = 0;
    uint32_t geometryMode = 0; // only these bits of the geometry mode are compared
    uint64_t attribute = 0;    // bit n: draw attribute n (DrawAttribute)
};

class PresetBase {
public:
    virtual ~PresetBase() = default;
    // Reads "enabled" (default false). Raises the JSON library's type error for a value that
    // is not an object or a member of the wrong type; returns true otherwise.
    virtual bool readJson(const nlohmann::json& value);
    // Sets "enabled" on `value` (a null value becomes an object; other members stay). Returns
    // false, changing nothing, when the preset holds a NaN or an infinity, which JSON cannot keep.
    virtual bool writeJson(nlohmann::json& value) const;

    bool enabled = false; // a disabled preset stays in its collection but takes no part
};

class PresetDrawCall : public PresetBase {
public:
    bool readJson(const nlohmann::json& value) override;
    bool writeJson(nlohmann::json& value) const override;

    DrawCallKey key;
    DrawCallMask mask;
    std::string materialPresetName; // empty, or a name without a material preset: attaches nothing
};

class PresetMaterial : public PresetBase {
public:
    // Returns false without "description", after reading "enabled".
    bool readJson(const nlohmann::json& value) override;
    bool writeJson(nlohmann::json& value) const override;

    MaterialDescription description; // the fields this preset overrides (enabledAttributes)
    std::string lightPresetName;     // lights that follow every call with this material; empty: none
    float lightPrimColorTint = 0.0f; // blend factors of the attached lights, 0 = off
    float lightPrimAlphaAttenuation = 0.0f;
    float lightEnvColorTint = 0.0f;
    float lightEnvAlphaAttenuation = 0.0f;
    float lightScale = 1.0f;          // scale of the attached lights' positions and radius
    bool interpolationEnabled = true; // replaces the call's own interpolation flag
};

struct PresetLightEntry {
    LightDescription description;
    bool enabled = false; // a disabled light stays in the preset but is not used
};

class PresetLights : public PresetBase {
public:
    // Returns false without "lights". Entries are added or overwritten by name (the last of a
    // name wins); entries named "" are skipped; lights the JSON does not name stay. An entry
    // without "name", "description" or "enabled" raises the JSON library's error.
    bool readJson(const nlohmann::json& value) override;
    // Writes every light in name order; a preset without lights writes an empty "lights".
    bool writeJson(nlohmann::json& value) const override;

    std::map<std::string, PresetLightEntry> lights;
};

// Scene-wide lighting and tone mapping. Constructed with the renderer's defaults; reading takes
// other defaults for absent members (tonemapExposure reads as 0, not 0.35).
class PresetScene : public PresetBase {
public:
    PresetScene();
    bool readJson(const nlohmann::json& value) override;
    bool writeJson(nlohmann::json& value) const override;

    bool estimateAmbientLight = true;
    float ambientLightIntensity = 0.03f;
    float4 ambientBaseColor{0.03f, 0.03f, 0.03f, 0.0f}; // colours keep a fourth lane of 0
    float4 ambientNoGIColor{0.03f, 0.03f, 0.03f, 0.0f};
    float4 eyeLightDiffuseColor{0.008f, 0.008f, 0.008f, 0.0f};
    float4 eyeLightSpecularColor{0.004f, 0.004f, 0.004f, 0.0f};
    float giDiffuseStrength = 1.5f;
    float giBackgroundStrength = 0.5f;
    float tonemapExposure = 0.35f;
    float tonemapWhite = 1.05f;
    float tonemapBlack = 0.0f;
    float minLuminance = 0.3f;
    float luminanceRange = 0.0f;
    float lumaUpdateTime = 1.1f;
};

// Sub-record forms. A to-conversion builds a new object with every member; a from-conversion
// fills every field its form names, taking the form's default for an absent member, and raises
// the JSON library's error for a value of the wrong kind.
nlohmann::json toJsonDrawCallKey(const DrawCallKey& key);
void fromJsonDrawCallKey(const nlohmann::json& value, DrawCallKey& key);
nlohmann::json toJsonDrawCallMask(const DrawCallMask& mask);
void fromJsonDrawCallMask(const nlohmann::json& value, DrawCallMask& mask);
nlohmann::json toJsonMaterialDescription(const MaterialDescription& description);
void fromJsonMaterialDescription(const nlohmann::json& value, MaterialDescription& description);
nlohmann::json toJsonLightDescription(const LightDescription& light);
void fromJsonLightDescription(const nlohmann::json& value, LightDescription& light);

// Vectors as JSON arrays of numbers (floats widened to double). Reading takes elements 0 to 2
// (or 3), ignores further ones, and raises for a value that is not an array, a shorter array
// (range error) or an element that is not a number (a boolean reads as 0 or 1).
void toJsonFloat3(nlohmann::json& target, const float3& v);
void fromJsonFloat3(const nlohmann::json& value, float3& v);
void toJsonFloat4(nlohmann::json& target, const float4& v);
void fromJsonFloat4(const nlohmann::json& value, float4& v);

// Reads `value` into a copy of `preset` and commits the copy only when its reader returned true.
// A JSON error is caught and reported as one line on stderr naming `what`; the preset is then
// unchanged and the result is false. Any thread that owns the preset.
bool readPresetJson(PresetBase& preset, const nlohmann::json& value, const char* what);
// Writes the preset into `value`; false (value unchanged) when the preset cannot be written.
bool writePresetJson(const PresetBase& preset, nlohmann::json& value);

} // namespace Prism
