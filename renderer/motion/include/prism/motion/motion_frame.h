// Frame matching for interpolation: for every projection transform, world transform, tile and
// look-at of the newest workload, which element of the previous workload it continues. `build`
// groups a workload's projections; `match` pairs them with the previous frame's, writes the
// per-element motion records, the per-vertex position and texture-coordinate deltas, and says
// which interpolation passes have work. The workload thread keeps two frames and alternates.
// Only that thread calls this; the scratch is per thread, so no lock is taken.
#pragma once

#include "prism/hle/workload.h"
#include "prism/math_types.h"
#include "prism/motion/transform_motion.h"
#include "prism/presets/presets.h"

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace Prism {

class BufferUploader;
class RenderWorker;
struct BufferPair;

struct ProjectionRef {
    uint32_t workloadSlot = 0;
    uint32_t pairIndex = 0;
    uint32_t projectionIndex = 0;
};

// Projections with equal transforms drawn into one image; the first member represents the group.
using ProjectionGroup = std::vector<ProjectionRef>;

struct TileMotion {
    float offset[4] = {}; // per-frame change of uls, ult, lrs, lrt
    float from[4] = {};   // the uls, ult, lrs, lrt to interpolate from
    uint8_t matched = 0;
};

struct LookAtMotion {
    float4 deltaX; // current minus previous X direction, fourth lane 0
    float4 deltaY;
    uint8_t matched = 0;
};

// Matrix-group id -> world-transform index, ascending by id, equal ids in use order. A sorted
// list rather than a tree: it is rebuilt every frame and only walked in order.
struct GroupIdMap {
    std::vector<std::pair<uint32_t, uint32_t>> entries; // (id, transform)

    void clear() { entries.clear(); }
    size_t size() const { return entries.size(); }
    size_t count(uint32_t id) const;
};

struct WorkloadMotion {
    std::vector<TransformMotion> projMotions;                      // one per projection transform
    std::vector<TransformMotion> worldMotions;                     // one per world transform
    std::vector<TileMotion> tileMotions;                           // one per RDP tile
    std::vector<LookAtMotion> lookAtMotions;                       // one per look-at
    std::vector<bool> prevWorldUsed, prevTileUsed, prevLookAtUsed; // sized to the previous workload
    uint32_t prevWorkloadIndex = 0;
    uint8_t valid = 0;
    // Matrix-group id -> world-transform index (ids of `order` 0 only; equal ids in use order),
    // and the transforms of id 0. Rebuilt by every match.
    GroupIdMap groupIdMap;
    std::vector<uint32_t> ungroupedTransforms;
};

// The game editor's debugger camera, copied per workload by the caller.
struct CameraOverride {
    uint8_t enabled = 0;
    uint32_t groupIndex = 0; // index into the perspective groups
    float4x4 view;
    float4x4 projection;
};

// Where the per-vertex deltas of each ring slot are uploaded; null entries are skipped.
struct MotionUploadTargets {
    std::array<BufferPair*, 4> velocities{};
    std::array<BufferPair*, 4> tcVelocities{};
};

class MotionFrame {
public:
    static constexpr uint32_t RingSize = 4;

    std::vector<uint32_t> workloadIndices; // ring slots, in the order given to build
    std::vector<WorkloadMotion> workloadMotions = std::vector<WorkloadMotion>(RingSize); // by slot
    std::vector<ProjectionGroup> perspectiveGroups;
    std::vector<ProjectionGroup> orthographicGroups;
    uint8_t valid = 0;                                      // 1 once matched; only then used as a previous frame
    uint64_t buildId = 0;                                   // one build of this frame from another; set by build
    float2 texcoordWrap;                                    // texture-coordinate period; 0 disables the wrap
    std::array<CameraOverride, RingSize> cameraOverrides{}; // by slot; set by the caller
    PresetScene scene;                                      // the frame's scene preset: the defaults after build

    // Groups the projections of the listed workloads (slots not below the ring size are
    // ignored), recreates four invalid motion records and puts the scene preset back to its
    // defaults.
    void build(std::span<Workload> ring, const uint32_t* slots, uint32_t count);
    // Pairs everything with `previous` (a different frame; the same object counts as invalid).
    // Deltas are written into the current workloads' velFloats and tcVelFloats; with an
    // uploader and targets they are submitted to it on `worker`.
    void match(RenderWorker* worker, std::span<Workload> ring, const MotionFrame& previous, BufferUploader* uploader,
               const MotionUploadTargets* targets, bool& velocitiesUploaded, bool& tilesMoved, bool& lookAtsMoved);
    // True when a listed workload has the debugger camera override on.
    bool hasCameraOverride(std::span<Workload> ring) const;
    const WorkloadMotion& motion(uint32_t slot) const { return workloadMotions[slot % RingSize]; }
};

// The key of one draw call in the draw-call join: XXH3-64 of combine, other mode, geometry
// mode, triangle count and the id hash of its world transforms.
uint64_t drawCallKey(const DrawCall& call, uint32_t idHash);

} // namespace Prism
