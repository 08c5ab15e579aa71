// Vertices and the bound arrays that GPU test workloads fill by hand.
#pragma once

#include "prism/hle/workload.h"

#include <array>
#include <cstdint>

namespace prism_testing {

// Appends a vertex at `position` with colour (or normal) bytes `bytes`, moving by `velocity`, with
// texture coordinates `tc` moving by `tcVelocity`; no lights, no fog, no texgen, transforms 0.
// Returns the vertex's index.
inline uint32_t appendVertex(Prism::DrawData& d, const std::array<float, 3>& position,
                             const std::array<uint8_t, 4>& bytes, const std::array<float, 3>& velocity = {},
                             const std::array<float, 2>& tc = {}, const std::array<float, 2>& tcVelocity = {}) {
    const uint32_t i = d.vertexCount();
    d.posFloats.insert(d.posFloats.end(), position.begin(), position.end());
    d.velFloats.insert(d.velFloats.end(), velocity.begin(), velocity.end());
    d.tcFloats.insert(d.tcFloats.end(), tc.begin(), tc.end());
    d.tcVelFloats.insert(d.tcVelFloats.end(), tcVelocity.begin(), tcVelocity.end());
    d.normColBytes.insert(d.normColBytes.end(), bytes.begin(), bytes.end());
    d.viewProjIndices.push_back(0);
    d.worldIndices.push_back(0);
    d.fogIndices.push_back(0);
    d.lightIndices.push_back(0);
    d.lightCounts.push_back(0);
    d.lookAtIndices.push_back(0);
    return i;
}

} // namespace prism_testing
