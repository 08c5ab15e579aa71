// The first frames' wait for their specialised shaders: what it waits for, its budget on an
// injected clock, and that it stops for good once a workload has drawn with the ubershader.
#include "prism/workload/framebuffer_renderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

namespace {

using namespace std::chrono_literals;
constexpr uint32_t CycleFill = 3u << 20;

// Keys in `built` count as built; `buildAfterPauses` more keys become built after that many pauses.
class Source final : public Prism::RasterPipelineSource {
public:
    Source() {
        waitClock.now = [this] { return std::chrono::steady_clock::time_point(elapsed); };
        waitClock.pause = [this] {
            pauses++;
            elapsed += 2ms;
            if (pauses == buildAfterPauses) {
                built.insert(late.begin(), late.end());
            }
        };
        firstFramesBudget = 100ms;
    }
    const facet::RenderPipeline* specializedPipeline(const Prism::RenderParams&) override { return nullptr; }
    const facet::RenderPipeline* uberPipeline(bool, bool, bool) override { return nullptr; }
    const facet::RenderPipeline* postBlendPipeline(uint32_t) override { return nullptr; }
    const facet::RenderPipelineLayout* pipelineLayout() override { return nullptr; }
    bool specializedBuilt(const Prism::RenderParams& params) override { return built.count(params.ccL) != 0; }

    std::set<uint32_t> built;
    std::set<uint32_t> late;
    int buildAfterPauses = -1;
    int pauses = 0;
    std::chrono::nanoseconds elapsed{0};
};

// One pair per list of keys (ccL) of its draws, fill draws marked by `fills`. Draws of a projection
// past projectionCount and of a pair past fbPairCount have a key that is never built.
Prism::Workload workload(const std::vector<std::vector<uint32_t>>& keys, const std::set<uint32_t>& fills = {}) {
    Prism::Workload w;
    w.fbPairs.resize(keys.size() + 1); // an entry past fbPairCount is never read
    w.fbPairCount = static_cast<uint32_t>(keys.size());
    for (size_t p = 0; p < keys.size(); p++) {
        Prism::FramebufferPair& pair = w.fbPairs[p];
        pair.projections.resize(2);
        pair.projectionCount = 1;
        for (uint32_t key : keys[p]) {
            Prism::DrawCall call;
            call.renderParams.ccL = key;
            call.omH = fills.count(key) != 0 ? CycleFill : 0;
            pair.projections[0].drawCalls.push_back(call);
        }
        Prism::DrawCall unread;
        unread.renderParams.ccL = 999;
        pair.projections[1].drawCalls.push_back(unread);
    }
    Prism::DrawCall unread;
    unread.renderParams.ccL = 999;
    w.fbPairs.back().projections.resize(1);
    w.fbPairs.back().projections[0].drawCalls.push_back(unread);
    return w;
}

TEST(FirstFrameShadersTest, WaitsForEveryNonFillDrawOfEveryCountedPairWithinTheBudget) {
    struct Case {
        const char* name;
        std::set<uint32_t> built, late;
        int buildAfterPauses;
        bool expected;
        int expectedPauses;
    };
    const Case cases[] = {
        {"all built but the fill draw's key, which is not waited for: no pause", {1, 2, 3}, {}, -1, true, 0},
        {"a key of the first pair comes after one pause", {2, 3}, {1}, 1, true, 1},
        {"a key of the second pair comes after three pauses", {1, 3}, {2}, 3, true, 3},
        {"a key that never comes: the budget ends the wait", {1, 3}, {}, -1, false, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Source source;
        source.built = c.built;
        source.late = c.late;
        source.buildAfterPauses = c.buildAfterPauses;
        const Prism::Workload w = workload({{1, 4}, {3, 2}}, {4});
        EXPECT_EQ(Prism::waitForSpecializedShaders(w, source, source.firstFramesBudget, source.waitClock), c.expected);
        EXPECT_EQ(source.pauses, c.expectedPauses);
    }
}

TEST(FirstFrameShadersTest, StopsWaitingOnceAWorkloadDrawsWithTheUbershader) {
    Source source;
    source.built = {1};
    source.waitForFirstFrameShaders(workload({{1}}), false);
    EXPECT_FALSE(source.ubershaderInUse());
    EXPECT_EQ(source.pauses, 0);

    source.waitForFirstFrameShaders(workload({{1, 2}}), false); // 2 never comes
    EXPECT_TRUE(source.ubershaderInUse());
    const int pauses = source.pauses;
    EXPECT_GT(pauses, 0);

    source.waitForFirstFrameShaders(workload({{3}}), false);
    EXPECT_EQ(source.pauses, pauses);
}

TEST(FirstFrameShadersTest, AWorkloadThatAsksForTheUbershaderNeitherWaitsNorLetsLaterOnesWait) {
    Source source;
    source.waitForFirstFrameShaders(workload({{7}}), true);
    EXPECT_TRUE(source.ubershaderInUse());
    source.waitForFirstFrameShaders(workload({{8}}), false);
    EXPECT_EQ(source.pauses, 0);
}

TEST(FirstFrameShadersTest, WorkloadsPastTheFirstFramesAreNotLookedAt) {
    Source source;
    source.built = {1};
    for (int i = 0; i < Prism::RasterPipelineSource::firstFrameWorkloads; i++) {
        source.waitForFirstFrameShaders(workload({{1}}), false);
    }
    source.waitForFirstFrameShaders(workload({{2}}), false); // 2 never comes
    EXPECT_EQ(source.pauses, 0);
    EXPECT_FALSE(source.ubershaderInUse());
}

} // namespace
