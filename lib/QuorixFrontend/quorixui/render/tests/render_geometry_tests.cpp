// Streamed geometry on the recording device: buffer views and growth, viewport and scissor, the white
// texture of handle 0, and objects kept until the frames that use them have finished.
#include "fake_fixture.h"

using namespace quorixui_render_test;

namespace {

using GeometryTest = FakeRenderTest;

// The quads differ in place and colour, so a draw that read the other one's bytes would fail the
// comparison.
TEST_F(GeometryTest, DrawsReadTheirOwnBytesFromTheFrameBuffers) {
    begin(640, 480);
    const Quad first = quad(0, 0, 10, 10, {1, 2, 3, 4});
    const Quad second = quad(5, 5, 10, 10, {9, 8, 7, 6});
    draw(first);
    draw(second);
    finish();

    ASSERT_EQ(log().draws.size(), 2u);
    for (std::size_t i = 0; i < 2; i++) {
        const facet_testing::DrawRecord& d = log().draws[i];
        const Quad& q = i == 0 ? first : second;
        EXPECT_TRUE(d.indexed);
        EXPECT_EQ(d.count, 6u);
        // A vertex is 20 bytes: 8 of position, 4 of colour and 8 of texture coordinates. Four of
        // them make 80, and six 4-byte indices make 24.
        EXPECT_EQ(d.vertex_view.size, 4u * 20);
        // Both draws share one buffer back to back: the second starts at vertex byte 80 and index
        // byte 24.
        EXPECT_EQ(d.vertex_view.buffer.offset, i * 80);
        EXPECT_EQ(d.index_view.size, 6u * 4);
        EXPECT_EQ(d.index_view.buffer.offset, i * 24);
        EXPECT_EQ(d.index_view.format, facet::RenderFormat::R32_UINT);
        // The recording buffer keeps its contents in memory, so the written bytes can be read
        // without a GPU.
        const auto* vertices = static_cast<const facet_testing::RecordingBuffer*>(d.vertex_view.buffer.ref);
        EXPECT_EQ(std::memcmp(vertices->bytes.data() + d.vertex_view.buffer.offset, q.vertices.data(), 80), 0);
        const auto* indices = static_cast<const facet_testing::RecordingBuffer*>(d.index_view.buffer.ref);
        EXPECT_EQ(std::memcmp(indices->bytes.data() + d.index_view.buffer.offset, q.indices.data(), 24), 0);
        EXPECT_EQ(d.viewport.width, 640.0f);
        EXPECT_EQ(d.viewport.height, 480.0f);
        EXPECT_EQ(d.viewport.maxDepth, 1.0f);
    }
    for (const auto& b : log().buffers) {
        if (b.buffer) {
            EXPECT_EQ(b.buffer->map_count, 0) << "frame end unmaps";
        }
    }
}

// All cases run in one frame and are checked only after it ends, so each draw must have kept the
// scissor that was set when it was issued.
TEST_F(GeometryTest, ScissorFollowsTheEngineAndStaysOnTheFrame) {
    struct Case {
        bool enabled;
        int x, y, w, h;
        facet::RenderRect expected;
    };
    // A rectangle is left, top, right, bottom. In the third case x runs from -5 to 15 and y from
    // -10 to 20, which the frame cuts to 0..15 and 0..20. In the last, a width of -4 leaves right
    // equal to left.
    const Case cases[] = {
        {false, 10, 10, 20, 20, {0, 0, 640, 480}},      {true, 10, 20, 30, 40, {10, 20, 40, 60}},
        {true, -5, -10, 20, 30, {0, 0, 15, 20}},        // partly off the top left
        {true, 630, 470, 50, 50, {630, 470, 640, 480}}, // partly off the bottom right
        {true, 10, 10, -4, 5, {10, 10, 10, 15}},        // negative size is empty
    };
    begin();
    const std::size_t first = log().draws.size();
    for (const Case& c : cases) {
        ui->SetScissorRegion(c.x, c.y, c.w, c.h);
        ui->EnableScissorRegion(c.enabled);
        // The quad is translucent, so it takes the draw path and leaves a record even where its
        // scissor is empty.
        draw(quad(0, 0, 1, 1));
    }
    finish();
    // Fatal on a mismatch, because the loop below indexes the draws by case.
    ASSERT_EQ(log().draws.size() - first, std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); i++) {
        const facet::RenderRect& r = log().draws[first + i].scissor;
        const facet::RenderRect& expected = cases[i].expected;
        EXPECT_EQ(r.left, expected.left) << i;
        EXPECT_EQ(r.top, expected.top) << i;
        EXPECT_EQ(r.right, expected.right) << i;
        EXPECT_EQ(r.bottom, expected.bottom) << i;
    }
}

