// The 8-sample path on a recording device that offers 8 samples: targets and their rebuild on resize,
// the resolve and composite at frame end, and the blend of one UI pixel with and without it.
#include "fake_fixture.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace quorixui_render_test;
using facet::RenderBlend;

namespace {

// The sample mask goes to the base fixture's constructor, so the device already offers counts 1
// and 8 when the interface under test picks its mode.
class MsaaTest : public FakeRenderTest {
protected:
    MsaaTest() : FakeRenderTest(facet::RenderSampleCount::COUNT_1 | facet::RenderSampleCount::COUNT_8) {}

    // Collects the render target records whose texture pointer is still set, in the order the log
    // holds them. Tests below index the result, so that order matters. The pointers refer to
    // records inside the log; the vector owns nothing.
    std::vector<const facet_testing::TextureRecord*> live_targets() const {
        std::vector<const facet_testing::TextureRecord*> targets;
        for (const auto& t : log().textures) {
            if (t.texture && (t.desc.flags & facet::RenderTextureFlag::RENDER_TARGET))
                targets.push_back(&t);
        }
        return targets;
    }
};

TEST_F(MsaaTest, EightSamplesMakeTheMultisampledPipelineAndComposite) {
    EXPECT_TRUE(ui->is_multisampled());
    // Other tests here rely on this order: index 0 is the single-sampled pipeline and index 1 the
    // 8-sample one that draws the UI.
    ASSERT_EQ(log().pipelines.size(), 3u);
    EXPECT_EQ(log().pipelines[0].desc.multisampling.sampleCount, 1u);
    EXPECT_EQ(log().pipelines[1].desc.multisampling.sampleCount, 8u);
    // The screen triangle: three white vertices covering the frame.
    const facet_testing::BufferRecord* triangle = nullptr;
    for (const auto& b : log().buffers) {
        // The buffer is recognised by size alone: 3 vertices of 20 bytes make 60.
        if (b.desc.size == 60)
            triangle = &b;
    }
    ASSERT_NE(triangle, nullptr);
    EXPECT_EQ(triangle->desc.flags, facet::RenderBufferFlag::VERTEX);
    // Read as floats, a vertex is five wide: position in 0 and 1, the packed colour in the bytes
    // of 2, texture coordinates in 3 and 4.
    const float* v = reinterpret_cast<const float*>(triangle->buffer->bytes.data());
    // Each row is x, y, u, v. Clip space ends at 1, halfway along the edge from x = -1 to x = 3,
    // where u is halfway from 0 to 2, so 1. The same holds downwards for y and v, so the visible
    // part shows the texture exactly once.
    const float expected[3][4] = {{-1, 1, 0, 0}, {-1, -3, 0, 2}, {3, 1, 2, 0}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(v[i * 5 + 0], expected[i][0]);
        EXPECT_EQ(v[i * 5 + 1], expected[i][1]);
        EXPECT_EQ(v[i * 5 + 3], expected[i][2]);
        EXPECT_EQ(v[i * 5 + 4], expected[i][3]);
        // The colour starts 8 bytes into a vertex and alpha is its fourth byte, so this reads
        // bytes 11, 31 and 51.
        EXPECT_EQ(triangle->buffer->bytes[i * 20 + 8 + 3], 255);
    }
}

// A device with 4 samples but not 8 gets the plain path; there is no step down to 4.
TEST_F(MsaaTest, FourSamplesOnlyStaysSingleSampled) {
    facet_testing::RecordingDevice four(facet::RenderSampleCount::COUNT_1 | facet::RenderSampleCount::COUNT_4);
    // Declared after its device, so it is destroyed first, while the device still exists.
    quorixui::RmlRenderInterface_Prism_impl other(&interface, &four);
    EXPECT_FALSE(other.is_multisampled());
}

TEST_F(MsaaTest, FrameDrawsIntoTheClearedTargetThenResolvesAndComposites) {
    begin(320, 200);
    draw(quad(0, 0, 10, 10));
    finish();

    const auto targets = live_targets();
    ASSERT_EQ(targets.size(), 2u);
    // The resolve target is created before the multisampled one, and these indexes depend on it.
    const auto* resolve = targets[0];
    const auto* color = targets[1];
    EXPECT_EQ(resolve->desc.multisampling.sampleCount, 1u);
    EXPECT_EQ(color->desc.multisampling.sampleCount, 8u);
    for (const auto* t : targets) {
        EXPECT_EQ(t->desc.width, 320u);
        EXPECT_EQ(t->desc.height, 200u);
        EXPECT_EQ(t->desc.format, facet::RenderFormat::B8G8R8A8_UNORM);
    }
    // The target starts out fully transparent, so the composite leaves the background alone
    // wherever the UI drew nothing.
    EXPECT_EQ(list.last_clear.r, 0.0f);
    EXPECT_EQ(list.last_clear.a, 0.0f);

    ASSERT_EQ(log().draws.size(), 2u);
    const auto& ui_draw = log().draws[0];
    EXPECT_EQ(ui_draw.pipeline, log().pipelines[1].pipeline);
    EXPECT_NE(ui_draw.framebuffer, &framebuffer) << "the UI goes into its own target";
    // The composite is the only draw that reaches the caller's framebuffer: three vertices without
    // indices, taken from the 60-byte triangle.
    const auto& composite = log().draws[1];
    EXPECT_FALSE(composite.indexed);
    EXPECT_EQ(composite.count, 3u);
    EXPECT_EQ(composite.framebuffer, &framebuffer);
    EXPECT_EQ(composite.vertex_view.size, 60u);
    // Set 1 carries the texture. It must be the single-sampled resolve result, already in a layout
    // that shaders can read, and not the 8-sample target.
    const auto* set = static_cast<const facet_testing::RecordingDescriptorSet*>(composite.sets[1]);
    EXPECT_EQ(set->textures.at(0), resolve->texture);
    EXPECT_EQ(set->layouts.at(0), facet::RenderTextureLayout::SHADER_READ);
    EXPECT_EQ(composite.scissor.right, 320);
    // The 72 bytes of push constants are 16 matrix floats followed by the two of the translation.
    // The triangle is already in clip space, so the matrix must be the identity and the
    // translation zero; the frame's projection would shrink and move it.
    float identity[18];
    std::memcpy(identity, composite.push_constants.data(), sizeof(identity));
    EXPECT_EQ(identity[0], 1.0f);
    EXPECT_EQ(identity[5], 1.0f);
    EXPECT_EQ(identity[12], 0.0f);
    EXPECT_EQ(identity[16], 0.0f);

    // Resolve comes between the UI draw and the composite.
    const std::vector<std::string> calls = log().names_from(0);
    // Counting from the first resolve onwards: an indexed draw after it would be UI missing from
    // the resolved image, and the one plain draw is the composite.
    const auto resolve_at = std::find(calls.begin(), calls.end(), "resolveTexture");
    ASSERT_NE(resolve_at, calls.end());
    EXPECT_EQ(std::count(resolve_at, calls.end(), "drawIndexedInstanced"), 0);
    EXPECT_EQ(std::count(resolve_at, calls.end(), "drawInstanced"), 1);
}

// The record pointers themselves are compared, so targets rebuilt at the same size would fail too,
// not just ones with other dimensions.
TEST_F(MsaaTest, ResizeRebuildsTheTargetsAndAnUnchangedSizeKeepsThem) {
    begin(320, 200);
    finish();
    const auto first = live_targets();
    begin(320, 200);
    finish();
    EXPECT_EQ(live_targets(), first);
    EXPECT_EQ(log().count_calls("createFramebuffer"), 1u);

    begin(640, 400);
    finish();
    EXPECT_EQ(log().count_calls("createFramebuffer"), 2u);
    // Adds up comparisons, each worth 0 or 1, so it counts the targets that are 640 wide.
    std::size_t wide = 0;
    for (const auto* t : live_targets())
        wide += t->desc.width == 640;
    EXPECT_EQ(wide, 2u);
    EXPECT_EQ(live_targets().size(), 4u) << "the old targets wait for the frames that used them";
    begin(640, 400);
    finish();
    // The count is taken straight after this begin, before the frame ends: by the second begin
    // after the resized frame the two 320-wide targets must be gone and only the new pair left.
    begin(640, 400);
    EXPECT_EQ(live_targets().size(), 2u);
    finish();
}

// A frame whose geometry is the last drawn frame's composites the resolved UI again and draws
// nothing into the target; any change to what the frame draws draws it again.
TEST_F(MsaaTest, AnUnchangedFrameIsCompositedAgainAndAnyChangeDrawsItAnew) {
    std::uint8_t red[4] = {255, 0, 0, 255};
    trellis::TextureHandle texture = 0;
    ASSERT_TRUE(ui->GenerateTexture(texture, red, {1, 1}));
    const trellis::Colourb opaque{10, 20, 30, 255};
    // One frame of the sequence. drawn says whether the UI must be drawn into the target again,
    // judged against the step before it, so the order of the steps is part of the test.
    struct Step {
        const char* what;
        std::function<void()> draw;
        bool drawn;
    };
    // The reference frame. Most later steps change one property of one of its two quads and leave
    // the other as it is here.
    const auto base = [&] {
        draw(quad(0, 0, 10, 10));
        draw(quad(0, 0, 20, 20, opaque));
    };
    const trellis::Matrix4f scale{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Only the last drawn frame counts as a match: going back to the first contents is drawn
    // again, although an identical frame was drawn earlier in the list.
    const Step steps[] = {
        {"first frame", base, true},
        {"the same frame", base, false},
        {"a vertex colour",
         [&] {
             draw(quad(0, 0, 10, 10, {255, 255, 254, 200}));
             draw(quad(0, 0, 20, 20, opaque));
         },
         true},
        {"the same again",
         [&] {
             draw(quad(0, 0, 10, 10, {255, 255, 254, 200}));
             draw(quad(0, 0, 20, 20, opaque));
         },
         false},
        {"back to the first", base, true},
        {"another texture",
         [&] {
             draw(quad(0, 0, 10, 10), texture);
             draw(quad(0, 0, 20, 20, opaque));
         },
         true},
        {"a translation",
         [&] {
             draw(quad(0, 0, 10, 10), 0, {1, 0});
             draw(quad(0, 0, 20, 20, opaque));
         },
         true},
        {"a transform",
         [&] {
             ui->SetTransform(&scale);
             draw(quad(0, 0, 10, 10));
             // Taken off again before the second quad, so the transform of the first is the only
             // difference from the reference frame.
             ui->SetTransform(nullptr);
             draw(quad(0, 0, 20, 20, opaque));
         },
         true},
        {"a scissor region",
         [&] {
             ui->SetScissorRegion(1, 1, 5, 5);
             ui->EnableScissorRegion(true);
             draw(quad(0, 0, 10, 10));
             // Switched off for the same reason: only the first quad is clipped.
             ui->EnableScissorRegion(false);
             draw(quad(0, 0, 20, 20, opaque));
         },
         true},
        {"the cleared rectangle's colour",
         [&] {
             draw(quad(0, 0, 10, 10));
             // Blue goes from 30 to 31, the smallest change a colour can have, and must still
             // count.
             draw(quad(0, 0, 20, 20, {10, 20, 31, 255}));
         },
         true},
        {"its size",
         [&] {
             draw(quad(0, 0, 10, 10));
             draw(quad(0, 0, 20, 21, opaque));
         },
         true},
        {"one draw fewer", [&] { draw(quad(0, 0, 10, 10)); }, true},
        {"nothing", [] {}, true},
        {"nothing again", [] {}, false},
    };
    std::uint64_t reused = 0;
    // The log keeps growing over all steps, so each step notes the counts beforehand and checks
    // the differences.
    for (const Step& step : steps) {
        const std::size_t draws = log().draws.size();
        const std::size_t resolves = log().count_calls("resolveTexture");
        const std::size_t clears = log().count_calls("clearColor");
        begin(320, 200);
        step.draw();
        finish();
        // Ends at 3: the same frame, the same again, and nothing again.
        reused += step.drawn ? 0 : 1;
        EXPECT_EQ(ui->reused_frame_count(), reused) << step.what;
        EXPECT_EQ(log().count_calls("resolveTexture") - resolves, step.drawn ? 1u : 0u) << step.what;
        // Even an empty frame has its composite, so at least one draw is added; the check also
        // guards the back() below.
        ASSERT_GE(log().draws.size(), draws + 1) << step.what;
        EXPECT_EQ(log().draws.back().framebuffer, &framebuffer) << step.what << ": the composite comes last";
        if (!step.drawn) {
            EXPECT_EQ(log().draws.size() - draws, 1u) << step.what << ": only the composite";
            EXPECT_EQ(log().count_calls("clearColor") - clears, 0u) << step.what;
        }
    }

    // A new size rebuilds the target, which holds nothing until a frame is drawn into it: even an
    // empty frame, the last one's like, is drawn then.
    const std::size_t resolves = log().count_calls("resolveTexture");
    begin(640, 400);
    finish();
    EXPECT_EQ(log().count_calls("resolveTexture") - resolves, 1u) << "a resize draws the frame again";
    begin(640, 400);
    finish();
    // Of the two empty 640 x 400 frames only the second is reused, hence one more than before.
    EXPECT_EQ(ui->reused_frame_count(), reused + 1);

    // A texture released and made again has a new handle, though its pixels are the same.
    ui->ReleaseTexture(texture);
    ASSERT_TRUE(ui->GenerateTexture(texture, red, {1, 1}));
    // The first frame adds the quad and its composite, the second only a composite: 2 + 1 = 3.
    const std::size_t draws = log().draws.size();
    begin(320, 200);
    draw(quad(0, 0, 10, 10), texture);
    finish();
    begin(320, 200);
    draw(quad(0, 0, 10, 10), texture);
    finish();
    EXPECT_EQ(log().draws.size() - draws, 3u) << "drawn once, composited twice";
}

// One channel of `blend` applied to a source and destination pixel (colour, alpha).
struct Pixel {
    float c, a;
};
// Turns a blend factor into a number, using the source pixel alone. A factor not listed here fails
// the test instead of passing as a wrong result.
float factor(RenderBlend b, Pixel src) {
    switch (b) {
    case RenderBlend::ONE: return 1.0f;
    case RenderBlend::ZERO: return 0.0f;
    case RenderBlend::SRC_ALPHA: return src.a;
    case RenderBlend::INV_SRC_ALPHA: return 1.0f - src.a;
    default: ADD_FAILURE() << "unexpected blend factor"; return 0.0f;
    }
}
// Computes the blend the way the GPU does, with separate factors for colour and alpha. With
// SRC_ALPHA and INV_SRC_ALPHA, 0.8 at alpha 0.5 over 0.2 gives 0.4 + 0.1 = 0.5.
Pixel blend(const facet::RenderBlendDesc& d, Pixel src, Pixel dst) {
    EXPECT_EQ(d.blendOp, facet::RenderBlendOperation::ADD);
    return {src.c * factor(d.srcBlend, src) + dst.c * factor(d.dstBlend, src),
            src.a * factor(d.srcBlendAlpha, src) + dst.a * factor(d.dstBlendAlpha, src)};
}

// Works out by hand what the recorded blend states would produce, since the recording device draws
// no pixels. Drawing into the transparent target already multiplies colour by alpha, so the
// composite must not do it a second time. For alpha 0.25 the target holds 0.2, and 0.2 + 0.2 *
// 0.75 = 0.35, the same as blending directly.
TEST_F(MsaaTest, TranslucentPixelEndsTheSameWithAndWithoutMultisampling) {
    begin(64, 64);
    draw(quad(0, 0, 10, 10));
    finish();
    const auto* ui_pipeline = log().find(log().draws[0].pipeline);
    const auto* composite = log().find(log().draws[1].pipeline);
    ASSERT_NE(ui_pipeline, nullptr);
    ASSERT_NE(composite, nullptr);
    const facet::RenderBlendDesc& single = log().pipelines[0].desc.renderTargetBlend[0];

    for (const float a : {0.0f, 0.25f, 0.5f, 1.0f}) {
        const Pixel ui_pixel{0.8f, a};
        const Pixel background{0.2f, 1.0f};
        const float expected = 0.8f * a + 0.2f * (1 - a);
        const Pixel direct = blend(single, ui_pixel, background);
        EXPECT_NEAR(direct.c, expected, 1e-6) << a;
        // The destination is zero in colour and alpha because that is what the target is cleared
        // to.
        const Pixel target = blend(ui_pipeline->desc.renderTargetBlend[0], ui_pixel, {0, 0});
        const Pixel composited = blend(composite->desc.renderTargetBlend[0], target, background);
        EXPECT_NEAR(composited.c, expected, 1e-6) << a;
        EXPECT_NEAR(composited.a, 1.0f, 1e-6);
    }
    // Two overlapping translucent UI layers compose like the direct path too.
    const Pixel lower{0.6f, 0.5f}, upper{0.9f, 0.5f}, background{0.1f, 1.0f};
    const Pixel direct = blend(single, upper, blend(single, lower, background));
    const facet::RenderBlendDesc& into = ui_pipeline->desc.renderTargetBlend[0];
    const Pixel target = blend(into, upper, blend(into, lower, {0, 0}));
    EXPECT_NEAR(blend(composite->desc.renderTargetBlend[0], target, background).c, direct.c, 1e-6);
}

} // namespace
