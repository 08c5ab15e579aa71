// Offscreen drawing on the software driver: clears, a push-constant triangle read back through a
// texture-to-buffer copy, and where render passes begin and end.
#include "facet_testing/gpu_fixture.h"

#include "vulkan_commands.h"

#include "color_frag.h"
#include "triangle_vert.h"

#include <cstring>
#include <functional>

using namespace facet;
using facet_testing::GpuTest;

namespace {

// Side of the square render target in texels. The readback size, the copy footprint and the texel
// lookup all derive from it, while some tests use fixed coordinates that assume 16.
constexpr std::uint32_t Size = 16;

// Shared setup for the drawing tests: one small colour target, a framebuffer over it, a pipeline
// that paints a triangle in a pushed colour, and a host-readable buffer. A test records
// beginDrawing, its clears and draws, then copyToReadback, and looks at texels with pixel once the
// list has finished.
class DrawingTest : public GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        // A skip in the base class only returns from the base SetUp, so it has to be checked here;
        // going on would use a device that may not exist.
        if (IsSkipped()) {
            return;
        }
        target = device()->createTexture(
            texture2D(Size, Size, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET));
        ASSERT_TRUE(target->isValid());
        // The description stores a pointer to this array, so the array must stay alive until
        // createFramebuffer has returned.
        const RenderTexture* colors[] = {target.get()};
        RenderFramebufferDesc fbDesc;
        fbDesc.colorAttachments = colors;
        fbDesc.colorAttachmentsCount = 1;
        framebuffer = device()->createFramebuffer(fbDesc);
        ASSERT_TRUE(framebuffer->isValid());
        // Four bytes per texel with no row padding: 16 * 16 * 4 = 1024 bytes, exactly what
        // copyToReadback writes.
        readback = device()->createBuffer(bufferDesc(Size * Size * 4, RenderHeapType::READBACK));
        ASSERT_TRUE(readback->isValid());

        vertexShader =
            device()->createShader(triangle_vert_spirv, sizeof(triangle_vert_spirv), "main", RenderShaderFormat::SPIRV);
        pixelShader =
            device()->createShader(color_frag_spirv, sizeof(color_frag_spirv), "main", RenderShaderFormat::SPIRV);
        RenderPipelineLayoutBuilder layoutBuilder;
        layoutBuilder.begin();
        // Sixteen bytes hold the four floats of one colour, visible to the pixel stage alone. The
        // tests push arrays of exactly that size.
        layoutBuilder.addPushConstant(0, 0, 16, RenderShaderStageFlag::PIXEL);
        layoutBuilder.end();
        layout = layoutBuilder.create(device());
        ASSERT_TRUE(layout->isValid());