// A frame that begins by clearing all of it opaquely is kept in a layer of its own from its second
// identical frame on, and later identical frames copy the layer in without drawing. Frames that
// leave the frame's own pixels showing, or onto a framebuffer of another size or without a known
// colour texture, are always drawn.
TEST_F(GeometryTest, AnUnchangedCoveringFrameIsCopiedFromItsLayer) {
    // The fixture's framebuffer has no colour texture the interface can find, so copying a layer
    // needs a real texture and a framebuffer made from it by the device.
    facet::RenderTextureDesc desc;
    desc.dimension = facet::RenderTextureDimension::TEXTURE_2D;
    desc.width = 640;
    desc.height = 480;
    desc.depth = desc.mipLevels = desc.arraySize = 1;
    desc.format = facet::RenderFormat::B8G8R8A8_UNORM;
    desc.flags = facet::RenderTextureFlag::RENDER_TARGET;
    const std::unique_ptr<facet::RenderTexture> colour = device.createTexture(desc);
    const facet::RenderTexture* attachments[] = {colour.get()};
    facet::RenderFramebufferDesc framebuffer_desc;
    framebuffer_desc.colorAttachments = attachments;
    framebuffer_desc.colorAttachmentsCount = 1;
    const std::unique_ptr<facet::RenderFramebuffer> frame = device.createFramebuffer(framebuffer_desc);
    const trellis::Colourb opaque{10, 20, 30, 255};

    // One frame and what it should add to the log. The step's content follows from width, covering
    // and draws.
    struct Step {
        const char* what;
        int width;
        bool covering;
        facet::RenderFramebuffer* target;
        std::size_t draws, copies; // this frame's
        bool layer_made;
    };
    // The order is part of the test, since each step depends on what the earlier ones left behind.
    // The covering quad becomes a clear and is not counted, so an ordinary frame shows one draw.
    // The ninth step draws again into the layer made in the second, so no framebuffer is created
    // for it.
    const Step steps[] = {
        {"first frame", 640, true, frame.get(), 1, 0, false},
        {"second: drawn into a new layer and copied", 640, true, frame.get(), 1, 1, true},
        {"third: copied", 640, true, frame.get(), 0, 1, false},
        {"fourth: copied", 640, true, frame.get(), 0, 1, false},
        {"uncovering", 640, false, frame.get(), 1, 0, false},
        {"uncovering again", 640, false, frame.get(), 1, 0, false},
        {"covering after it: the layer still holds it", 640, true, frame.get(), 0, 1, false},
        {"another covering frame", 640, true, frame.get(), 2, 0, false},
        {"that one again: drawn into the layer", 640, true, frame.get(), 2, 1, false},
        {"no colour texture", 640, true, &framebuffer, 1, 0, false},
        {"no colour texture again", 640, true, &framebuffer, 1, 0, false},
        {"another size", 320, true, frame.get(), 1, 0, false},
        {"another size again", 320, true, frame.get(), 1, 0, false},
    };
    for (const Step& step : steps) {
        // The log grows over the whole test, so each frame is measured as a difference from the
        // counts before it.
        const std::size_t draws = log().draws.size();
        const std::size_t copies = log().whole_copies.size();
        const std::size_t framebuffers = log().count_calls("createFramebuffer");
        // Bound before the frame starts, as the interface must leave this same framebuffer bound
        // at the end.
        list.setFramebuffer(step.target);
        begin(step.width, 480);
        if (step.covering) {
            // Drawn first and over the step's full width: only a frame that opens by covering
            // everything can be kept in a layer.
            draw(quad(0, 0, float(step.width), 480, opaque));
        }
        draw(quad(4, 4, 10, 10));
        // The expected count also picks the content: the two steps that expect two draws get the
        // extra quad, which makes their frame differ from the one in the layer.
        if (step.draws == 2) { // a second quad makes another frame
            draw(quad(8, 8, 10, 10));
        }
        ui->end(&list, step.target);
        EXPECT_EQ(log().draws.size() - draws, step.draws) << step.what;
        ASSERT_EQ(log().whole_copies.size() - copies, step.copies) << step.what;
        EXPECT_EQ(log().count_calls("createFramebuffer") - framebuffers, step.layer_made ? 1u : 0u) << step.what;
        if (step.copies == 1) {
            // The pair holds the destination first: the copy goes into the frame's texture, from
            // some other texture.
            EXPECT_EQ(log().whole_copies.back().first, colour.get()) << step.what;
            EXPECT_NE(log().whole_copies.back().second, colour.get()) << step.what;
            ASSERT_FALSE(log().barriers.empty());
            // The last barrier must put the frame's texture back to a state that can be drawn to,
            // since the caller goes on using the framebuffer.
            EXPECT_EQ(log().barriers.back().texture, colour.get()) << step.what;
            EXPECT_EQ(log().barriers.back().layout, facet::RenderTextureLayout::COLOR_WRITE) << step.what;
        }
        if (step.draws == 1) {
            // Compares two truths: with no copy the draw must be on the target, and with a copy it
            // must be elsewhere. In the second step the draw is in the layer, so both sides are
            // false and equal.
            EXPECT_EQ(log().draws.back().framebuffer == step.target, step.copies == 0)
                << step.what << ": drawn onto the frame, or into the layer copied onto it";
        }
        EXPECT_EQ(list.bound_framebuffer(), step.target) << step.what << ": the frame is bound after the UI";
    }
    // The third, fourth and seventh steps, which copied without drawing. The second and ninth also
    // copied, but had to draw the layer first.
    EXPECT_EQ(ui->reused_frame_count(), 3u);
}

