// The presets' JSON form: member names, defaults and the older forms a reader still accepts,
// the sub-record conversions, and the guarded read and write that callers use.
#include "prism/presets/presets.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <stdexcept>
#include <vector>

namespace Prism {

using nlohmann::json;

namespace {

// The JSON library's own type error for a value that is not an object (or an array): looking a
// member up with at() raises it, naming the value's type.
void requireObject(const json& value) {
    if (!value.is_object()) {
        (void)value.at("");
    }
}

void requireArray(const json& value) {
    if (!value.is_array()) {
        (void)value.at(0);
    }
}

// A JSON number as a float. Numbers beyond the float range become infinities (which the writers
// refuse) instead of an undefined conversion.
float narrow(double v) {
    // Infinities and NaN skip this branch, as the plain cast carries them over. A finite 1e39 is
    // beyond the float range and becomes positive infinity.
    if (std::isfinite(v) && std::fabs(v) > double(std::numeric_limits<float>::max())) {
        return std::copysign(std::numeric_limits<float>::infinity(), float(v > 0 ? 1 : -1));
    }
    return static_cast<float>(v);
}

// The fallback is widened to double so that the library hands back a double and narrow() sees the
// full value. With a float fallback the library would do the narrowing itself. A missing member
// gives the fallback, but one of the wrong type, such as a string, raises.
float floatMember(const json& object, const char* name, float fallback) {
    return narrow(object.value(name, double(fallback)));
}

// A JSON number as an integer of type T, as the library converts it, except that a floating
// number outside T's range raises (the library's cast would be undefined).
template <typename T> T integerOf(const json& v) {
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The limits are exclusive and one beyond the type's range, because the cast drops the
        // fraction. For uint32_t, -0.5 passes and becomes 0, while -1.0 and 4294967296.0 raise.
        // Writing the test negated makes a NaN fail as well.
        if (!(d > double(std::numeric_limits<T>::min()) - 1.0 && d < double(std::numeric_limits<T>::max()) + 1.0)) {
            throw std::out_of_range("number out of the integer range");
        }
    }
    // Numbers stored as JSON integers come here without a range test and get the library's plain
    // cast.
    return v.get<T>();
}

// The fallback covers only a missing member. One that is present but null or text raises, and so
// does a value that is not an object.
template <typename T> T integerMember(const json& object, const char* name, T fallback) {
    requireObject(object);
    const auto it = object.find(name);
    return it == object.end() ? fallback : integerOf<T>(*it);
}

// A missing member gives the fallback, but one that is present must hold at least three numbers,
// or the read raises. No partly filled vector comes back.
float3 float3Member(const json& object, const char* name, float3 fallback) {
    requireObject(object);
    const auto it = object.find(name);
    if (it == object.end()) {
        return fallback;
    }
    float3 v;
    fromJsonFloat3(*it, v);
    return v;
}

// Same rule as float3Member, with four numbers required.
float4 float4Member(const json& object, const char* name, float4 fallback) {
    requireObject(object);
    const auto it = object.find(name);
    if (it == object.end()) {
        return fallback;
    }
    float4 v;
    fromJsonFloat4(*it, v);
    return v;
}

// Returns the array as a value, so the writers can assign it to a member in one expression.
json float3Json(const float3& v) {
    json j;
    toJsonFloat3(j, v);
    return j;
}

json float4Json(const float4& v) {
    json j;
    toJsonFloat4(j, v);
    return j;
}

// The overloads build on this one, so a vector or record passes only when each of its tested
// floats does. The preset writers call them before storing anything.
bool finite(float v) {
    return std::isfinite(v);
}
bool finite(const float3& v) {
    return finite(v.x) && finite(v.y) && finite(v.z);
}
bool finite(const float4& v) {
    return finite(v.x) && finite(v.y) && finite(v.z) && finite(v.w);
}

// JSON has no infinity or NaN, and the library prints them as null, which the readers would then
// reject. So every float that toJsonMaterialDescription writes has to be listed here, and a new
// float field needs an entry in both. The two integer fields need no test.
bool finite(const MaterialDescription& d) {
    return finite(d.rspLightDiffuseMix) && finite(d.ignoreNormalFactor) && finite(d.uvDetailScale) &&
           finite(d.reflectionFactor) && finite(d.reflectionFresnelFactor) && finite(d.roughnessFactor) &&
           finite(d.refractionFactor) && finite(d.shadowCatcherFactor) && finite(d.specularColor) &&
           finite(d.specularExponent) && finite(d.solidAlphaMultiplier) && finite(d.shadowAlphaMultiplier) &&
           finite(d.depthOrderBias) && finite(d.depthDecalBias) && finite(d.shadowRayBias) && finite(d.selfLight) &&
           finite(d.diffuseColorMix);
}

// Covers every float that toJsonLightDescription writes and must grow together with it. groupBits
// is an integer and is left out.
bool finite(const LightDescription& l) {
    return finite(l.position) && finite(l.direction) && finite(l.diffuseColor) && finite(l.attenuationRadius) &&
           finite(l.pointRadius) && finite(l.spotFalloffCosine) && finite(l.spotMaxCosine) && finite(l.specularColor) &&
           finite(l.shadowOffset) && finite(l.attenuationExponent) && finite(l.flickerIntensity);
}

// Reads into a copy and commits it only on success, so a failure halfway leaves the caller's
// preset unchanged. Preset has to be the object's real type, because copying through a base type
// would cut off the derived fields.
template <typename Preset> bool readCopy(Preset& preset, const json& value, const char* what) {
    // The copy starts from the current preset, not from defaults, so whatever readJson does not
    // assign keeps its value.
    Preset copy = preset;
    try {
        // A reader's plain false, as for a missing required member, passes without a message. Only
        // exceptions are logged.
        if (!copy.readJson(value)) {
            return false;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[prism][presets] %s was not read: %s\n", what != nullptr ? what : "preset", e.what());
        return false;
    }
    preset = std::move(copy);
    return true;
}

} // namespace

// --- Vectors --------------------------------------------------------------------------------------

void toJsonFloat3(json& target, const float3& v) {
    // Widening a float to double is exact, so a finite value read back through narrow() is the
    // same float.
    target = json::array({double(v.x), double(v.y), double(v.z)});
}

void fromJsonFloat3(const json& value, float3& v) {
    // All three elements are read before v is assigned, so a short array or a wrong type raises
    // with v unchanged. Elements after the third are ignored.
    v = {narrow(value.at(0).get<double>()), narrow(value.at(1).get<double>()), narrow(value.at(2).get<double>())};
}

void toJsonFloat4(json& target, const float4& v) {
    target = json::array({double(v.x), double(v.y), double(v.z), double(v.w)});
}

void fromJsonFloat4(const json& value, float4& v) {
    // The fourth element is required: an array of three raises instead of getting a default.
    v = {narrow(value.at(0).get<double>()), narrow(value.at(1).get<double>()), narrow(value.at(2).get<double>()),
         narrow(value.at(3).get<double>())};
}

// --- Sub-records ----------------------------------------------------------------------------------

json toJsonDrawCallKey(const DrawCallKey& key) {
    // Writes only the current form, with a hash array and two separate combine words, never the
    // older "textureHashes" or "combine". The key's zero field is not stored, and the reader sets
    // it itself.
    json j = json::object();
    j["tmemHashes"] = json::array();
    for (uint64_t h : key.tmemHashes) {
        j["tmemHashes"].push_back(h);
    }
    j["combineL"] = key.combineL;
    j["combineH"] = key.combineH;
    j["otherModeL"] = key.otherModeL;
    j["otherModeH"] = key.otherModeH;
    j["geometryMode"] = key.geometryMode;
    return j;
}

void fromJsonDrawCallKey(const json& value, DrawCallKey& key) {
    // Checked first because contains() merely returns false on a value that is not an object.
    requireObject(value);
    // The presence of the older member decides; its content is not read.
    if (value.contains("textureHashes")) {
        // The older form named no hashes: it matched any texture.
        for (uint64_t& h : key.tmemHashes) {
            h = 0xFFFFFFFFFFFFFFFFull;
        }
    } else {
        // A missing array counts as an empty one. The loop fills every slot whatever the length:
        // missing hashes become 0 and surplus ones are ignored.
        const json hashes = value.value("tmemHashes", json::array());
        requireArray(hashes);
        for (uint32_t i = 0; i < DrawCallKey::hashSlots; i++) {
            key.tmemHashes[i] = i < hashes.size() ? integerOf<uint64_t>(hashes[i]) : 0;
        }
    }
    if (value.contains("combine")) {
        // The older form packs both words into one 64-bit number, low half first:
        // 0x0000000200000001 gives combineL = 1 and combineH = 2. When it is present, separate
        // combineL and combineH members are not looked at.
        const uint64_t combine = integerMember(value, "combine", uint64_t{0});
        key.combineL = static_cast<uint32_t>(combine);
        key.combineH = static_cast<uint32_t>(combine >> 32);
    } else {
        key.combineL = integerMember(value, "combineL", uint32_t{0});
        key.combineH = integerMember(value, "combineH", uint32_t{0});
    }
    key.otherModeL = integerMember(value, "otherModeL", uint32_t{0});
    key.otherModeH = integerMember(value, "otherModeH", uint32_t{0});
    key.geometryMode = integerMember(value, "geometryMode", uint32_t{0});
    // Not part of the JSON, so it is reset here. Otherwise the key would keep whatever the field
    // held before the read.
    key.zero = 0;
}

// The names must match those in fromJsonDrawCallMask, since a misspelt one would silently read
// back as 0.
json toJsonDrawCallMask(const DrawCallMask& mask) {
    json j = json::object();
    j["otherModeL"] = mask.otherModeL;
    j["otherModeH"] = mask.otherModeH;
    j["geometryMode"] = mask.geometryMode;
    j["attribute"] = mask.attribute;
    return j;
}

// A missing member gives a mask of 0, so no bit of that word is selected. The older preset form
// skips this function and sets full masks instead.
void fromJsonDrawCallMask(const json& value, DrawCallMask& mask) {
    mask.otherModeL = integerMember(value, "otherModeL", uint32_t{0});
    mask.otherModeH = integerMember(value, "otherModeH", uint32_t{0});
    mask.geometryMode = integerMember(value, "geometryMode", uint32_t{0});
    mask.attribute = integerMember(value, "attribute", uint64_t{0});
}

// Every member is written, defaults included, so a stored preset does not depend on the reader's
// fallbacks. Names have to agree with fromJsonMaterialDescription, where an unknown name is
// ignored and a missing one takes its default without any error.
json toJsonMaterialDescription(const MaterialDescription& d) {
    json j = json::object();
    j["ignoreNormalFactor"] = double(d.ignoreNormalFactor);
    j["uvDetailScale"] = double(d.uvDetailScale);
    j["reflectionFactor"] = double(d.reflectionFactor);
    j["reflectionFresnelFactor"] = double(d.reflectionFresnelFactor);
    j["roughnessFactor"] = double(d.roughnessFactor);
    j["refractionFactor"] = double(d.refractionFactor);
    j["shadowCatcherFactor"] = double(d.shadowCatcherFactor);
    j["specularColor"] = float3Json(d.specularColor);
    j["specularExponent"] = double(d.specularExponent);
    j["solidAlphaMultiplier"] = double(d.solidAlphaMultiplier);
    j["shadowAlphaMultiplier"] = double(d.shadowAlphaMultiplier);
    j["depthOrderBias"] = double(d.depthOrderBias);
    j["depthDecalBias"] = double(d.depthDecalBias);
    j["shadowRayBias"] = double(d.shadowRayBias);
    j["selfLight"] = float3Json(d.selfLight);
    j["lightGroupMaskBits"] = d.lightGroupMaskBits;
    j["diffuseColorMix"] = float4Json(d.diffuseColorMix);
    j["rspLightDiffuseMix"] = double(d.rspLightDiffuseMix);
    j["enabledAttributes"] = d.enabledAttributes;
    return j;
}

// Assigns every field that the writer stores, so no earlier value of these survives a read. An
// empty object is valid and gives the defaults, while a value that is not an object raises at the
// first member.
void fromJsonMaterialDescription(const json& value, MaterialDescription& d) {
    d.ignoreNormalFactor = floatMember(value, "ignoreNormalFactor", 0.0f);
    d.uvDetailScale = floatMember(value, "uvDetailScale", 0.0f);
    d.reflectionFactor = floatMember(value, "reflectionFactor", 0.0f);
    d.reflectionFresnelFactor = floatMember(value, "reflectionFresnelFactor", 0.0f);
    d.roughnessFactor = floatMember(value, "roughnessFactor", 0.0f);
    d.refractionFactor = floatMember(value, "refractionFactor", 0.0f);
    d.shadowCatcherFactor = floatMember(value, "shadowCatcherFactor", 0.0f);
    // Colour, exponent and the two alpha multipliers default to 1; the other members default to 0.
    d.specularColor = float3Member(value, "specularColor", {1.0f, 1.0f, 1.0f});
    d.specularExponent = floatMember(value, "specularExponent", 1.0f);
    d.solidAlphaMultiplier = floatMember(value, "solidAlphaMultiplier", 1.0f);
    d.shadowAlphaMultiplier = floatMember(value, "shadowAlphaMultiplier", 1.0f);
    d.depthOrderBias = floatMember(value, "depthOrderBias", 0.0f);
    d.depthDecalBias = floatMember(value, "depthDecalBias", 0.0f);
    d.shadowRayBias = floatMember(value, "shadowRayBias", 0.0f);
    d.selfLight = float3Member(value, "selfLight", {0.0f, 0.0f, 0.0f});
    d.lightGroupMaskBits = integerMember(value, "lightGroupMaskBits", uint32_t{0});
    d.diffuseColorMix = float4Member(value, "diffuseColorMix", {0.0f, 0.0f, 0.0f, 0.0f});
    d.rspLightDiffuseMix = floatMember(value, "rspLightDiffuseMix", 0.0f);
    d.enabledAttributes = integerMember(value, "enabledAttributes", uint32_t{0});
}

// Keeps the same name agreement with its reader as the material pair. The caller tests the floats
// first, as nothing here refuses infinities or NaN.
json toJsonLightDescription(const LightDescription& l) {
    json j = json::object();
    j["position"] = float3Json(l.position);
    j["direction"] = float3Json(l.direction);
    j["attenuationRadius"] = double(l.attenuationRadius);
    j["pointRadius"] = double(l.pointRadius);
    j["spotFalloffCosine"] = double(l.spotFalloffCosine);
    j["spotMaxCosine"] = double(l.spotMaxCosine);
    j["diffuseColor"] = float3Json(l.diffuseColor);
    j["specularColor"] = float3Json(l.specularColor);
    j["shadowOffset"] = double(l.shadowOffset);
    j["attenuationExponent"] = double(l.attenuationExponent);
    j["flickerIntensity"] = double(l.flickerIntensity);
    j["groupBits"] = l.groupBits;
    return j;
}

// An empty object gives a complete light: at the origin, pointing down the negative y axis, with
// an attenuation radius of 500 and white diffuse light. Changing a default here changes every
// stored light that lacks the member.
void fromJsonLightDescription(const json& value, LightDescription& l) {
    l.position = float3Member(value, "position", {0.0f, 0.0f, 0.0f});
    l.direction = float3Member(value, "direction", {0.0f, -10.0f, 0.0f});
    l.attenuationRadius = floatMember(value, "attenuationRadius", 500.0f);
    l.pointRadius = floatMember(value, "pointRadius", 5.0f);
    l.spotFalloffCosine = floatMember(value, "spotFalloffCosine", 1.0f);
    l.spotMaxCosine = floatMember(value, "spotMaxCosine", 1.0f);
    l.diffuseColor = float3Member(value, "diffuseColor", {1.0f, 1.0f, 1.0f});
    l.specularColor = float3Member(value, "specularColor", {0.5f, 0.5f, 0.5f});
    l.shadowOffset = floatMember(value, "shadowOffset", 5.0f);
    l.attenuationExponent = floatMember(value, "attenuationExponent", 1.0f);
    l.flickerIntensity = floatMember(value, "flickerIntensity", 0.0f);
    // Defaults to the lowest bit, unlike a material's lightGroupMaskBits, which defaults to no
    // bits.
    l.groupBits = integerMember(value, "groupBits", uint32_t{1});
}

// --- Presets --------------------------------------------------------------------------------------

bool PresetBase::readJson(const json& value) {
    // A preset without the member reads as disabled. value() raises when the JSON is not an
    // object, so the derived readers, which call this first, can use find() afterwards knowing
    // that they have an object.
    enabled = value.value("enabled", false);
    return true;
}

bool PresetBase::writeJson(json& value) const {
    // Adds to what value already holds. A null value turns into an object here, while any other
    // type that is not an object raises.
    value["enabled"] = enabled;
    return true;
}

bool PresetDrawCall::readJson(const json& value) {
    if (!PresetBase::readJson(value)) {
        return false;
    }
    // A "filter" member marks the older form and takes precedence: "key" and "mask" are then not
    // read.
    const auto filter = value.find("filter");
    if (filter != value.end()) {
        // The older form: one filter object with the key and a signed attribute set, and every
        // word compared whole.
        fromJsonDrawCallKey(*filter, key);
        mask.otherModeL = 0xFFFFFFFF;
        mask.otherModeH = 0xFFFFFFFF;
        mask.geometryMode = 0xFFFFFFFF;
        const int32_t attributes = integerMember(*filter, "enabledAttributes", int32_t{0});
        // Widening through the signed type extends the sign, so an older -2 becomes
        // 0xFFFFFFFFFFFFFFFE and the upper 32 bits are set as well.
        mask.attribute = static_cast<uint64_t>(static_cast<int64_t>(attributes));
    } else {
        // A missing key or mask is read from an empty object, so its words all become 0 and the
        // read still succeeds.
        fromJsonDrawCallKey(value.value("key", json::object()), key);
        fromJsonDrawCallMask(value.value("mask", json::object()), mask);
    }
    // Only the name is stored; whether such a material preset exists is not checked here.
    materialPresetName = value.value("materialPresetName", std::string());
    return true;
}

bool PresetDrawCall::writeJson(json& value) const {
    if (!PresetBase::writeJson(value)) {
        return false;
    }
    // No finite test is needed, as the key and the mask hold integers.
    value["key"] = toJsonDrawCallKey(key);
    value["mask"] = toJsonDrawCallMask(mask);
    value["materialPresetName"] = materialPresetName;
    return true;
}

bool PresetMaterial::readJson(const json& value) {
    if (!PresetBase::readJson(value)) {
        return false;
    }
    const auto found = value.find("description");
    // The description is required. Without it the read returns false, and readCopy then drops the
    // copy, including the enabled flag already read.
    if (found == value.end()) {
        return false;
    }
    fromJsonMaterialDescription(*found, description);
    lightPresetName = value.value("lightPresetName", std::string());
    lightPrimColorTint = floatMember(value, "lightPrimColorTint", 0.0f);
    lightPrimAlphaAttenuation = floatMember(value, "lightPrimAlphaAttenuation", 0.0f);
    lightEnvColorTint = floatMember(value, "lightEnvColorTint", 0.0f);
    lightEnvAlphaAttenuation = floatMember(value, "lightEnvAlphaAttenuation", 0.0f);
    // The scale defaults to 1 and interpolation to on, whereas the tints and attenuations default
    // to 0.
    lightScale = floatMember(value, "lightScale", 1.0f);
    interpolationEnabled = value.value("interpolationEnabled", true);
    return true;
}

bool PresetMaterial::writeJson(json& value) const {
    // All floats are tested before the first member is stored, so a refusal leaves value
    // untouched.
    if (!finite(description) || !finite(lightPrimColorTint) || !finite(lightPrimAlphaAttenuation) ||
        !finite(lightEnvColorTint) || !finite(lightEnvAlphaAttenuation) || !finite(lightScale)) {
        return false;
    }
    if (!PresetBase::writeJson(value)) {
        return false;
    }
    value["description"] = toJsonMaterialDescription(description);
    value["lightPresetName"] = lightPresetName;
    value["lightPrimColorTint"] = double(lightPrimColorTint);
    value["lightPrimAlphaAttenuation"] = double(lightPrimAlphaAttenuation);
    value["lightEnvColorTint"] = double(lightEnvColorTint);
    value["lightEnvAlphaAttenuation"] = double(lightEnvAlphaAttenuation);
    value["lightScale"] = double(lightScale);
    value["interpolationEnabled"] = interpolationEnabled;
    return true;
}

bool PresetLights::readJson(const json& value) {
    if (!PresetBase::readJson(value)) {
        return false;
    }
    const auto found = value.find("lights");
    if (found == value.end()) {
        return false;
    }
    // Iterating a JSON object would visit its member values, so anything but an array is turned
    // down before the loop.
    requireArray(*found);
    for (const json& element : *found) {
        // Name, description and enabled are all required: at() raises when one is missing, which
        // fails the whole read and not just this light.
        const std::string name = element.at("name").get<std::string>();
        // Skipped before the other members are looked at, so a nameless entry cannot fail the
        // read.
        if (name.empty()) {
            continue;
        }
        PresetLightEntry entry;
        fromJsonLightDescription(element.at("description"), entry.description);
        entry.enabled = element.at("enabled").get<bool>();
        // Lights are stored by name, so the last of several entries with one name wins. The map is
        // not cleared first: lights already in the preset stay unless the list names them.
        lights[name] = entry;
    }
    return true;
}

bool PresetLights::writeJson(json& value) const {
    // A separate pass over all lights comes first, so one bad light refuses the write before
    // anything is stored.
    for (const auto& [name, entry] : lights) {
        if (!finite(entry.description)) {
            return false;
        }
    }
    if (!PresetBase::writeJson(value)) {
        return false;
    }
    json list = json::array();
    for (const auto& [name, entry] : lights) {
        json element = json::object();
        element["name"] = name;
        element["description"] = toJsonLightDescription(entry.description);
        element["enabled"] = entry.enabled;
        list.push_back(std::move(element));
    }
    // Replaces any earlier "lights" member as a whole, so lights no longer in the map disappear
    // from the JSON.
    value["lights"] = std::move(list);
    return true;
}

PresetScene::PresetScene() {
    // Holds only for a newly built scene: reading JSON without an "enabled" member turns it off
    // again.
    enabled = true;
}

bool PresetScene::readJson(const json& value) {
    if (!PresetBase::readJson(value)) {
        return false;
    }
    // Colours are stored with three components but held with four; w is set to 0 on each read,
    // whatever it was before.
    const auto color = [&](const char* name) {
        const float3 c = float3Member(value, name, {0.0f, 0.0f, 0.0f});
        return float4{c.x, c.y, c.z, 0.0f};
    };
    // Ambient estimation defaults to on and the ambient intensity to 0.03. The colours and the
    // other numbers default to 0.
    estimateAmbientLight = value.value("estimateAmbientLight", true);
    ambientLightIntensity = floatMember(value, "ambientLightIntensity", 0.03f);
    ambientBaseColor = color("ambientBaseColor");
    ambientNoGIColor = color("ambientNoGIColor");
    eyeLightDiffuseColor = color("eyeLightDiffuseColor");
    eyeLightSpecularColor = color("eyeLightSpecularColor");
    giDiffuseStrength = floatMember(value, "giDiffuseStrength", 0.0f);
    giBackgroundStrength = floatMember(value, "giBackgroundStrength", 0.0f);
    tonemapExposure = floatMember(value, "tonemapExposure", 0.0f);
    tonemapWhite = floatMember(value, "tonemapWhite", 0.0f);
    tonemapBlack = floatMember(value, "tonemapBlack", 0.0f);
    minLuminance = floatMember(value, "minLuminance", 0.0f);
    luminanceRange = floatMember(value, "luminanceRange", 0.0f);
    lumaUpdateTime = floatMember(value, "lumaUpdateTime", 0.0f);
    return true;
}

bool PresetScene::writeJson(json& value) const {
    // Lists each scalar float written below. A new one must be added here too, or an infinity or
    // NaN in it would reach the JSON.
    const float values[] = {ambientLightIntensity, giDiffuseStrength, giBackgroundStrength,
                            tonemapExposure,       tonemapWhite,      tonemapBlack,
                            minLuminance,          luminanceRange,    lumaUpdateTime};
    for (float v : values) {
        if (!finite(v)) {
            return false;
        }
    }
    // Only x, y and z are tested, because w is not written.
    const float4* colors[] = {&ambientBaseColor, &ambientNoGIColor, &eyeLightDiffuseColor, &eyeLightSpecularColor};
    for (const float4* c : colors) {
        if (!finite(float3{c->x, c->y, c->z})) {
            return false;
        }
    }
    if (!PresetBase::writeJson(value)) {
        return false;
    }
    const auto color = [](const float4& c) { return float3Json({c.x, c.y, c.z}); };
    value["estimateAmbientLight"] = estimateAmbientLight;
    value["ambientLightIntensity"] = double(ambientLightIntensity);
    value["ambientBaseColor"] = color(ambientBaseColor);
    value["ambientNoGIColor"] = color(ambientNoGIColor);
    value["eyeLightDiffuseColor"] = color(eyeLightDiffuseColor);
    value["eyeLightSpecularColor"] = color(eyeLightSpecularColor);
    value["giDiffuseStrength"] = double(giDiffuseStrength);
    value["giBackgroundStrength"] = double(giBackgroundStrength);
    value["tonemapExposure"] = double(tonemapExposure);
    value["tonemapWhite"] = double(tonemapWhite);
    value["tonemapBlack"] = double(tonemapBlack);
    value["minLuminance"] = double(minLuminance);
    value["luminanceRange"] = double(luminanceRange);
    value["lumaUpdateTime"] = double(lumaUpdateTime);
    return true;
}

// --- Guarded entry points -------------------------------------------------------------------------

bool readPresetJson(PresetBase& preset, const json& value, const char* what) {
    // The casts find the preset's real type, so that readCopy copies the whole object and calls
    // the matching reader. A new preset type needs its own branch here.
    if (auto* p = dynamic_cast<PresetDrawCall*>(&preset)) {
        return readCopy(*p, value, what);
    }
    if (auto* p = dynamic_cast<PresetMaterial*>(&preset)) {
        return readCopy(*p, value, what);
    }
    if (auto* p = dynamic_cast<PresetLights*>(&preset)) {
        return readCopy(*p, value, what);
    }
    if (auto* p = dynamic_cast<PresetScene*>(&preset)) {
        return readCopy(*p, value, what);
    }
    // Reached by a plain PresetBase. A derived type without a branch would land here too and have
    // only its enabled flag read.
    return readCopy(preset, value, what);
}

bool writePresetJson(const PresetBase& preset, json& value) {
    // Works on a copy that already holds the caller's members, so they are kept on success, and a
    // refusal or an exception leaves value as it was.
    json copy = value;
    try {
        if (!preset.writeJson(copy)) {
            return false;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[prism][presets] preset was not written: %s\n", e.what());
        return false;
    }
    // Committed by a move once the writer has returned true, so the caller sees either the full
    // result or no change.
    value = std::move(copy);
    return true;
}

} // namespace Prism