        RenderGraphicsPipelineDesc desc;
        desc.pipelineLayout = layout.get();
        desc.vertexShader = vertexShader.get();
        desc.pixelShader = pixelShader.get();
        desc.depthClipEnabled = true;
        desc.primitiveTopology = RenderPrimitiveTopology::TRIANGLE_LIST;
        // With culling off, the triangle appears whatever its winding order is.
        desc.cullMode = RenderCullMode::NONE;
        // This must match the format of the target, because Vulkan wants the pipeline and the
        // render pass it is used in to be compatible.
        desc.renderTargetFormat[0] = RenderFormat::R8G8B8A8_UNORM;
        // Blending is off and all channels are written, so a drawn texel holds exactly the pushed
        // colour and can be compared for equality.
        desc.renderTargetBlend[0] = {false,
                                     RenderBlend::ONE,
                                     RenderBlend::ZERO,
                                     RenderBlendOperation::ADD,
                                     RenderBlend::ONE,
                                     RenderBlend::ZERO,
                                     RenderBlendOperation::ADD,
                                     RenderColorWriteEnable::ALL};
        desc.renderTargetCount = 1;
        pipeline = device()->createGraphicsPipeline(desc);
        ASSERT_TRUE(pipeline->isValid());
    }

    // Records the state each draw needs, on a list that has already begun. It begins no render
    // pass itself: that is left to the first command needing one, which the pass counters in later
    // tests rely on. Push constants come after it, since they need the pipeline layout bound.
    void beginDrawing(RenderCommandList& list) {
        RenderTextureBarrier barrier{target.get(), RenderTextureLayout::COLOR_WRITE};
        list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
        list.setFramebuffer(framebuffer.get());
        const RenderViewport viewport{0, 0, float(Size), float(Size), 0, 1};
        // Viewport and scissor both cover the whole target, so nothing but the triangle's own
        // shape limits what a draw touches.
        const RenderRect scissor{0, 0, Size, Size};
        list.setViewports(&viewport, 1);
        list.setScissors(&scissor, 1);
        list.setPipeline(pipeline.get());
        list.setGraphicsPipelineLayout(layout.get());
    }

    // Moves the target to the copy layout and copies it into the readback buffer. As the last step
    // of a recording it also shows whether clears still held back reach the texture when no draw
    // follows them.
    void copyToReadback(RenderCommandList& list) {
        RenderTextureBarrier barrier{target.get(), RenderTextureLayout::COPY_SOURCE};
        list.barriers(RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
        // The row width equals the image width, so each row takes 16 * 4 = 64 bytes and row y
        // starts at byte 64 * y. The lookup in pixel depends on this packing.
        list.copyTextureRegion(RenderTextureCopyLocation::PlacedFootprint(readback.get(), RenderFormat::R8G8B8A8_UNORM,
                                                                          Size, Size, 1, Size),
                               RenderTextureCopyLocation::Subresource(target.get()));
    }

    // Reads one texel as a 32-bit value. Texel (14, 1) lies at byte (1 * 16 + 14) * 4 = 120. The
    // copy must have finished on the device before this is called, or old contents come back.
    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) {
        const auto* bytes = static_cast<const std::uint8_t*>(readback->map());
        std::uint32_t value;
        // Copying the bytes avoids reading a byte buffer through an integer pointer. The result
        // matches rgba on little-endian hosts, where red is the lowest byte.
        std::memcpy(&value, bytes + (y * Size + x) * 4, 4);
        readback->unmap();
        return value;
    }

    // Members are destroyed in reverse order, so the pipeline goes before its layout and shaders,
    // and the framebuffer before the texture it refers to. Keep that order when adding one.
    std::unique_ptr<RenderTexture> target;
    std::unique_ptr<RenderFramebuffer> framebuffer;
    std::unique_ptr<RenderBuffer> readback;
    std::unique_ptr<RenderShader> vertexShader;
    std::unique_ptr<RenderShader> pixelShader;
    std::unique_ptr<RenderPipelineLayout> layout;
    std::unique_ptr<RenderPipeline> pipeline;
};

constexpr std::uint32_t rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    // Red is the lowest byte and alpha the highest: opaque blue, rgba(0, 0, 255, 255), is
    // 0xFFFF0000. Alpha is widened first because 255 << 24 does not fit a signed 32-bit int.
    return r | (g << 8) | (b << 16) | (std::uint32_t(a) << 24);
}

TEST_F(DrawingTest, ClearsDrawsATriangleAndReadsItBack) {
    runOnce([&](RenderCommandList& list) {
        beginDrawing(list);
        list.clearColor(0, {0.0f, 0.0f, 1.0f, 1.0f});
        const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        // The colour is pushed before the draw, which uses the constants current when it is
        // recorded.
        list.setGraphicsPushConstants(0, red);
        list.drawInstanced(3, 1, 0, 0);
        copyToReadback(list);
    });
    EXPECT_EQ(pixel(Size / 2, Size / 2), rgba(255, 0, 0, 255)) << "inside the triangle";
    EXPECT_EQ(pixel(0, 0), rgba(0, 0, 255, 255)) << "outside it the clear colour stays";
    // Texel (15, 1) checks the other upper corner, so a draw that filled the whole right side
    // would be caught.
    EXPECT_EQ(pixel(Size - 1, 1), rgba(0, 0, 255, 255));
}

