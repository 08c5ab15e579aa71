// VI register helpers: framebuffer address and size, visibility, crop and frame-rate detection.
#include "prism/gpu/vi.h"

#include <gtest/gtest.h>

using Prism::VI;

namespace {

// An origin of 0x100280 lies one line past 0x100000: 320 pixels of 2 bytes are 640 = 0x280 bytes.
// The vertical span is 0x1FF - 0x25 = 474 half-lines.
VI ntsc() {
    VI vi;
    vi.status = 0x3016;
    vi.origin = 0x100280;
    vi.width = 320;
    vi.hStart = 0x006C02EC;
    vi.vStart = 0x002501FF;
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    return vi;
}

// fbAddress() takes whole lines off the origin. The odd serrated field loses two, 0x100280 - 2 *
// 0x280 = 0xFFD80, and a 32-bit line is 320 * 4 = 0x500 bytes, so 0x100500 also gives 0x100000.
TEST(VITest, FramebufferAddress) {
    struct Case {
        uint32_t status, origin, width, vCurrent, expected;
    } cases[] = {
        {0x3016, 0x100280, 320, 0, 0x100000},
        {0x3056, 0x100280, 320, 1, 0xFFD80}, // serrate, odd field: two lines
        {0x3056, 0x100280, 320, 0, 0x100000},
        {0x3016, 0x200, 320, 0, 0x200},   // a 640-byte line is larger than the origin
        {0x3014, 0x1234, 320, 0, 0x1234}, // blank type: the origin itself
        {0x3017, 0x100500, 320, 0, 0x100000},
    };
    for (const Case& c : cases) {
        VI vi = ntsc();
        vi.status = c.status;
        vi.origin = c.origin;
        vi.width = c.width;
        vi.vCurrent = c.vCurrent;
        EXPECT_EQ(vi.fbAddress(), c.expected) << std::hex << c.status << " " << c.origin;
    }
}

TEST(VITest, FramebufferSizeAndVisibility) {
    VI vi = ntsc();
    EXPECT_TRUE(vi.visible());
    EXPECT_EQ(vi.fbSize(), (VI::Size{320, 240}));
    EXPECT_EQ(vi.fbSiz(), 2);
    // The low two bits of the status select the pixel size: 2 is 16-bit, 3 is 32-bit.
    vi.status = 0x3017;
    EXPECT_EQ(vi.fbSiz(), 3);

    VI serrated = ntsc();
    // With this bit and the doubled width, the same vertical span gives 476 lines instead of 240.
    // The picture stays 320 wide, since that comes from the span and scale and not from the width
    // register.
    serrated.status |= 0x40;
    serrated.width = 640;
    EXPECT_EQ(serrated.fbSize(), (VI::Size{320, 476}));

    VI blank = ntsc();
    blank.status = 0x3014;
    EXPECT_FALSE(blank.visible());
    VI noStart = ntsc();
    // Only the start half of hStart is cleared; the end is still valid, and the picture still
    // counts as hidden.
    noStart.hStart = 0x000002EC;
    EXPECT_FALSE(noStart.visible());

    // A negative vertical span must not become a huge height.
    VI inverted = ntsc();
    // Start and end are swapped, so the span is 37 - 511 = -474, which would wrap if taken as
    // unsigned.
    inverted.vStart = 0x01FF0025;
    EXPECT_FALSE(inverted.visible());
    EXPECT_EQ(inverted.fbSize(), (VI::Size{0, 0}));
    VI zeroScale = ntsc();
    // One unusable register empties both dimensions, so callers never see a size with a width but
    // no height.
    zeroScale.yScale = 0;
    EXPECT_EQ(zeroScale.fbSize(), (VI::Size{0, 0}));
    VI zeroWidth = ntsc();
    zeroWidth.width = 0;
    EXPECT_EQ(zeroWidth.fbSize(), (VI::Size{0, 0}));
}

TEST(VITest, ScaleGammaAndGeometry) {
    VI vi = ntsc();
    // The low half is the step, 0x400 / 0x200 = 2.0, and the high half the offset, 0x100 / 0x400 =
    // 0.25.
    vi.xScale = 0x01000200;
    EXPECT_FLOAT_EQ(vi.xScaleFactor(), 2.0f);
    EXPECT_FLOAT_EQ(vi.xScaleOffset(), 0.25f);
    EXPECT_FLOAT_EQ(vi.gamma(), 1.0f);
    vi.status |= 0x8;
    EXPECT_FLOAT_EQ(vi.gamma(), 0.45454544f);
    VI other = vi;
    // Moving only the origin, as a buffer swap does, is a difference but not a change of geometry.
    other.origin += 4;
    EXPECT_TRUE(vi.differs(other));
    EXPECT_TRUE(vi.sameGeometry(other));
    other.hStart = 0x006C02ED;
    EXPECT_FALSE(vi.sameGeometry(other));
}

TEST(VITest, CropRecordAndRectangle) {
    const auto zero = Prism::cropRectangleFor(Prism::parseCropRecord("0"));
    EXPECT_FLOAT_EQ(zero.x, 0.0f);
    EXPECT_FLOAT_EQ(zero.y, 0.0f);
    EXPECT_FLOAT_EQ(zero.width, 1.0f);
    EXPECT_FLOAT_EQ(zero.height, 1.0f);
    // The borders are fractions of 320x240: 8 / 320 = 0.025, 8 / 240 = 0.0333, and 304 / 320 =
    // 0.95 remains of the width.
    const auto eights = Prism::cropRectangleFor(Prism::parseCropRecord("8,8,8,8"));
    EXPECT_NEAR(eights.x, 0.025f, 1e-4);
    EXPECT_NEAR(eights.y, 0.0333f, 1e-4);
    EXPECT_NEAR(eights.width, 0.95f, 1e-4);
    EXPECT_NEAR(eights.height, 0.9333f, 1e-4);
    // Incomplete, unreadable and null texts all fall back to the default record instead of keeping
    // the values that did parse. The cast is needed because a bare nullptr would stop the list's
    // element type from being deduced.
    for (const char* text : {"1,2", "1,2,3", "x", static_cast<const char*>(nullptr)}) {
        const auto fallback = Prism::cropRectangleFor(Prism::parseCropRecord(text));
        EXPECT_NEAR(fallback.x, 0.0125f, 1e-4);
        EXPECT_NEAR(fallback.y, 0.01667f, 1e-4);
        EXPECT_NEAR(fallback.width, 0.975f, 1e-4);
        EXPECT_NEAR(fallback.height, 0.95f, 1e-4);
    }
    const auto whole = VI().viewRectangle();
    EXPECT_EQ(whole.width, 1.0f);
}

// Three equal intervals give 60 / interval, so 2 means 30. Mixed intervals give 0 for no steady
// rate, and zero intervals also give 0 rather than a division by zero.
TEST(VITest, FrameRateFromIntervals) {
    struct Case {
        uint32_t a, b, c, rate;
    } cases[] = {{2, 2, 2, 30}, {2, 2, 3, 0}, {0, 0, 0, 0}, {1, 1, 1, 60}};
    for (const Case& c : cases) {
        Prism::VIHistory history;
        history.pushFrameInterval(c.a);
        history.pushFrameInterval(c.b);
        history.pushFrameInterval(c.c);
        EXPECT_EQ(history.detectedFrameRate(), c.rate);
    }
    Prism::VIHistory history;
    VI vi = ntsc();
    history.pushVI(vi, 7);
    EXPECT_EQ(history.current().extra, 7u);
    EXPECT_EQ(history.current().vi.origin, vi.origin);
}

} // namespace
