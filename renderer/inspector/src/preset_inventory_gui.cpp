// The preset inventory's requests to the GUI: the window of the draw-call library brought forward
// when the game editor starts a preset.
#include "prism/inspector/preset_inventory_gui.h"

#include <imgui.h>

namespace Prism {

void beginNewPresetInGui(PresetInventory& inventory, const DrawCallKey& key) {
    inventory.beginNewPreset(key);
    // Without a GUI context (no inspector) there is no window to address.
    if (ImGui::GetCurrentContext() != nullptr) {
        ImGui::SetWindowCollapsed(inventory.windowTitle, false);
        ImGui::SetWindowFocus(inventory.windowTitle);
    }
}

} // namespace Prism
