// The narrow interfaces through which the display-list state reaches the workload queue, the
// texture cache, the framebuffer manager, the GPU side of a full sync and the preset library.
// Their implementations live with the GPU pipeline, the texture subsystem and the application;
// tests substitute small fakes.
#pragma once

#include "prism/hle/draw_call.h"
#include "prism/hle/framebuffer.h"
#include "prism/hle/rdp_types.h"
#include "prism/math_types.h"
#include "prism/presets/presets.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace Prism {

struct Workload;
class State;
class TextureCacheInterface;

// A run of TMEM words that holds data of a framebuffer, as the framebuffer manager keeps it. The
// load tracking fills in the tile description and tile-copy id of the entries it is handed.
struct TMEMRangeEntry {
    uint32_t framebufferAddress = 0;
    uint32_t word = 0;  // first TMEM word
    uint32_t count = 0; // words, wrapping at the mask + 1
    uint32_t mask = 0x1FF;
    bool split = false;
    bool overlap = false;
    TileCopyDescription description;
    uint32_t tileCopyId = 0;
};

// What the framebuffer manager knows of the TMEM data a tile samples.
struct TileCopyLookup {
    uint32_t id = 0;
    uint16_t width = 0; // 0 when no tile copy covers the address
    uint16_t height = 0;
    uint8_t siz = 0;
    uint8_t fmt = 0;
    bool reinterpret = false;
    bool fromFramebuffer = false; // the TMEM data came from a framebuffer's RDRAM range
};

// The producer side of the workload ring. Called only on the display-list thread.
class WorkloadQueueInterface {
public:
    virtual ~WorkloadQueueInterface() = default;
    // The workload at the write cursor, owned by the display-list thread until it is advanced.
    virtual Workload& currentWorkloadSlot() = 0;
    // Marks a slot ready for the workload thread.
    virtual void markWorkloadReady(Workload& workload) = 0;
    // Waits while the next slot is in use by the workload thread, then moves the write cursor.
    virtual void advanceToNextWorkload() = 0;
    // Returns once the workload with this id was processed or the queue stopped.
    virtual void waitForWorkloadId(uint64_t workloadId) = 0;
};

// What the display-list state asks of the texture cache.
class TextureCacheInterface {
public:
    virtual ~TextureCacheInterface() = default;
    virtual bool hasReplacement(uint64_t textureHash) = 0;
    // Removes textures unused since a number of frames; lists their hashes.
    virtual bool evictUnusedTextures(uint64_t frameNumber, std::vector<uint64_t>& evictedHashes) = 0;
    // Marks a texture that the workload being closed samples as used in that workload's frame
    // (Workload::frameCounter). The workload thread marks a use only when it draws the workload,
    // and the display-list thread evicts at the frames of the workloads it closes meanwhile: without
    // this mark it could evict a texture that a closed workload has yet to draw with.
    virtual void noteTextureUse(uint64_t textureHash, uint64_t frameNumber) = 0;
    virtual void waitForUploads() = 0;
    // Defers texture deletion while GPU work may still sample them.
    virtual void incrementLock() = 0;
    virtual void decrementLock() = 0;
};

// What the display-list state asks of its framebuffer manager.
class FramebufferManagerInterface {
public:
    virtual ~FramebufferManagerInterface() = default;
    // The framebuffer at exactly this address, or null.
    virtual Framebuffer* find(uint32_t address) = 0;
    // Finds or creates the framebuffer of this address and updates its size; never null.
    virtual Framebuffer& get(uint32_t address, uint8_t siz, uint16_t width, uint32_t height) = 0;
    // Flags every other framebuffer overlapping [start, end) as overwritten; one overlapped only in
    // the rows it holds below its last workload's lets go of those rows.
    virtual void markOverlapping(const Framebuffer& framebuffer, uint32_t start, uint32_t end) = 0;
    virtual uint64_t nextModificationStamp() = 0;
    virtual uint64_t getGeneration() = 0;
    // Copies the RDRAM of every tracked framebuffer into the workload's RAM store.
    virtual void storeRAM(Workload& workload, const uint8_t* rdram, uint32_t pairIndex) = 0;
    // Lists tracked framebuffers whose RDRAM hash changed; with update, stores the new hash.
    virtual void findModifiedRAM(const uint8_t* rdram, std::vector<Framebuffer*>& modified, bool update) = 0;
    // Uploads the RDRAM of the framebuffers into pool textures of the workload, appending one
    // RAM-upload operation each; with discard the framebuffers' addresses are listed as well.
    virtual void uploadRAM(Workload& workload, const std::vector<Framebuffer*>& framebuffers, const uint8_t* rdram,
                           bool discard, std::vector<FramebufferOperation>& operations,
                           std::vector<uint32_t>& discards) = 0;
    // Drops the GPU-side contents of each address's framebuffer.
    virtual void discardByAddress(const std::vector<uint32_t>& addresses) = 0;

