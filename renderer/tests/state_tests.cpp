// The State: construction, draw-call collection, framebuffer pairs, draw groups, the RDRAM
// check, interrupts and RDRAM bounds.
#include "state_fixture.h"

using namespace Prism;
using prism_testing::StateTest;

namespace {

// Collects one triangle's worth into the pending draw call without geometry.
void pendTriangle(State& s) {
    // The count is enough for flush to record a call; no vertices or indices are added to the
    // workload.
    s.drawCall.triangleCount++;
}

} // namespace

TEST_F(StateTest, NewStateMustCaptureEverything) {
    EXPECT_EQ(state->drawStatus.changed, 0x0FFFFFFFu);
    // The lower bound starts at the top of 16 bits, so the first matrix index used can pull it
    // down.
    EXPECT_EQ(state->drawCall.minWorldMatrix, 0xFFFF);
    EXPECT_TRUE(state->drawCall.scissor.isNull());
    EXPECT_EQ(state->drawCall.rectLeftOrigin, 0x800);
    EXPECT_EQ(state->framePoint[0], 8092.0f);
    EXPECT_EQ(state->refreshRateOverride, 0xFFFF);
    EXPECT_EQ(state->renderToRAMOverride, -1);
    state->captureDrawState();
    EXPECT_FALSE(state->drawStatus.isAnyChanged());
}

TEST_F(StateTest, TwoFlushesMakeOneDrawCall) {
    rsp().setGeometryMode(0x200);
    state->captureDrawState();
    pendTriangle(*state);
    state->flush();
    // The first flush resets the pending call, so the second finds no triangles and records
    // nothing.
    state->flush();
    ASSERT_EQ(workload().drawCallCount, 1u);
    const FramebufferPair& pair = workload().fbPairs[0];
    ASSERT_EQ(pair.projectionCount, 1u);
    const DrawCall& call = pair.projections[0].drawCalls.at(0);
    EXPECT_EQ(call.triangleCount, 1u);
    // The mode starts as 0x00800000, and setting 0x200 adds to it. The two masks checked below
    // come from the selected microcode's constants.
    EXPECT_EQ(call.geometryMode, 0x00800200u);
    EXPECT_EQ(call.cullBothMask, 0x3000u);
    EXPECT_EQ(call.shadingSmoothMask, 0x200u);
    EXPECT_EQ(state->drawCall.triangleCount, 0u);
    EXPECT_EQ(state->drawCall.minWorldMatrix, 0xFFFF);
}

TEST_F(StateTest, CaptureCopiesOnlyMarkedAttributes) {
    state->captureDrawState();
    rdp().setPrimColor(128, 16, 0xFF000080);
    rdp().setEnvColor(0x00FF00FF);
    // The setters leave marks of their own. Clearing them and then marking one attribute by hand
    // makes the capture depend on that mark alone.
    state->drawStatus.clearChanges();
    state->markDrawAttribute(DrawAttribute::PrimColor);
    state->captureDrawState();
    EXPECT_EQ(state->drawCall.rdpParams.primColor.x, 1.0f);
    // Both parts come out as one half: 128 / 256 and 16 / 32.
    EXPECT_EQ(state->drawCall.rdpParams.primLOD.x, 0.5f);
    EXPECT_EQ(state->drawCall.rdpParams.primLOD.y, 0.5f);
    // Green was set to 0xFF, so a copied environment colour would read 1.0 here.
    EXPECT_EQ(state->drawCall.rdpParams.envColor.y, 0.0f); // not marked, not copied
}

