// Draw recording cost: one synthetic pair of 2,000 draws through recordFramebuffer and
// recordDraws into a recording command list, beside 2,000 bare push-constant-and-draw calls
// into the same list. Prints the time per draw, the ratio and its target. Runs on the software
// driver.
#include "facet_testing/recording_device.h"

#include "prism/gpu/render_target.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/workload/framebuffer_renderer.h"

#include "facet/vulkan_interface.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using facet_testing::RecordingCommandList;
using facet_testing::RecordingFramebuffer;
using facet_testing::RecordingPipeline;

constexpr uint32_t DrawCount = 2000;
// The odd count gives the median a true middle sample: index 30 of 61 sorted times.
constexpr int Rounds = 61;
constexpr double Target = 4.0;

// Hands out two distinct pipeline objects chosen by the low bit of omL. A draw with the bit set
// gets `a`; for the others the specialised lookup returns null, which by the interface's contract
// means not built, so the ubershader `b` stands in.
class Pipelines final : public Prism::RasterPipelineSource {
public:
    const facet::RenderPipeline* specializedPipeline(const Prism::RenderParams& p) override {
        return (p.omL & 1) ? &a : nullptr;
    }
    const facet::RenderPipeline* uberPipeline(bool, bool, bool) override { return &b; }
    const facet::RenderPipeline* postBlendPipeline(uint32_t) override { return &b; }
    const facet::RenderPipelineLayout* pipelineLayout() override { return nullptr; }
    RecordingPipeline a, b;
};

// Takes its vector by value, so sorting leaves the caller's samples in round order. The vector
// must not be empty, since the middle element is read unchecked.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
    auto renderInterface = facet::CreateVulkanInterface();
    if (renderInterface == nullptr) {
        std::fprintf(stderr, "No Vulkan interface.\n");
        return 1;
    }
    auto device = renderInterface->createDevice("");
    if (device == nullptr) {
        std::fprintf(stderr, "No device.\n");
        return 1;
    }
    facet_testing::RecordingLog log;
    log.keep_records = false;
    Prism::RenderWorker worker(device.get(), "Bench", facet::RenderCommandListType::DIRECT);
    // The worker owns the list after reset; the raw pointer stays so that the bare loop can call
    // the same object directly.
    auto* list = new RecordingCommandList(log);
    worker.commandList.reset(list);
    Prism::ShaderLibrary library(false, false);
    library.setupCommonShaders(renderInterface.get(), device.get());
    Prism::FramebufferRenderer renderer(&worker, &library);

    Prism::RenderTarget color(0x100000, 1, Prism::Multisampling(), false);
    color.width = 320;
    color.height = 240;
    Prism::FramebufferStorage storage;
    storage.colorTarget = &color;
    storage.framebuffer = std::make_unique<RecordingFramebuffer>();

    Prism::Workload workload;
    workload.addFramebufferPair(0x100000, 0, 2, 320, 0);
    Prism::FramebufferPair& pair = workload.fbPairs[0];
    // Rectangle coordinates are in quarter pixels: 1280 x 960 covers the 320 x 240 target.
    pair.scissorRect = Prism::FixedRect(0, 0, 1280, 960);
    workload.drawData.rspViewports[0] = {{160, 120, 511}, {160, 120, 511}};
    for (uint32_t i = 0; i < DrawCount; i++) {
        // A new projection starts every 50 draws, giving 40 in all that alternate between
        // perspective (draws 0, 100, ...) and rectangle (50, 150, ...). Draw 0 opens one, so a
        // projection exists before the first call is added.
        if (i % 50 == 0) {
            const uint32_t j =
                pair.addProjection(0, i % 100 == 0 ? Prism::Projection::Perspective : Prism::Projection::Rectangle);
            pair.projections[j].scissor = pair.scissorRect;
        }
        Prism::DrawCall call;
        call.triangleCount = 2;
        // Every third draw has the low bit set: draw 0 gets 0x31, draws 1 and 2 get 0x30. The
        // pipeline choice therefore keeps changing along the list.
        call.omL = call.renderParams.omL = (i % 3 == 0 ? 1u : 0u) | (1u << 4) | (1u << 5);
        call.scissor = pair.scissorRect;
        // The left edge wraps after 300 draws, so the furthest right edge is (299 + 16) * 4 =
        // 1260, still inside the 1280 scissor.
        call.rect = Prism::FixedRect(int32_t(i % 300) * 4, 0, int32_t(i % 300 + 16) * 4, 64);
        // Two triangles take six indices, so the draws use adjoining ranges that do not overlap.
        call.faceIndicesStart = 6 * i;
        call.rawVertexStart = 6 * i;
        pair.addDrawCall(call);
    }
    Prism::WorkloadBuffers buffers;
    Pipelines pipelines;
    Prism::FramebufferRenderer::RecordParams params;
    params.worker = &worker;
    params.storage = &storage;
    params.workload = &workload;
    params.buffers = &buffers;
    params.fbWidth = 320;
    params.fbHeight = 240;
    // The target size is the framebuffer size times the resolution scale set below, 320 * 2 = 640;
    // change them together.
    params.targetWidth = 640;
    params.targetHeight = 480;
    params.pipelines = &pipelines;
    params.resolutionScale[0] = params.resolutionScale[1] = 2.0f;

    // Both sides are timed in every round and each side's median round counts, so a load that
    // comes and goes on a shared machine moves both alike and a preempted round does not count.
    std::vector<double> recorded, bare;
    for (int round = 0; round < Rounds; round++) {
        // Runs before the clock starts, so the reset is not part of the measured cost.
        renderer.resetFramebuffers(&worker, false, 1.0f, Prism::Multisampling());
        log.clear_commands();
        auto start = std::chrono::steady_clock::now();
        renderer.recordFramebuffer(params);
        // Replays pair 0, the default pairIndex in params, from the instructions recorded just
        // before.
        renderer.recordDraws(&worker, 0);
        recorded.push_back(seconds(start));

        log.clear_commands();
        Prism::RasterPushConstants constants;
        start = std::chrono::steady_clock::now();
        for (uint32_t i = 0; i < DrawCount; i++) {
            constants.renderIndex = i;
            list->setGraphicsPushConstants(0, &constants, 0, sizeof(constants));
            list->drawInstanced(6, 1, 6 * i, 0);
        }
        bare.push_back(seconds(start));
    }
    // Seconds per round become nanoseconds per draw: a median of 0.0002 s over 2,000 draws is 100
    // ns.
    const double perRecorded = median(recorded) / DrawCount * 1e9;
    const double perBare = median(bare) / DrawCount * 1e9;
    const double ratio = perBare > 0.0 ? perRecorded / perBare : 0.0;
    std::printf("recordFramebuffer + recordDraws: %.1f ns per draw (median round)\n", perRecorded);
    std::printf("bare push constants + draw:      %.1f ns per draw (median round)\n", perBare);
    std::printf("ratio: %.2f (target at most %.0fx): %s\n", ratio, Target, ratio <= Target ? "target met" : "missed");
    // A missed target still exits with 0; the result is in the printed line alone.
    return 0;
}
