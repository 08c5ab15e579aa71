// Draws the same 5,000 triangles into a 640 x 480 target with the ubershader and with the
// specialised pipeline of their key, and prints both times and their ratio.
#include "../tests/raster_harness.h"

#include "facet/vulkan_interface.h"
#include "prism/hle/render_flags.h"

#include <algorithm>
#include <cstdio>
#include <random>

using namespace Prism;

// Each failed set-up step prints its reason to stderr and returns 1, so stdout carries only a
// complete measurement.
int main() {
    auto renderInterface = facet::CreateVulkanInterface();
    if (!renderInterface) {
        std::fprintf(stderr, "no Vulkan interface\n");
        return 1;
    }
    auto device = renderInterface->createDevice("");
    if (!device) {
        std::fprintf(stderr, "no device\n");
        return 1;
    }
    auto queue = device->createCommandQueue(facet::RenderCommandListType::DIRECT);
    std::vector<uint32_t> texels(16);
    // An opaque grey ramp: each step adds 15 to all three colour channels, up to 225 for texel 15,
    // so no channel carries into the next.
    for (uint32_t i = 0; i < 16; i++)
        texels[i] = 0xFF000000u | (i * 0x0F0F0Fu);
    raster_testing::Harness harness(renderInterface.get(), device.get(), queue.get(), 640, 480, texels);
    if (!harness.valid()) {
        std::fprintf(stderr, "harness set-up failed\n");
        return 1;
    }

    // A textured, shaded, alpha-blended draw: texel 0 x shade over memory.
    raster_testing::Draw draw;
    draw.params.omH = (1u << 19) | (2u << 12);
    draw.params.omL = (1u << 14) | (1u << 22);
    const uint32_t texel0 = 1, shade = 4, zeroA = 8, zeroD = 7;
    draw.params.ccL = (texel0 << 20) | (shade << 15) | (1u << 12) | (4u << 9) | (texel0 << 5) | shade;
    draw.params.ccH = (zeroA << 28) | (zeroA << 24) | (1u << 21) | (4u << 18) | (zeroD << 15) | (7u << 12) | (7u << 9) |
                      (zeroD << 6) | (7u << 3) | 7u;
    // The two literal bits set the fields that `RenderFlagField::cms0` and `cmt0` extract to 1.
    draw.params.flags = RenderFlag::SmoothShade | RenderFlag::NoN | RenderFlag::Upscale | RenderFlag::UsesTexel0 |
                        (1u << 9) | (1u << 11);
    RDPTile tile;
    tile.shifts = tile.shiftt = 1.0f;
    tile.masks = tile.maskt = 4;
    draw.tiles = {tile};
    GPUTileFields gpu;
    // 4 x 4 matches the 16 texels passed to the harness.
    gpu.textureDimensions[0] = gpu.textureDimensions[1] = 4.0f;
    draw.gpuTiles = {gpu};
    // A fixed seed gives the same triangles on every run of a build. The draw is built once and
    // shared, so both pipelines get identical input.
    std::mt19937 rng(5000);
    std::uniform_real_distribution<float> x(0.0f, 640.0f), y(0.0f, 480.0f), c(0.0f, 1.0f);
    for (int t = 0; t < 5000; t++) {
        const float cx = x(rng), cy = y(rng);
        for (int v = 0; v < 3; v++) {
            // Each vertex lies within 32 pixels of the centre in x and 24 in y: x(rng) * 0.1 spans
            // 0 to 64, minus 32. The clamp keeps it inside the target.
            raster_testing::Vertex vert{{std::clamp(cx + x(rng) * 0.1f - 32.0f, 0.0f, 640.0f),
                                         std::clamp(cy + y(rng) * 0.1f - 24.0f, 0.0f, 480.0f), 0.5f, 1.0f},
                                        {x(rng) / 40.0f, y(rng) / 40.0f},
                                        {c(rng), c(rng), c(rng), c(rng)}};
            draw.vertices.push_back(vert);
        }
    }

    // Returns the fastest of five timed draws, as interruptions can only add time. A negative
    // time, which marks a missing pipeline, survives the minimum and reaches the check below.
    const auto best = [&](bool specialized) {
        double result = 1e30;
        harness.timeDraw(draw, specialized); // warm-up: pipeline and caches
        for (int run = 0; run < 5; run++)
            result = std::min(result, harness.timeDraw(draw, specialized));
        return result;
    };
    const double uber = best(false);
    const double special = best(true);
    // Comes before the division, so no ratio is printed from an error value.
    if (uber < 0 || special < 0) {
        std::fprintf(stderr, "a pipeline is missing\n");
        return 1;
    }
    // A ratio above 1 means that the specialised pipeline is faster: 6 ms against 3 ms prints
    // 2.00.
    std::printf("5000 triangles into 640x480: ubershader %.2f ms, specialised %.2f ms, ratio %.2f\n", uber, special,
                uber / special);
    return 0;
}
