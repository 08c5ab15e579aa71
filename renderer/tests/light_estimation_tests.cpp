// The draw status, the texture-rectangle scale test, light accumulation from the RSP's light
// table and the estimated light, alone and behind the State's switches.
#include "prism/presets/presets.h"

#include "state_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace Prism;

namespace {

// isChanged folds the index into 32 bits: 39 & 31 is 7, so it hits the bit set by 0x80, while
// 0x100 holds bit 8 and matches neither 7 nor 39.
TEST(DrawStatusTest, BitsAreTestedModulo32AndClearedByEitherName) {
    EXPECT_TRUE(DrawStatus(0x80).isChanged(7));
    EXPECT_TRUE(DrawStatus(0x80).isChanged(39));
    EXPECT_FALSE(DrawStatus(0x100).isChanged(7));
    EXPECT_FALSE(DrawStatus(0x100).isChanged(39));
    EXPECT_FALSE(DrawStatus().isAnyChanged());
    DrawStatus status;
    // Setting does not fold the way testing does: after the chain only bit 18 is set, so index 40
    // has not turned on bit 8, the bit that isChanged(40) would look at.
    EXPECT_TRUE(status.setChanged(DrawAttribute::Lights).setChanged(40).isChanged(DrawAttribute::Lights));
    EXPECT_EQ(status.changed, 1u << 18);
    status.reset();
    EXPECT_FALSE(status.isAnyChanged());
    // The chained clear has to reach status itself, so setChanged must return a reference. With a
    // returned copy, bit 31 would still be set on the next line.
    status.setChanged(31).clearChanges();
    EXPECT_FALSE(status.isAnyChanged());
}

// A step of 0xFC00 is 0x0400 negated in 16-bit two's complement, so a mirrored rectangle still
// counts as unscaled. Both axes must qualify: 0x0400 with 0x0200 is scaled, and so is a zero step.
TEST(TexRectScaleTest, OnlyUnitStepsInBothDirectionsAreUnscaled) {
    struct Case {
        uint16_t dsdx, dtdy;
        bool unscaled;
    };
    for (const Case& c :
         {Case{0x0400, 0xFC00, true}, Case{0xFC00, 0x0400, true}, Case{0x0400, 0x0400, true},
          Case{0x0400, 0x0200, false}, Case{0x0800, 0x0400, false}, Case{0x0800, 0xFC00, false}, Case{0, 0, false}}) {
        DrawCall call;
        call.rectDsdx = c.dsdx;
        call.rectDtdy = c.dtdy;
        EXPECT_EQ(isTexRectUnscaled(call), c.unscaled) << std::hex << c.dsdx << " " << c.dtdy;
    }
}

class LightTest : public prism_testing::StateTest {
protected:
    // Writes RSP light slot `slot` in the game's byte order.
    void setLight(uint32_t slot, uint8_t r, uint8_t g, uint8_t b, int8_t x, int8_t y, int8_t z,
                  uint8_t positional = 0) {
        // Only eleven values are listed; the language zeroes the other five, so the loop
        // overwrites the whole slot and nothing from an earlier setLight survives in it.
        const uint8_t bytes[16] = {r, g, b, positional, 0, 0, 0, 0, uint8_t(x), uint8_t(y), uint8_t(z)};
        for (uint32_t k = 0; k < 16; k++) {
            // k ^ 3 reverses the bytes inside each 32-bit word: red goes from byte 0 to byte 3,
            // the positional flag from 3 to 0, and the x direction from 8 to 11.
            rsp().lights[slot][k ^ 3] = bytes[k];
        }
    }