TEST_F(DrawingTest, ClearsOnlyTheGivenRectangles) {
    runOnce([&](RenderCommandList& list) {
        beginDrawing(list);
        list.clearColor(0, {0.0f, 0.0f, 0.0f, 1.0f});
        // The rectangles cover texels 0 to 3 and 12 to 15 in both directions. The samples at (1,
        // 1) and (13, 14) fall inside them, while (8, 8) lies between them and must keep the black
        // of the first clear.
        const RenderRect rects[] = {{0, 0, 4, 4}, {12, 12, 16, 16}};
        list.clearColor(0, {1.0f, 1.0f, 1.0f, 1.0f}, rects, 2);
        copyToReadback(list);
    });
    EXPECT_EQ(pixel(1, 1), rgba(255, 255, 255, 255));
    EXPECT_EQ(pixel(13, 14), rgba(255, 255, 255, 255));
    EXPECT_EQ(pixel(8, 8), rgba(0, 0, 0, 255));
}

// Whole clears wait for the pass to begin, and a later one replaces an earlier one; the pixels must
// be those of every clear recorded where it was asked for. The odd colour's bytes are taken from a
// clear recorded after a draw, which never waits.
TEST_F(DrawingTest, HeldAndReplacedClearsLeaveThePixelsOfEveryClear) {
    const RenderColor blue{0.0f, 0.0f, 1.0f, 1.0f};
    // Three channels land halfway between byte values: 0.1 * 255 = 25.5, 0.7 * 255 = 178.5 and 0.3
    // * 255 = 76.5. Drivers may round these either way, so the expected bytes are measured rather
    // than computed.
    const RenderColor odd{0.1f, 0.2f, 0.7f, 0.3f};
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const auto drawRed = [&](RenderCommandList& list) {
        list.setGraphicsPushConstants(0, red);
        list.drawInstanced(3, 1, 0, 0);
    };
    runOnce([&](RenderCommandList& list) {
        beginDrawing(list);
        drawRed(list);
        list.clearColor(0, odd);
        copyToReadback(list);
    });
    const std::uint32_t O = pixel(0, 0);
    // The centre is inside the triangle and the corner outside it. Equal values show the reference
    // clear really covered the draw before the cases lean on it.
    ASSERT_EQ(pixel(Size / 2, Size / 2), O) << "a whole clear after a draw covers the draw";
    const std::uint32_t B = rgba(0, 0, 255, 255);
    const std::uint32_t R = rgba(255, 0, 0, 255);
    const RenderRect corner{0, 0, 4, 4};
    const RenderRect middle{6, 6, 10, 10};
    // Spans -8 to 24 on both axes. Once clipped to the framebuffer it is the same area as a whole
    // clear.
    const RenderRect beyond{-8, -8, Size + 8, Size + 8};
    struct Case {
        const char* name;
        // The recorders capture by reference and run later in the loop, so the colours, rectangles
        // and drawRed must outlive the table.
        std::function<void(RenderCommandList&)> record;
        std::uint32_t center, topLeft, topRight; // at (8, 8), (1, 1), (14, 1)
    };
    const Case cases[] = {
        {"a whole clear, then a draw",
         [&](RenderCommandList& l) {
             l.clearColor(0, odd);
             drawRed(l);
         },
         R, O, O},
        {"two whole clears, then a draw",
         [&](RenderCommandList& l) {
             l.clearColor(0, blue);
             l.clearColor(0, odd);
             drawRed(l);
         },
         R, O, O},
        {"a whole clear with nothing drawn", [&](RenderCommandList& l) { l.clearColor(0, odd); }, O, O, O},
        {"a rectangle reaching past the framebuffer clears it whole",
         [&](RenderCommandList& l) {
             // The result must equal that of a plain whole clear, whichever way the list chooses
             // to record it.
             l.clearColor(0, odd, &beyond, 1);
             drawRed(l);
         },
         R, O, O},
        {"a partial clear after a whole one",
         [&](RenderCommandList& l) {
             l.clearColor(0, odd);
             // The corner covers (1, 1) but not (14, 1), so blue is expected at the top left and
             // the odd colour at the top right. Swapping the two clears would lose the blue.
             l.clearColor(0, blue, &corner, 1);
             drawRed(l);
         },
         R, B, O},
        {"a partial clear first, then a whole one",
         [&](RenderCommandList& l) {
             l.clearColor(0, blue, &corner, 1);
             // The later whole clear must win everywhere; if it were moved ahead of the partial
             // one, blue would remain at (1, 1).
             l.clearColor(0, odd);
         },
         O, O, O},
        {"a partial clear over a draw",
         [&](RenderCommandList& l) {
             l.clearColor(0, blue);
             drawRed(l);
             // The middle rectangle covers texels 6 to 9 and so hides the red at (8, 8), while
             // both corner samples keep the blue from before the draw.
             l.clearColor(0, odd, &middle, 1);
         },
         O, B, B},
        {"a whole clear over a draw",
         [&](RenderCommandList& l) {
             l.clearColor(0, blue);
             drawRed(l);
             l.clearColor(0, odd);
         },
         O, O, O},
        {"a whole clear, a copy, then a draw",
         [&](RenderCommandList& l) {
             l.clearColor(0, odd);
             // The target leaves the colour layout and returns before any draw has begun a pass.
             // The held clear must survive both transitions and still lie under the triangle.
             RenderTextureBarrier toCopy{target.get(), RenderTextureLayout::COPY_SOURCE};
             l.barriers(RenderBarrierStage::COPY, nullptr, 0, &toCopy, 1);
             RenderTextureBarrier toColor{target.get(), RenderTextureLayout::COLOR_WRITE};
             l.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &toColor, 1);
             drawRed(l);
         },
         R, O, O},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runOnce([&](RenderCommandList& list) {
            // Each case starts from other contents, so a lost clear shows.
            beginDrawing(list);
            // No case expects green at any sample, so a green texel means that one of the case's
            // own clears went missing.
            list.clearColor(0, {0.0f, 1.0f, 0.0f, 1.0f});
            // Setting the framebuffer again separates the green from what the case records.
            // Without it, a case's first whole clear could just replace the held green one.
            list.setFramebuffer(framebuffer.get());
            c.record(list);
            copyToReadback(list);
        });
        EXPECT_EQ(pixel(Size / 2, Size / 2), c.center);
        EXPECT_EQ(pixel(1, 1), c.topLeft);
        // Size - 2 is 14, the x coordinate that the case table gives for its top right sample.
        EXPECT_EQ(pixel(Size - 2, 1), c.topRight);
    }
}

