// The renderer's model of the console while a display list runs: owns the RSP and RDP state,
// collects what they report into draw calls, groups draw calls into framebuffer pairs of the
// current workload and keeps the display-list stack, draw groups and per-frame extended values.
// Every operation runs on the display-list thread and takes no locks; the only hand-over to
// other threads is the workload queue.
#pragma once

#include "prism/hle/draw_call.h"
#include "prism/hle/framebuffer.h"
#include "prism/hle/gbi.h"
#include "prism/hle/rdp.h"
#include "prism/hle/rsp.h"
#include "prism/hle/services.h"
#include "prism/hle/switches.h"
#include "prism/hle/workload.h"
#include "prism/timers.h"
#include "prism/user_configuration.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Prism {

class Interpreter;

class State {
public:
    using InterruptCallback = void (*)();

    // What set-up hands the State. Null pointers leave the State on its own defaults: its own
    // configurations and a workload of its own in place of the queue.
    struct External {
        WorkloadQueueInterface* workloadQueue = nullptr;
        TextureCacheInterface* textureCache = nullptr;
        const EmulatorConfiguration* emulatorConfig = nullptr;
        const EnhancementConfiguration* enhancementConfig = nullptr;
        const UserConfiguration* userConfig = nullptr;
        Interpreter* interpreter = nullptr;
        TextureManagerInterface* textureManager = nullptr;
    };

    uint8_t* RDRAM;
    uint32_t rdramSize;
    uint32_t* MI_INTR_REG;
    InterruptCallback checkInterrupts;
    std::unique_ptr<RSP> rsp;
    std::unique_ptr<RDP> rdp;
    std::unique_ptr<FramebufferManagerInterface> framebufferManager;
    uint64_t workloadCounter = 0;
    std::vector<uint64_t> evictedHashes;
    DrawCall drawCall;
    DrawStatus drawStatus;
    // The S2D command whose draw calls are being collected.
    struct DrawGroup {
        bool open = false;
        S2DCommand command;
    };
    DrawGroup drawGroup;
    bool lightsPresent = false;
    std::vector<FramebufferOperation> pendingFramebufferOperations;
    std::vector<uint32_t> pendingFramebufferDiscards;
    std::vector<DisplayList*> displayListStack;
    std::vector<Framebuffer*> modifiedFramebuffers;
    uint32_t displayListAddress = 0;
    uint64_t displayListCounter = 0;
    bool checkFramebuffersPending = true;
    int32_t lastWorkloadIndex = 0;
    ProfilingTimer dlCpuProfiler{120};
    ProfilingTimer updateScreenCpuProfiler{120};
    ProfilingTimer updateScreenChangedProfiler{120};
    uint64_t workloadIdCounter = 0;
    uint64_t presentId = 0;
    uint32_t framebufferReadBackCounter = 0;
    uint32_t sampleCountShift = 0;
    External ext;
    float framePoint[2] = {8092.0f, 8092.0f};
    uint16_t refreshRateOverride = 0xFFFF;
    int8_t renderToRAMOverride = -1;
    bool inVertexTest = false;
    // Set when the current workload's texture loads or draw calls passed a budget: the interpreter
    // then closes the workload with a full sync and skips the rest of the task's lists.
    bool listsStopped = false;
    // Each budget's message is printed once.
    bool loadBudgetReported = false;
    bool loadCountReported = false;
    bool drawBudgetReported = false;
    float frameScalar = 1.0f;
    bool extendedAddressing = false;
    uint32_t rdpHalf1 = 0;
    uint32_t rdpHalf2 = 0;
    // Light accumulation while draw calls are collected, and one estimated light per
    // perspective projection at the workload close; both off unless a caller turns them on.
    bool lightAccumulationEnabled = false;
    bool lightEstimationEnabled = false;
    float estimationIntensity = 1.5f;
    float estimationDistance = 25000.0f;
    // The material's RSP diffuse mix while enabled; 0 otherwise.
    bool diffuseMixEnabled = false;
    float diffuseMix = 1.0f;

    // `rdram` is the host view of RDRAM (address A at rdram + A); reads are bounded to
    // [0, rdramSize). The interrupt register and callback may be null.
    State(uint8_t* rdram, uint32_t rdramSize, uint32_t* miInterruptRegister, InterruptCallback checkInterrupts);
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void setup(const External& external);
    // Installs the GPU side of full sync (not owned; null removes it). Without one a full sync
    // does the display-list work only.
    void setFullSyncGpu(FullSyncGpuInterface* gpu) { fullSyncGpu = gpu; }
    FullSyncGpuInterface* getFullSyncGpu() const { return fullSyncGpu; }
    // Installs the preset library (not owned); null puts back the empty one.
    void setPresetLibrary(PresetLibraryInterface* library) {
        presetLibrary = library != nullptr ? library : &noPresets;
    }
    PresetLibraryInterface& getPresetLibrary() const { return *presetLibrary; }
    // Installs the game editor (not owned); null removes it.
    void setGameEditor(GameEditorInterface* editor) { gameEditor = editor; }
    // One game editor frame over the current workload, when an editor is installed.
    void inspect();
    // Installs the framebuffer manager (owned); null removes it.
    void setFramebufferManager(std::unique_ptr<FramebufferManagerInterface> manager);

