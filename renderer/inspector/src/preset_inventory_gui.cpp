// The inventory's requests to the GUI, in a file of their own so that only programs that start a
// preset from the editor link the GUI library.
#include "prism/presets/preset_library.h"

#include <imgui.h>

namespace Prism {

void PresetInventory::beginNewPreset(const DrawCallKey& key) {
    workingPreset.key = key;
    workingPreset.mask.otherModeL = 0xFFFFFFFF;
    workingPreset.mask.otherModeH = 0xFFFFFFFF;
    workingPreset.mask.geometryMode = 0xFFFFFFFF;
    workingPreset.mask.attribute = 0xFFFFFFFFFFFFFFFFull;
    newPresetRequested = true;
    // Without a GUI context (no inspector) there is no window to address.
    if (ImGui::GetCurrentContext() != nullptr) {
        ImGui::SetWindowCollapsed(windowTitle, false);
        ImGui::SetWindowFocus(windowTitle);
    }
}

} // namespace Prism
