// Draw-call keys and preset matching with its caches, the preset library, and the workload
// close's material and light step.
#include "prism/presets/preset_library.h"

#include <xxhash.h>

#include <cstring>

namespace Prism {

namespace {

// Gives the draw calls of a workload their materials and lights by matching them against presets.
// applyDrawCallPresets drives it: each visited call gets a default material and a DrawCallKey, the
// library looks the key up, and the matching materials are laid over the default in turn. Lookups
// go through a DrawCallPresetMatcher, which remembers the result per key hash, so the preset
// comparison runs only the first time a hash is seen. The inventory part fills a working preset
// from a key.
constexpr uint64_t attributeBit(DrawAttribute a) {
    return uint64_t{1} << static_cast<uint32_t>(a);
}

// 1 + (channel - 1) x t per channel: a tint of 1 takes the colour whole, 0 leaves white.
float3 tint(const float4& color, float t) {
    // With t = 0.5 a channel of 0.2 gives 1 + (0.2 - 1) x 0.5 = 0.6, so the result can be
    // multiplied straight into a light colour.
    return {1.0f + (color.x - 1.0f) * t, 1.0f + (color.y - 1.0f) * t, 1.0f + (color.z - 1.0f) * t};
}

float3 multiply(const float3& a, const float3& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

// The call's material before presets: decals get depth biases; a call that neither compares
// nor writes depth (an overlay) lights itself and joins no light group.
MaterialDescription defaultMaterial(const DrawCall& call, const MaterialDefaults& defaults) {
    // Fields not set here keep the defaults of MaterialDescription, and matching presets later
    // override them one by one.
    MaterialDescription m;
    m.rspLightDiffuseMix = defaults.diffuseMixEnabled ? defaults.diffuseMix : 0.0f;
    const uint32_t zModeBits = 0x0C00;
    const uint32_t zCompareAndUpdate = 0x0030;
    // Both bits must be set: 0x0C00 counts as a decal, 0x0400 alone does not. This test comes
    // first, so a decal with no depth compare or update still gets the biases and keeps its light
    // groups.
    if ((call.omL & zModeBits) == zModeBits) {
        m.depthOrderBias = 0.02f;
        m.depthDecalBias = 0.02f;
    } else if ((call.omL & zCompareAndUpdate) == 0) {
        m.selfLight = {1.0f, 1.0f, 1.0f};
        m.lightGroupMaskBits = 0;
    }
    return m;
}

// A light of a material's lights preset placed for one call. Only transformed projections have
// a model matrix to place it with; rectangles and triangles, and an index outside the list,
// place it at the origin.
LightDescription placedLight(const LightDescription& source, const PresetMaterial& m, const DrawCall& call,
                             const Projection& projection, const Workload& workload) {
    // Works on a copy, so one preset light can be placed for many calls without their tints and
    // scales adding up.
    LightDescription light = source;
    const float4& prim = call.rdpParams.primColor;
    const float4& env = call.rdpParams.envColor;
    // The two tints multiply in turn, so with both weights above zero the light takes on both
    // colours.
    if (m.lightPrimColorTint > 0.0f) {
        const float3 t = tint(prim, m.lightPrimColorTint);
        light.diffuseColor = multiply(light.diffuseColor, t);
        light.specularColor = multiply(light.specularColor, t);
    }
    if (m.lightEnvColorTint > 0.0f) {
        const float3 t = tint(env, m.lightEnvColorTint);
        light.diffuseColor = multiply(light.diffuseColor, t);
        light.specularColor = multiply(light.specularColor, t);
    }
    // The light's reach shrinks or grows with its offset. A radius of 100 with lightScale 0.5,
    // primitive alpha 0.5 and prim weight 1 becomes 100 x 0.5 x 0.5 = 25; with weight 0.5 the
    // alpha factor is 0.75 and the radius 37.5.
    light.attenuationRadius *= m.lightScale;
    if (m.lightPrimAlphaAttenuation > 0.0f) {
        light.attenuationRadius *= 1.0f + (prim.w - 1.0f) * m.lightPrimAlphaAttenuation;
    }
    if (m.lightEnvAlphaAttenuation > 0.0f) {
        light.attenuationRadius *= 1.0f + (env.w - 1.0f) * m.lightEnvAlphaAttenuation;
    }
    float3 translation;
    const auto& models = workload.drawData.worldTransforms;
    // The bound check keeps the matrix read inside the list; when it fails, translation stays
    // zero.
    if (projection.isTransformed() && call.maxWorldMatrix < models.size()) {
        const float4x4& model = models[call.maxWorldMatrix];
        // Only the translation row is used, so the model's rotation and scale do not affect the
        // light's offset.
        translation = {model.m[3][0], model.m[3][1], model.m[3][2]};
    }
    light.position = {source.position.x * m.lightScale + translation.x,
                      source.position.y * m.lightScale + translation.y,
                      source.position.z * m.lightScale + translation.z};
    return light;
}

} // namespace

// --- Materials ------------------------------------------------------------------------------------

void MaterialDescription::applyEnabled(const MaterialDescription& p) {
    // Copies just the fields whose bit is set in p and leaves the rest alone. Applying several
    // presets in sequence therefore layers them: where two enable the same field the later one
    // wins. The enabledAttributes of this material are not changed. A new field needs its own bit
    // and its own test here, or presets cannot set it.
    const uint32_t bits = p.enabledAttributes;
    const auto on = [bits](Attribute bit) { return ((bits >> bit) & 1u) != 0; };
    if (on(RspLightDiffuseMix))
        rspLightDiffuseMix = p.rspLightDiffuseMix;
    if (on(IgnoreNormalFactor))
        ignoreNormalFactor = p.ignoreNormalFactor;
    if (on(UvDetailScale))
        uvDetailScale = p.uvDetailScale;
    if (on(ReflectionFactor))
        reflectionFactor = p.reflectionFactor;
    if (on(ReflectionFresnelFactor))
        reflectionFresnelFactor = p.reflectionFresnelFactor;
    if (on(RoughnessFactor))
        roughnessFactor = p.roughnessFactor;
    if (on(RefractionFactor))
        refractionFactor = p.refractionFactor;
    if (on(ShadowCatcherFactor))
        shadowCatcherFactor = p.shadowCatcherFactor;
    if (on(SpecularColor))
        specularColor = p.specularColor;
    if (on(SpecularExponent))
        specularExponent = p.specularExponent;
    if (on(SolidAlphaMultiplier))
        solidAlphaMultiplier = p.solidAlphaMultiplier;
    if (on(ShadowAlphaMultiplier))
        shadowAlphaMultiplier = p.shadowAlphaMultiplier;
    if (on(DepthOrderBias))
        depthOrderBias = p.depthOrderBias;
    if (on(DepthDecalBias))
        depthDecalBias = p.depthDecalBias;
    if (on(ShadowRayBias))
        shadowRayBias = p.shadowRayBias;
    if (on(SelfLight))
        selfLight = p.selfLight;
    if (on(LightGroupMaskBits))
        lightGroupMaskBits = p.lightGroupMaskBits;
    if (on(DiffuseColorMix))
        diffuseColorMix = p.diffuseColorMix;
}

// --- Keys -----------------------------------------------------------------------------------------

DrawCallKey::DrawCallKey(const DrawCall& call, const Workload& workload)
    : combineL(call.ccL), combineH(call.ccH), otherModeL(call.omL), otherModeH(call.omH),
      geometryMode(call.geometryMode) {
    const std::vector<DrawCallTile>& tiles = workload.drawData.callTiles;
    for (uint32_t i = 0; i < call.tileCount && i < hashSlots; i++) {
        // The sum is taken in 64 bits so that a large tileIndex cannot wrap round to a small,
        // seemingly valid index.
        const uint64_t index = uint64_t{call.tileIndex} + i;
        if (index >= tiles.size()) {
            break;
        }
        const DrawCallTile& tile = tiles[index];
        // A skipped tile leaves its own slot untouched and the later tiles keep their positions;
        // the hashes are not packed together.
        if (tile.hash != 0 && tile.tileCopyUsed == 0) {
            tmemHashes[i] = tile.hash;
        }
    }
}

// True when each non-zero hash of other is found here, whatever its slot. An other without hashes
// is contained in any key. With slots A, B this contains B, A; with slots A, 0, B it does not
// contain B, since the search ends at the zero.
bool DrawCallKey::containsHashes(const DrawCallKey& other) const {
    for (uint64_t h : other.tmemHashes) {
        if (h == 0) {
            continue;
        }
        bool found = false;
        for (uint64_t mine : tmemHashes) {
            if (mine == 0) {
                break; // a zero slot hides the later ones
            }
            if (mine == h) {
                found = true;
                break;
            }
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

// Hashes the raw bytes of the object, so members must hold their values inline: a pointer or
// container would be hashed by address, not by content.
uint64_t DrawCallKey::hash() const {
    return XXH3_64bits(this, sizeof(DrawCallKey));
}

// --- Matching -------------------------------------------------------------------------------------

bool drawCallPresetMatches(const PresetDrawCall& preset, const DrawCallKey& key) {
    // Only the attributes whose bit is set in the mask are compared; a preset with none set
    // matches any key.
    const uint64_t a = preset.mask.attribute;
    const DrawCallKey& p = preset.key;
    // Containment both ways makes this a comparison of sets: order and repeats do not matter, but
    // an extra texture on either side fails the match.
    if ((a & attributeBit(DrawAttribute::Texture)) != 0 && (!p.containsHashes(key) || !key.containsHashes(p))) {
        return false;
    }
    if ((a & attributeBit(DrawAttribute::Combine)) != 0 && p.combineL != key.combineL && p.combineH != key.combineH) {
        return false;
    }
    // The XOR leaves the bits that differ and the mask drops those the preset ignores. Modes
    // 0x0C18 and 0x0C08 differ in 0x0010, so they match if the mask has that bit clear.
    if ((a & attributeBit(DrawAttribute::OtherMode)) != 0 &&
        (((key.otherModeL ^ p.otherModeL) & preset.mask.otherModeL) != 0 ||
         ((key.otherModeH ^ p.otherModeH) & preset.mask.otherModeH) != 0)) {
        return false;
    }
    if ((a & attributeBit(DrawAttribute::GeometryMode)) != 0 &&
        ((key.geometryMode ^ p.geometryMode) & preset.mask.geometryMode) != 0) {
        return false;
    }
    return true;
}

std::span<const uint32_t> matchDrawCallPresets(DrawCallPresetMatcher& matcher, const DrawCallKey& key,
                                               const std::map<std::string, PresetMaterial>& materialPresets) {
    const uint64_t h = key.hash();
    // The first lookup of a hash inserts false here. Once set, later calls skip the loop, even for
    // a key that matched nothing. Changes to the presets or materials are thus not seen for that
    // hash while its entry remains.
    bool& evaluated = matcher.evaluatedKeys[h];
    if (!evaluated) {
        evaluated = true;
        for (const auto& [name, preset] : matcher.presets) {
            if (!preset.enabled || !drawCallPresetMatches(preset, key)) {
                continue;
            }
            // A preset that names an unknown material is passed over without an error.
            const auto material = materialPresets.find(preset.materialPresetName);
            if (material == materialPresets.end()) {
                continue;
            }
            // Materials are copied into the matcher once per name and shared by index. Indices
            // stay valid as the vector grows, which pointers would not.
            uint32_t index = 0;
            const auto known = matcher.materialIndices.find(preset.materialPresetName);
            if (known != matcher.materialIndices.end()) {
                index = known->second;
            } else {
                index = static_cast<uint32_t>(matcher.materials.size());
                matcher.materials.push_back(material->second);
                matcher.materialIndices.emplace(preset.materialPresetName, index);
            }
            // The order of the presets is kept, and it decides which material wins when they are
            // applied.
            matcher.keyMaterials[h].push_back(index);
        }
    }
    // Uses find so that a key without matches gets no empty entry. The returned span views the
    // cached list and is valid only while that list is unchanged.
    const auto found = matcher.keyMaterials.find(h);
    if (found == matcher.keyMaterials.end()) {
        return {};
    }
    return found->second;
}

// Appends to out without clearing it. The pointers lead into matcher.materials, which a later
// lookup may reallocate, so use them before matching the next key.
void PresetLibrary::matchDrawCallPresets(const DrawCallKey& key, std::vector<const PresetMaterial*>& out) {
    for (uint32_t index : Prism::matchDrawCallPresets(matcher, key, materials)) {
        out.push_back(&matcher.materials[index]);
    }
}

// --- Inventory ------------------------------------------------------------------------------------

PresetInventory::PresetInventory() {
    std::strncpy(newPresetLabel, "New preset name", sizeof(newPresetLabel) - 1);
    std::strncpy(deletePresetLabel, "Delete preset", sizeof(deletePresetLabel) - 1);
    std::strncpy(windowTitle, "Draw call library", sizeof(windowTitle) - 1);
    // The matcher skips presets that are not enabled.
    workingPreset.enabled = true;
}

// Starts from the strictest preset: all attributes are compared, and all bits of the mode words
// count. Clearing mask bits afterwards widens what it matches.
void PresetInventory::beginNewPreset(const DrawCallKey& key) {
    workingPreset.key = key;
    workingPreset.mask.otherModeL = 0xFFFFFFFF;
    workingPreset.mask.otherModeH = 0xFFFFFFFF;
    workingPreset.mask.geometryMode = 0xFFFFFFFF;
    workingPreset.mask.attribute = 0xFFFFFFFFFFFFFFFFull;
    newPresetRequested = true;
}

// --- The workload close ---------------------------------------------------------------------------

void applyDrawCallPresets(PresetLibraryInterface& library, Workload& workload, const MaterialDefaults& defaults) {
    // Lights and materials are appended and not cleared here, so a second run on the same workload
    // would add them again.
    const std::map<std::string, PresetLights>& lightPresets = library.lightPresets();
    for (const auto& [name, preset] : lightPresets) {
        if (!preset.enabled) {
            continue;
        }
        for (const auto& [lightName, entry] : preset.lights) {
            if (entry.enabled) {
                workload.lights.push_back(entry.description);
            }
        }
    }
    std::vector<const PresetMaterial*> matches;
    // One material is pushed per visited call, in traversal order, so a call's position in this
    // walk gives its offset from the list's starting size.
    workload.materials.reserve(workload.materials.size() + workload.drawCallCount);
    for (uint32_t p = 0; p < workload.fbPairCount && p < workload.fbPairs.size(); p++) {
        FramebufferPair& pair = workload.fbPairs[p];
        for (uint32_t j = 0; j < pair.projectionCount && j < pair.projections.size(); j++) {
            Projection& projection = pair.projections[j];
            for (DrawCall& call : projection.drawCalls) {
                // Starts afresh from the defaults, so nothing from an earlier preset pass lingers
                // in the material.
                call.material = defaultMaterial(call, defaults);
                matches.clear();
                library.matchDrawCallPresets(DrawCallKey(call, workload), matches);
                for (const PresetMaterial* m : matches) {
                    call.material.applyEnabled(m->description);
                    // Not governed by an attribute bit: the last match decides, and a call without
                    // matches keeps its value.
                    call.interpolationEnabled = m->interpolationEnabled ? 1 : 0;
                    // Skips only the lights; the material fields are already applied.
                    if (m->lightPresetName.empty()) {
                        continue;
                    }
                    // The lights preset's own switch is not consulted: it only governs the
                    // workload-wide lights above.
                    const auto lights = lightPresets.find(m->lightPresetName);
                    if (lights == lightPresets.end()) {
                        continue;
                    }
                    for (const auto& [lightName, entry] : lights->second.lights) {
                        if (entry.enabled) {
                            workload.lights.push_back(placedLight(entry.description, *m, call, projection, workload));
                        }
                    }
                }
                workload.materials.push_back(call.material);
            }
        }
    }
}

} // namespace Prism
