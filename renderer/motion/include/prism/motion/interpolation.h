// The interpolation processors: for every shown frame they take the motion records that frame
// matching left in the current `MotionFrame`, compute a workload's RDP tiles, look-at vectors,
// world transforms and projection transforms at the frame's weight (0 the previous game frame,
// 1 the current one) and upload them through a buffer uploader of their own. The projection
// processor also applies the aspect-ratio correction and the debugger camera override.
// Only the workload thread calls them.
#pragma once

#include "prism/gpu/buffer_uploader.h"
#include "prism/hle/workload.h"
#include "prism/math_types.h"
#include "prism/motion/motion_frame.h"

#include <memory>
#include <span>
#include <vector>

namespace Prism {

class RenderWorker;

// The interpolated lists of one ring slot, each with the buffer pair it is uploaded into.
struct InterpolatedLists {
    std::vector<RDPTile> interpRdpTiles;
    std::vector<RSPLookAt> interpLookAts;
    std::vector<float4x4> worldMats, prevWorldMats, invTWorldMats;                              // per world transform
    std::vector<float4x4> interpViewTransforms, interpProjTransforms, interpViewProjTransforms; // per projection
    std::vector<float4x4> prevViewTransforms, prevProjTransforms, prevViewProjTransforms;       // transform
    BufferPair interpRdpTilesBuffer, interpLookAtsBuffer;
    BufferPair worldMatsBuffer, prevWorldMatsBuffer, invTWorldMatsBuffer;
    BufferPair interpViewProjTransformsBuffer;
};

struct InterpolationContext {
    RenderWorker* worker = nullptr;
    std::span<Workload> ring;
    MotionFrame* current = nullptr;
    const MotionFrame* previous = nullptr; // without it no motion record is used
    float curFrameWeight = 1.0f;
    float prevFrameWeight = 1.0f;
    float aspectScale = 1.0f;           // output aspect ratio / 4:3; read by the projection processor
    std::span<InterpolatedLists> lists; // by ring slot; slots without an entry are skipped
};

// What the four processors share: the uploader and the list rebuilt at every upload.
class Interpolator {
public:
    Interpolator() = default;
    virtual ~Interpolator() = default;
    Interpolator(const Interpolator&) = delete;
    Interpolator& operator=(const Interpolator&) = delete;

    // Creates a new uploader for the worker's device, deleting any previous one.
    void setup(RenderWorker* worker);
    virtual void process(const InterpolationContext& context) = 0;
    // Clears the upload list, adds this processor's lists of every workload and submits them;
    // nothing happens before `setup`.
    virtual void upload(const InterpolationContext& context) = 0;

    BufferUploader* uploader() const { return bufferUploader.get(); }

protected:
    void add(const void* data, uint64_t count, uint64_t stride, BufferPair& target);
    void submit(const InterpolationContext& context, bool evenWhenEmpty);

    std::unique_ptr<BufferUploader> bufferUploader;
    std::vector<BufferUpload> uploads;
};

// Tile coordinates of workloads with a valid motion record.
class TileInterpolator final : public Interpolator {
public:
    void process(const InterpolationContext& context) override;
    void upload(const InterpolationContext& context) override;
};

// Look-at vectors of workloads with a valid motion record.
class LookAtInterpolator final : public Interpolator {
public:
    void process(const InterpolationContext& context) override;
    void upload(const InterpolationContext& context) override;
};

// World matrices at both weights and the inverse transposes of the current ones.
class WorldTransformInterpolator final : public Interpolator {
public:
    void process(const InterpolationContext& context) override;
    void upload(const InterpolationContext& context) override;
};

// View, projection and view-projection transforms at both weights.
class ProjectionInterpolator final : public Interpolator {
public:
    void process(const InterpolationContext& context) override;
    void upload(const InterpolationContext& context) override;
};

// The factor the x column of projection transform `transformIndex` is multiplied by for the
// aspect byte of its matrix group: 1, or 1 / aspectScale.
float aspectFactor(const Workload& workload, const FramebufferPair& pair, const Projection& projection,
                   float aspectScale);

} // namespace Prism
