// The inspector's pure tools: the free camera's drag update, draw-call picking with its labels,
// and the combiner, blender and other-mode descriptions.
#include "prism/hle/workload.h"
#include "prism/inspector/combiner_text.h"
#include "prism/inspector/debugger_state.h"
#include "prism/inspector/draw_call_picking.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Prism {
namespace {

// --- Free camera -------------------------------------------------------------------------------

struct FreeCameraTest : ::testing::Test {
    // Drags are measured from this position, and it carries over from one update to the next, even
    // when nothing moves.
    MousePosition last;
    FreeCameraBlock camera;

    // A default-built block has the free camera off and an all-zero inverse, though its view is
    // already the identity. Without the inverse set here, turns would be skipped.
    void SetUp() override {
        camera.freeCameraEnabled = true;
        camera.cameraInverseView = float4x4::identity();
    }
    // A middle-button drag from (0, 0) to (x, y) over a 1000 x 800 display.
    void drag(int32_t x, int32_t y, bool control, bool alt, bool guiWantsMouse = false) {
        // This first update parks the stored position at (0, 0), so the second one sees a movement
        // of exactly (x, y) wherever an earlier drag ended.
        FreeCameraInput start{0, 0, 1000, 800, guiWantsMouse, false, control, alt}; // button up: no move
        updateFreeCamera(last, camera, start);
        FreeCameraInput end{x, y, 1000, 800, guiWantsMouse, true, control, alt};
        updateFreeCamera(last, camera, end);
    }
};

TEST_F(FreeCameraTest, DollyPanAndTurnFollowTheDrag) {
    // 1000 of 1000 pixels is a factor of 1, so the expected 199.8 means the default block has far
    // - near = 999.
    drag(1000, 0, true, false); // a full-width dolly: (far - near) / 5 along view Z
    EXPECT_NEAR(camera.cameraView[3][2], 199.8f, 1e-3f);
    EXPECT_NEAR(camera.cameraInverseView[3][2], -199.8f, 1e-3f);

    // Drags add up in both matrices, so each step starts again from the identity pair.
    camera.cameraView = float4x4::identity();
    camera.cameraInverseView = float4x4::identity();
    drag(1000, 0, true, true); // Control with Alt still dollies
    EXPECT_NEAR(camera.cameraView[3][2], 199.8f, 1e-3f);
    EXPECT_FLOAT_EQ(camera.cameraView[1][1], 1.0f);

    camera.cameraView = float4x4::identity();
    camera.cameraInverseView = float4x4::identity();
    // 400 of 800 pixels is 0.5, and a full height is worth 5 radians. The checks read the inverse
    // view, where the sine signs are the transpose of the view's.
    drag(0, 400, false, true); // half the height with Alt pitches 2.5 radians
    EXPECT_NEAR(camera.cameraInverseView[1][1], std::cos(2.5f), 1e-5f);
    EXPECT_NEAR(camera.cameraInverseView[1][2], -std::sin(2.5f), 1e-5f);
    EXPECT_NEAR(camera.cameraInverseView[2][1], std::sin(2.5f), 1e-5f);

    camera.cameraView = float4x4::identity();
    camera.cameraInverseView = float4x4::identity();
    // Each axis is scaled by its own display size: 500/1000 and 400/800 both give 0.5 * 199.8 =
    // 99.9. Y is negated because mouse Y grows downwards and view Y upwards.
    drag(500, 400, false, false); // pan: half width right, half height down
    EXPECT_NEAR(camera.cameraView[3][0], 99.9f, 1e-3f);
    EXPECT_NEAR(camera.cameraView[3][1], -99.9f, 1e-3f);
}

TEST_F(FreeCameraTest, MatricesStayInverseAfterMixedDrags) {
    // Pan, turn, dolly and turn again: once the camera is rotated, a step applied on the wrong
    // side of either matrix would no longer cancel in the product.
    drag(130, -70, false, false);
    drag(-210, 90, false, true);
    drag(40, 300, true, false);
    drag(333, 111, false, true);
    const float4x4 product = camera.cameraView * camera.cameraInverseView;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            EXPECT_NEAR(product[r][c], r == c ? 1.0f : 0.0f, 1e-4f) << r << "," << c;
        }
    }
}

