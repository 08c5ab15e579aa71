// The tile, look-at, world-transform and projection processors.
#include "prism/motion/interpolation.h"

#include "prism/gpu/render_worker.h"
#include "prism/transform.h"

#include <algorithm>
#include <cmath>

namespace Prism {

namespace {

// Turns the motion records of a matched frame into the matrices, tiles and look-ats of one
// in-between frame. For each workload, `process` first takes the current values into the slot's
// lists and then replaces the matched entries with values at the requested weights; `upload`
// queues those lists and hands them to the uploader. `process` must therefore run before `upload`,
// and `setup` before the first `upload` that is to have an effect. World and projection matrices
// are computed at two weights, the current and the previous in-between frame, while tiles and
// look-ats need just the current one.
constexpr uint32_t NoOrigin = 2048; // the viewport origin value that shifts nothing

float4x4 transposed(const float4x4& m) {
    float4x4 r;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++)
            r[i][j] = m[j][i];
    }
    return r;
}

// Normals need this matrix rather than the transform itself: under uneven scaling the plain
// transform would tilt them away from their surface.
float4x4 inverseTranspose(const float4x4& m) {
    return transposed(inverse(m));
}

// With row vectors, clip x is the sum of v[r] * m[r][0], so scaling this column, the translation
// row included, scales x alone. With h = 0.75 a point at clip x 0.8 lands at 0.6, while y, z and w
// keep their values.
void scaleColumn0(float4x4& m, float h) {
    for (int r = 0; r < 4; r++)
        m[r][0] *= h;
}

// The workloads of the current frame that have an entry in the context's lists.
template <typename Visit> void forEachWorkload(const InterpolationContext& c, Visit&& visit) {
    // A context without a current frame visits nothing. The loop below checks each slot against
    // the ring, the lists and the ring size, because the visitor receives references indexed by
    // that slot and does no check of its own.
    if (c.current == nullptr)
        return;
    for (uint32_t slot : c.current->workloadIndices) {
        if (slot >= c.ring.size() || slot >= c.lists.size() || slot >= MotionFrame::RingSize)
            continue;
        visit(slot, c.ring[slot], c.current->workloadMotions[slot], c.lists[slot]);
    }
}

// The previous workload of a valid motion record, or null when its slot is outside the ring.
const Workload* previousWorkload(const InterpolationContext& c, const WorkloadMotion& m) {
    // Callers test `m.valid` first: an invalid record holds index 0, which is also a real slot and
    // would pass this range check.
    return m.prevWorkloadIndex < c.ring.size() ? &c.ring[m.prevWorkloadIndex] : nullptr;
}

} // namespace

void Interpolator::setup(RenderWorker* worker) {
    // The old uploader is destroyed before the new one is made; with the assignment alone both
    // would exist for a moment.
    bufferUploader.reset();
    bufferUploader = std::make_unique<BufferUploader>(worker->device);
}

// Queues elements 0 to `count` of a list, `stride` bytes each. Only the data pointer and the
// address of `target` are kept, so the list must not be resized or freed between this call and the
// submit.
void Interpolator::add(const void* data, uint64_t count, uint64_t stride, BufferPair& target) {
    BufferUpload u;
    u.data = data;
    u.begin = 0;
    u.end = count;
    u.stride = stride;
    u.bufferFlags = facet::RenderBufferFlag::STORAGE;
    u.target = &target;
    uploads.push_back(std::move(u));
}

// With `evenWhenEmpty` false an empty queue is dropped here; the matrix processors pass true and
// reach the uploader with nothing queued as well. The queue is not cleared afterwards, which is
// why every `upload` clears it first.
void Interpolator::submit(const InterpolationContext& context, bool evenWhenEmpty) {
    if (bufferUploader == nullptr || (uploads.empty() && !evenWhenEmpty))
        return;
    bufferUploader->submit(context.worker, uploads);
}

// ---- Tiles -----------------------------------------------------------------------------------

void TileInterpolator::process(const InterpolationContext& c) {
    const float t = c.curFrameWeight;
    forEachWorkload(c, [&](uint32_t, const Workload& w, const WorkloadMotion& m, InterpolatedLists& out) {
        if (!m.valid)
            return;
        const std::vector<RDPTile>& tiles = w.drawData.rdpTiles;
        // The whole list is copied first, so an unmatched tile keeps its current coordinates. A
        // workload without a valid record leaves the list untouched, and `upload` skips it by the
        // same test.
        out.interpRdpTiles = tiles;
        const size_t count = std::min(tiles.size(), m.tileMotions.size());
        for (size_t i = 0; i < count; i++) {
            const TileMotion& motion = m.tileMotions[i];
            if (!motion.matched)
                continue;
            RDPTile& dst = out.interpRdpTiles[i];
            float* coordinates[4] = {&dst.uls, &dst.ult, &dst.lrs, &dst.lrt};
            // `dst` still holds the current coordinate when it is read, so each one is blended in
            // place from `from` to the current value. From 10 to 14 at weight 0.25 gives 10 + 4 *
            // 0.25 = 11; weight 1 ends at the current value.
            for (int k = 0; k < 4; k++) {
                *coordinates[k] = motion.from[k] + (*coordinates[k] - motion.from[k]) * t;
            }
        }
    });
}

