// The "Game editor" window: one GUI frame of the inspector on the display-list thread, with its
// four tabs ("Configuration", "Textures", "Debugger", "Render"), the free camera, the draw-call
// picking and its popup, and the hand-over of configuration changes to the renderer's other
// threads. Sections: services the editor reaches through seams; the configuration change set;
// the texture replacement panel; the debugger panel; the editor.
#pragma once

#include "prism/gpu/vi.h"
#include "prism/hle/services.h"
#include "prism/hle/workload.h"
#include "prism/inspector/debugger_state.h"
#include "prism/inspector/draw_call_picking.h"
#include "prism/inspector/editor_frame.h"
#include "prism/presets/presets.h"
#include "prism/timers.h"
#include "prism/user_configuration.h"
#include "prism/workload/inspector_slot.h"
#include "prism/workload/shared_resources.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Prism {

// ---- Services ----

struct EditorReplacementEntry {
    uint64_t hash = 0;
    std::string path;       // pack-relative, UTF-8
    uint32_t operation = 3; // stored: 0 Preload, 1 Stream, 2 Stall, 3 Auto
    uint32_t shift = 2;     // stored: 0 None, 1 Half, 2 Auto
};

// What the editor reads and asks of the texture cache and the texture dumping. Display-list thread.
class EditorTextureCache {
public:
    struct Memory {
        uint64_t usedBytes = 0;
        uint64_t cachedBytes = 0;
        uint64_t limitBytes = 0;
    };

    virtual ~EditorTextureCache() = default;
    virtual std::vector<std::filesystem::path> packPaths() = 0; // in load order
    virtual bool singleDirectory() = 0;                         // one plain folder, editable
    virtual uint32_t hashVersion() = 0;
    virtual std::filesystem::path packDirectory() = 0;
    virtual uint32_t defaultShift() = 0;
    virtual uint32_t defaultOperation() = 0;
    // The entry of the newest pack that has the hash.
    virtual std::optional<EditorReplacementEntry> findReplacement(uint64_t hash) = 0;
    // Replaces the loaded packs by these ("*.prz" files or folders), in one load.
    virtual void loadPacks(const std::vector<std::filesystem::path>& paths) = 0;
    virtual void saveDatabase() = 0;
    virtual void removeUnusedEntries() = 0;
    virtual void unloadPacks() = 0;
    virtual void setDefaultShift(uint32_t shift) = 0;
    virtual void setDefaultOperation(uint32_t operation) = 0;
    virtual void setShift(uint64_t hash, uint32_t shift) = 0;
    virtual void setOperation(uint64_t hash, uint32_t operation) = 0;
    virtual void addReplacement(uint64_t hash, const std::string& relativePath, uint32_t shift) = 0;
    // The TMEM bytes the cached texture of that hash was decoded from, marking it used in
    // `frame`; false when the cache has no such texture.
    virtual bool tmemBytes(uint64_t hash, uint64_t frame, std::vector<uint8_t>& bytes) = 0;
    virtual Memory memory() = 0;
    virtual uint64_t averageStreamLoadMicroseconds() = 0;
    virtual bool isDumping() = 0;
    // An empty folder stops dumping; either way the set of dumped hashes is emptied.
    virtual void setDumpFolder(const std::filesystem::path& folder) = 0;
};

struct EditorTileCopy {
    uint64_t id = 0;
    uint32_t address = 0, left = 0, top = 0, width = 0, height = 0;
};

struct EditorDevice {
    bool sampleLocations = false;
    // Whether the colour and depth formats both support that sample count.
    std::function<bool(uint32_t)> sampleCountSupported;
    uint32_t vendorId = 0;
    uint64_t driverVersion = 0;
    bool raytracing = false, raytracingStateUpdate = false, descriptorIndexing = false, scalarBlockLayout = false,
         samplerMirrorClampToEdge = false, presentWait = false, displayTiming = false, preferHDR = false;
};

// The ten frame-time rings of "Frametimes", in the order of the plot.
struct EditorTimers {
    static constexpr size_t count = 10;
    static const std::array<const char*, count> names;
    std::array<const ProfilingTimer*, count> rings{};
};