TEST_F(FreeCameraTest, NothingMovesWhileTheGuiHasTheMouseOrTheButtonIsUp) {
    // The button is down here, so only the GUI's claim on the mouse blocks the move. The position
    // must still be stored, as the next update relies on it.
    drag(500, 500, false, false, /*guiWantsMouse=*/true);
    EXPECT_EQ(camera.cameraView, float4x4::identity());
    EXPECT_EQ(last.x, 500);
    EXPECT_EQ(last.y, 500);

    // The next drag starts where the mouse is now: no jump.
    updateFreeCamera(last, camera, {520, 500, 1000, 800, false, true, false, false});
    // 20 of 1000 pixels is 0.02, about 4 units. Measured from a stale (0, 0) it would be 0.52,
    // about 104 units.
    EXPECT_NEAR(camera.cameraView[3][0], 199.8f * 0.02f, 1e-3f);

    // The free camera is off in a default-built block: its view stays put, but the mouse position
    // is followed all the same.
    FreeCameraBlock off;
    updateFreeCamera(last, off, {900, 900, 1000, 800, false, true, false, false});
    EXPECT_EQ(off.cameraView, float4x4::identity());
    EXPECT_EQ(last.x, 900);
}

TEST_F(FreeCameraTest, ATurnBeforeTheBlockIsFilledIsSkipped) {
    camera.cameraInverseView = float4x4::zero(); // as constructed, before the panel fills it
    drag(300, 200, false, true);
    // View and inverse are both left as they were, so the skipped turn does not change just one of
    // the pair.
    EXPECT_EQ(camera.cameraView, float4x4::identity());
    EXPECT_TRUE(camera.cameraInverseView.isZero());
}

// --- Picking -----------------------------------------------------------------------------------

struct PickingTest : ::testing::Test {
    Workload workload;
    DebuggerState debugger;

    PickingTest() {
        workload.fbPairs.resize(1);
        workload.fbPairCount = 1;
    }

    // The resize may move the projections, so a reference returned earlier must not be used after
    // the next call. Tests add a projection's calls before they add another projection.
    Projection& addProjection(int32_t type) {
        FramebufferPair& pair = workload.fbPairs[0];
        pair.projections.resize(pair.projectionCount + 1);
        Projection& p = pair.projections[pair.projectionCount++];
        p.type = type;
        return p;
    }
    // The call is copied, so one value can be added several times. The projection's and the
    // workload's counts must grow along with the list.
    void addCall(Projection& p, const DrawCall& call) {
        p.drawCalls.push_back(call);
        p.drawCallCount++;
        workload.drawCallCount++;
    }
    // A perspective triangle from three screen points (x, y, depth).
    DrawCall screenTriangle(float4 a, float4 b, float4 c) {
        DrawData& d = workload.drawData;
        DrawCall call;
        call.triangleCount = 1;
        // The call names its vertices by an offset into the shared index list: the first triangle
        // starts at 0, the second at 3. The vertices stay in the workload even if the returned
        // call is dropped.
        call.faceIndicesStart = static_cast<uint32_t>(d.faceIndices.size());
        for (const float4& v : {a, b, c}) {
            d.faceIndices.push_back(static_cast<uint32_t>(d.posScreen.size()));
            d.posScreen.push_back(v);
        }
        return call;
    }
};

TEST_F(PickingTest, CallsOverAPixelAreListedNearestFirstAndOnce) {
    // The rectangle is added first but lies farthest away, so insertion order alone would give the
    // wrong list.
    Projection& rects = addProjection(Projection::Rectangle);
    DrawCall rect;
    // Rectangle coordinates are in quarter pixels: 400 is pixel 100, which takes in the picked
    // pixel 10.
    rect.rect = FixedRect(0, 0, 100 * 4, 100 * 4);
    addCall(rects, rect); // depth 1 - 0/4 = 1.0
    Projection& persp = addProjection(Projection::Perspective);
    addCall(persp, screenTriangle({0, 0, 0.25f, 1}, {100, 0, 0.25f, 1}, {0, 100, 0.25f, 1})); // covers (10, 10)
    // All three points lie on the line y = x, and so does the picked pixel (10, 10). Only the zero
    // area keeps this call out.
    addCall(persp, screenTriangle({0, 0, 0.5f, 1}, {50, 50, 0.5f, 1}, {100, 100, 0.5f, 1}));  // degenerate
    addCall(persp, screenTriangle({0, 0, 1.2f, 1}, {100, 0, 1.2f, 1}, {0, 100, 1.2f, 1}));    // past far
    DrawCall outOfRange;
    // Five triangles need 15 indices from 1000 on, while the three triangles above supplied just
    // 9, so the range has to be tested before reading.
    outOfRange.triangleCount = 5;
    outOfRange.faceIndicesStart = 1000; // vertices outside the arrays are skipped
    addCall(persp, outOfRange);

    ASSERT_TRUE(pickDrawCalls(debugger, workload, 10.0f, 10.0f));
    ASSERT_EQ(debugger.callIndices.size(), 2u);
    // A call index holds the framebuffer pair, the projection and the call within that projection,
    // in this order.
    EXPECT_EQ(debugger.callIndices[0], (CallIndex{0, 1, 0})); // the triangle at 0.25
    EXPECT_EQ(debugger.callIndices[1], (CallIndex{0, 0, 0})); // the rectangle at 1.0

    // A miss opens nothing and keeps the list.
    EXPECT_FALSE(pickDrawCalls(debugger, workload, 500.0f, 500.0f));
    EXPECT_EQ(debugger.callIndices.size(), 2u);
}

