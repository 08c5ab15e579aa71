// The render interface's fixed GPU state, projection, transform and push constants, on the recording device.
#include "fake_fixture.h"

#include "quorixui/render/render_hooks.h"

#include <cmath>
#include <limits>

using namespace quorixui_render_test;
using facet::RenderBlend;
using facet::RenderFormat;

namespace {

using FixedStateTest = FakeRenderTest;

TEST_F(FixedStateTest, SamplerLayoutAndShadersAreTheUiOnes) {
    ASSERT_EQ(device.samplers.size(), 1u);
    const facet::RenderSamplerDesc& s = device.samplers[0];
    EXPECT_EQ(s.minFilter, facet::RenderFilter::LINEAR);
    EXPECT_EQ(s.magFilter, facet::RenderFilter::LINEAR);
    EXPECT_EQ(s.mipmapMode, facet::RenderMipmapMode::LINEAR);
    EXPECT_EQ(s.addressU, facet::RenderTextureAddressMode::CLAMP);
    EXPECT_EQ(s.addressV, facet::RenderTextureAddressMode::CLAMP);
    EXPECT_EQ(s.addressW, facet::RenderTextureAddressMode::CLAMP);
    EXPECT_FLOAT_EQ(s.mipLODBias, -0.5f);
    // The anisotropy limit is set but the feature is off, so filtering stays linear.
    EXPECT_EQ(s.maxAnisotropy, 16u);
    EXPECT_FALSE(s.anisotropyEnabled);
    EXPECT_FALSE(s.comparisonEnabled);
    EXPECT_EQ(s.borderColor, facet::RenderBorderColor::OPAQUE_BLACK);
    EXPECT_EQ(s.minLOD, 0.0f);
    // The largest float means no upper limit on the mip level.
    EXPECT_EQ(s.maxLOD, std::numeric_limits<float>::max());

    ASSERT_EQ(device.push_constant_ranges.size(), 1u);
    // 64 bytes for a 4 x 4 float matrix and 8 for the two-float translation, read by the vertex
    // stage only.
    EXPECT_EQ(device.push_constant_ranges[0].size, 72u);
    EXPECT_EQ(device.push_constant_ranges[0].stageFlags, facet::RenderShaderStageFlag::VERTEX);
    // Sampler and texture sit in separate sets, so a draw can change its texture without touching
    // the sampler, which is fixed in the layout. Binding numbers 1 and 2 are not the set indexes 0
    // and 1.
    ASSERT_EQ(device.layout_sets.size(), 2u);
    ASSERT_EQ(device.layout_sets[0].size(), 1u);
    EXPECT_EQ(device.layout_sets[0][0].type, facet::RenderDescriptorRangeType::SAMPLER);
    EXPECT_EQ(device.layout_sets[0][0].binding, 1u);
    EXPECT_NE(device.layout_sets[0][0].immutableSampler, nullptr);
    ASSERT_EQ(device.layout_sets[1].size(), 1u);
    EXPECT_EQ(device.layout_sets[1][0].type, facet::RenderDescriptorRangeType::TEXTURE);
    EXPECT_EQ(device.layout_sets[1][0].binding, 2u);

    EXPECT_EQ(device.shader_entries, (std::vector<std::string>{"VSMain", "PSMain"}));
    EXPECT_EQ(device.shader_formats[0], facet::RenderShaderFormat::SPIRV);
}

// The fixture's default device leads to the plain path, which needs a single pipeline and no
// composite.
TEST_F(FixedStateTest, OneSingleSampledBgraPipelineWithAlphaBlending) {
    EXPECT_FALSE(ui->is_multisampled());
    ASSERT_EQ(log().pipelines.size(), 1u);
    const facet_testing::PipelineRecord& p = log().pipelines[0];
    EXPECT_EQ(p.desc.primitiveTopology, facet::RenderPrimitiveTopology::TRIANGLE_LIST);
    EXPECT_EQ(p.desc.cullMode, facet::RenderCullMode::NONE);
    EXPECT_FALSE(p.desc.depthEnabled);
    EXPECT_FALSE(p.desc.stencilEnabled);
    EXPECT_FALSE(p.desc.logicOpEnabled);
    EXPECT_EQ(p.desc.multisampling.sampleCount, 1u);
    ASSERT_EQ(p.desc.renderTargetCount, 1u);
    EXPECT_EQ(p.desc.renderTargetFormat[0], RenderFormat::B8G8R8A8_UNORM);
    const facet::RenderBlendDesc& b = p.desc.renderTargetBlend[0];
    EXPECT_TRUE(b.blendEnabled);
    EXPECT_EQ(b.srcBlend, RenderBlend::SRC_ALPHA);
    EXPECT_EQ(b.dstBlend, RenderBlend::INV_SRC_ALPHA);
    EXPECT_EQ(b.blendOp, facet::RenderBlendOperation::ADD);
    // Alpha uses ONE where colour uses SRC_ALPHA, so it adds up as coverage: 0.5 drawn over alpha
    // 0 stores 0.5, while SRC_ALPHA would store 0.25.
    EXPECT_EQ(b.srcBlendAlpha, RenderBlend::ONE);
    EXPECT_EQ(b.dstBlendAlpha, RenderBlend::INV_SRC_ALPHA);
    EXPECT_EQ(b.blendOpAlpha, facet::RenderBlendOperation::ADD);
    EXPECT_EQ(b.renderTargetWriteMask, facet::RenderColorWriteEnable::ALL);

    ASSERT_EQ(p.input_slots.size(), 1u);
    EXPECT_EQ(p.input_slots[0].stride, 20u);
    EXPECT_EQ(p.input_slots[0].classification, facet::RenderInputSlotClassification::PER_VERTEX_DATA);
    struct Element {
        const char* semantic;
        std::uint32_t location;
        RenderFormat format;
        std::uint32_t offset;
    };
    // The offsets follow from the sizes: position takes 8 bytes, colour 4 and texture coordinates
    // 8, which also gives the stride of 20. A change to the vertex layout has to change all of
    // them together.
    const Element expected[] = {{"POSITION", 0, RenderFormat::R32G32_FLOAT, 0},
                                {"COLOR", 1, RenderFormat::R8G8B8A8_UNORM, 8},
                                {"TEXCOORD", 2, RenderFormat::R32G32_FLOAT, 12}};
    ASSERT_EQ(p.input_elements.size(), 3u);
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(p.input_elements[i].semanticName, expected[i].semantic);
        EXPECT_EQ(p.input_elements[i].semanticIndex, 0u);
        EXPECT_EQ(p.input_elements[i].location, expected[i].location);
        EXPECT_EQ(p.input_elements[i].format, expected[i].format);
        EXPECT_EQ(p.input_elements[i].alignedByteOffset, expected[i].offset);
    }
}

