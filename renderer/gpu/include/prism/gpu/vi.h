// The video interface registers as the renderer keeps them per screen update, the values derived
// from them (framebuffer address and size, scale, gamma, crop) and a short history that tells the
// game's frame rate. Plain values: no locks, any thread.
#pragma once

#include <cstdint>

namespace Prism {

// The fourteen VI registers in the console's order (56 bytes).
struct VI {
    uint32_t status = 0; // bits 0-1 type (0 blank, 2 16-bit, 3 32-bit), bit 3 gamma, bit 6 serrate
    uint32_t origin = 0; // RDRAM address of the first shown pixel
    uint32_t width = 0;  // framebuffer width in pixels
    uint32_t intr = 0;
    uint32_t vCurrent = 0; // bit 0: the current field
    uint32_t burst = 0;
    uint32_t vSync = 0;
    uint32_t hSync = 0;
    uint32_t leap = 0;
    uint32_t hStart = 0; // bits 0-9 end, bits 16-25 start of the active area (pixels)
    uint32_t vStart = 0; // the same in half-lines
    uint32_t vBurst = 0;
    uint32_t xScale = 0; // bits 0-11 scale, bits 16-27 offset, both 2.10 fixed point
    uint32_t yScale = 0;

    struct Size {
        uint32_t width = 0;
        uint32_t height = 0;
        bool operator==(const Size&) const = default;
    };
    struct Rect {
        float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    };

    // True when the active area has a start and the type is not blank. A VI whose vertical
    // span is negative is never visible.
    bool visible() const;
    bool differs(const VI& other) const;
    bool sameGeometry(const VI& other) const;
    // Pixel-size code of the framebuffer: 2 (16-bit), 3 (32-bit), else 0.
    uint8_t fbSiz() const;
    // Address of the framebuffer's first line: the origin less one line (two on an odd serrated
    // field), or the origin itself when it is smaller than that offset.
    uint32_t fbAddress() const;
    // Framebuffer size in game pixels; (0, 0) when nothing would be shown.
    Size fbSize() const;
    float xScaleFactor() const;
    float yScaleFactor() const;
    float xScaleOffset() const;
    float yScaleOffset() const;
    float gamma() const;
    // Always (0, 0, 1, 1): the whole picture.
    Rect viewRectangle() const;
    // The process-wide crop as fractions of a 320 x 240 picture (x, y, width, height).
    Rect cropRectangle() const;
};

static_assert(sizeof(VI) == 56);

// Crop of the VI picture in pixels of a 320 x 240 picture.
struct CropRecord {
    float left = 4.0f, top = 4.0f, right = 4.0f, bottom = 8.0f;
};

// Reads a `JTN_CROP` text: one value for all four sides, or left, top, right and bottom; null
// or anything else gives the default (4, 4, 4, 8).
CropRecord parseCropRecord(const char* text);
// The crop of this process, read from `JTN_CROP` on the first call (thread-safe), then fixed.
const CropRecord& cropRecord();
VI::Rect cropRectangleFor(const CropRecord& crop);

// The last three register sets and frame intervals seen.
class VIHistory {
public:
    struct Entry {
        VI vi;
        uint32_t extra = 0; // supplied by the caller
    };

    void pushVI(const VI& vi, uint32_t extra);
    void pushFrameInterval(uint32_t count);
    const Entry& current() const { return entries[entryIndex]; }
    // The stored entry in ring slot `slot` (0, 1 or 2; taken mod 3), whatever its age. Walks over
    // every stored register set use slots 0, 1, 2 in this order.
    const Entry& entry(uint32_t slot) const { return entries[slot % entryCount]; }
    // The ring slot of the newest entry.
    uint32_t currentIndex() const { return entryIndex; }
    // The frame interval stored in ring slot `slot` (taken mod 3).
    uint32_t frameInterval(uint32_t slot) const { return intervals[slot % entryCount]; }
    static constexpr uint32_t entryCount = 3;
    // 60 / interval when the three stored intervals are equal and not 0, else 0.
    uint32_t detectedFrameRate() const;

private:
    Entry entries[entryCount] = {};
    uint32_t intervals[entryCount] = {};
    uint32_t entryIndex = 0;
    uint32_t intervalIndex = 0;
};

} // namespace Prism
