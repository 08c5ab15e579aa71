// The preset inventory's requests to the GUI, kept with the inspector so that the renderer core
// does not link the GUI library.
#pragma once

#include "prism/presets/preset_library.h"

namespace Prism {

// Starts a new preset from a draw call's key (PresetInventory::beginNewPreset), then asks the GUI,
// when one is running on this thread, to uncollapse and focus the inventory's window. The thread
// that builds the GUI frames only.
void beginNewPresetInGui(PresetInventory& inventory, const DrawCallKey& key);

} // namespace Prism
