// Descriptor-set definitions: index fields, range counts and the sets made from descriptions.
#include "facet_testing/gpu_fixture.h"

#include "prism/gpu/descriptor_sets.h"
#include "prism/gpu/shader_library.h"

using namespace Prism;
using facet_testing::GpuTest;

namespace {

// Builds descriptor-set definitions with and without a device and checks that index fields, range
// counts and binding numbers agree. The fixture gives every test a library holding just its two
// sampler groups, because some definitions take samplers from it; no shaders are set up. A
// definition made without a device can be inspected but has no real set behind it.
class DescriptorSetTest : public GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        // A skip in the base SetUp returns only from that function, so this one has to stop by
        // itself before it uses the device.
        if (IsSkipped())
            return;
        library = std::make_unique<ShaderLibrary>(false, false);
        library->nearestSamplers.create(device(), false);
        library->linearSamplers.create(device(), true);
    }
    void TearDown() override {
        // The samplers were created from the device, so they go before the base class tears down.
        library.reset();
        GpuTest::TearDown();
    }
    std::unique_ptr<ShaderLibrary> library;
};

TEST_F(DescriptorSetTest, IndexFieldsCountDescriptors) {
    const ComposeDescriptorSet compose(library.get());
    EXPECT_EQ(compose.gSampler, 0u);
    EXPECT_EQ(compose.gTransparent, 7u);
    EXPECT_EQ(compose.get(), nullptr);
    const RSPProcessDescriptorSet process;
    // Indices start at 0, so the last range, 20, goes with a count of 21.
    EXPECT_EQ(process.dstCol, 20u);
    EXPECT_EQ(process.rangeCount(), 21u);
    const PooledTextureDescriptorSet pooled;
    EXPECT_EQ(pooled.gOutputChangeBoolean, 2u);
}

TEST_F(DescriptorSetTest, RasterCommonSetHasBinding26OnlyWithRayTracing) {
    const RasterCommonDescriptorSet without(library.get(), false);
    const RasterCommonDescriptorSet with(library.get(), true);
    EXPECT_EQ(without.rangeCount(), 66u);
    EXPECT_EQ(with.rangeCount(), 67u);
    // Searches by binding number because a range's index is not its binding: there are 66 ranges,
    // yet binding 67 exists.
    const auto hasBinding = [](const DescriptorSetDefinition& set, uint32_t binding) {
        for (uint32_t i = 0; i < set.rangeCount(); i++) {
            if (set.description().descriptorRanges[i].binding == binding)
                return true;
        }
        return false;
    };
    EXPECT_FALSE(hasBinding(without, 26));
    EXPECT_TRUE(hasBinding(with, 26));
    EXPECT_TRUE(hasBinding(without, 67));
    // The extra range comes before gDepth and moves it up by one, so callers must use the index
    // field of the definition they hold, not a fixed number.
    EXPECT_EQ(without.gDepth, with.gDepth - 1);
}

TEST_F(DescriptorSetTest, SetsCreatedWithADeviceMatchTheirLayouts) {
    ASSERT_TRUE(device()->getCapabilities().descriptorIndexing);
    const RasterCommonDescriptorSet common(library.get(), device()->getCapabilities().raytracing, device());
    ASSERT_NE(common.get(), nullptr);
    EXPECT_TRUE(common.get()->isValid());
    const TextureArrayDescriptorSet textures(5, device());
    ASSERT_NE(textures.get(), nullptr);
    EXPECT_TRUE(textures.get()->isValid());
    // The layout declares the maximum, while this set is sized for the 5 textures asked for.
    EXPECT_EQ(textures.description().descriptorRanges[0].count, TextureArrayDescriptorSet::MaxTextures);
    EXPECT_TRUE(textures.description().lastRangeIsBoundless);
    EXPECT_EQ(textures.description().boundlessRangeSize, 5u);
    const VideoInterfaceDescriptorSet vi(library->linearSamplers.borderBorder.get(), device());
    EXPECT_TRUE(vi.get()->isValid());
    EXPECT_EQ(vi.gSampler, 1u);
}

} // namespace