// Checks the bookkeeping rather than the pixels, reading the Vulkan list's counters as commands
// are recorded. The clear count should go 1, 2, 4 and the pass count 0, 1 at the points checked.
TEST_F(DrawingTest, WholeClearsBeforeAnyDrawAreRecordedOnce) {
    auto list = queue()->createCommandList();
    auto* vulkanList = static_cast<VulkanCommandList*>(list.get());
    auto fence = device()->createCommandFence();
    const RenderRect corner{0, 0, 4, 4};
    const float red[4] = {1, 0, 0, 1};
    list->begin();
    beginDrawing(*list);
    list->clearColor(0, {0, 0, 1, 1});
    list->clearColor(0, {0, 1, 0, 1});
    EXPECT_EQ(vulkanList->renderPassBeginCount, 0u) << "whole clears wait for the pass";
    list->setGraphicsPushConstants(0, red);
    // This draw is the first command that needs a pass, so the pass begins here and takes the one
    // remaining held clear with it.
    list->drawInstanced(3, 1, 0, 0);
    EXPECT_EQ(vulkanList->clearCommandCount, 1u) << "the second whole clear replaced the first";
    list->clearColor(0, {1, 1, 1, 1});
    EXPECT_EQ(vulkanList->clearCommandCount, 2u) << "a clear after a draw is recorded in the open pass";
    EXPECT_EQ(vulkanList->renderPassBeginCount, 1u);
    // Starts a new stretch with no draw in it, so the next whole clear is again one that may be
    // held.
    list->setFramebuffer(framebuffer.get());
    list->clearColor(0, {1, 1, 1, 1});
    list->clearColor(0, {1, 1, 1, 1}, &corner, 1);
    // From 2, the whole clear adds one and the partial one another. The partial clear covers just
    // the corner, so it cannot replace the held clear and must come after it, even though both use
    // the same colour.
    EXPECT_EQ(vulkanList->clearCommandCount, 4u) << "a partial clear is recorded after the whole one it follows";
    list->end();
    const RenderCommandList* lists[] = {list.get()};
    queue()->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
    // The list is also submitted, so that the recorded commands have to run to completion and not
    // just add up.
    ASSERT_TRUE(queue()->waitForCommandFence(fence.get()));
}