void TileInterpolator::upload(const InterpolationContext& c) {
    uploads.clear();
    forEachWorkload(c, [&](uint32_t, const Workload& w, const WorkloadMotion& m, InterpolatedLists& out) {
        if (!m.valid)
            return;
        const uint64_t count = std::min(w.drawData.rdpTiles.size(), out.interpRdpTiles.size());
        add(out.interpRdpTiles.data(), count, sizeof(RDPTile), out.interpRdpTilesBuffer);
    });
    submit(c, false);
}

// ---- Look-ats --------------------------------------------------------------------------------

void LookAtInterpolator::process(const InterpolationContext& c) {
    // The records hold current minus previous, so the blend steps back from the current direction
    // by the weight still missing. With current 0.8, previous 0.4 and weight 0.75, k is 0.25 and
    // the result 0.8 - 0.25 * 0.4 = 0.7.
    const float k = 1.0f - c.curFrameWeight;
    forEachWorkload(c, [&](uint32_t, const Workload& w, const WorkloadMotion& m, InterpolatedLists& out) {
        if (!m.valid)
            return;
        out.interpLookAts = w.drawData.rspLookAt;
        const size_t count = std::min(out.interpLookAts.size(), m.lookAtMotions.size());
        for (size_t i = 0; i < count; i++) {
            const LookAtMotion& motion = m.lookAtMotions[i];
            if (!motion.matched)
                continue;
            RSPLookAt& l = out.interpLookAts[i];
            l.x = {l.x.x - k * motion.deltaX.x, l.x.y - k * motion.deltaX.y, l.x.z - k * motion.deltaX.z};
            l.y = {l.y.x - k * motion.deltaY.x, l.y.y - k * motion.deltaY.y, l.y.z - k * motion.deltaY.z};
        }
    });
}

void LookAtInterpolator::upload(const InterpolationContext& c) {
    uploads.clear();
    forEachWorkload(c, [&](uint32_t, const Workload& w, const WorkloadMotion& m, InterpolatedLists& out) {
        if (!m.valid)
            return;
        const uint64_t count = std::min(w.drawData.rspLookAt.size(), out.interpLookAts.size());
        add(out.interpLookAts.data(), count, sizeof(RSPLookAt), out.interpLookAtsBuffer);
    });
    submit(c, false);
}

// ---- World transforms ------------------------------------------------------------------------

void WorldTransformInterpolator::process(const InterpolationContext& c) {
    const float t = c.curFrameWeight, s = c.prevFrameWeight;
    forEachWorkload(c, [&](uint32_t, const Workload& w, const WorkloadMotion& m, InterpolatedLists& out) {
        // The three lists are refilled by appending one matrix each per transform, so entry i of
        // every list belongs to world transform i. Without the clear, the matrices of the last
        // call would stay in front and shift all indices.
        out.worldMats.clear();
        out.prevWorldMats.clear();
        out.invTWorldMats.clear();
        const std::vector<float4x4>& current = w.drawData.worldTransforms;
        // Without a valid record every transform is taken as it is, so the upload never reads
        // from empty lists.
        const Workload* p = m.valid ? previousWorkload(c, m) : nullptr;
        for (size_t i = 0; i < current.size(); i++) {
            const TransformMotion* r = p != nullptr && i < m.worldMotions.size() ? &m.worldMotions[i] : nullptr;
            // The matched index is checked against the previous workload before use; a record that
            // points past its transforms falls through to the unmatched case.
            if (r != nullptr && r->matched && r->matchedIndex < p->drawData.worldTransforms.size()) {
                const float4x4& previous = p->drawData.worldTransforms[r->matchedIndex];
                float4x4 a, b;
                // `a` is the transform at the weight of the previous in-between frame and `b` at
                // the current one; the difference between the two lists is the motion over one
                // displayed step, not over one whole workload.
                r->interpolate(a, s, previous, current[i], true);
                r->interpolate(b, t, previous, current[i], true);
                out.worldMats.push_back(b);
                out.invTWorldMats.push_back(inverseTranspose(b));
                out.prevWorldMats.push_back(a);
            } else {
                // An unmatched transform enters both lists with the same matrix, so it shows no
                // motion of its own between the two in-between frames.
                out.worldMats.push_back(current[i]);
                out.prevWorldMats.push_back(current[i]);
                out.invTWorldMats.push_back(inverseTranspose(current[i]));
            }
        }
    });
}