    // TMEM tracking and tile copies. The defaults track nothing: no framebuffer ever holds a
    // texture, so every texture is taken from RDRAM.

    // The framebuffer whose RDRAM range contains [start, end) with the latest stamp, or null.
    virtual Framebuffer* findMostRecentContaining(uint32_t, uint32_t) { return nullptr; }
    // True when the range yields a non-empty tile of the framebuffer; fills `region`.
    virtual bool computeTileCopyRegion(const Framebuffer&, uint32_t, uint32_t, uint32_t, uint32_t, TileCopyDescription&,
                                       bool) {
        return false;
    }
    // Records that TMEM words [word, word + count) hold data of the framebuffer at `address`. With
    // a list it empties it and lists the entries it creates (owned by the manager).
    virtual void insertTileCopyToTMEM(uint32_t, uint32_t, uint32_t, uint32_t, bool, bool,
                                      std::vector<TMEMRangeEntry*>* list) {
        if (list != nullptr) {
            list->clear();
        }
    }
    // Removes [word, word + count), wrapping at mask + 1, from the TMEM ranges.
    virtual void clearTMEMRange(uint32_t, uint32_t, uint32_t) {}
    virtual TileCopyLookup findTileCopiesInTMEM(uint32_t, uint32_t, uint8_t, uint8_t, uint16_t) { return {}; }
    // A tile-copy id for a copy of this size.
    virtual uint32_t nextTileCopyId(uint32_t, uint32_t) { return ++lastTileCopyId; }
    virtual FramebufferOperation makeTileCopyOperation(uint32_t id, const TileCopyDescription& description);
    virtual FramebufferOperation makeReinterpretOperation(uint32_t sourceId, uint8_t sourceSiz, uint8_t sourceFmt,
                                                          uint32_t destinationId, uint8_t destinationSiz,
                                                          uint8_t destinationFmt, float ulScaleS, float ulScaleT,
                                                          uint32_t texelShiftS, uint32_t texelShiftT,
                                                          uint32_t texelMaskS, uint32_t texelMaskT, uint64_t tlutHash,
                                                          uint32_t tlutMode);
    // Reinterpretation key -> tile-copy id; cleared with the manager's tracking.
    std::unordered_map<uint64_t, uint32_t> reinterpretations;

protected:
    uint32_t lastTileCopyId = 0;
};

// XXH3-64 of a tile description's 32 bytes.
uint64_t hashTileDescription(const TileCopyDescription& description);

// What the display-list state asks of the texture manager: hashes of TMEM and RDRAM textures.
class TextureManagerInterface {
public:
    virtual ~TextureManagerInterface() = default;
    // Registers a texture known by its hash (a replacement) when it is new.
    virtual void addTMEMTexture(State& state, TextureCacheInterface* cache, uint64_t workloadId, uint16_t width,
                                uint16_t height, uint64_t hash) = 0;
    // Hashes the TMEM bytes [start, start + size) the tile uses; registers the texture.
    virtual uint64_t hashTMEM(State& state, const LoadTile& tile, TextureCacheInterface* cache, uint64_t workloadId,
                              uint32_t tmemStart, uint32_t tmemSize, uint16_t width, uint16_t height,
                              uint32_t tlut) = 0;
    // Hashes the texture the tile describes and queues its decode when new.
    virtual uint64_t addRAMTexture(State& state, const LoadTile& tile, TextureCacheInterface* cache,
                                   uint64_t workloadId, uint16_t width, uint16_t height, uint32_t tlut) = 0;
};

