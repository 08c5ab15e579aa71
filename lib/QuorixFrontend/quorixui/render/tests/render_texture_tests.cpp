// Textures on the recording device: staging row pitch, reserved handles, release and its deferral,
// images from bytes with the newest registration winning, and failed creation.
#include "fake_fixture.h"

#include <thread>

using namespace quorixui_render_test;

namespace {

using TextureTest = FakeRenderTest;

// Bytes run 1, 8, 15 and so on, wrapping at 256, so neighbouring bytes differ and a shifted row
// shows up in a comparison.
std::vector<std::uint8_t> pattern(int width, int height) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i++)
        pixels[i] = std::uint8_t(i * 7 + 1);
    return pixels;
}

TEST_F(TextureTest, RowsAreStagedWith256BytePitch) {
    struct Case {
        int width, height;
        std::uint32_t row_texels;
    };
    // Rows are padded to a multiple of 256 bytes, which is 64 texels of 4 bytes. 10 texels take 40
    // bytes and pad to 64 texels, 64 fit exactly and get no padding, and 65 take 260 bytes, so
    // they need 512, or 128 texels.
    for (const Case c : {Case{10, 3, 64}, Case{64, 3, 64}, Case{65, 2, 128}}) {
        SCOPED_TRACE(c.width);
        const auto pixels = pattern(c.width, c.height);
        trellis::TextureHandle handle = 0;
        ASSERT_TRUE(ui->GenerateTexture(handle, pixels.data(), {c.width, c.height}));
        const facet_testing::TextureCopyRecord& copy = log().texture_copies.back();
        EXPECT_EQ(copy.footprint.format, facet::RenderFormat::R8G8B8A8_UNORM);
        EXPECT_EQ(copy.footprint.width, std::uint32_t(c.width));
        EXPECT_EQ(copy.footprint.height, std::uint32_t(c.height));
        EXPECT_EQ(copy.footprint.depth, 1u);
        EXPECT_EQ(copy.footprint.rowWidth, c.row_texels);
        EXPECT_EQ(copy.footprint.offset, 0u);
        const std::size_t pitch = c.row_texels * 4;
        ASSERT_GE(copy.staged.size(), pitch * c.height);
        for (int row = 0; row < c.height; row++) {
            // The source rows are tightly packed and the staged ones a pitch apart, so the two
            // sides advance by different steps.
            EXPECT_EQ(std::memcmp(copy.staged.data() + row * pitch, pixels.data() + row * c.width * 4, c.width * 4), 0)
                << "row " << row;
        }
        EXPECT_EQ(log().textures.back().desc.format, facet::RenderFormat::R8G8B8A8_UNORM);
        // The upload leaves the texture as a copy destination; no later barrier is recorded by
        // this point.
        EXPECT_EQ(log().barriers.back().layout, facet::RenderTextureLayout::COPY_DEST);
    }
    // Each upload is submitted on the private copy queue and waited for before the next.
    EXPECT_EQ(log().count_calls("executeCommandLists"), 3u);
    EXPECT_EQ(log().count_calls("waitForCommandFence"), 3u);
}

TEST_F(TextureTest, StagingBufferGrowsToHalfAgainTheNeededBytes) {
    const auto small = pattern(2, 2);
    trellis::TextureHandle handle = 0;
    ASSERT_TRUE(ui->GenerateTexture(handle, small.data(), {2, 2}));
    const auto* first = log().texture_copies.back().source;
    // Two rows at the 256-byte pitch need 512 bytes, and half again makes 768.
    EXPECT_EQ(log().find(first)->desc.size, 256u * 2 * 3 / 2);
    ASSERT_TRUE(ui->GenerateTexture(handle, small.data(), {2, 2}));
    EXPECT_EQ(log().texture_copies.back().source, first) << "room enough: reused";
    // Ten rows need 2560 bytes, more than the 768 there are, so a new buffer of 3840 is made. The
    // width of 1 does not matter, as each row still takes 256.
    const auto tall = pattern(1, 10);
    ASSERT_TRUE(ui->GenerateTexture(handle, tall.data(), {1, 10}));
    EXPECT_EQ(log().find(log().texture_copies.back().source)->desc.size, 256u * 10 * 3 / 2);
}