    // The workload being filled: the queue's current slot, or the State's own.
    Workload& currentWorkload();
    const EmulatorConfiguration& emulatorConfig() const;
    const EnhancementConfiguration& enhancementConfig() const;
    const UserConfiguration& userConfig() const;

    void markDrawAttribute(uint32_t attribute) { drawStatus.setChanged(attribute); }
    void markDrawAttribute(DrawAttribute attribute) { drawStatus.setChanged(attribute); }
    bool flushIfChanged();
    void flush();
    void captureDrawState();
    void submitFramebufferPair(uint32_t reason);
    void checkFramebuffersInRAM();
    // Opens the draw group of an S2D command whose texture has this hash. With a group of the
    // same hash open nothing happens; another open group is ended first.
    void beginDrawGroup(uint64_t textureHash);
    // Flushes and ends the open group (nothing without one); a group that drew calls becomes one
    // of the workload's S2D commands.
    void endDrawGroup();
    void pushReturnAddress(DisplayList* cursor) { pushReturnAddressBounded(cursor); }
    // The last return address, or null when the stack is empty.
    DisplayList* popReturnAddress();
    void raiseDPInterrupt();
    void raiseSPInterrupt();
    void setRefreshRate(uint16_t rate) { refreshRateOverride = rate; }
    void setRenderToRAM(int8_t value) { renderToRAMOverride = value; }
    void setFrameScalar(float value) { frameScalar = value; }
    void setExtendedAddressing(bool value) { extendedAddressing = value; }
    void setFramePoint(int32_t x, int32_t y);
    // The interpreter's extended opcode; without an interpreter nothing happens.
    void setExtendedOpcode(uint8_t opcode);
    void clearExtendedOpcode() { setExtendedOpcode(0); }
    // Closes the workload: the pending draw call and pair, the texture-tile checks, each call's
    // render flags, the uploads, render to RAM or the TMEM replay, presets and lights; hands it to
    // the queue, presents early when asked to and begins the next one.
    void fullSync();
    // Replays the pair's TMEM loads and hashes its tiles, marking each texture used in the
    // workload's frame; both cursors advance.
    void processTMEMLoads(Workload& workload, FramebufferPair& pair, uint32_t& loadCursor, uint32_t& tileCursor);
    // The full-sync checks of every tile of the workload against the texels the draws used.
    void checkTextureTiles(Workload& workload);
    void beginProfiling() { dlCpuProfiler.start(); }
    double endProfiling() { return dlCpuProfiler.end(); }

    // Host pointer of RDRAM byte `address`, or null at or beyond the end of RDRAM.
    uint8_t* fromRDRAM(uint32_t address) const;
    // Host pointer of [address, address + length) when the whole range lies in RDRAM, else null.
    uint8_t* rdramRange(uint32_t address, uint64_t length) const;
    // Copies RDRAM bytes in host form; false (copying nothing) when the range leaves RDRAM.
    bool readRDRAM(uint32_t address, void* destination, uint64_t length) const;
    // The guest byte at `address` (host byte address ^ 3); 0 outside RDRAM.
    uint8_t guestByte(uint32_t address) const { return address < rdramSize ? RDRAM[address ^ 3u] : 0; }
    // The number of whole 64-bit commands from `cursor` to the end of RDRAM (or of the RDP's
    // carry buffer when the cursor lies there); 0 for any other pointer.
    uint64_t wordsAvailable(const DisplayList* cursor) const;
    // The command at RDRAM `address` (aligned down to a command), where a run starts; null when
    // the address holds no command inside RDRAM.
    DisplayList* displayListStart(uint32_t address) const;
    // The cursor value that makes the interpreter continue at RDRAM `address` (aligned down to a
    // command): one command before it, which the interpreter's own advance steps over. Null,
    // which ends the run, when the address holds no command inside RDRAM.
    DisplayList* displayListTarget(uint32_t address) const;
    // Pushes a return address; false (nothing pushed) at the call-depth limit.
    bool pushReturnAddressBounded(DisplayList* cursor);

    static constexpr size_t maxDisplayListDepth = 64;

private:
    Workload ownWorkload;
    FullSyncGpuInterface* fullSyncGpu = nullptr;
    GameEditorInterface* gameEditor = nullptr;
    PresetLibraryInterface noPresets;
    PresetLibraryInterface* presetLibrary = &noPresets;
    EmulatorConfiguration ownEmulatorConfig;
    EnhancementConfiguration ownEnhancementConfig;
    UserConfiguration ownUserConfig;

    void resetDrawCall();
    // The call's tiles, rebuilt when its combiner, texture or other mode changed.
    void captureTiles();
    // The load operations recorded since the last capture belong to the call being collected.
    void captureLoadRange();
    void reinterpretTile(const Workload& workload, const DrawCall& call, DrawCallTile& tile, FramebufferPair& pair);
    // Marks a texture the workload samples as used in its frame (TextureCacheInterface::noteTextureUse).
    void noteTextureUse(const Workload& workload, uint64_t hash);
    // Full-sync steps: materials, preset lights and estimated lights, and the early present.
    void applyPresets(Workload& workload);
    void presentEarlyIfAsked(const Workload& closed);
};

} // namespace Prism