TEST_F(PickingTest, TwoTrianglesOfOneCallGiveOneEntry) {
    Projection& persp = addProjection(Projection::Perspective);
    DrawCall call = screenTriangle({0, 0, 0.3f, 1}, {100, 0, 0.3f, 1}, {0, 100, 0.3f, 1});
    // The returned call is dropped on purpose: its indices 3 to 5 directly follow the first
    // triangle's 0 to 2, so a triangle count of 2 makes the first call span both.
    screenTriangle({0, 0, 0.1f, 1}, {100, 0, 0.1f, 1}, {0, 100, 0.1f, 1});
    call.triangleCount = 2;
    addCall(persp, call);
    addCall(persp, call); // a second call with the same triangles
    ASSERT_TRUE(pickDrawCalls(debugger, workload, 5.0f, 5.0f));
    ASSERT_EQ(debugger.callIndices.size(), 2u);
    // Both calls have the same depths, and such ties come out in call order.
    EXPECT_EQ(debugger.callIndices[0].call, 0u);
    EXPECT_EQ(debugger.callIndices[1].call, 1u);
}

TEST_F(PickingTest, LabelsAndTheMouseToFrameMapping) {
    for (int i = 0; i < 3; i++) {
        addProjection(i == 2 ? Projection::Perspective : Projection::Orthographic);
    }
    // The label is built from the numbers alone: projection 2 has no draw calls, yet call 15 is
    // still named. The membership check below is what rejects it.
    EXPECT_EQ(callIndexLabel(workload, {0, 2, 15}), "Framebuffers #0 - Perspective #2 - Call #15");
    EXPECT_EQ(projectionLabel(workload, 0, 0), "Orthographic #0");
    // The workload has one framebuffer pair, so pair 3 must be caught before its projections are
    // looked up.
    EXPECT_EQ(projectionLabel(workload, 3, 0), "Unknown #0");
    EXPECT_FALSE(callIndexInWorkload(workload, {0, 2, 15}));

    // A 1920 x 1080 window showing a 320 x 240 frame in a 4:3 viewport.
    const PictureViewport viewport{240.0f, 0.0f, 1440.0f, 1080.0f};
    // (960 - 240) / 1440 = 0.5 of 320 gives 160, and 540 / 1080 = 0.5 of 240 gives 120.
    const FramePoint p = framePointFromMouse(viewport, 1.0f, 1.0f, 320, 240, 960.0f, 540.0f);
    EXPECT_FLOAT_EQ(p.x, 160.0f);
    EXPECT_FLOAT_EQ(p.y, 120.0f);
    // Mouse X 100 is left of the viewport's edge at 240. The result is not clamped to 0, so a
    // point in the border can be told from one in the frame.
    const FramePoint border = framePointFromMouse(viewport, 1.0f, 1.0f, 320, 240, 100.0f, 540.0f);
    EXPECT_LT(border.x, 0.0f);
}

// --- Combiner and blender ----------------------------------------------------------------------