TEST_F(StateTest, DrawGroupsBecomeS2DCommands) {
    const auto expectCommand = [&](size_t i, uint32_t projection, uint32_t call, uint32_t count, uint64_t hash) {
        // ASSERT_LT returns from this lambda only; it keeps the index below from running past the
        // list, but the test itself goes on.
        ASSERT_LT(i, workload().s2dCommands.size());
        const S2DCommand& c = workload().s2dCommands[i];
        EXPECT_EQ(c.pairIndex, 0u) << i;
        EXPECT_EQ(c.projectionIndex, projection) << i;
        EXPECT_EQ(c.callIndex, call) << i;
        EXPECT_EQ(c.callCount, count) << i;
        EXPECT_EQ(c.textureHash, hash) << i;
    };
    state->beginDrawGroup(0xA);
    state->endDrawGroup();
    EXPECT_TRUE(workload().s2dCommands.empty()) << "a group that drew nothing";

    pendTriangle(*state); // drawn before the group: not one of its calls
    // Opening a group first flushes the pending triangle, which becomes call 0. The group's own
    // calls therefore start at 1.
    state->beginDrawGroup(0xA);
    pendTriangle(*state);
    state->flush();
    state->beginDrawGroup(0xA); // the same hash keeps the group and its count
    pendTriangle(*state);
    // Group A holds the call flushed above and the one still pending, so its record starts at call
    // 1 and counts 2.
    state->beginDrawGroup(0xB); // another hash ends the open group first
    ASSERT_EQ(workload().s2dCommands.size(), 1u);
    expectCommand(0, 0, 1, 2, 0xA);

    // Draws that move on to a new projection are recorded apart, each record in one projection.
    pendTriangle(*state);
    // Without this flush the pending triangle would be recorded under the projection added next,
    // and group B would leave one record instead of two.
    state->flush();
    workload().currentFramebufferPair().addProjection(0, Projection::Rectangle);
    pendTriangle(*state);
    state->endDrawGroup();
    EXPECT_FALSE(state->drawGroup.open);
    ASSERT_EQ(workload().s2dCommands.size(), 3u);
    // Call indices restart in each projection: B's first triangle is call 3 of projection 0, its
    // second is call 0 of projection 1.
    expectCommand(1, 0, 3, 1, 0xB);
    expectCommand(2, 1, 0, 1, 0xB);
    state->endDrawGroup();
    EXPECT_EQ(workload().s2dCommands.size(), 3u) << "no group is open";
}

TEST_F(StateTest, SubmitClosesAPairOnce) {
    Workload& w = workload();
    w.addFramebufferPair(0x200000, 0, 2, 320, 0x300000);
    state->pendingFramebufferDiscards.push_back(0x123);
    state->submitFramebufferPair(3);
    // The pair is already closed, so this call changes nothing and the first reason, 3, stays.
    state->submitFramebufferPair(5);
    EXPECT_EQ(w.flushedPairCount, 1u);
    EXPECT_EQ(w.fbPairs[0].flushReason, 3u);
    // Discards gathered while the pair was open move into it on closing, which leaves the State's
    // list empty for the next pair.
    EXPECT_EQ(w.fbPairs[0].discardAddresses, std::vector<uint32_t>{0x123});
    EXPECT_TRUE(state->pendingFramebufferDiscards.empty());
    EXPECT_TRUE(rdp().colorImageChanged);
    EXPECT_TRUE(rdp().depthImageChanged);
}

TEST_F(StateTest, ReusedEmptyPairCanBeClosedAgain) {
    Workload& w = workload();
    w.addFramebufferPair(0x200000, 0, 2, 320, 0);
    state->submitFramebufferPair(3);
    // The pair drew nothing, so its place is taken over instead of a second one being added, and
    // false reports that. It must also count as open again, or the next submit would be ignored
    // and the reason would stay 3.
    EXPECT_FALSE(w.addFramebufferPair(0x210000, 0, 2, 320, 0));
    state->submitFramebufferPair(4);
    EXPECT_EQ(w.fbPairs[0].flushReason, 4u);
    EXPECT_EQ(w.fbPairs[0].colorImage.address, 0x210000u);
}