// The loop visits every buffer in the log, so one outside the upload heap would fail here as well.
// Two of each kind are expected, one per frame in flight.
TEST_F(FixedStateTest, UploadBuffersStartAt10240And4096BytesPerFrameInFlight) {
    int vertex = 0, index = 0;
    for (const auto& b : log().buffers) {
        EXPECT_EQ(b.desc.heapType, facet::RenderHeapType::UPLOAD);
        if (b.desc.flags == facet::RenderBufferFlag::VERTEX) {
            EXPECT_EQ(b.desc.size, 10240u);
            vertex++;
        } else if (b.desc.flags == facet::RenderBufferFlag::INDEX) {
            EXPECT_EQ(b.desc.size, 4096u);
            index++;
        }
        EXPECT_EQ(b.buffer->map_count, 0) << "upload buffers are mapped only inside a frame";
    }
    EXPECT_EQ(vertex, 2);
    EXPECT_EQ(index, 2);
}

// Indexing from 0 also shows that building the interface records no calls of its own before the
// first frame.
TEST_F(FixedStateTest, FrameBeginBindsPipelineLayoutAndSamplerSet) {
    begin();
    ASSERT_GE(log().calls.size(), 3u);
    EXPECT_EQ(log().calls[0].name, "setPipeline");
    EXPECT_EQ(log().calls[1].name, "setGraphicsPipelineLayout");
    EXPECT_EQ(log().calls[2].name, "setGraphicsDescriptorSet");
    finish();
}

TEST_F(FixedStateTest, ProjectionMapsTheFrameToClipSpace) {
    begin(1280, 720);
    // Points are row vectors, so the offsets are in the last row. On a 1280 x 720 frame x = 0 maps
    // to -1 and x = 1280 to 2 - 1 = 1; y is flipped, with 0 at the top mapping to 1 and 720 to -1.
    const std::array<float, 16> expected = {2.0f / 1280, 0, 0,       0, 0,  -2.0f / 720, 0,     0,
                                            0,           0, 0.0001f, 0, -1, 1,           -0.0f, 1};
    for (int i = 0; i < 16; i++) {
        EXPECT_FLOAT_EQ(ui->get_projection()[i], expected[i]) << i;
    }
    // With no transform set, the combined matrix is exactly the projection.
    EXPECT_EQ(ui->get_mvp(), ui->get_projection());
    finish();
}

