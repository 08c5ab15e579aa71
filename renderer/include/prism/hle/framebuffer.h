// Framebuffer records that the State and the RDP read and write, the framebuffer operations a
// pair carries, and the per-workload store of framebuffer RDRAM contents. The framebuffer
// manager that owns and fills them comes with the texture and framebuffer subsystem.
#pragma once

#include "prism/fixed_rect.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Prism {

struct Framebuffer {
    enum Usage : uint32_t { UsageNone = 0, UsageColor = 1, UsageDepth = 2 };
    static constexpr uint8_t depthFormat = 5;

    uint32_t addressStart = 0;
    uint8_t siz = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // Rows its target holds: the largest height drawn since the width or pixel size last changed.
    // `height` follows the current workload alone, but a frame may be drawn in several workloads,
    // the last stopping short of the bottom, and the rows an earlier one drew stay in the target.
    // Loads are served from these rows, so RAM uploads take all of them, and they are let go
    // when the target is reset or another image is drawn over them. Never below `height`.
    uint32_t heldHeight = 0;
    uint32_t loadedRows = 0;  // rows of its target that already hold RDRAM contents
    uint8_t format = 0;       // 5 for depth
    uint8_t widthChanged = 0; // read/write flags, read and cleared at pair close
    uint8_t sizeChanged = 0;
    uint8_t overwritten = 0;
    uint32_t maxModifiedBytes = 0;
    uint32_t readBytes = 0;
    uint64_t modifiedStamp = 0;
    FixedRect modifiedRegion;
    uint32_t lastModifyingUsage = UsageNone;
    uint8_t isDepth = 0;
    uint32_t rdramBytes = 0;
    uint64_t rdramHash = 0;
    uint32_t ditherPatternCounts[4] = {};
    std::unordered_map<uint64_t, uint32_t> tileCopies; // tile-description hash -> tile-copy id
    uint64_t tileCopiesGeneration = 0;
    uint64_t tileCopiesStamp = 0;

    uint32_t imageRowBytes(uint16_t w) const { return (static_cast<uint32_t>(w) << siz) >> 1; }
    void resetModifiedRegion() {
        lastModifyingUsage = UsageNone;
        modifiedRegion.reset();
    }
    bool isModifiedByOther(uint32_t usage) const {
        return lastModifyingUsage != UsageNone && lastModifyingUsage != usage;
    }
};

// The rectangle of a framebuffer that a tile copy takes, with its image.
struct TileCopyDescription {
    uint32_t address = 0;
    uint8_t siz = 0;
    uint8_t fmt = 0;
    uint16_t reserved = 0;
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
    uint32_t lineWidth = 0;     // texels per row of the load
    uint32_t ditherPattern = 0; // dominant dither pattern of the framebuffer
};

static_assert(sizeof(TileCopyDescription) == 32);

// One framebuffer operation of a pair: a RAM upload, a tile copy or a reinterpretation.
struct FramebufferOperation {
    enum Type : uint32_t { None = 0, WriteRAM = 1, TileCopy = 2, Reinterpret = 3 };

    uint32_t type = None;
    struct {
        uint32_t address = 0;
        uint64_t poolTextureId = 0;
        uint32_t width = 0;
        uint32_t rowStart = 0;
        uint32_t rowCount = 0;
    } writeRAM;
    struct {
        uint32_t id = 0;
        TileCopyDescription description;
    } tileCopy;
    struct {
        uint32_t sourceId = 0;
        uint8_t sourceSiz = 0;
        uint8_t sourceFmt = 0;
        uint32_t destinationId = 0;
        uint8_t destinationSiz = 0;
        uint8_t destinationFmt = 0;
        float ulScaleS = 1.0f;
        float ulScaleT = 1.0f;
        uint32_t texelShiftS = 0;
        uint32_t texelShiftT = 0;
        uint32_t texelMaskS = 0xFFFFFFFF;
        uint32_t texelMaskT = 0xFFFFFFFF;
        uint64_t tlutHash = 0;
        uint32_t tlutMode = 0;
    } reinterpret;
};

// Snapshots of RDRAM byte ranges taken while a display list is interpreted, keyed by framebuffer
// pair and address, so the workload thread can upload RDRAM as it was at a point of the frame.
// A reset rewinds the counters and keeps the storage, so a steady frame allocates nothing.
// Filled on the display-list thread, read on the workload thread after the hand-over; no lock.
struct RAMChangeStore {
    struct Entry {
        uint32_t pairIndex = 0;
        uint32_t address = 0;
        uint64_t offset = 0; // into `bytes`
        uint32_t size = 0;
    };

    uint64_t usedBytes = 0;     // bytes of `bytes` in use
    std::vector<uint8_t> bytes; // snapshots back to back; may be longer than `usedBytes`
    std::vector<Entry> entries; // in insertion order

    // Empties the store and frees nothing but the contents.
    void init() {
        usedBytes = 0;
        bytes.clear();
        entries.clear();
    }
    // Rewinds to empty; `bytes` keeps its size so the next snapshots reuse it from offset 0.
    void reset() {
        usedBytes = 0;
        entries.clear();
    }
    void clear() { init(); }
    // Appends a copy of `size` bytes from `source` (not owned) under (pairIndex, address). Growth
    // past the container's limits throws std::length_error.
    void add(uint32_t pairIndex, uint32_t address, const uint8_t* source, uint32_t size);
    // The newest entry for exactly `address` recorded at or before `pairIndex`, or null. The
    // pointer is valid until the next add or reset.
    const Entry* find(uint32_t pairIndex, uint32_t address) const;
    // The entry's bytes; valid until the next add.
    const uint8_t* data(const Entry& entry) const { return bytes.data() + entry.offset; }
};

} // namespace Prism
