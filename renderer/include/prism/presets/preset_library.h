// Draw-call preset matching and the preset library: the matcher with its per-key caches, the
// preset maps of the renderer state, the editor state of the draw-call library window, and the
// one function the workload close calls to give every draw call its material and lights.
// Everything here runs on the thread that owns the renderer state and takes no lock.
#pragma once

#include "prism/hle/services.h"
#include "prism/presets/presets.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace Prism {

// True when every test that the preset's mask selects passes for the key: texture hashes
// (attribute bit 8, both ways), combine (bit 7, either word equal), other mode (bit 9, masked)
// and geometry mode (bit 11, masked). A mask selecting none of them matches every key.
bool drawCallPresetMatches(const PresetDrawCall& preset, const DrawCallKey& key);

// The draw-call presets and the caches of their matching. The caches only grow: a key hash is
// evaluated once, and a material preset is copied into `materials` on first use and keeps the
// values it had then.
struct DrawCallPresetMatcher {
    std::map<std::string, PresetDrawCall> presets;
    std::vector<PresetMaterial> materials;                     // a call refers to a material by index
    std::unordered_map<std::string, uint32_t> materialIndices; // material preset name -> index
    // Key hash -> material indices, in the name order of the presets that matched.
    std::unordered_map<uint64_t, std::vector<uint32_t>> keyMaterials;
    std::unordered_map<uint64_t, bool> evaluatedKeys; // true once the presets ran for a hash
};

// The indices into `matcher.materials` of the material presets that the enabled draw-call
// presets matching `key` name, in preset-name order (one entry per matching preset). Keys are
// told apart by their XXH3-64 alone. The span stays valid until the next call.
std::span<const uint32_t> matchDrawCallPresets(DrawCallPresetMatcher& matcher, const DrawCallKey& key,
                                               const std::map<std::string, PresetMaterial>& materialPresets);

// The editor state of the "Draw call library" window.
struct PresetInventory {
    PresetInventory();

    char newPresetLabel[32] = {};
    char deletePresetLabel[32] = {};
    std::string newPresetName;
    std::string selectedPresetName;
    char textBuffer[257] = {};
    std::wstring filePath;
    char windowTitle[32] = {};
    PresetDrawCall workingPreset;
    bool newPresetRequested = false;
    bool deleteRequested = false;

    // Starts a new preset from a draw call's key: the key, a mask of all ones and the request
    // flag. The working preset's material name stays. The inspector's beginNewPresetInGui also
    // brings the window forward.
    void beginNewPreset(const DrawCallKey& key);
};

// The presets of one renderer state: the matcher with its draw-call presets, the material,
// lights and scene maps and the inventory. The maps start empty.
class PresetLibrary final : public PresetLibraryInterface {
public:
    const std::map<std::string, PresetLights>& lightPresets() override { return lights; }
    void matchDrawCallPresets(const DrawCallKey& key, std::vector<const PresetMaterial*>& out) override;

    DrawCallPresetMatcher matcher;
    std::map<std::string, PresetMaterial> materials;
    std::map<std::string, PresetLights> lights;
    std::map<std::string, PresetScene> scenes;
    PresetInventory inventory;
};

// What the workload close gives every material besides the presets.
struct MaterialDefaults {
    bool diffuseMixEnabled = false;
    float diffuseMix = 1.0f; // used only while enabled
};

// Gives every draw call of the workload its material: the defaults (decal biases, self light
// for calls without depth), then the matching material presets in order, each followed by the
// transformed lights of its lights preset; appends each material to `workload.materials`.
// First appends the enabled lights of every enabled lights preset to `workload.lights`.
void applyDrawCallPresets(PresetLibraryInterface& library, Workload& workload, const MaterialDefaults& defaults);

} // namespace Prism