    // The expected values in these tests rest on the two arguments here: 1.5 multiplies the
    // light's colour and 25000 is how far along its direction the light is placed.
    LightDescription estimate(const LightAccumulator& lights) {
        LightDescription light;
        lights.estimate(light, 1.5f, 25000.0f);
        return light;
    }
};

// The fallback direction (0.5, 1, 0) has length 1.118. The position uses it normalized, 25000 *
// 0.5 / 1.118 = 11180.34, but the direction field keeps the raw values. Diffuse red is 0.8 * 1.5 =
// 1.2, and the specular colour is half the diffuse one.
TEST_F(LightTest, AResetAccumulatorEstimatesTheFallbackLight) {
    LightAccumulator lights;
    lights.reset();
    const LightDescription l = estimate(lights);
    EXPECT_NEAR(l.position.x, 11180.34f, 0.01f);
    EXPECT_NEAR(l.position.y, 22360.68f, 0.01f);
    EXPECT_EQ(l.position.z, 0.0f);
    EXPECT_EQ(l.direction.x, 0.5f);
    EXPECT_EQ(l.direction.y, 1.0f);
    EXPECT_NEAR(l.diffuseColor.x, 1.2f, 1e-6f);
    EXPECT_NEAR(l.diffuseColor.y, 1.05f, 1e-6f);
    EXPECT_NEAR(l.diffuseColor.z, 0.9f, 1e-6f);
    EXPECT_NEAR(l.specularColor.x, 0.6f, 1e-6f);
    EXPECT_NEAR(l.specularColor.y, 0.525f, 1e-6f);
    EXPECT_NEAR(l.specularColor.z, 0.45f, 1e-6f);
    EXPECT_EQ(l.pointRadius, 250.0f);
    uint32_t bits = 0;
    // Copying the bytes into an integer compares the exact bit pattern without reading the float
    // through a pointer of another type.
    std::memcpy(&bits, &l.attenuationRadius, 4);
    EXPECT_EQ(bits, 0x51BA43B7u);
    EXPECT_EQ(l.shadowOffset, 0.0f);
    EXPECT_EQ(l.attenuationExponent, 1.0f);
    EXPECT_EQ(l.spotMaxCosine, 1.0f);
    EXPECT_EQ(l.groupBits, 1u);
}

// Slots 0 and 1 share the direction +x and become one entry of weight 2. Its colour is the
// weighted mean: red 1 and blue 1 over weight 2 give 0.5 each, then 1.5 scales them to 0.75. The
// green light stays a separate entry of weight 1 and adds nothing to the estimate.
TEST_F(LightTest, EqualDirectionsMergeByWeightAndTheHeavierEarlierOneWins) {
    setLight(0, 255, 0, 0, 127, 0, 0);
    setLight(1, 0, 0, 255, 127, 0, 0);
    setLight(2, 0, 255, 0, 0, 127, 0); // weight 1, later: loses the tie against nothing heavier
    setLight(3, 40, 40, 40, 0, 0, 0);  // ambient
    LightAccumulator lights;
    for (uint32_t i = 0; i < 3; i++) {
        lights.addDirectional(*state, i, false);
    }
    // Adding the same slot twice counts twice: the sum is 2 * 40 / 255 and the count is 2. Ambient
    // light makes no directional entry and leaves the estimated colour alone, as its zero green
    // shows.
    lights.addAmbient(*state, 3);
    lights.addAmbient(*state, 3);
    ASSERT_EQ(lights.directionalLights.size(), 2u);
    EXPECT_EQ(lights.directionalLights[0].weight, 2.0f);
    EXPECT_EQ(lights.ambientCount, 2u);
    EXPECT_NEAR(lights.ambientSum.x, 80.0f / 255.0f, 1e-6f);
    const LightDescription l = estimate(lights);
    EXPECT_NEAR(l.diffuseColor.x, 0.5f * 1.5f, 1e-6f);
    EXPECT_EQ(l.diffuseColor.y, 0.0f);
    EXPECT_NEAR(l.diffuseColor.z, 0.5f * 1.5f, 1e-6f);
    EXPECT_EQ(l.direction.x, 1.0f);
    EXPECT_EQ(l.position.x, 25000.0f);

    // Equal weights: the first entry stays chosen.
    LightAccumulator ties;
    // Slot 2 points along +y and slot 4 along +z, both with weight 1. A later entry must be
    // strictly heavier to replace the chosen one, so direction.y is 1.
    ties.addDirectional(*state, 2, false);
    setLight(4, 255, 0, 0, 0, 0, 127);
    ties.addDirectional(*state, 4, false);
    EXPECT_EQ(estimate(ties).direction.y, 1.0f);
}

// Two different fallbacks are told apart here. A light of weight 0 is never chosen, so the whole
// fallback light appears, colour included. A bright light without a direction is chosen and keeps
// its colour; only its direction is replaced, since normalizing a zero vector would divide by zero
// and give NaN.
TEST_F(LightTest, BlackZeroDirectionAndSkippedPositionalLightsFallBack) {
    setLight(0, 0, 0, 0, 0, 127, 0);      // black: weight 0
    setLight(1, 255, 255, 255, 0, 0, 0);  // bright, but no direction
    setLight(2, 255, 0, 0, 0, 0, 127, 1); // positional
    LightAccumulator black;
    black.addDirectional(*state, 0, false);
    EXPECT_EQ(estimate(black).diffuseColor.x, 0.8f * 1.5f);
    EXPECT_EQ(estimate(black).direction.x, 0.5f);

    LightAccumulator flat;
    flat.addDirectional(*state, 1, false);
    const LightDescription l = estimate(flat);
    EXPECT_FALSE(std::isnan(l.position.x));
    EXPECT_NEAR(l.position.y, 22360.68f, 0.01f);
    EXPECT_EQ(l.direction.y, 1.0f);
    EXPECT_EQ(l.diffuseColor.x, 1.5f) << "the light's own colour stays";

    LightAccumulator positional;
    // The last argument decides whether positional lights are skipped: with true slot 2 adds
    // nothing, with false the same slot is taken as a directional light.
    positional.addDirectional(*state, 2, true);
    EXPECT_TRUE(positional.directionalLights.empty());
    positional.addDirectional(*state, 2, false);
    EXPECT_EQ(positional.directionalLights.size(), 1u);
    positional.addDirectional(*state, 99, false); // outside the table
    EXPECT_EQ(positional.directionalLights.size(), 1u);
}

class LightSwitchTest : public LightTest {
protected:
    // Alternates between two workloads, so the one just finished stays readable while the State
    // moves on to the other. Nothing consumes the work, so marking it ready and waiting for it do
    // nothing.
    class TwoSlotQueue : public WorkloadQueueInterface {
    public:
        Workload slots[2];
        int cursor = 0;
        Workload& currentWorkloadSlot() override { return slots[cursor]; }
        void markWorkloadReady(Workload&) override {}
        void advanceToNextWorkload() override { cursor ^= 1; }
        void waitForWorkloadId(uint64_t) override {}
    };

