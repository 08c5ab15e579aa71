// VI register helpers: derived framebuffer values, the crop record and the frame-rate history.
#include "prism/gpu/vi.h"
#include "switches.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Prism {

namespace {

// The end is in bits 0 to 9 and the start in bits 16 to 25. The result is signed, so an end before
// the start comes out negative: 0x006C02EC gives 748 - 108 = 640.
int32_t spanOf(uint32_t reg) {
    return static_cast<int32_t>(reg & 0x3FF) - static_cast<int32_t>((reg >> 16) & 0x3FF);
}

} // namespace

// A vertical span of zero passes here, although fbSize() returns an empty size for it.
bool VI::visible() const {
    return ((hStart >> 16) & 0x3FF) != 0 && (status & 3) != 0 && spanOf(vStart) >= 0;
}

bool VI::differs(const VI& other) const {
    return std::memcmp(this, &other, sizeof(VI)) != 0;
}

// Ignores origin and status, so swapping between buffers of the same shape still counts as equal.
// The masks keep just the bits that the span, scale and offset helpers read.
bool VI::sameGeometry(const VI& other) const {
    constexpr uint32_t spanMask = 0x03FF03FF;
    constexpr uint32_t scaleMask = 0x0FFF0FFF;
    return width == other.width && (hStart & spanMask) == (other.hStart & spanMask) &&
           (vStart & spanMask) == (other.vStart & spanMask) && (xScale & scaleMask) == (other.xScale & scaleMask) &&
           (yScale & scaleMask) == (other.yScale & scaleMask);
}

uint8_t VI::fbSiz() const {
    switch (status & 3) {
    case 2: return 2;
    case 3: return 3;
    default: return 0;
    }
}

// Steps back from origin by one line, or two on the odd field of an interlaced mode. With width
// 320 and type 2 a line is 320 << 1 = 640 bytes, so origin 0x100280 gives 0x100000.
uint32_t VI::fbAddress() const {
    if ((status & 2) == 0) {
        return origin;
    }
    const uint64_t lineBytes = static_cast<uint64_t>(width) << ((status & 3) - 1);
    const bool oddField = (status & 0x40) != 0 && (vCurrent & 1) != 0;
    const uint64_t offset = oddField ? lineBytes * 2 : lineBytes;
    // An origin smaller than the offset is returned as it is, because the unsigned subtraction
    // would wrap.
    return origin < offset ? origin : static_cast<uint32_t>(origin - offset);
}

VI::Size VI::fbSize() const {
    const int32_t vSpan = spanOf(vStart);
    // A negative span would become a huge height; such a VI shows nothing.
    if (width == 0 || vSpan < 0) {
        return {};
    }
    uint32_t w = width;
    const float hSpan = static_cast<float>(spanOf(hStart));
    // An interlaced mode whose width far exceeds the displayed span is taken to skip every other
    // line. Width 1280 with a span of 640 at scale 1 gives 682.7 > 640, so the width becomes 640
    // and the ratio of 0.5 doubles the height.
    if ((status & 0x40) != 0 && static_cast<float>(w) / 1.875f > hSpan / xScaleFactor()) {
        w = width / 2;
    }
    if (w == 0) {
        return {};
    }
    const float ratio = static_cast<float>(w) / static_cast<float>(width);
    const float rawHeight = static_cast<float>(vSpan) / (2.0f * yScaleFactor() * ratio);
    if (!std::isfinite(rawHeight)) {
        return {};
    }
    const long h = std::lround(rawHeight);
    if (h <= 0) {
        return {};
    }
    // Gives the next multiple of 4 above h: 236 to 239 become 240, and 240 becomes 244 because
    // lround takes 60.5 up to 61.
    const long rounded = 4 * std::lround(static_cast<float>(h + 2) * 0.25f);
    return {w, static_cast<uint32_t>(rounded)};
}

// The register holds a step with 10 fraction bits: 0x400 gives 1.0 and 0x200 gives 2.0. A step of
// zero gives infinity, which in the vertical case makes fbSize() empty.
float VI::xScaleFactor() const {
    return 1024.0f / static_cast<float>(xScale & 0xFFF);
}
float VI::yScaleFactor() const {
    return 1024.0f / static_cast<float>(yScale & 0xFFF);
}
float VI::xScaleOffset() const {
    return static_cast<float>((xScale >> 16) & 0xFFF) / 1024.0f;
}
float VI::yScaleOffset() const {
    return static_cast<float>((yScale >> 16) & 0xFFF) / 1024.0f;
}

float VI::gamma() const {
    return (status & 0x8) != 0 ? 1.0f / 2.2f : 1.0f;
}

VI::Rect VI::viewRectangle() const {
    return {0.0f, 0.0f, 1.0f, 1.0f};
}

VI::Rect VI::cropRectangle() const {
    return cropRectangleFor(cropRecord());
}

// Two or three numbers, or text that does not parse, leave the default record.
CropRecord parseCropRecord(const char* text) {
    CropRecord record;
    if (text == nullptr) {
        return record;
    }
    float values[4] = {};
    const int count = std::sscanf(text, "%f,%f,%f,%f", &values[0], &values[1], &values[2], &values[3]);
    if (count == 1) {
        record = {values[0], values[0], values[0], values[0]};
    } else if (count == 4) {
        record = {values[0], values[1], values[2], values[3]};
    }
    return record;
}

const CropRecord& cropRecord() {
    static const CropRecord record = parseCropRecord(platform::switch_value(GpuSwitches::crop));
    return record;
}

// A crop of 8 on all sides gives x 0.025, y 0.033, width 0.95 and height 0.933.
VI::Rect cropRectangleFor(const CropRecord& crop) {
    const float l = crop.left / 320.0f;
    const float t = crop.top / 240.0f;
    return {l, t, 1.0f - l - crop.right / 320.0f, 1.0f - t - crop.bottom / 240.0f};
}

// The index moves before the write, so entryIndex names the newest of the three entries.
void VIHistory::pushVI(const VI& vi, uint32_t extra) {
    entryIndex = (entryIndex + 1) % 3;
    entries[entryIndex] = {vi, extra};
}

void VIHistory::pushFrameInterval(uint32_t count) {
    intervalIndex = (intervalIndex + 1) % 3;
    intervals[intervalIndex] = count;
}

// Needs three equal, nonzero intervals, so one uneven frame gives 0. An interval of 2 means 30 and
// 3 means 20.
uint32_t VIHistory::detectedFrameRate() const {
    if (intervals[0] != 0 && intervals[0] == intervals[1] && intervals[1] == intervals[2]) {
        return 60 / intervals[0];
    }
    return 0;
}

} // namespace Prism
