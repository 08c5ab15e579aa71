// The motion record of one transform paired with a transform of the previous frame: which
// components may be interpolated, the last translation step and the decompositions of the last
// two transforms. Frame matching fills it; the interpolation passes ask it for the transform at
// a weight between the previous (0) and the current (1) frame. Plain data, one thread at a time.
#pragma once

#include "prism/math_types.h"
#include "prism/transform.h"

#include <cstdint>

namespace Prism {

struct TransformMotion {
    DecomposedTransform slots[2];
    float4 lastDelta;      // current minus previous translation at the last automatic decision
    uint8_t slotIndex = 0; // the slot holding the newest decomposition
    uint8_t translation = 0;
    uint8_t rotation = 0;
    uint8_t scale = 0;
    uint8_t skew = 0;
    uint8_t perspective = 0;
    uint8_t decompose = 1; // the decompositions are used only when 1
    uint32_t matchedIndex = 0;
    uint8_t matched = 0;

    // Component modes: 0 off, 1 on, 2 automatic. Matrices are row vectors, translation in row 3.
    void reset();
    void decideTranslation(const float4x4& previous, const float4x4& current, uint8_t mode);
    void decideRotation(uint8_t rotationMode, uint8_t scaleMode, uint8_t skewMode);
    void decidePerspective(uint8_t mode);
    void storeDecomposition(const float4x4& current, uint8_t mode);
    // Takes from `previous` what a full set of decisions and a stored decomposition build on:
    // the last translation delta and the newest decomposition, which becomes the older one. The
    // rest is set by those steps, so it is not copied.
    void continueFrom(const TransformMotion& previous);
    float4x4& interpolate(float4x4& result, float t, const float4x4& previous, const float4x4& current,
                          bool spherical) const;
};

} // namespace Prism