// Everything the editor works on; nothing is owned. Null services hide what needs them.
struct GameEditorContext {
    std::function<bool()> developerMode; // empty: always
    InspectorSlot* slot = nullptr;       // the present queue's inspector slot and its mutex
    bool* inspectorOpened = nullptr;     // raised by the inspector toggle, consumed here
    UserConfiguration* userConfig = nullptr;
    EmulatorConfiguration* emulatorConfig = nullptr;
    EnhancementConfiguration* enhancementConfig = nullptr;
    SharedResources* shared = nullptr; // posted copies, under its configuration mutex
    bool* userConfigSavePending = nullptr;
    int32_t graphicsAPI = 1;                      // the API the inspector was created with
    std::atomic<bool>* hardwareResolve = nullptr; // the shader library's flag
    bool usesHDR = false;
    EditorDevice device;
    std::function<void()> updateMultisampling;
    EditorTextureCache* textures = nullptr;
    EditorTimers timers;
    std::atomic<bool>* ubershadersOnly = nullptr;
    std::atomic<bool>* ubershadersVisible = nullptr;
    std::function<uint32_t()> shaderCount;
    std::function<int32_t()> refreshRateOS;
    std::function<int32_t()> refreshRateRHI;
    const VI* vi = nullptr;
    // The game picture's place in the window for the VI, the resolution scale, the downsample
    // multiplier and the remove-black-borders flag.
    std::function<PictureViewport(const VI&, float, float, int32_t, bool)> pictureViewport;
    std::function<bool(uint64_t, EditorTileCopy&)> tileCopy;
    // Vertex and pixel shader source of a call's specialised raster shader.
    std::function<bool(const RenderParams&, std::string&, std::string&)> shaderText;
    std::function<void(const DrawCallKey&)> beginNewPreset;
    bool* paused = nullptr; // receives the debugger's pause after every frame
    // Receive the debugger's viewed framebuffer after every frame: its address, and whether a
    // framebuffer is viewed at all (`viewFramebuffer` at least 0).
    uint32_t* viewAddress = nullptr;
    bool* viewFramebuffer = nullptr;
};

// ---- Configuration ----

struct ConfigurationChanges {
    bool userChanged = false;
    bool discardFramebuffers = false;
    bool emulatorChanged = false;
    bool enhancementChanged = false;
};

// The value of "Color Format" when the tab was first drawn; 3 until then. Tests may reset it.
extern int32_t startupColorFormat;

// Draws the "Configuration" tab over the live records and reports what changed.
ConfigurationChanges drawConfigurationTab(GameEditorContext& context);
// After the frame, outside the present queue's mutex: multisampling when the sample count moved
// from `previousSampleCount`, then the posting of each changed record under the shared mutex.
void applyConfigurationChanges(GameEditorContext& context, const ConfigurationChanges& changes,
                               uint32_t previousSampleCount);

// ---- Tabs ----

void drawTexturesTab(GameEditorContext& context);
void drawRenderTab(GameEditorContext& context);

// ---- Texture replacement panel ----

// The hash, "Replace", "Copy hash", the refusal popups and the pack's entry for that hash.
// `shiftHint` (0 None, 1 Half, 2 Auto) is stored with a new replacement.
void inspectTextureReplacement(EditorTextureCache* textures, uint64_t hash, uint32_t shiftHint);
// The path of `file` relative to the pack directory, or empty when it has none inside it (an
// absolute result, one that leaves the folder, or none at all).
std::filesystem::path packRelativePath(const std::filesystem::path& packDirectory, const std::filesystem::path& file);

// ---- Debugger panel ----

struct DebuggerPanelOutput {
    DrawCallKey modKey;
    bool modRequested = false;
};

// The "Debugger" tab: the control desk of the debugger state and the tree of the workload.
void drawDebuggerPanel(GameEditorContext& context, DebuggerState& debugger, Workload& workload,
                       DebuggerPanelOutput& output);
// "Create draw call mod": the call's tile hashes by slot (0 where a tile has none) and its words.
DrawCallKey modKeyFromCall(const DrawCall& call, const Workload& workload);

// ---- The editor ----

class GameEditor final : public GameEditorInterface {
public:
    explicit GameEditor(const GameEditorContext& context) : context(context) {}

    // One GUI frame over `workload` (the one being closed, or the last one while paused).
    // Returns at once outside developer mode or when no inspector exists. Display-list thread.
    void inspect(Workload& workload) override;
    // The debugger's view settings and free camera, copied into a workload being closed.
    void copyDebuggerView(Workload& workload) override;

    GameEditorContext context;
    DebuggerState debugger;
    MousePosition lastMousePosition;
};

} // namespace Prism
