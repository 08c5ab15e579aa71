// One input through every preset reader, guarded as the renderer reads presets.
#include "preset_harness.h"

#include "prism/presets/presets.h"

#include <nlohmann/json.hpp>

namespace prism_fuzz {

namespace {

template <typename Preset> void readAndWrite(const nlohmann::json& value) {
    Preset preset;
    if (Prism::readPresetJson(preset, value, "fuzz input")) {
        nlohmann::json out;
        if (Prism::writePresetJson(preset, out)) {
            Preset again;
            (void)Prism::readPresetJson(again, nlohmann::json::parse(out.dump()), "fuzz output");
        }
    }
    // Merging into a preset that already holds values takes the same path.
    (void)Prism::readPresetJson(preset, value, "fuzz input");
}

} // namespace

void runPresetInput(const uint8_t* data, size_t size) {
    const nlohmann::json value = nlohmann::json::parse(data, data + size, nullptr, false);
    if (value.is_discarded()) {
        return;
    }
    readAndWrite<Prism::PresetDrawCall>(value);
    readAndWrite<Prism::PresetMaterial>(value);
    readAndWrite<Prism::PresetLights>(value);
    readAndWrite<Prism::PresetScene>(value);
    if (value.is_object()) {
        // Each member as a preset of its own, as a file of named presets would hold them.
        for (const auto& [name, member] : value.items()) {
            readAndWrite<Prism::PresetDrawCall>(member);
            readAndWrite<Prism::PresetMaterial>(member);
            readAndWrite<Prism::PresetLights>(member);
        }
    }
}

} // namespace prism_fuzz