// Handles 0 and 1 are reserved. A size with a zero in it succeeds without creating a texture or
// using up a number, so the next real one is still 2.
TEST_F(TextureTest, GeneratedHandlesStartAtTwoAndZeroSizeGivesTheWhiteHandle) {
    const auto pixels = pattern(2, 2);
    trellis::TextureHandle handle = 99;
    EXPECT_TRUE(ui->GenerateTexture(handle, pixels.data(), {0, 5}));
    EXPECT_EQ(handle, 0u);
    EXPECT_TRUE(log().textures.empty());
    EXPECT_TRUE(ui->GenerateTexture(handle, pixels.data(), {2, 2}));
    EXPECT_EQ(handle, 2u);
    EXPECT_TRUE(ui->GenerateTexture(handle, pixels.data(), {2, 2}));
    EXPECT_EQ(handle, 3u);
}

TEST_F(TextureTest, FailedCreationReturnsFalseAndUsesUpAHandle) {
    const auto pixels = pattern(2, 2);
    trellis::TextureHandle handle = 0;
    device.fail_textures = true;
    EXPECT_FALSE(ui->GenerateTexture(handle, pixels.data(), {2, 2}));
    device.fail_textures = false;
    EXPECT_TRUE(ui->GenerateTexture(handle, pixels.data(), {2, 2}));
    // The failed call took 2, so the first success gets 3.
    EXPECT_EQ(handle, 3u);
}

// 17 texels against a limit of 16: the call fails before any texture is created.
TEST_F(TextureTest, TextureLargerThanTheDeviceTakesIsRefused) {
    device.capabilities.maxTextureSize = 16;
    const auto pixels = pattern(17, 1);
    trellis::TextureHandle handle = 0;
    EXPECT_FALSE(ui->GenerateTexture(handle, pixels.data(), {17, 1}));
    EXPECT_TRUE(log().textures.empty());
}

TEST_F(TextureTest, ReservedTexturesSurviveRelease) {
    begin();
    draw(quad(0, 0, 1, 1), 0);
    draw(quad(0, 0, 1, 1), 1);
    finish();
    // Both reserved textures exist once something has drawn with them, in the order of the draws,
    // so copy 1 belongs to handle 1.
    ASSERT_EQ(log().textures.size(), 2u);
    // Starts at a nonzero value, so the check passes only if the staged texel really is zero.
    std::uint32_t transparent = 1;
    std::memcpy(&transparent, log().texture_copies[1].staged.data(), 4);
    EXPECT_EQ(transparent, 0u);

    ui->ReleaseTexture(0);
    ui->ReleaseTexture(1);
    // Three frames are enough for a deferred release to take effect, as the next test shows, so a
    // texture wrongly queued for it would be gone by now.
    for (int i = 0; i < 3; i++) {
        begin();
        finish();
    }
    EXPECT_EQ(log().live_textures(), 2u);
    begin();
    draw(quad(0, 0, 1, 1), 1);
    finish();
    EXPECT_EQ(log().textures.size(), 2u) << "not made again";
}

// The handle stops working at once, but the texture object stays. It is released in frame 1,
// survives all of frame 2 and goes at the begin of frame 3, when two frames in flight mean that
// frame 1 has finished.
TEST_F(TextureTest, ReleasedTextureLivesUntilTheFramesThatDrewItFinished) {
    const auto pixels = pattern(2, 2);
    trellis::TextureHandle handle = 0;
    ASSERT_TRUE(ui->GenerateTexture(handle, pixels.data(), {2, 2}));
    const facet::RenderTexture* texture = log().textures.back().texture;
    begin();
    draw(quad(0, 0, 1, 1), handle);
    ui->ReleaseTexture(handle); // the engine releases it while this frame still uses it
    draw(quad(0, 0, 1, 1), handle);
    finish();
    EXPECT_EQ(log().draws.size(), 1u) << "released: the second draw is dropped";
    EXPECT_TRUE(log().alive(texture));
    begin();
    finish();
    EXPECT_TRUE(log().alive(texture));
    begin();
    EXPECT_FALSE(log().alive(texture));
    finish();
}

