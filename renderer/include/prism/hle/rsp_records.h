// Records the RSP writes into the workload for the vertex-processing pass, laid out as the
// shaders read them, and the RSP's own vertex slot.
#pragma once

#include "prism/math_types.h"

#include <cstdint>

namespace Prism {

struct RSPViewport {
    float3 scale;
    float3 translate;
};

struct RSPFog {
    float mul = 0.0f;
    float offset = 0.0f;
};

struct RSPLight {
    float3 posDir;
    float3 col;
    float3 colc;
    uint32_t kc = 0;
    uint32_t kl = 0;
    uint32_t kq = 0;
};

struct RSPLookAt {
    float3 x;
    float3 y;
};

static_assert(sizeof(RSPViewport) == 24 && sizeof(RSPFog) == 8 && sizeof(RSPLight) == 48 && sizeof(RSPLookAt) == 24);

// Tags the transforms emitted after it for frame matching.
struct MatrixGroup {
    uint32_t matrixId = 0xFFFFFFFF;
    uint8_t mode = 1;
    uint8_t position = 2;
    uint8_t rotation = 2;
    uint8_t scale = 2;
    uint8_t skew = 2;
    uint8_t perspective = 2;
    uint8_t vertices = 0;
    uint8_t texcoords = 0;
    uint8_t tile = 2;
    uint8_t lookAt = 2;
    uint8_t ordering = 1;
    uint8_t aspect = 0;
    uint8_t editable = 0;

    bool operator==(const MatrixGroup&) const = default;
};

using TransformGroup = MatrixGroup;

// One RSP vertex slot in RDRAM's host form (the halves of each 32-bit word trade places), so a
// 16-byte guest vertex copies into it byte for byte.
struct Vertex {
    int16_t y = 0;
    int16_t x = 0;
    uint16_t flag = 0;
    int16_t z = 0;
    int16_t t = 0;
    int16_t s = 0;
    uint8_t color[4] = {}; // a, b, g, r; or a, z, y, x of a signed normal
};

static_assert(sizeof(Vertex) == 16);

} // namespace Prism
