// The six specialisation modules parse; random keys specialise into valid modules, and the
// driver turns a share of them into pipelines.
#include "facet_testing/gpu_fixture.h"
#include "prism/gpu/shader_library.h"
#include "prism/raster/raster_modules.h"
#include "prism/raster/raster_shader.h"
#include "prism/raster/raster_shader_cache.h"
#include "prism/raster/raster_shader_uber.h"

#include <spirv-tools/libspirv.hpp>

#include <cstring>
#include <random>
#include <thread>

using namespace Prism;
using facet_testing::GpuTest;

namespace {

// Turns raw generator words into render states, specialises the raster modules for them and checks
// the results in two ways: with the SPIR-V validator alone, and by building pipelines on a device.
// Each test parses the specialisation modules once, into an array indexed by slot, and reuses
// those optimizers for its random keys. The device test also needs the cache set up first, since
// the pipeline layout comes from its ubershader, and ends by taking one key through submission,
// look-up and reset.
RenderParams randomKey(std::mt19937& rng) {
    RenderParams p;
    p.ccL = rng();
    p.ccH = rng();
    p.omL = rng();
    p.omH = rng();
    p.flags = rng();
    return p;
}

// The constant id is the position in this array: omL is 0, omH 1, ccL 2, ccH 3 and flags 4.
// Reordering the values would hand a word to another constant of the shader.
std::vector<SpirvOptimizer::SpecConstant> constantsOf(const RenderParams& p) {
    const uint32_t values[5] = {p.omL, p.omH, p.ccL, p.ccH, p.flags};
    std::vector<SpirvOptimizer::SpecConstant> constants(5);
    for (uint32_t i = 0; i < 5; i++)
        constants[i] = {i, {values[i]}};
    return constants;
}

} // namespace

TEST(RasterSpecialization, RandomKeysGiveValidModules) {
    // Only the listed specialisation slots are parsed; the other elements stay empty and must not
    // be run.
    SpirvOptimizer optimizers[rasterOptimizerCount];
    for (unsigned slot : RasterModules::specializationSlots) {
        const EmbeddedModule& m = RasterModules::specializationModule(slot);
        ASSERT_TRUE(optimizers[slot].parse(static_cast<const uint32_t*>(m.spirv), m.spirvSize)) << slot;
    }
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_0);
    std::string messages;
    // The consumer appends to a string outside it, which is cleared before each validation so that
    // a failure prints only its own messages.
    tools.SetMessageConsumer([&](spv_message_level_t, const char*, const spv_position_t&, const char* m) {
        messages += m;
        messages += "\n";
    });
    // The fixed seed gives the same keys on each run, so the index in a failure message is enough
    // to find the key again.
    std::mt19937 rng(20);
    std::vector<uint8_t> out;
    for (int i = 0; i < 200; i++) {
        const RenderParams key = randomKey(rng);
        const auto constants = constantsOf(key);
        Multisampling ms;
        // Indices 4, 9, 14 and so on take four samples, which makes 40 of the 200 keys.
        ms.sampleCount = (i % 5 == 4) ? 4 : 1; // the multisampled modules too
        for (unsigned slot : {rasterVertexSlot(key), rasterPixelSlot(key, ms)}) {
            ASSERT_TRUE(optimizers[slot].run(constants.data(), constants.size(), out, true)) << i;
            // SPIR-V is a stream of 32-bit words; a remainder here would be lost in the division
            // below.
            ASSERT_EQ(out.size() % 4, 0u);
            std::vector<uint32_t> words(out.size() / 4);
            std::memcpy(words.data(), out.data(), out.size());
            messages.clear();
            ASSERT_TRUE(tools.Validate(words)) << "key " << i << " slot " << slot << ": " << messages;
        }
    }
}

class RasterSpecializationGpuTest : public GpuTest {};

TEST_F(RasterSpecializationGpuTest, CacheBuildsPipelinesAndRandomKeysBecomePipelines) {
    ShaderLibrary library(false, false);
    ASSERT_TRUE(library.setupCommonShaders(renderInterface(), device()));
    RasterShaderCache cache(1, 2);
    ASSERT_TRUE(cache.setup(device(), facet::RenderShaderFormat::SPIRV, &library, Multisampling{}));
    RasterShaderUber& uber = *cache.getUberShader();
    // The pipelines are created on other threads, so the look-ups below have to wait for them.
    uber.waitForPipelineCreation();
    EXPECT_EQ(uber.creationThreadCount(), 2u);
    for (bool depthTest : {false, true})
        for (bool depthWrite : {false, true})
            for (bool coverage : {false, true})
                ASSERT_NE(uber.getPipeline(depthTest, depthWrite, coverage), nullptr);
    for (uint32_t i = 0; i < RasterShaderUber::postBlendCount; i++)
        ASSERT_NE(uber.getPostBlendPipeline(i), nullptr);

    SpirvOptimizer optimizers[rasterOptimizerCount];
    for (unsigned slot : RasterModules::specializationSlots) {
        const EmbeddedModule& m = RasterModules::specializationModule(slot);
        ASSERT_TRUE(optimizers[slot].parse(static_cast<const uint32_t*>(m.spirv), m.spirvSize));
    }
    std::mt19937 rng(7);
    for (int i = 0; i < 8; i++) {
        RenderParams key = randomKey(rng);
        key.flags &= ~(3u << 30); // one sample, as every target here has
        const RasterShader shader(device(), key, uber.getPipelineLayout(), facet::RenderShaderFormat::SPIRV,
                                  Multisampling{}, nullptr, optimizers);
        ASSERT_NE(shader.getPipeline(), nullptr) << "key " << i;
    }

    // The cache's compiler thread builds a submitted key once.
    RenderParams key = randomKey(rng);
    key.flags &= ~(3u << 30);
    EXPECT_EQ(cache.getGPUShader(key), nullptr);
    cache.submit(key);
    // The same key goes in twice on purpose: the shader count must still be 1 at the end.
    cache.submit(key);
    while (cache.shaderCount() == 0) {
        std::this_thread::yield();
    }
    const RasterShader* built = cache.getGPUShader(key);
    ASSERT_NE(built, nullptr);
    EXPECT_NE(built->getPipeline(), nullptr);
    cache.discardPendingAndWait();
    EXPECT_EQ(cache.shaderCount(), 1u);
    cache.resetShaders();
    // The reset drops the built shader, so the pointer obtained above must not be used from here
    // on.
    EXPECT_EQ(cache.getGPUShader(key), nullptr);
}
