// Transform motion: component decisions and interpolation between two paired transforms.
#include "prism/motion/transform_motion.h"

#include <cmath>

namespace Prism {

namespace {

// The w component is left out, so the difference of two matrix rows is measured by x, y and z
// alone.
float length3(float4 v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Hamilton product, (x, y, z) vector part and w scalar part.
float4 quaternionProduct(float4 a, float4 b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

} // namespace

void TransformMotion::reset() {
    slots[0] = DecomposedTransform();
    slots[1] = DecomposedTransform();
    lastDelta = {};
    slotIndex = 0;
    translation = rotation = scale = skew = perspective = 0;
    decompose = 1;
}

// Mode 1 switches the translation on outright, mode 2 judges it against the last movement, and the
// other modes turn it off.
void TransformMotion::decideTranslation(const float4x4& previous, const float4x4& current, uint8_t mode) {
    if (mode != 2) {
        translation = mode == 1;
        // Clearing lastDelta keeps a later automatic decision from measuring against an outdated
        // movement.
        lastDelta = {};
        return;
    }
    const float4 d = current.row(3) - previous.row(3);
    const float e = length3(d);
    const float f = std::max(length3(lastDelta), 1e-6f);
    const float dl = std::max(e, 1e-6f);
    // The cosine between this movement and the last, floored so that a sideways or backward turn
    // makes m huge instead of zero or negative.
    const float c = std::max((d.x * lastDelta.x + d.y * lastDelta.y + d.z * lastDelta.z) / (dl * f), 1e-6f);
    const float m = e / c;
    // After a movement of (4, 0, 0), a step of (20, 0, 0) gives m = 20 and m / f = 5, so it is
    // interpolated; (-20, 0, 0) gives m = 2e7 and is not.
    translation = (m < 5.0f || m / f < 10.0f) ? 1 : 0;
    // Stored after a rejected jump too, so a second step of the same size and direction is
    // accepted.
    lastDelta = d;
}

void TransformMotion::decideRotation(uint8_t rotationMode, uint8_t scaleMode, uint8_t skewMode) {
    scale = scaleMode == 1;
    skew = skewMode == 1;
    if (rotationMode == 2) {
        rotation = 1;
        // Scale and skew in mode 2 follow the rotation, so they need rotationMode 2 as well.
        scale = scale || scaleMode == 2;
        skew = skew || skewMode == 2;
    } else {
        rotation = rotationMode == 1;
    }
}

void TransformMotion::decidePerspective(uint8_t mode) {
    perspective = mode == 1;
}

void TransformMotion::storeDecomposition(const float4x4& current, uint8_t mode) {
    const uint8_t older = slotIndex ^ 1;
    // Overwriting the older slot and then flipping slotIndex keeps slots[slotIndex] the newest;
    // mode 0 flips too, but stores an empty decomposition.
    slots[older] = mode != 0 ? DecomposedTransform(current) : DecomposedTransform();
    slotIndex = older;
    decompose = mode;
}

// Copies only the newest slot, so it belongs before storeDecomposition, which fills the other slot
// and leaves the copied one as the older.
void TransformMotion::continueFrom(const TransformMotion& previous) {
    lastDelta = previous.lastDelta;
    slotIndex = previous.slotIndex;
    slots[slotIndex] = previous.slots[slotIndex];
}

float4x4& TransformMotion::interpolate(float4x4& result, float t, const float4x4& previous, const float4x4& current,
                                       bool spherical) const {
    const DecomposedTransform& newest = slots[slotIndex];
    DecomposedTransform older = slots[slotIndex ^ 1];
    if (decompose == 1 && older.valid && newest.valid) {
        if (older.flipped != newest.flipped) {
            // Bring the older rotation onto the newer one's side with the nearest half-turn.
            constexpr float axis = 0.99999988f;
            const float4 halfTurns[3] = {{axis, 0, 0, 0}, {0, axis, 0, 0}, {0, 0, axis, 0}};
            float4 best = older.rotation;
            // q and -q are the same rotation, so closeness is the absolute dot product.
            float bestDot = std::fabs(dot4(best, newest.rotation));
            int bestAxis = -1;
            for (int a = 0; a < 3; a++) {
                const float4 candidate = quaternionProduct(older.rotation, halfTurns[a]);
                const float d = std::fabs(dot4(candidate, newest.rotation));
                if (d > bestDot) {
                    best = candidate;
                    bestDot = d;
                    bestAxis = a;
                }
            }
            if (bestAxis >= 0) {
                older.rotation = best;
                for (int a = 0; a < 3; a++) {
                    if (a != bestAxis) {
                        // A half-turn about one axis negates the other two: for axis 0 a scale of
                        // (2, 3, 4) becomes (2, -3, -4).
                        older.scale[a] = -older.scale[a];
                    }
                }
            }
        }
        const DecomposedTransform mixed = interpolateDecomposedTransform(
            older, newest, t, translation != 0, rotation != 0, scale != 0, skew != 0, perspective != 0, spherical);
        result = composeTransform(mixed.rotation, mixed.scale, mixed.skew, mixed.translation, mixed.perspective);
        return result;
    }
    // Taken when decompose is not 1 or a slot is not valid; scale, skew and spherical have no part
    // in it.
    result = lerpTransform(previous, current, translation != 0, rotation != 0, perspective != 0, t);
    return result;
}

} // namespace Prism