    // The base fixture has already built the State when this body runs, and the queue member is
    // constructed by then too, so its address can be handed over.
    LightSwitchTest() {
        State::External ext;
        ext.workloadQueue = &queue;
        state->setup(ext);
    }

    // Two perspective draw calls under one red light, then a full sync.
    const Workload& drawLitAndSync() {
        setLight(0, 255, 0, 0, 0, 127, 0);
        setLight(1, 10, 10, 10, 0, 0, 0);
        // Only slot 0 is counted as directional. The ambient light sits in the slot right after
        // the counted ones, here slot 1.
        rsp().lightCount = 1;
        rdp().setColorImage(0, 2, 320, 0x10000);
        rdp().checkFramebufferPair();
        workload().currentFramebufferPair().addProjection(0, Projection::Perspective);
        for (int i = 0; i < 2; i++) {
            // The lights are marked before each capture and each pass ends in a flush, so the
            // projection receives two separate draw calls. The ambientCount of 2 in the test below
            // comes from this loop.
            state->markDrawAttribute(DrawAttribute::Lights);
            state->captureDrawState();
            state->drawCall.triangleCount++;
            state->flush();
        }
        state->fullSync();
        // The full sync has moved the cursor on, so the finished workload is in the other slot.
        // The reference holds these results only until a later call fills that slot again.
        return queue.slots[queue.cursor ^ 1];
    }

    TwoSlotQueue queue;
};

TEST_F(LightSwitchTest, AccumulationAndEstimationStayOffUntilSwitchedOn) {
    const Workload& off = drawLitAndSync();
    ASSERT_GE(off.fbPairs[0].projectionCount, 1u);
    EXPECT_EQ(off.fbPairs[0].projections[0].lightCount, 0u);

    // The second run lands in the other slot. Both draw calls add the same red light, which merges
    // into one entry whose mean colour is still 1, giving 1 * 1.5 for diffuse red and 1 * 25000
    // for y. The scale and distance come from the State here, not from the fixture's estimate().
    state->lightAccumulationEnabled = true;
    state->lightEstimationEnabled = true;
    const Workload& on = drawLitAndSync();
    const Projection& projection = on.fbPairs[0].projections[0];
    ASSERT_EQ(projection.type, Projection::Perspective);
    EXPECT_EQ(projection.lightManager.ambientCount, 2u);
    ASSERT_EQ(projection.lightCount, 1u);
    EXPECT_EQ(projection.lights[0].position.y, 25000.0f);
    EXPECT_EQ(projection.lights[0].diffuseColor.x, 1.5f);
}

} // namespace
