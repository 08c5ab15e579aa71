// Benchmark of frame matching: a 2,000-draw workload's draw loop with and without matching it
// against its predecessor, printed as times per frame and their ratio. Not a test; run by hand.
#include "prism/motion/motion_frame.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace Prism;

namespace {

constexpr uint32_t Draws = 2000;

void fill(Workload& w, float shift) {
    w.reset();
    DrawData& d = w.drawData;
    d.transformGroups.clear();
    d.worldGroupIndices.clear();
    d.worldTransforms.clear();
    d.worldVertexStarts.clear();
    d.worldIndices.clear();
    d.posFloats.clear();
    d.velFloats.clear();
    d.tcFloats.clear();
    d.tcVelFloats.clear();
    MatrixGroup automatic;
    MatrixGroup byId = automatic;
    byId.ordering = 0;
    byId.vertices = 1;
    d.transformGroups = {automatic};
    w.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
    FramebufferPair& pair = w.currentFramebufferPair();
    pair.addProjection(0, Projection::Perspective);
    for (uint32_t i = 0; i < Draws; i++) {
        // Half by id, half through the draw calls.
        if (i % 2 == 0) {
            byId.matrixId = 1000 + i;
            d.transformGroups.push_back(byId);
            d.worldGroupIndices.push_back(uint32_t(d.transformGroups.size() - 1));
        } else {
            d.worldGroupIndices.push_back(0);
        }
        float4x4 m = float4x4::identity();
        m[3][0] = float(i) + shift;
        d.worldTransforms.push_back(m);
        d.worldVertexStarts.push_back(i * 12);
        for (uint32_t v = 0; v < 12; v++) {
            d.worldIndices.push_back(uint16_t(i));
            d.posFloats.insert(d.posFloats.end(), {float(i) + shift, float(v), 0.0f});
            d.velFloats.insert(d.velFloats.end(), {0.0f, 0.0f, 0.0f});
            d.tcFloats.insert(d.tcFloats.end(), {float(v), 0.0f});
            d.tcVelFloats.insert(d.tcVelFloats.end(), {0.0f, 0.0f});
        }
        DrawCall call;
        call.minWorldMatrix = uint16_t(i);
        call.maxWorldMatrix = uint16_t(i);
        call.triangleCount = 4;
        call.ccL = i % 7;
        call.scissor = FixedRect(0, 0, 1280, 960);
        pair.addDrawCall(call);
    }
}

struct FrameTimes {
    double loop = 0.0;  // the workload filled and its frame built
    double match = 0.0; // matching it against the previous frame
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds per frame of the draw loop and of the matching after it, each the median over
// the frames: both are timed in every frame, so a load that comes and goes on a shared machine
// moves both sides alike and a preempted frame does not count.
FrameTimes perFrame(int frameCount) {
    static std::array<Workload, 4> ring;
    MotionFrame frames[2];
    for (uint32_t slot = 0; slot < 4; slot++)
        fill(ring[slot], float(slot) * 0.5f);
    bool velocities = false, tiles = false, lookAts = false;
    std::vector<double> loops, matches;
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    for (int i = 0; i < frameCount; i++) {
        const uint32_t slot = uint32_t(i % 4);
        const auto start = Clock::now();
        fill(ring[slot], float(i) * 0.5f);
        MotionFrame& cur = frames[i & 1];
        cur.build(ring, &slot, 1);
        const auto built = Clock::now();
        cur.match(nullptr, ring, frames[(i & 1) ^ 1], nullptr, nullptr, velocities, tiles, lookAts);
        const auto matched = Clock::now();
        loops.push_back(ms(built - start));
        matches.push_back(ms(matched - built));
    }
    return {median(loops), median(matches)};
}

} // namespace

int main() {
    constexpr double Target = 2.0;
    perFrame(8); // warm-up
    const FrameTimes t = perFrame(120);
    const double withMatching = t.loop + t.match;
    const double ratio = withMatching / t.loop;
    std::printf("draw loop, %u draws: %.3f ms per frame (median)\n", Draws, t.loop);
    std::printf("draw loop with matching: %.3f ms per frame (%.2fx, target at most %.0fx): %s\n", withMatching, ratio,
                Target, ratio <= Target ? "target met" : "missed");
    return 0;
}