// With two colour attachments, a whole clear of one leaves the other's contents.
TEST_F(DrawingTest, AWholeClearOfOneAttachmentKeepsTheOthers) {
    auto second =
        device()->createTexture(texture2D(Size, Size, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET));
    const RenderTexture* colors[] = {target.get(), second.get()};
    RenderFramebufferDesc fbDesc;
    fbDesc.colorAttachments = colors;
    fbDesc.colorAttachmentsCount = 2;
    auto pair = device()->createFramebuffer(fbDesc);
    ASSERT_TRUE(pair->isValid());
    // Each call is its own submission that clears one attachment and draws nothing. The second
    // call must therefore load what the first one left in the other attachment instead of clearing
    // or discarding it.
    const auto record = [&](std::uint32_t attachment, RenderColor color) {
        runOnce([&](RenderCommandList& list) {
            RenderTextureBarrier toColor[] = {{target.get(), RenderTextureLayout::COLOR_WRITE},
                                              {second.get(), RenderTextureLayout::COLOR_WRITE}};
            // Both textures are attached to the pass, so both need the colour layout, including
            // the one that is not being cleared.
            list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, toColor, 2);
            list.setFramebuffer(pair.get());
            list.clearColor(attachment, color);
        });
    };
    record(0, {1, 0, 0, 1});
    record(1, {0, 0, 1, 1});
    const auto first = readTexture(target.get(), RenderFormat::R8G8B8A8_UNORM, Size, Size, 4);
    const auto other = readTexture(second.get(), RenderFormat::R8G8B8A8_UNORM, Size, Size, 4);
    // The target was cleared in the first submission and had to survive the second, so its first
    // texel must still be red. For the second texture the last four bytes are compared, which are
    // the texel at the opposite corner.
    EXPECT_EQ(std::vector<std::uint8_t>(first.begin(), first.begin() + 4), (std::vector<std::uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(std::vector<std::uint8_t>(other.end() - 4, other.end()), (std::vector<std::uint8_t>{0, 0, 255, 255}));
}

TEST_F(DrawingTest, DrawsShareARenderPassUntilACopySplitsIt) {
    // The contents of these two buffers do not matter. They exist so that a copy can be recorded
    // between draws without touching the render target.
    auto scratchA = device()->createBuffer(bufferDesc(64, RenderHeapType::DEFAULT));
    auto scratchB = device()->createBuffer(bufferDesc(64, RenderHeapType::DEFAULT));
    auto list = queue()->createCommandList();
    auto* vulkanList = static_cast<VulkanCommandList*>(list.get());
    auto fence = device()->createCommandFence();
    const float red[4] = {1, 0, 0, 1};
    const float green[4] = {0, 1, 0, 1};
    list->begin();
    beginDrawing(*list);
    list->clearColor(0, {0, 0, 0, 1});
    list->setGraphicsPushConstants(0, red);
    list->drawInstanced(3, 1, 0, 0);
    // A barrier call that names no buffers and no textures has nothing to synchronise, so it gives
    // no reason to leave the pass.
    list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, nullptr, 0);
    list->setGraphicsPushConstants(0, green);
    list->drawInstanced(3, 1, 0, 0);
    EXPECT_EQ(vulkanList->renderPassBeginCount, 1u) << "state changes and an empty barrier keep the pass open";
    list->copyBuffer(scratchA.get(), scratchB.get());
    // Vulkan does not allow buffer copies inside a render pass, so the open pass must be closed
    // before the copy is recorded.
    EXPECT_EQ(vulkanList->activeRenderPass, VkRenderPass(VK_NULL_HANDLE));
    // Nothing is bound again after the copy: pipeline, viewport and green push constants have to
    // carry over into the new pass.
    list->drawInstanced(3, 1, 0, 0);
    EXPECT_EQ(vulkanList->renderPassBeginCount, 2u) << "the copy ended the pass, the next draw began another";
    list->setFramebuffer(framebuffer.get());
    list->drawInstanced(3, 1, 0, 0);
    EXPECT_EQ(vulkanList->renderPassBeginCount, 3u) << "setting the same framebuffer still ends the pass";
    copyToReadback(*list);
    list->end();
    const RenderCommandList* lists[] = {list.get()};
    queue()->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
    ASSERT_TRUE(queue()->waitForCommandFence(fence.get()));
    // The first draw is red and the remaining three are green, so the last colour pushed must be
    // the one left in the centre.
    EXPECT_EQ(pixel(Size / 2, Size / 2), rgba(0, 255, 0, 255));
}