// Only an untextured opaque one-colour rectangle on whole pixels, with no transform, is written as
// a clear of its pixels (within the frame and the scissor region); every other draw is drawn.
TEST_F(GeometryTest, OpaqueOneColourRectanglesOnWholePixelsBecomeClears) {
    const trellis::Colourb opaque{10, 20, 30, 255};
    Quad skewed = quad(0, 0, 10, 10, opaque);
    // Corner 2 moves from x 10 to 12, so the right side slants.
    skewed.vertices[2].position.x = 12; // not a rectangle
    Quad two_colours = quad(0, 0, 10, 10, opaque);
    // Differs from the other corners by one step of blue, so even the smallest difference must
    // keep the quad from being cleared.
    two_colours.vertices[1].colour = {10, 20, 31, 255};
    Quad overlapping = quad(0, 0, 10, 10, opaque);
    // All four corners are still named, so looking at the corners alone would not tell it from a
    // full rectangle.
    overlapping.indices = {0, 1, 2, 0, 1, 3}; // two triangles on one side: not the whole rectangle
    struct Case {
        const char* what;
        Quad q;
        trellis::TextureHandle texture;
        trellis::Vector2f translation;
        bool scissor;
        bool cleared;
        facet::RenderRect rect;
    };
    // The expected rectangle is the quad moved, then cut to the frame and the scissor: 8 x 4 moved
    // by (3, 5) gives 3..11 by 5..9, and 50 x 50 from (-20, 470) gives 0..30 by 470..480. An empty
    // rectangle on a cleared case means neither a clear nor a draw is expected.
    const Case cases[] = {
        {"whole frame", quad(0, 0, 640, 480, opaque), 0, {}, false, true, {0, 0, 640, 480}},
        {"translated", quad(0, 0, 8, 4, opaque), 0, {3, 5}, false, true, {3, 5, 11, 9}},
        {"off the frame's edges", quad(-20, 470, 50, 50, opaque), 0, {}, false, true, {0, 470, 30, 480}},
        {"in the scissor region", quad(0, 0, 100, 100, opaque), 0, {}, true, true, {10, 20, 40, 60}},
        {"wholly off the frame", quad(700, 0, 10, 10, opaque), 0, {}, false, true, {}},
        {"translucent", quad(0, 0, 10, 10, {10, 20, 30, 254}), 0, {}, false, false, {}},
        {"on half pixels", quad(0.5f, 0, 10, 10, opaque), 0, {}, false, false, {}},
        {"textured", quad(0, 0, 10, 10, opaque), 1, {}, false, false, {}},
        {"not a rectangle", skewed, 0, {}, false, false, {}},
        {"two colours", two_colours, 0, {}, false, false, {}},
        {"overlapping triangles", overlapping, 0, {}, false, false, {}},
    };
    for (const Case& c : cases) {
        begin();
        // Set in every case but enabled in just one, so a disabled region that still cut the clear
        // would show up.
        ui->SetScissorRegion(10, 20, 30, 40);
        ui->EnableScissorRegion(c.scissor);
        const std::size_t draws = log().draws.size();
        const std::size_t clears = log().count_calls("clearColor");
        // Emptied so that a case which clears nothing can't be judged by the rectangles of the
        // case before it.
        list.last_clear_rects.clear();
        draw(c.q, c.texture, c.translation);
        ui->EnableScissorRegion(false);
        finish();
        // A right edge of 0 marks the empty rectangle; no other cleared case ends at x 0.
        const bool nothing = c.cleared && c.rect.right == 0;
        EXPECT_EQ(log().draws.size() - draws, c.cleared ? 0u : 1u) << c.what;
        EXPECT_EQ(log().count_calls("clearColor") - clears, c.cleared && !nothing ? 1u : 0u) << c.what;
        if (c.cleared && !nothing) {
            ASSERT_EQ(list.last_clear_rects.size(), 1u) << c.what;
            const facet::RenderRect& r = list.last_clear_rects[0];
            EXPECT_EQ(r.left, c.rect.left) << c.what;
            EXPECT_EQ(r.top, c.rect.top) << c.what;
            EXPECT_EQ(r.right, c.rect.right) << c.what;
            EXPECT_EQ(r.bottom, c.rect.bottom) << c.what;
            // Colour bytes reach the clear as fractions of 255, here 10 / 255 for red.
            EXPECT_EQ(list.last_clear.r, 10.0f / 255.0f) << c.what;
            EXPECT_EQ(list.last_clear.a, 1.0f) << c.what;
        }
    }
    // With a transform set the rectangle's place is the transform's: it is drawn.
    begin();
    // Doubling puts the quad at 0..20, still on whole pixels, so it is the transform being set,
    // not the resulting place, that decides for a draw.
    const trellis::Matrix4f scale{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ui->SetTransform(&scale);
    const std::size_t draws = log().draws.size();
    draw(quad(0, 0, 10, 10, opaque));
    // Null removes the transform again before the frame ends.
    ui->SetTransform(nullptr);
    finish();
    EXPECT_EQ(log().draws.size() - draws, 1u) << "transformed";
}

TEST_F(GeometryTest, HandleZeroMakesTheWhiteTextureOnceAndBarriersItOnce) {
    begin();
    draw(quad(0, 0, 4, 4), 0);
    draw(quad(0, 0, 4, 4), 0);
    finish();

    // The log covers the device's whole life, so one texture means the second draw made no other.
    ASSERT_EQ(log().textures.size(), 1u);
    EXPECT_EQ(log().textures[0].desc.width, 1u);
    EXPECT_EQ(log().textures[0].desc.format, facet::RenderFormat::R8G8B8A8_UNORM);
    ASSERT_EQ(log().texture_copies.size(), 1u);
    std::uint32_t pixel = 0;
    // All four bytes are 255, so the test holds whatever the order of the channels.
    std::memcpy(&pixel, log().texture_copies[0].staged.data(), 4);
    EXPECT_EQ(pixel, 0xFFFFFFFFu);
    // One wait for the one upload: the second draw must not upload or wait again.
    EXPECT_EQ(log().count_calls("waitForCommandFence"), 1u);

    // Counts only the white texture's moves to the shader-readable layout. A second one would mean
    // its state was not remembered between draws.
    int shader_read = 0;
    for (const auto& b : log().barriers) {
        if (b.texture == log().textures[0].texture && b.layout == facet::RenderTextureLayout::SHADER_READ)
            shader_read++;
    }
    EXPECT_EQ(shader_read, 1);
    ASSERT_EQ(log().draws.size(), 2u);
    // Set 1 carries the draw's texture; both draws must use the very same set object.
    const auto* set = static_cast<const facet_testing::RecordingDescriptorSet*>(log().draws[0].sets[1]);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->textures.at(0), log().textures[0].texture);
    EXPECT_EQ(log().draws[1].sets[1], set);
}

