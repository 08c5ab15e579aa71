// The game editor's "Textures" and "Render" tabs.
#include "prism/inspector/editor_widgets.h"
#include "prism/inspector/file_dialog.h"
#include "prism/inspector/game_editor.h"

#include <imgui.h>

#include <algorithm>

namespace Prism {
namespace {

// Draws the "Textures" and "Render" tabs from the pointers, callbacks and values in
// GameEditorContext, which may be partly unset. The texture tab first draws its controls from
// state read at the start, then acts on the pressed button, because its file dialogs block until
// they are answered. The render tab copies the profiling rings into float arrays for plotting,
// prints averages and device data, and writes the two ubershader switches back to the context. Its
// legend choices live in a function static, so they last between frames.
std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Shows the dialog again and again until it is cancelled, collecting every choice.
template <typename Show> std::vector<std::filesystem::path> collectUntilCancelled(Show&& show) {
    // An empty path is how FileDialog reports a cancelled dialog, so it ends the loop and is not
    // added. Choosing two files and then cancelling returns two paths; cancelling at once returns
    // an empty list.
    std::vector<std::filesystem::path> chosen;
    while (true) {
        std::filesystem::path path = show();
        if (path.empty()) {
            return chosen;
        }
        chosen.push_back(std::move(path));
    }
}

} // namespace

// Must be called inside an open ImGui window, as it adds its widgets to the current one. Without a
// texture cache the tab stays blank.
void drawTexturesTab(GameEditorContext& context) {
    EditorTextureCache* textures = context.textures;
    if (textures == nullptr) {
        return;
    }
    // This list and singleDirectory below are read once and used for the whole frame. A pack
    // loaded by a button further down therefore shows up in these widgets on the next frame.
    const std::vector<std::filesystem::path> packs = textures->packPaths();
    for (const std::filesystem::path& pack : packs) {
        EditorUi::text("Texture replacement path: %s", utf8(pack).c_str());
    }
    const bool singleDirectory = textures->singleDirectory();
    if (!packs.empty()) {
        // The same packs check encloses endDisabled(), which must run once for each
        // beginDisabled(), even when the argument is false.
        EditorUi::beginDisabled(!singleDirectory);
        // The combo works on an int index, so the labels must stay in the order of the cache's
        // numeric values: index 0 is "None" and 1 is "Half".
        int shift = static_cast<int>(textures->defaultShift());
        if (EditorUi::combo("Default Shift", &shift, {"None", "Half"})) {
            textures->setDefaultShift(static_cast<uint32_t>(shift));
        }
        int operation = static_cast<int>(textures->defaultOperation());
        if (EditorUi::combo("Default Operation", &operation, {"Preload", "Stream", "Stall"})) {
            textures->setDefaultOperation(static_cast<uint32_t>(operation));
        }
        // Index 1 is "Stream". The test reads the local value after the combo ran, so the warning
        // appears or goes in the same frame as the choice.
        if (operation != 1) {
            EditorUi::textLine("Operation modes other than 'Stream' are not good for performance.");
            EditorUi::textLine("Only set this if you know what you're doing!");
        }
        EditorUi::endDisabled();
        if (!singleDirectory) {
            EditorUi::textLine("Properties can only be edited when loading a texture pack as a single directory.");
        }
    }
    // A negative height tells ImGui to stop that far above the bottom edge, so this empty region
    // pushes the buttons down and leaves them 64 pixels.
    ImGui::BeginChild("##textureReplacements", ImVec2(0.0f, -64.0f));
    ImGui::EndChild();

    const FileFilter przFilter("PRZ Files", "prz");
    const bool dumping = textures->isDumping();
    // Presses are stored first and handled after the row is complete. Opening a dialog here would
    // block before the remaining buttons of the row were submitted.
    const bool loadPack = EditorUi::button("Load pack");
    ImGui::SameLine();
    const bool loadDirectory = EditorUi::button("Load directory");
    ImGui::SameLine();
    // Saving renames the pack's "prism.json": only a plain folder pack has one to save.
    EditorUi::beginDisabled(!singleDirectory);
    const bool save = EditorUi::button("Save directory");
    EditorUi::endDisabled();
    ImGui::SameLine();
    const bool dump = EditorUi::button(dumping ? "Stop dumping textures" : "Start dumping textures");
    // One branch runs per frame, so at most one dialog of this group opens. Cancelling leaves the
    // path empty and skips loadPacks().
    if (loadPack) {
        const std::filesystem::path path = FileDialog::getOpenFilename({przFilter});
        if (!path.empty()) {
            textures->loadPacks({path});
        }
    } else if (loadDirectory) {
        const std::filesystem::path path = FileDialog::getDirectoryPath();
        if (!path.empty()) {
            textures->loadPacks({path});
        }
    } else if (save && singleDirectory) {
        textures->saveDatabase();
    } else if (dump) {
        // An empty folder stops dumping. Cancelling the folder dialog also yields an empty path,
        // so it passes the same value as pressing stop.
        textures->setDumpFolder(dumping ? std::filesystem::path() : FileDialog::getDirectoryPath());
    }
    if (singleDirectory) {
        ImGui::SameLine();
        if (EditorUi::button("Remove unused entries")) {
            textures->removeUnusedEntries();
        }
    }
    if (!packs.empty()) {
        ImGui::SameLine();
        if (EditorUi::button("Unload textures")) {
            textures->unloadPacks();
        }
    }
    const bool loadPacks = EditorUi::button("Load packs");
    ImGui::SameLine();
    const bool loadDirectories = EditorUi::button("Load directories");
    // Several choices go to loadPacks() as one list in the order they were picked. If the first
    // dialog is cancelled the list is empty and the call is skipped.
    std::vector<std::filesystem::path> chosen;
    if (loadPacks) {
        chosen = collectUntilCancelled([&] { return FileDialog::getOpenFilename({przFilter}); });
    } else if (loadDirectories) {
        chosen = collectUntilCancelled([] { return FileDialog::getDirectoryPath(); });
    }
    if (!chosen.empty()) {
        textures->loadPacks(chosen);
    }
}

void drawRenderTab(GameEditorContext& context) {
    // Indexed by timer, so the order must match EditorTimers::names and the rings in the context.
    // Each format takes exactly two doubles: milliseconds, then frames per second.
    static const char* const averageFormats[EditorTimers::count] = {
        "Average Present (OS): %fms (%.1f FPS)\n",
        "Average Renderer (CPU): %fms (%.1f FPS)\n",
        "Average Renderer (GPU): %fms (%.1f FPS)\n",
        "Average Matching (CPU): %fms (%.1f FPS)\n",
        "Average Workload: %fms (%.1f FPS)\n",
        "Average Display List (API): %fms (%.1f FPS)\n",
        "Average Display List (CPU): %fms (%.1f FPS)\n",
        "Average Update Screen (API): %fms (%.1f FPS)\n",
        "Average Update Screen (VI Changed): %fms (%.1f FPS)\n",
        "Average Update Screen (CPU): %fms (%.1f FPS)\n",
    };
    // The legend: which series the plot shows; "Update Screen (API)" starts hidden.
    static bool shown[EditorTimers::count] = {true, true, true, true, true, true, true, false, true, true};

    if (ImGui::CollapsingHeader("Frametimes", ImGuiTreeNodeFlags_DefaultOpen)) {
        // One scale is shared by all plots so their heights can be compared. If the shown series
        // peak at 16 and 33, both are drawn from 0 to 33.
        float scaleMax = 0.0f;
        std::vector<float> series[EditorTimers::count];
        for (size_t i = 0; i < EditorTimers::count; i++) {
            const ProfilingTimer* ring = context.timers.rings[i];
            // A timer without a ring keeps an empty series, which later makes its row fall back to
            // the plain name.
            if (ring == nullptr) {
                continue;
            }
            for (double sample : ring->getValues()) {
                series[i].push_back(static_cast<float>(sample));
                // Hidden series are still copied but do not stretch the scale.
                if (shown[i]) {
                    scaleMax = std::max(scaleMax, static_cast<float>(sample));
                }
            }
        }
        // Reached when nothing is shown or no shown sample is above zero; the plots need a range
        // of more than zero height.
        if (scaleMax <= 0.0f) {
            scaleMax = 20.0f;
        }
        for (size_t i = 0; i < EditorTimers::count; i++) {
            // All the checkboxes have the label "##shown", so the index is pushed to give each its
            // own ImGui identity.
            ImGui::PushID(static_cast<int>(i));
            EditorUi::checkbox("##shown", &shown[i]);
            ImGui::SameLine();
            const ProfilingTimer* ring = context.timers.rings[i];
            // The checkbox above may have just changed this flag. The empty check also protects
            // the modulo below from dividing by zero.
            if (shown[i] && ring != nullptr && !series[i].empty()) {
                ImGui::PlotLines(EditorTimers::names[i], series[i].data(), static_cast<int>(series[i].size()),
                                 static_cast<int>(ring->getIndex() % series[i].size()), nullptr, 0.0f, scaleMax,
                                 ImVec2(0.0f, 40.0f));
            } else {
                EditorUi::textLine(EditorTimers::names[i]);
            }
            ImGui::PopID();
        }
        for (size_t i = 0; i < EditorTimers::count; i++) {
            // A missing ring counts as an average of zero, so its line is still printed.
            const double average = context.timers.rings[i] != nullptr ? context.timers.rings[i]->getAverage() : 0.0;
            // The rate is derived from the time: an average of 16 ms gives 1000 / 16 = 62.5 FPS.
            EditorUi::text(averageFormats[i], average, 1000.0 / average);
        }
        ImGui::NewLine();
        if (context.textures != nullptr) {
            // One snapshot feeds the three pool lines. Dividing by 1048576 turns bytes into binary
            // megabytes, so 268435456 bytes print as 256.0.
            const EditorTextureCache::Memory memory = context.textures->memory();
            EditorUi::text("Texture Pool Used: %.1f MB\n", memory.usedBytes / 1048576.0);
            EditorUi::text("Texture Pool Cached: %.1f MB\n", memory.cachedBytes / 1048576.0);
            EditorUi::text("Texture Pool Limit: %1.f MB\n", memory.limitBytes / 1048576.0);
            EditorUi::text("Average Texture Stream: %fms\n",
                           context.textures->averageStreamLoadMicroseconds() / 1000.0);
        }
    }
    ImGui::NewLine();
    EditorUi::text("Specialized Shaders: %u", context.shaderCount ? context.shaderCount() : 0u);
    ImGui::NewLine();
    if (context.ubershadersOnly != nullptr) {
        // The checkbox needs a plain bool to edit, so the value is loaded into a local and stored
        // back each frame, clicked or not.
        bool value = context.ubershadersOnly->load();
        EditorUi::checkbox("Ubershaders Only", &value);
        context.ubershadersOnly->exchange(value);
    }
    if (context.ubershadersVisible != nullptr) {
        bool value = context.ubershadersVisible->load();
        EditorUi::checkbox("Ubershaders Visible", &value);
        context.ubershadersVisible->exchange(value);
    }
    ImGui::NewLine();
    static const char* const apiNames[] = {"Graphics API: D3D12", "Graphics API: Vulkan", "Graphics API: Metal"};
    // The range check guards the three-entry array; -1 or 3 gives "Unknown".
    EditorUi::textLine(context.graphicsAPI >= 0 && context.graphicsAPI <= 2 ? apiNames[context.graphicsAPI]
                                                                            : "Graphics API: Unknown");
    // The rate comes from an optional callback; 0 is printed when it is not set.
    EditorUi::text("Display Refresh Rate (OS): %d\n", context.refreshRateOS ? context.refreshRateOS() : 0);
    if (context.device.displayTiming) {
        EditorUi::text("Display Refresh Rate (RHI): %d\n", context.refreshRateRHI ? context.refreshRateRHI() : 0);
    }
    const EditorDevice& device = context.device;
    EditorUi::text("Vendor ID: 0x%08x", device.vendorId);
    // The cast makes the argument match %llx, since variadic arguments are not converted to the
    // type the format expects.
    EditorUi::text("Driver Version: 0x%016llx", static_cast<unsigned long long>(device.driverVersion));
    // A bool passed through a variadic call is promoted to int, so such a flag prints as 0 or 1.
    EditorUi::text("Raytracing: %d", device.raytracing);
    EditorUi::text("Raytracing State Update: %d", device.raytracingStateUpdate);
    EditorUi::text("Sample Locations: %d", device.sampleLocations);
    EditorUi::text("Descriptor Indexing: %d", device.descriptorIndexing);
    EditorUi::text("Scalar Block Layout: %d", device.scalarBlockLayout);
    EditorUi::text("Sampler Mirror Clamp To Edge: %d", device.samplerMirrorClampToEdge);
    EditorUi::text("Present Wait: %d", device.presentWait);
    EditorUi::text("Display Timing: %d", device.displayTiming);
    EditorUi::text("Prefer HDR: %d", device.preferHDR);
}

} // namespace Prism