TEST_F(StateTest, ColourWriteWidthFollowsTheDrawArea) {
    struct Case {
        FixedRect area;
        uint32_t expectedBytes;
    } cases[] = {
        {FixedRect(0, 0, 160, 4), 40 * 2},      // one line ending at x = 40
        {FixedRect(0, 0, 160, 8), 320 * 2 * 2}, // two lines: the full width
    };
    for (const Case& c : cases) {
        Workload& w = workload();
        // A fresh workload and an empty manager keep the cases apart; a framebuffer left from one
        // case would carry its height into the next.
        w.begin(1);
        fbm->framebuffers.clear();
        w.addFramebufferPair(0x200000, 0, 2, 320, 0);
        w.fbPairs[0].drawColorRect = c.area;
        state->submitFramebufferPair(3);
        Framebuffer* fb = fbm->find(0x200000);
        ASSERT_NE(fb, nullptr);
        // Areas are in quarter pixels and pixels take 2 bytes. One line ending at 160 / 4 = 40
        // writes 80 bytes. With two lines the written bytes span a line break, so both are counted
        // at the full 320 pixels, 1280 bytes.
        EXPECT_EQ(fb->maxModifiedBytes, c.expectedBytes);
        EXPECT_EQ(fb->modifiedStamp, fbm->stamp);
        EXPECT_EQ(fb->height, static_cast<uint32_t>(c.area.bottom(true)));
    }
}

TEST_F(StateTest, OverwrittenFramebufferSyncsThePair) {
    Workload& w = workload();
    w.addFramebufferPair(0x200000, 0, 2, 320, 0);
    w.fbPairs[0].drawColorRect = FixedRect(0, 0, 100, 100);
    // The framebuffer has to exist and carry the flag before the pair closes. Submitting passes
    // the flag on to the pair and clears it, so one overwrite is not handled twice.
    fbm->get(0x200000, 2, 320, 1).overwritten = 1;
    state->submitFramebufferPair(3);
    EXPECT_EQ(w.fbPairs[0].colorReset, 1);
    EXPECT_EQ(w.fbPairs[0].syncRDRAM, 1);
    EXPECT_EQ(fbm->find(0x200000)->overwritten, 0);
}

TEST_F(StateTest, FillOnlyPairBeforeItsDepthUserClearsDepthOnly) {
    Workload& w = workload();
    w.addFramebufferPair(0x300000, 0, 2, 320, 0);
    DrawCall fill;
    // This is a mode word with the cycle type in bits 20 and 21 set to fill. It equals the image
    // address only by chance.
    fill.omH = 0x300000;
    w.fbPairs[0].addProjection(0, Projection::Rectangle);
    w.fbPairs[0].addDrawCall(fill);
    w.fbPairs[0].drawColorRect = FixedRect(0, 0, 1280, 960);
    state->submitFramebufferPair(3);
    // Only this pair shows that 0x300000 serves as a depth image. The earlier pair, already
    // submitted, is then marked as a mere depth clear, and its framebuffer takes the depth format.
    w.addFramebufferPair(0x200000, 0, 2, 320, 0x300000);
    FramebufferPair& second = w.fbPairs[1];
    second.usesDepthWrite = 1;
    second.drawColorRect = FixedRect(0, 0, 1280, 960);
    second.drawDepthRect = FixedRect(0, 0, 1280, 960);
    state->submitFramebufferPair(3);
    EXPECT_EQ(w.fbPairs[0].clearDepthOnly, 1);
    EXPECT_EQ(fbm->find(0x300000)->format, Framebuffer::depthFormat);
}

TEST_F(StateTest, RdramCheckRunsOncePerPending) {
    Framebuffer& fb = fbm->get(0x200000, 2, 320, 240);
    fbm->modified = {&fb};
    state->checkFramebuffersInRAM();
    // A new State starts with the check pending and the first call clears that, so this one
    // neither stores nor uploads again.
    state->checkFramebuffersInRAM();
    EXPECT_EQ(fbm->storeCalls, 1);
    EXPECT_EQ(fbm->uploadCalls, 1);
    ASSERT_EQ(state->pendingFramebufferOperations.size(), 1u);
    EXPECT_EQ(state->pendingFramebufferDiscards, std::vector<uint32_t>{0x200000});
    EXPECT_FALSE(state->checkFramebuffersPending);
}