// What a full sync needs of the VI history: the detected game frame rate and the size scanned
// out by the newest VI register set.
struct FullSyncFrameValues {
    uint32_t detectedRate = 0; // 0 when the history shows no steady rate
    bool visible = false;      // the newest register set shows a picture
    uint32_t width = 0;        // scanned-out size, read only when visible
    uint32_t height = 0;
};

// The framebuffer one stored VI register set scans out.
struct ScanoutRecord {
    uint32_t address = 0;
    uint32_t width = 0;
    uint8_t siz = 0;
};

// The GPU side of a full sync: uploads, the vertex-processor binding, the render-to-RAM runs,
// the texture eviction, the VI history and the early present. Called on the display-list thread
// only, in the order the full sync needs them. A State without one keeps to the display-list
// work alone.
class FullSyncGpuInterface {
public:
    virtual ~FullSyncGpuInterface() = default;
    // Whether the shader library renders in HDR (render flag bit 29).
    virtual bool usesHDR() = 0;
    // Queues a specialised raster shader for the key.
    virtual void submitShader(const RenderParams& params) = 0;
    // Submits the workload's pending draw data and its transforms to the uploaders and sizes its
    // raster buffers.
    virtual void uploadDrawData(Workload& workload) = 0;
    // Binds the workload to the vertex processor (render to RAM only).
    virtual void bindVertexProcessor(Workload& workload) = 0;
    // Returns once the ubershader's pipelines exist.
    virtual void waitForPipelineCreation() = 0;
    // Renders the workload's pairs and writes them back to RDRAM, replaying each pair's TMEM loads
    // through `state` between runs; both cursors advance.
    virtual void renderToRAM(State& state, Workload& workload, uint32_t& loadCursor, uint32_t& tileCursor) = 0;
    // Without render to RAM: records, submits and waits for the uploads, then the texture uploads.
    virtual void flushUploads() = 0;
    // Evicts textures unused for a while and forgets their hashes.
    virtual void evictTextures(uint64_t frame, std::vector<uint64_t>& evictedHashes) = 0;
    // After render to RAM: releases the texture lock and hashes the tracked framebuffers' RDRAM.
    virtual void finishRenderToRAM(const uint8_t* rdram) = 0;
    virtual FullSyncFrameValues frameValues() = 0;
    // The ring slot of the workload being closed.
    virtual int32_t workloadSlotIndex() = 0;
    // Writes the diagnostic rows of the closed workload's pairs (when asked for by the environment).
    virtual void logSubmittedPairs(const Workload& workload) = 0;
    // True while the developer toggle shows every VI update, which turns present early off.
    virtual bool presentDebugToggle() = 0;
    // The stored VI register set in history slot 0, 1 or 2; false when there is none.
    virtual bool scanout(uint32_t slot, ScanoutRecord& record) = 0;
    // Presents the register set of that history slot at once.
    virtual void presentEarly(uint32_t slot) = 0;
    // Resets the managers' per-workload tracking before the next workload begins.
    virtual void resetForNextWorkload() = 0;
};

// The game editor (the developer inspector's window) as the workload close reaches it.
class GameEditorInterface {
public:
    virtual ~GameEditorInterface() = default;
    // One editor frame over the workload being closed; nothing outside developer mode.
    virtual void inspect(Workload& workload) = 0;
    // Copies the debugger's view settings and free camera into the workload being handed over.
    virtual void copyDebuggerView(Workload& workload) = 0;
};

// The draw-call and lights presets as the workload close reaches them. The default holds none.
class PresetLibraryInterface {
public:
    virtual ~PresetLibraryInterface() = default;
    // Lights presets by name.
    virtual const std::map<std::string, PresetLights>& lightPresets();
    // Appends the material presets that the draw-call presets attach to calls of this key, in
    // order; the pointers stay valid until the next call.
    virtual void matchDrawCallPresets(const DrawCallKey&, std::vector<const PresetMaterial*>&) {}
};

} // namespace Prism