// A missing image is not an error: the call succeeds with the reserved handle 1 and size 1 x 1,
// and the decoder is not asked.
TEST_F(TextureTest, UnknownImageLoadsAsTheTransparentTexture) {
    trellis::TextureHandle handle = 7;
    trellis::Vector2i size;
    EXPECT_TRUE(ui->LoadTexture(handle, size, "?/mods/none/thumb"));
    EXPECT_EQ(handle, 1u);
    EXPECT_EQ(size, (trellis::Vector2i{1, 1}));
    EXPECT_TRUE(decoder.calls->empty());
}

// Bytes 3 and 4 hold the width and height that LoadTexture later reports; the tag only makes
// otherwise equal images differ.
std::vector<char> image_bytes(std::uint8_t w, std::uint8_t h, char tag) {
    return {'I', 'M', 'G', char(w), char(h), tag};
}

TEST_F(TextureTest, QueuedImageDecodesOnEveryLoadAndTheNewestRegistrationWins) {
    ui->queue_image_from_bytes("?/game/tvn2/thumb", image_bytes(3, 2, 'a'));
    trellis::TextureHandle first = 0;
    trellis::Vector2i size;
    ASSERT_TRUE(ui->LoadTexture(first, size, "?/game/tvn2/thumb"));
    EXPECT_EQ(first, 2u);
    EXPECT_EQ(size, (trellis::Vector2i{3, 2}));
    // The four left are the vertex and index upload buffers, two of each.
    EXPECT_EQ(log().live_buffers(), 4u) << "the decoder's staging buffer is released after the wait";

    trellis::TextureHandle again = 0;
    // Loading does not use up the queued bytes, so a second load decodes them again.
    ASSERT_TRUE(ui->LoadTexture(again, size, "?/game/tvn2/thumb"));
    EXPECT_EQ(again, 3u) << "a fresh texture from the same bytes";

    // Registering the same name again replaces the bytes for later loads; the reload below must
    // report 5 x 4 and no longer 3 x 2.
    ui->queue_image_from_bytes("?/game/tvn2/thumb", image_bytes(5, 4, 'b'));
    ui->ReleaseTexture(first);
    trellis::TextureHandle reloaded = 0;
    ASSERT_TRUE(ui->LoadTexture(reloaded, size, "?/game/tvn2/thumb"));
    EXPECT_EQ(size, (trellis::Vector2i{5, 4}));
    ASSERT_EQ(decoder.calls->size(), 3u);
    EXPECT_EQ(decoder.calls->back(), image_bytes(5, 4, 'b'));
    // Each decode ran on the copy list, submitted and waited for.
    EXPECT_EQ(log().count_calls("waitForCommandFence"), 3u);
}

// A failure is not remembered: the second load asks the decoder again, which makes two calls.
TEST_F(TextureTest, UndecodableImageFailsEveryTime) {
    ui->queue_image_from_bytes("bad", {'n', 'o', 'p', 'e', '!'});
    trellis::TextureHandle handle = 0;
    trellis::Vector2i size;
    EXPECT_FALSE(ui->LoadTexture(handle, size, "bad"));
    EXPECT_FALSE(ui->LoadTexture(handle, size, "bad"));
    EXPECT_EQ(decoder.calls->size(), 2u);
}

TEST_F(TextureTest, ImagesQueuedFromManyThreadsAllArrive) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 50; i++) {
                // The names are disjoint across threads: thread t covers t * 50 to t * 50 + 49, so
                // together they give img0 to img199.
                ui->queue_image_from_bytes("img" + std::to_string(t * 50 + i), image_bytes(1, 1, char(i)));
            }
        });
    }
    // Loading starts only after all threads have joined, so queueing is the only thing done
    // concurrently here.
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < 200; i++) {
        trellis::TextureHandle handle = 0;
        trellis::Vector2i size;
        ASSERT_TRUE(ui->LoadTexture(handle, size, "img" + std::to_string(i)));
        // A lost image would still load successfully, but as the transparent handle 1, so the
        // handle has to be checked too.
        EXPECT_GE(handle, 2u);
    }
}

} // namespace