TEST_F(StateTest, SmallSetters) {
    state->setFramePoint(-4, 6);
    EXPECT_EQ(state->framePoint[0], -1.0f);
    EXPECT_EQ(state->framePoint[1], 1.5f);
    // The low 16 bits are 0xFFFC, or -4 when signed, and -4 quarter pixels make -1.0.
    state->setFramePoint(0x1FFFC, 0);
    EXPECT_EQ(state->framePoint[0], -1.0f); // taken as signed 16 bits
    // Popping an empty return stack gives null instead of failing.
    EXPECT_EQ(state->popReturnAddress(), nullptr);
    DisplayList dl[2];
    state->pushReturnAddress(&dl[1]);
    EXPECT_EQ(state->popReturnAddress(), &dl[1]);
}

namespace {
// The callback takes no arguments, so the count has to live outside the test, which sets it to
// zero before use.
int interruptCalls = 0;
void countInterrupt() {
    interruptCalls++;
}
} // namespace

TEST_F(StateTest, InterruptsSetBitsThenCall) {
    State s(rdram.data(), rdramSize, &miIntr, countInterrupt);
    interruptCalls = 0;
    s.raiseDPInterrupt();
    EXPECT_EQ(miIntr, 0x20u);
    s.raiseSPInterrupt();
    // Each source sets its own bit, 0x20 for DP and 0x01 for SP, and leaves the other in place,
    // hence 0x21.
    EXPECT_EQ(miIntr, 0x21u);
    EXPECT_EQ(interruptCalls, 2);
    // Both the register pointer and the callback may be null; raising an interrupt then has to do
    // nothing.
    State quiet(rdram.data(), rdramSize, nullptr, nullptr);
    quiet.raiseDPInterrupt(); // nothing to set or call
}

TEST_F(StateTest, RdramAccessIsBounded) {
    EXPECT_EQ(state->fromRDRAM(0), rdram.data());
    EXPECT_EQ(state->fromRDRAM(rdramSize), nullptr);
    EXPECT_NE(state->rdramRange(rdramSize - 8, 8), nullptr);
    EXPECT_EQ(state->rdramRange(rdramSize - 8, 9), nullptr);
    // In 32 bits 0xFFFFFFF8 + 64 wraps to 0x38, which would look like a valid end address. The
    // range has to be refused all the same.
    EXPECT_EQ(state->rdramRange(0xFFFFFFF8u, 64), nullptr);
    uint8_t buffer[4];
    // Two of the four bytes lie inside RDRAM, but a partial read counts as a failure.
    EXPECT_FALSE(state->readRDRAM(rdramSize - 2, buffer, 4));
}

namespace {

// Two slots that advanceToNextWorkload switches between. Marking ready and waiting do nothing, so
// no other thread touches the slots and a test can inspect both.
class FakeQueue : public WorkloadQueueInterface {
public:
    Workload slots[2];
    int cursor = 0;
    Workload& currentWorkloadSlot() override { return slots[cursor]; }
    void markWorkloadReady(Workload&) override {}
    void advanceToNextWorkload() override { cursor ^= 1; }
    void waitForWorkloadId(uint64_t) override {}
};

} // namespace

TEST_F(StateTest, DrawsGoToTheQueuesCurrentSlot) {
    FakeQueue queue;
    State::External ext;
    ext.workloadQueue = &queue;
    state->setup(ext);
    pendTriangle(*state);
    state->flush();
    // The State must ask the queue for its slot again after this. Had it kept the first one, slot
    // 0 would end with two draw calls and slot 1 with none.
    queue.advanceToNextWorkload();
    pendTriangle(*state);
    state->flush();
    EXPECT_EQ(queue.slots[0].drawCallCount, 1u);
    EXPECT_EQ(queue.slots[1].drawCallCount, 1u);
}