// Nothing was generated under 77. Such a draw is dropped and does not fall back to the white
// texture of handle 0.
TEST_F(GeometryTest, UnknownHandleDrawsNothing) {
    begin();
    draw(quad(0, 0, 4, 4), 77);
    finish();
    EXPECT_TRUE(log().draws.empty());
}

// 600 vertices are 12000 bytes: past the first vertex buffer's 10240.
Quad big_strip(int quads) {
    // Quad i sits at x = i, giving a row of unit squares in a single draw.
    Quad q;
    for (int i = 0; i < quads; i++) {
        Quad one = quad(float(i), 0, 1, 1);
        // Each quad counts its indices from 0, so they are shifted by the vertices already
        // gathered: the second quad's 0, 1, 2, 0, 2, 3 become 4, 5, 6, 4, 6, 7. This has to happen
        // before its own vertices are added, or the shift would be 4 too large.
        for (int& index : one.indices)
            index += int(q.vertices.size());
        q.vertices.insert(q.vertices.end(), one.vertices.begin(), one.vertices.end());
        q.indices.insert(q.indices.end(), one.indices.begin(), one.indices.end());
    }
    return q;
}

// The parameter is the number of frames in flight, which sets how long a replaced buffer has to
// live.
class GrowthTest : public FakeRenderTest, public ::testing::WithParamInterface<std::uint32_t> {
protected:
    GrowthTest() : FakeRenderTest(facet::RenderSampleCount::COUNT_1, GetParam()) {}
};