void WorldTransformInterpolator::upload(const InterpolationContext& c) {
    uploads.clear();
    forEachWorkload(c, [&](uint32_t, const Workload& w, const WorkloadMotion&, InterpolatedLists& out) {
        const uint64_t count = w.drawData.worldTransforms.size();
        // 64 is the byte size of a 4x4 float matrix. The smaller of the two counts is taken, so no
        // more matrices are read than the list holds.
        add(out.worldMats.data(), std::min<uint64_t>(count, out.worldMats.size()), 64, out.worldMatsBuffer);
        add(out.prevWorldMats.data(), std::min<uint64_t>(count, out.prevWorldMats.size()), 64, out.prevWorldMatsBuffer);
        add(out.invTWorldMats.data(), std::min<uint64_t>(count, out.invTWorldMats.size()), 64, out.invTWorldMatsBuffer);
    });
    submit(c, true);
}

// ---- Projection transforms -------------------------------------------------------------------

float aspectFactor(const Workload& w, const FramebufferPair& pair, const Projection& projection, float aspectScale) {
    const DrawData& d = w.drawData;
    // A negative index becomes a very large unsigned number, so the range checks below catch it
    // along with indices that are too high.
    const uint32_t index = static_cast<uint32_t>(projection.transformIndex);
    const MatrixGroup* group = nullptr;
    if (index < d.viewProjGroupIndices.size() && d.viewProjGroupIndices[index] < d.transformGroups.size()) {
        group = &d.transformGroups[d.viewProjGroupIndices[index]];
    }
    const uint8_t mode = group != nullptr ? group->aspect : 0;
    // A scale that is not a positive number corrects nothing.
    const float corrected = aspectScale > 0.0f && std::isfinite(aspectScale) ? 1.0f / aspectScale : 1.0f;
    if (mode == 1)
        return 1.0f;
    if (mode == 2)
        return corrected;

    FixedRect rect = projection.boundsRect;
    if (projection.isTransformed()) {
        if (index >= d.rspViewports.size() || index >= d.viewportClipRatios.size())
            return 1.0f;
        const RSPViewport& v = d.rspViewports[index];
        const std::array<int16_t, 4>& ratio = d.viewportClipRatios[index];
        // Gives one viewport edge in quarter pixels. With translate 160 and scale 160, ratio 1
        // gives (160 - 160) * 4 = 0 and ratio -1 gives (160 + 160) * 4 = 1280. NaN becomes 0 and
        // the rest is clamped, since converting a value outside the range of int32_t is undefined.
        const auto fixed = [](float translate, int16_t r, float scale) {
            double v = std::round((static_cast<double>(translate) - r * static_cast<double>(scale)) * 4.0);
            if (std::isnan(v))
                v = 0.0;
            return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
        };
        const int32_t x0 = fixed(v.translate.x, ratio[0], v.scale.x), y0 = fixed(v.translate.y, ratio[1], v.scale.y);
        const int32_t x1 = fixed(v.translate.x, ratio[2], v.scale.x), y1 = fixed(v.translate.y, ratio[3], v.scale.y);
        // Ratios of either sign can put the edges in either order, so they are sorted before the
        // intersection with the projection's bounds.
        rect = rect.intersection(FixedRect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)));
    }
    if (rect.isEmpty())
        return 1.0f;
    const FixedRect& frame = pair.scissorRect;
    // A view that starts or ends inside the scissor horizontally is only part of the picture, so
    // the automatic mode leaves it unscaled.
    if (rect.ulx > frame.ulx || rect.lrx < frame.lrx)
        return 1.0f;
    if (rect.width(false, true) <= rect.height(false, true))
        return 1.0f;
    if (index >= d.viewportOrigins.size() || d.viewportOrigins[index] != NoOrigin)
        return 1.0f;
    return corrected;
}

