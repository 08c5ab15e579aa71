// The shader library builds every record whose module exists, against its layouts.
#include "facet_testing/gpu_fixture.h"

#include "prism/gpu/shader_library.h"

using namespace Prism;
using facet_testing::GpuTest;

namespace {

// Sets up whole shader libraries on a real device and checks that each listed record has a valid
// pipeline and pipeline layout. Setup takes two steps: the common shaders first, then the
// multisampling ones for a given sample count. An empty multisampling description means one
// sample, and then the multisample variants are not created. Calling the second step again must
// not discard variants that already exist.
class ShaderLibraryTest : public GpuTest {};

TEST_F(ShaderLibraryTest, CreatesRecordsWithAndWithoutHDR) {
    for (bool hdr : {false, true}) {
        // The HDR choice is made at construction and decides the colour format, so each mode needs
        // a library of its own.
        ShaderLibrary library(hdr, false);
        ASSERT_TRUE(library.setupCommonShaders(renderInterface(), device()));
        library.setupMultisamplingShaders(renderInterface(), device(), {});
        EXPECT_EQ(library.colorFormat(),
                  hdr ? facet::RenderFormat::R16G16B16A16_UNORM : facet::RenderFormat::R8G8B8A8_UNORM);
        // The records are named by hand, so a new one is checked only once it is added to this
        // list. They point into the library of this round and must not be kept beyond it.
        for (const ShaderRecord* record : {&library.bicubic,
                                           &library.boxFilter,
                                           &library.compose,
                                           &library.idle,
                                           &library.rdramToTextureResetCount,
                                           &library.rdramToTextureDiff,
                                           &library.rdramToTexture,
                                           &library.fbReinterpret,
                                           &library.textureToRDRAMColor,
                                           &library.textureToRDRAMDepth,
                                           &library.textureToRDRAMDepthMS,
                                           &library.textureFilter,
                                           &library.histogramAverage,
                                           &library.histogramClear,
                                           &library.histogramSet,
                                           &library.luminanceHistogram,
                                           &library.rspWorld,
                                           &library.textureCopy,
                                           &library.videoInterfaceNearest,
                                           &library.videoInterfaceLinear,
                                           &library.videoInterfacePixelScaling,
                                           &library.fbChangesDrawColor,
                                           &library.fbChangesDrawDepth,
                                           &library.colorFromDepthCopy,
                                           &library.depthFromColorCopy,
                                           &library.postProcess,
                                           &library.visualization}) {
            // Stops the test here, because the next lines go through the pipeline and layout
            // pointers, which an empty record may not have.
            ASSERT_FALSE(record->isEmpty());
            EXPECT_TRUE(record->pipeline->isValid());
            EXPECT_TRUE(record->pipelineLayout->isValid());
        }
        // One sample: no multisample variants, not even their layouts.
        EXPECT_TRUE(library.colorFromDepthCopyMS.isEmpty());
        // The layout is checked separately, since a record could lack a pipeline and still hold a
        // layout.
        EXPECT_EQ(library.colorFromDepthCopyMS.pipelineLayout, nullptr);
        EXPECT_TRUE(library.textureResolve.isEmpty());
        EXPECT_EQ(library.textureResolve.pipelineLayout, nullptr);
    }
}

TEST_F(ShaderLibraryTest, FourSampleVariantsAreCreatedAndKeptByALaterSingleSampleCall) {
    ShaderLibrary library(false, false);
    ASSERT_TRUE(library.setupCommonShaders(renderInterface(), device()));
    facet::RenderMultisampling four;
    four.sampleCount = 4;
    // With four samples the variants for both copy directions and the resolve come into being;
    // with one sample the resolve and the colour-from-depth variant do not.
    library.setupMultisamplingShaders(renderInterface(), device(), four);
    ASSERT_FALSE(library.colorFromDepthCopyMS.isEmpty());
    ASSERT_FALSE(library.depthFromColorCopyMS.isEmpty());
    ASSERT_FALSE(library.textureResolve.isEmpty());
    // Remembers the address so that a rebuilt pipeline can be told from the one kept.
    const facet::RenderPipeline* resolve = library.textureResolve.pipeline.get();
    library.setupMultisamplingShaders(renderInterface(), device(), {});
    EXPECT_EQ(library.textureResolve.pipeline.get(), resolve);
}

} // namespace
