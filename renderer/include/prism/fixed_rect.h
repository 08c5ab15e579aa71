// A screen rectangle in quarter pixels (the RDP's 10.2 screen coordinates). Plain value type;
// the null rectangle is the identity of merge, so accumulation starts from a default one.
#pragma once

#include <cstdint>
#include <limits>

namespace Prism {

struct FixedRect {
    int32_t ulx = std::numeric_limits<int32_t>::max();
    int32_t uly = std::numeric_limits<int32_t>::max();
    int32_t lrx = std::numeric_limits<int32_t>::min();
    int32_t lry = std::numeric_limits<int32_t>::min();

    FixedRect() = default;
    FixedRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) : ulx(ulx), uly(uly), lrx(lrx), lry(lry) {}

    void set(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
    void reset() { *this = FixedRect(); }

    // Null: a lower-right edge lies before its upper-left edge. Every null rectangle is empty.
    bool isNull() const { return lrx < ulx || lry < uly; }
    // Empty: no area (zero width or height included).
    bool isEmpty() const { return ulx >= lrx || uly >= lry; }

    // Edges in whole pixels; ceil rounds towards plus infinity, otherwise towards minus infinity.
    int32_t left(bool ceil) const { return edge(ulx, ceil); }
    int32_t top(bool ceil) const { return edge(uly, ceil); }
    int32_t right(bool ceil) const { return edge(lrx, ceil); }
    int32_t bottom(bool ceil) const { return edge(lry, ceil); }
    int32_t width(bool ceilLeft, bool ceilRight) const { return right(ceilRight) - left(ceilLeft); }
    int32_t height(bool ceilTop, bool ceilBottom) const { return bottom(ceilBottom) - top(ceilTop); }

    // Grows this rectangle to the union; a null argument changes nothing.
    void merge(const FixedRect& o);
    // The overlap; null when either side is null or they do not meet.
    FixedRect intersection(const FixedRect& o) const;
    // Edges inclusive; false for a null rectangle.
    bool containsPoint(int32_t x, int32_t y) const;
    // Edges inclusive, no null test on either side.
    bool contains(const FixedRect& o) const;
    // The rectangle covering every pixel this one touches, at a resolution scaled by (sx, sy).
    FixedRect scaled(float scaleX, float scaleY) const;

    bool operator==(const FixedRect&) const = default;

private:
    static int32_t edge(int32_t v, bool ceil) {
        return static_cast<int32_t>((static_cast<int64_t>(v) + (ceil ? 3 : 0)) >> 2);
    }
};

} // namespace Prism