TEST(CombinerText, FormulasAndInputNames) {
    // Cycle 0 takes a = 1 from bits 20-23 and c = 3 from bits 15-19 of the first word, then b = 4
    // from bits 28-31 and d = 4 from bits 15-17 of the second.
    EXPECT_EQ(colorCombinerText(0x00118000, 0x40020000, 0), "(C_TEXEL0(1) - C_SHADE(4)) * C_PRIMITIVE(3) + C_SHADE(4)");
    // Colour c = 31 and a = 15 name C_ZERO (cycle 1: a in bits 5-8, c in bits 0-4 of the first word).
    EXPECT_EQ(colorCombinerText((15u << 5) | 31u, 0, 1), "(C_ZERO(15) - C_COMBINED(0)) * C_ZERO(31) + C_COMBINED(0)");
    EXPECT_STREQ(colorCombinerInputName(21), "C_UNKNOWN");
    // The first word is 0, so in cycle 1 all four alpha selectors come from the second word. Each
    // is 3 bits wide, hence 7.
    EXPECT_EQ(alphaCombinerText(0, 0xFFFFFFFF, 1), "(A_ZERO(7) - A_ZERO(7)) * A_ZERO(7) + A_ZERO(7)");
    // The same selector value can name different inputs by position: 0 is the LOD fraction as c
    // but the combined alpha as a, b and d.
    EXPECT_EQ(alphaCombinerText(0, 0, 0), "(A_COMBINED(0) - A_COMBINED(0)) * A_LOD_FRACTION(0) + A_COMBINED(0)");
    EXPECT_EQ(imageFormatName(1), "Unknown (1)");
    EXPECT_EQ(textureAddressingName(3), "G_TX_MIRROR | G_TX_CLAMP");
    EXPECT_STREQ(drawAttributeName(static_cast<DrawAttribute>(3)), "Unknown");
    EXPECT_STREQ(drawAttributeName(DrawAttribute::Lights), "Lights");
}

// Compares whole lines, so a formula with an extra suffix does not match its plain form.
bool hasLine(const std::vector<DescriptionLine>& lines, const std::string& text) {
    for (const DescriptionLine& l : lines) {
        if (l.text == text)
            return true;
    }
    return false;
}

TEST(CombinerText, BlenderAnalysis) {
    // Two cycles, force blender, (CC_OR_BLENDER, CC_ALPHA, FRAMEBUFFER_COLOR, ONE_MINUS_A) in both.
    const BlenderAnalysis two = analyzeBlender(0x00504000, 0x00100000);
    // 0x00500000 puts a 1 into the third selector of both cycles (bits 22-23 and 20-21), which is
    // the framebuffer colour. 0x4000 is the force-blender bit, and 0x00100000 in the high word
    // selects two cycles.
    EXPECT_EQ(two.cyclesUsed, 2u);
    EXPECT_EQ(two.cyclesComputed, 2u);
    EXPECT_FALSE(two.simpleEmulation);
    EXPECT_EQ(two.approximation, 1u);
    const auto lines = otherModeLowLines(0x00504000, 0x00100000);
    EXPECT_TRUE(hasLine(lines, "Blender approximation: 1"));
    EXPECT_TRUE(hasLine(lines, "Color = (CC_OR_BLENDER * CC_ALPHA + FRAMEBUFFER_COLOR * ONE_MINUS_A) / "
                               "(CC_ALPHA + ONE_MINUS_A)"));
    EXPECT_TRUE(hasLine(lines, "Uses framebuffer color: 1"));

    // One cycle without force blender: nothing computed, simple, no suffix and no flags.
    const BlenderAnalysis one = analyzeBlender(0x00500000, 0x00000000);
    EXPECT_EQ(one.cyclesUsed, 1u);
    EXPECT_EQ(one.cyclesComputed, 0u);
    EXPECT_TRUE(one.simpleEmulation);
    const auto oneLines = otherModeLowLines(0x00500000, 0);
    EXPECT_FALSE(hasLine(oneLines, "Blender approximation: 0"));
    for (const DescriptionLine& l : oneLines) {
        // The divisor belongs to a computed cycle, and here none is computed.
        EXPECT_EQ(l.text.find(" / ("), std::string::npos) << l.text;
        EXPECT_EQ(l.text.find("Passthrough"), std::string::npos) << l.text;
    }
    EXPECT_TRUE(hasLine(otherModeHighLines(0x00100000), "Cycle type: G_CYC_2CYCLE"));
    EXPECT_TRUE(hasLine(geometryModeLines(0x00030004, 0x00003000, 0x4), "Shading smooth: 1"));
    // The second argument is the mask of cull bits: 0x3000 & 0x1000 leaves 0x1000, printed in
    // decimal as 4096.
    EXPECT_TRUE(hasLine(geometryModeLines(0x00003000, 0x00001000, 0x4), "Cull flags: 4096"));
}

} // namespace
} // namespace Prism