void ProjectionInterpolator::process(const InterpolationContext& c) {
    const float t = c.curFrameWeight, s = c.prevFrameWeight;
    forEachWorkload(c, [&](uint32_t, const Workload& w, const WorkloadMotion&, InterpolatedLists& out) {
        const DrawData& d = w.drawData;
        // Entries that no group visit reaches below keep these copies, so both sets hold the
        // workload's own matrices for them.
        out.interpViewTransforms = out.prevViewTransforms = d.viewTransforms;
        out.interpProjTransforms = out.prevProjTransforms = d.projTransforms;
        out.interpViewProjTransforms = out.prevViewProjTransforms = d.viewProjTransforms;
    });
    if (c.current == nullptr)
        return;
    const auto visitGroups = [&](const std::vector<ProjectionGroup>& groups) {
        for (uint32_t g = 0; g < groups.size(); g++) {
            for (const ProjectionRef& ref : groups[g]) {
                const uint32_t slot = ref.workloadSlot;
                if (slot >= c.ring.size() || slot >= c.lists.size() || slot >= MotionFrame::RingSize)
                    continue;
                const Workload& w = c.ring[slot];
                if (ref.pairIndex >= w.fbPairs.size())
                    continue;
                const FramebufferPair& pair = w.fbPairs[ref.pairIndex];
                if (ref.projectionIndex >= pair.projections.size())
                    continue;
                const Projection& projection = pair.projections[ref.projectionIndex];
                if (projection.boundsRect.isNull())
                    continue;
                const DrawData& dd = w.drawData;
                InterpolatedLists& out = c.lists[slot];
                const uint32_t d = static_cast<uint32_t>(projection.transformIndex);
                if (d >= dd.viewTransforms.size() || d >= dd.projTransforms.size() ||
                    d >= dd.viewProjTransforms.size()) {
                    continue;
                }
                const WorkloadMotion& m = c.current->workloadMotions[slot];
                const CameraOverride& camera = c.current->cameraOverrides[slot];
                const Workload* p = m.valid ? previousWorkload(c, m) : nullptr;
                const TransformMotion* r = nullptr;
                // An enabled camera rules out interpolation for every projection of its slot, not
                // just for the group it replaces: `r` stays null and both weights get the same
                // matrices.
                if (c.previous != nullptr && p != nullptr && !camera.enabled && d < m.projMotions.size() &&
                    m.projMotions[d].matched && m.projMotions[d].matchedIndex < p->drawData.viewTransforms.size() &&
                    m.projMotions[d].matchedIndex < p->drawData.projTransforms.size()) {
                    r = &m.projMotions[d];
                }
                const float h = aspectFactor(w, pair, projection, c.aspectScale);

                float4x4& view = out.interpViewTransforms[d];
                float4x4& proj = out.interpProjTransforms[d];
                // Each visit starts again from the workload's matrices. Several projections may
                // share one transform index, and scaling the list entry as the last visit left it
                // would apply the aspect factor twice.
                view = dd.viewTransforms[d];
                proj = dd.projTransforms[d];
                out.interpViewProjTransforms[d] = dd.viewProjTransforms[d];
                // The group index counts perspective groups only. Comparing the list's address
                // keeps a group with the same number in the orthographic list from taking the
                // camera.
                if (camera.enabled && projection.type == Projection::Perspective && g == camera.groupIndex &&
                    &groups == &c.current->perspectiveGroups) {
                    view = camera.view;
                    proj = camera.projection;
                }
                scaleColumn0(proj, h);
                if (r != nullptr) {
                    const float4x4& pv = p->drawData.viewTransforms[r->matchedIndex];
                    // `interpolate` writes its result into `view`, yet the second call still needs
                    // the uninterpolated matrix, hence the copy. `currentProj` below is there for
                    // the same reason.
                    const float4x4 currentView = view;
                    r->interpolate(view, t, pv, currentView, true);
                    r->interpolate(out.prevViewTransforms[d], s, pv, currentView, true);
                    if (r->translation || r->rotation) {
                        float4x4 pp = p->drawData.projTransforms[r->matchedIndex];
                        // The previous projection gets the same factor as the current one.
                        // Blending a scaled with an unscaled matrix would make the picture's width
                        // change with the weight.
                        scaleColumn0(pp, h);
                        const float4x4 currentProj = proj;
                        proj = lerpMatrix(pp, currentProj, t);
                        out.prevProjTransforms[d] = lerpMatrix(pp, currentProj, s);
                    } else {
                        out.prevProjTransforms[d] = proj;
                    }
                } else {
                    out.prevViewTransforms[d] = view;
                    out.prevProjTransforms[d] = proj;
                }
                // With row vectors the view comes first in the product. It is rebuilt from the two
                // parts, since either may have been replaced or scaled above.
                out.interpViewProjTransforms[d] = view * proj;
                out.prevViewProjTransforms[d] = out.prevViewTransforms[d] * out.prevProjTransforms[d];
            }
        }
    };
    visitGroups(c.current->perspectiveGroups);
    visitGroups(c.current->orthographicGroups);
}

void ProjectionInterpolator::upload(const InterpolationContext& c) {
    uploads.clear();
    forEachWorkload(c, [&](uint32_t, const Workload& w, const WorkloadMotion&, InterpolatedLists& out) {
        const uint64_t count = std::min(w.drawData.viewProjTransforms.size(), out.interpViewProjTransforms.size());
        // Only the combined matrices are queued; the separate view and projection lists stay on
        // the CPU side in this method.
        add(out.interpViewProjTransforms.data(), count, 64, out.interpViewProjTransformsBuffer);
    });
    submit(c, true);
}

} // namespace Prism