TEST_P(GrowthTest, FullVertexBufferGrowsMidFrameAndTheOldOneLivesUntilItsFrameFinished) {
    const std::uint32_t in_flight = GetParam();
    begin();
    draw(quad(0, 0, 1, 1));          // 80 bytes into the first buffer
    const Quad big = big_strip(125); // 500 vertices: 10080 bytes in all
    draw(big);
    draw(quad(0, 0, 1, 1)); // 10160 bytes
    draw(quad(0, 0, 1, 1)); // 10240 bytes, exactly full
    draw(quad(0, 0, 1, 1)); // 10320 bytes: grows
    finish();

    ASSERT_EQ(log().draws.size(), 5u);
    const facet::RenderBuffer* old_buffer = log().draws[0].vertex_view.buffer.ref;
    // The fourth draw ends exactly at byte 10240 and still fits: only a draw that passes the end
    // grows the buffer.
    EXPECT_EQ(log().draws[3].vertex_view.buffer.ref, old_buffer);
    const facet::RenderBuffer* new_buffer = log().draws[4].vertex_view.buffer.ref;
    ASSERT_NE(new_buffer, old_buffer);
    // The new buffer starts empty; earlier draws keep reading from the old one, so their bytes
    // need not move.
    EXPECT_EQ(log().draws[4].vertex_view.buffer.offset, 0u);
    // Half as much again as the full size plus the draw that did not fit: 10320 * 3 / 2 = 15480
    // bytes.
    EXPECT_EQ(log().find(new_buffer)->desc.size, (10240u + 80u) * 3 / 2);
    EXPECT_EQ(log().find(new_buffer)->desc.flags, facet::RenderBufferFlag::VERTEX);
    EXPECT_TRUE(log().alive(old_buffer)) << "the frame that drew from it has not run yet";

    // With three frames in flight the old buffer must outlast two more frame begins and is gone at
    // the third. With one, this loop does not run and the very next begin frees it.
    for (std::uint32_t frame = 1; frame < in_flight; frame++) {
        begin();
        finish();
        EXPECT_TRUE(log().alive(old_buffer)) << "frame begin " << frame;
    }
    begin();
    EXPECT_FALSE(log().alive(old_buffer));
    draw(quad(0, 0, 1, 1));
    finish();
    if (in_flight == 1) {
        EXPECT_EQ(log().draws.back().vertex_view.buffer.ref, new_buffer) << "the grown buffer is kept";
    }
}

INSTANTIATE_TEST_SUITE_P(FramesInFlight, GrowthTest, ::testing::Values(1u, 2u, 3u));

TEST_F(GeometryTest, FramesInFlightUseSeparateUploadBuffers) {
    begin();
    // A small translucent quad leaves the frame uncovered, so these identical frames are each
    // drawn and never copied from a layer.
    draw(quad(0, 0, 1, 1));
    finish();
    begin();
    draw(quad(0, 0, 1, 1));
    finish();
    begin();
    draw(quad(0, 0, 1, 1));
    finish();
    ASSERT_EQ(log().draws.size(), 3u);
    EXPECT_NE(log().draws[0].vertex_view.buffer.ref, log().draws[1].vertex_view.buffer.ref)
        << "the next frame must not overwrite bytes the previous one may still read";
    // With the fixture's two frames in flight, the third frame comes round to the first one's
    // buffer.
    EXPECT_EQ(log().draws[0].vertex_view.buffer.ref, log().draws[2].vertex_view.buffer.ref);
}

} // namespace