TEST_F(DrawingTest, SubmissionWithOnlyASignalSemaphoreSignals) {
    auto semaphore = device()->createCommandSemaphore();
    auto fence = device()->createCommandFence();
    RenderCommandSemaphore* signals[] = {semaphore.get()};
    // The order of the arguments is lists, waits, signals, fence. With no lists at all, the
    // submission must still reach the queue, or neither the semaphore nor the fence would be
    // signalled.
    queue()->executeCommandLists(nullptr, 0, nullptr, 0, signals, 1, fence.get());
    // The fence is used again for the next submission, so this wait has to succeed first; the test
    // stops here if it does not.
    ASSERT_TRUE(queue()->waitForCommandFence(fence.get()));
    // The semaphore is now signalled; a submission that waits on it completes.
    queue()->executeCommandLists(nullptr, 0, signals, 1, nullptr, 0, fence.get());
    EXPECT_TRUE(queue()->waitForCommandFence(fence.get()));
}

TEST_F(DrawingTest, TextureToBufferCopyRefusesAFootprintPastTheBuffer) {
    // Capture starts before recording, so the message is caught whether it is printed while the
    // copy is recorded or later.
    testing::internal::CaptureStderr();
    runOnce([&](RenderCommandList& list) {
        RenderTextureBarrier barrier{target.get(), RenderTextureLayout::COPY_SOURCE};
        list.barriers(RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
        // The last argument places the footprint 64 bytes into the buffer. The image needs 1024
        // bytes, so it would end at 1088, past the 1024 that the readback buffer holds.
        list.copyTextureRegion(RenderTextureCopyLocation::PlacedFootprint(readback.get(), RenderFormat::R8G8B8A8_UNORM,
                                                                          Size, Size, 1, Size, 64),
                               RenderTextureCopyLocation::Subresource(target.get()));
    });
    EXPECT_NE(testing::internal::GetCapturedStderr().find("does not fit its buffer"), std::string::npos);
}

} // namespace