// The transform is applied to the point first and the projection after it; the other order would
// add 10 and 20 in clip units. The translation travels beside the matrix and is not folded into
// it.
TEST_F(FixedStateTest, DrawPushesTransformTimesProjectionAndTheTranslation) {
    begin(200, 100);
    const trellis::Matrix4f move = trellis::Matrix4f::translate(10, 20);
    ui->SetTransform(&move);
    draw(quad(0, 0, 5, 5), 0, {3.5f, -2.0f});
    ui->SetTransform(nullptr);
    draw(quad(0, 0, 5, 5), 0, {});
    finish();

    ASSERT_EQ(log().draws.size(), 2u);
    const auto& push = log().draws[0].push_constants;
    ASSERT_EQ(push.size(), 72u);
    float values[18];
    std::memcpy(values, push.data(), sizeof(values));
    // A point p maps to (p * transform) * projection: (x + 10, y + 20) onto the 200 x 100 frame.
    auto clip = [&](float x, float y) {
        return std::pair{x * values[0] + y * values[4] + values[12], x * values[1] + y * values[5] + values[13]};
    };
    // The origin moves to (10, 20). On 200 x 100 that is 10 / 100 - 1 = -0.9 across and 1 - 20 /
    // 50 = 0.6 up.
    auto [cx, cy] = clip(0, 0);
    EXPECT_FLOAT_EQ(cx, 10.0f / 100 - 1);
    EXPECT_FLOAT_EQ(cy, 1 - 20.0f / 50);
    EXPECT_FLOAT_EQ(values[16], 3.5f);
    EXPECT_FLOAT_EQ(values[17], -2.0f);

    // The second draw follows a null transform, so the offset of 10 must be gone and x = 0 lands
    // on -1 again.
    std::memcpy(values, log().draws[1].push_constants.data(), sizeof(values));
    EXPECT_FLOAT_EQ(values[12], -1.0f) << "no transform leaves the projection";
}

TEST(RenderInterfaceOwner, HoldsOneInterfaceOrNone) {
    facet_testing::RecordingInterface interface;
    facet_testing::RecordingDevice device;
    quorixui::RmlRenderInterface_Prism owner;
    EXPECT_EQ(owner.get_rml_interface(), nullptr);
    facet_testing::RecordingCommandList list(device.log);
    facet_testing::RecordingFramebuffer framebuffer(4, 4);
    // Without an interface, start and end must return without recording anything on the list.
    owner.start(&list, 4, 4); // nothing held: nothing happens
    owner.end(&list, &framebuffer);
    EXPECT_TRUE(device.log.calls.empty());

    owner.init(&interface, &device);
    trellis::RenderInterface* first = owner.get_rml_interface();
    ASSERT_NE(first, nullptr);
    // Buffers still alive stand for the interface that owns them: if a second init kept the old
    // one, the count would grow.
    const std::size_t buffers = device.log.live_buffers();
    owner.init(&interface, &device);
    EXPECT_NE(owner.get_rml_interface(), nullptr);
    EXPECT_EQ(device.log.live_buffers(), buffers) << "the old interface was deleted";
    owner.reset();
    EXPECT_EQ(owner.get_rml_interface(), nullptr);
    EXPECT_EQ(device.log.live_buffers(), 0u);
}

// Empty bodies are enough, because the test compares only their addresses and calls none of them.
void test_init(facet::RenderInterface*, facet::RenderDevice*) {}
void test_draw(facet::RenderCommandList*, facet::RenderFramebuffer*) {}
void test_deinit() {}

TEST(RenderHooks, TheRendererFindsWhatTheUiStored) {
    // The hooks are stored outside any object and outlive a test, so they are cleared before the
    // first check and again at the end.
    Prism::setRenderHooks(nullptr, nullptr, nullptr);
    EXPECT_EQ(Prism::getRenderHookInit(), nullptr);
    Prism::setRenderHooks(test_init, test_draw, test_deinit);
    EXPECT_EQ(Prism::getRenderHookInit(), &test_init);
    EXPECT_EQ(Prism::getRenderHookDraw(), &test_draw);
    EXPECT_EQ(Prism::getRenderHookDeinit(), &test_deinit);
    Prism::setRenderHooks(nullptr, nullptr, nullptr);
}

} // namespace
