// Quarter-pixel rectangle operations.
#include "prism/fixed_rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Prism {

// Combines, tests and scales rectangles whose edges are integers in quarter pixels, so 4 is one
// pixel. Intersection and the point test check for null rectangles first, while merging and
// containment compare the raw edges. Scaling passes through whole pixels and rounds outwards.
void FixedRect::set(int32_t ulx_, int32_t uly_, int32_t lrx_, int32_t lry_) {
    ulx = ulx_;
    uly = uly_;
    lrx = lrx_;
    lry = lry_;
}

void FixedRect::merge(const FixedRect& o) {
    ulx = std::min(ulx, o.ulx);
    uly = std::min(uly, o.uly);
    lrx = std::max(lrx, o.lrx);
    lry = std::max(lry, o.lry);
}

FixedRect FixedRect::intersection(const FixedRect& o) const {
    if (isNull() || o.isNull()) {
        return FixedRect();
    }
    // Disjoint inputs give crossed edges: 0..4 and 8..12 yield ulx 8 and lrx 4.
    return FixedRect(std::max(ulx, o.ulx), std::max(uly, o.uly), std::min(lrx, o.lrx), std::min(lry, o.lry));
}

bool FixedRect::containsPoint(int32_t x, int32_t y) const {
    if (isNull()) {
        return false;
    }
    // Both edges are inclusive.
    return ulx <= x && x <= lrx && uly <= y && y <= lry;
}

bool FixedRect::contains(const FixedRect& o) const {
    return o.ulx >= ulx && o.uly >= uly && o.lrx <= lrx && o.lry <= lry;
}

namespace {

// A scaled pixel edge back in quarter pixels; saturates instead of overflowing.
int32_t toQuarter(float pixels) {
    const double q = static_cast<double>(pixels) * 4.0;
    // Written as a negation so that NaN, which fails every comparison, also ends here instead of
    // reaching the cast.
    if (!(q >= -2147483648.0)) {
        return std::numeric_limits<int32_t>::min();
    }
    if (q > 2147483647.0) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(q);
}

// The shift rounds down and adding 3 first rounds up: 5 quarters give pixel 1 or 2. The 64-bit sum
// cannot overflow.
float pixelEdge(int32_t quarter, bool up) {
    return static_cast<float>((static_cast<int64_t>(quarter) + (up ? 3 : 0)) >> 2);
}

} // namespace

// At scale 1.5, ulx 5 becomes pixel 1, then 1.5, floored to 1 and stored as 4; lrx 9 becomes pixel
// 3, then 4.5, raised to 5 and stored as 20.
FixedRect FixedRect::scaled(float scaleX, float scaleY) const {
    return FixedRect(
        toQuarter(std::floor(pixelEdge(ulx, false) * scaleX)), toQuarter(std::floor(pixelEdge(uly, false) * scaleY)),
        toQuarter(std::ceil(pixelEdge(lrx, true) * scaleX)), toQuarter(std::ceil(pixelEdge(lry, true) * scaleY)));
}

} // namespace Prism
