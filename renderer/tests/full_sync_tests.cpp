// Full sync against a recording GPU side, a two-slot queue and a preset library: the render-to-RAM
// choice and its override, the refresh rate, material defaults and presets, preset lights and the
// early present.
#include "state_fixture.h"

#include <string>

using namespace Prism;
using prism_testing::StateTest;

namespace {

// Drives State::fullSync with fakes for the workload queue, the GPU side and the preset library,
// and checks what it leaves behind. A typical test draws through drawInto, calls fullSync, then
// reads the handed-over workload through closed and the recorded steps in gpu. The fakes return
// preset values and do no waiting or rendering. The queue flips between two slots, which keeps the
// last workload readable until the next sync.
class TwoSlotQueue : public WorkloadQueueInterface {
public:
    Workload slots[2];
    int cursor = 0;
    int advances = 0;
    Workload& currentWorkloadSlot() override { return slots[cursor]; }
    void markWorkloadReady(Workload&) override {}
    void advanceToNextWorkload() override {
        cursor ^= 1;
        advances++;
    }
    void waitForWorkloadId(uint64_t) override {}
};

// Records the steps in the order the full sync takes them.
class RecordingGpu : public FullSyncGpuInterface {
public:
    std::vector<std::string> calls;
    uint32_t detectedRate = 0;
    bool debugToggle = false;
    // Indexed by slot; scanout hands out the record and reports the matching scanValid entry,
    // false until a test sets it.
    ScanoutRecord scans[3];
    bool scanValid[3] = {};
    std::vector<uint32_t> presentedSlots;
    // Taken inside renderToRAM, to show that the pair is already counted when rendering starts.
    uint32_t pairsAtRender = 0;

    bool usesHDR() override { return false; }
    void submitShader(const RenderParams&) override { calls.push_back("shader"); }
    void uploadDrawData(Workload&) override { calls.push_back("upload"); }
    void bindVertexProcessor(Workload&) override { calls.push_back("bind"); }
    void waitForPipelineCreation() override { calls.push_back("pipelines"); }
    void renderToRAM(State&, Workload& w, uint32_t&, uint32_t&) override {
        pairsAtRender = w.fbPairCount;
        calls.push_back("ram");
    }
    void flushUploads() override { calls.push_back("flush"); }
    void evictTextures(uint64_t, std::vector<uint64_t>&) override { calls.push_back("evict"); }
    void finishRenderToRAM(const uint8_t*) override { calls.push_back("finish"); }
    FullSyncFrameValues frameValues() override { return {detectedRate, true, 320, 240}; }
    // The empty-sync test finds this value again in lastWorkloadIndex.
    int32_t workloadSlotIndex() override { return 2; }
    void logSubmittedPairs(const Workload&) override { calls.push_back("log"); }
    bool presentDebugToggle() override { return debugToggle; }
    bool scanout(uint32_t slot, ScanoutRecord& record) override {
        record = scans[slot];
        return scanValid[slot];
    }
    void presentEarly(uint32_t slot) override { presentedSlots.push_back(slot); }
    void resetForNextWorkload() override { calls.push_back("reset"); }

    bool called(const std::string& name) const { return std::find(calls.begin(), calls.end(), name) != calls.end(); }
};

class OnePresetLibrary : public PresetLibraryInterface {
public:
    std::map<std::string, PresetLights> lights;
    std::vector<PresetMaterial> presets;
    const std::map<std::string, PresetLights>& lightPresets() override { return lights; }
    // Ignores the key, so a draw call matches every preset. The pointers lead into presets, so
    // that vector must not change while they are in use.
    void matchDrawCallPresets(const DrawCallKey&, std::vector<const PresetMaterial*>& out) override {
        for (const PresetMaterial& p : presets) {
            out.push_back(&p);
        }
    }
};

class FullSyncTest : public StateTest {
protected:
    FullSyncTest() {
        // State receives pointers to the members, so a test can change emulator or enhancement
        // after setup and a later sync sees it.
        State::External ext;
        ext.workloadQueue = &queue;
        ext.emulatorConfig = &emulator;
        ext.enhancementConfig = &enhancement;
        state->setup(ext);
        state->setFullSyncGpu(&gpu);
    }

    // Closes a pair with one draw call into a colour image at `address`.
    void drawInto(uint32_t address, uint16_t width, uint32_t otherModeLow = 0) {
        // The image and mode come first, so that the pair and the captured draw state reflect
        // them. The triangle is counted by hand because no geometry is sent.
        rdp().setColorImage(0, 2, width, address);
        rdp().setOtherMode(0, otherModeLow);
        rdp().checkFramebufferPair();
        state->captureDrawState();
        state->drawCall.triangleCount++;
        state->flush();
    }

    // The slot the cursor is not on, so it is meaningful after a fullSync and refers to the latest
    // one.
    Workload& closed() { return queue.slots[queue.cursor ^ 1]; }

    TwoSlotQueue queue;
    RecordingGpu gpu;
    EmulatorConfiguration emulator;
    EnhancementConfiguration enhancement;
};

TEST_F(FullSyncTest, EmptySyncHandsOverAWorkloadWithoutPairsAndBeginsTheNext) {
    const uint64_t counter = state->workloadCounter;
    state->fullSync();
    EXPECT_EQ(queue.advances, 1);
    EXPECT_EQ(closed().fbPairCount, 0u);
    EXPECT_EQ(closed().workloadId, 1u);
    EXPECT_TRUE(gpu.presentedSlots.empty());
    // The next workload is already open in the current slot and carries the counter value from
    // before the sync, while the counter itself has moved on by one.
    EXPECT_EQ(queue.slots[queue.cursor].frameCounter, counter);
    EXPECT_EQ(state->workloadCounter, counter + 1);
    EXPECT_EQ(state->lastWorkloadIndex, 2);
    // The full order is compared: even without pairs the upload and rendering steps run, and reset
    // comes last. No shader or flush appears.
    const std::vector<std::string> expected = {"upload", "bind", "pipelines", "ram", "evict", "finish", "log", "reset"};
    EXPECT_EQ(gpu.calls, expected);
}

TEST_F(FullSyncTest, RenderToRAMOverrideHoldsForOneSync) {
    drawInto(0x10000, 320);
    // With rendering off, the uploads are flushed and the bind, render and finish steps are left
    // out. The -1 afterwards means no override is pending.
    state->setRenderToRAM(0);
    state->fullSync();
    EXPECT_TRUE(gpu.called("flush"));
    EXPECT_FALSE(gpu.called("ram") || gpu.called("bind") || gpu.called("finish"));
    EXPECT_EQ(state->renderToRAMOverride, -1);

    gpu.calls.clear();
    drawInto(0x10000, 320);
    state->fullSync();
    EXPECT_TRUE(gpu.called("ram"));
    EXPECT_EQ(gpu.pairsAtRender, 1u);

    // The override 1 turns it on even when the configuration has it off.
    emulator.renderToRAM = false;
    gpu.calls.clear();
    state->setRenderToRAM(1);
    state->fullSync();
    EXPECT_TRUE(gpu.called("ram"));
}

TEST_F(FullSyncTest, RefreshOverrideWinsOverTheDetectedRateForOneSync) {
    gpu.detectedRate = 20;
    state->setRefreshRate(30);
    state->fullSync();
    EXPECT_EQ(closed().rate, 30u);
    EXPECT_EQ(closed().viSize[0], 320u);
    // This sync closes the other slot, so closed now refers to the second workload, where the
    // detected 20 is back.
    state->fullSync();
    EXPECT_EQ(closed().rate, 20u);
}

TEST_F(FullSyncTest, WithoutAGpuSideTheDisplayListWorkStillCloses) {
    state->setFullSyncGpu(nullptr);
    drawInto(0x10000, 320);
    // The rate still comes from the override, though there is no GPU side to ask for frame values.
    state->setRefreshRate(30);
    state->fullSync();
    EXPECT_EQ(closed().fbPairCount, 1u);
    EXPECT_EQ(closed().rate, 30u);
    EXPECT_EQ(closed().materials.size(), 1u);
}

TEST_F(FullSyncTest, FillDrawsQueueNoShader) {
    rdp().setColorImage(0, 2, 320, 0x10000);
    // Bits 20 and 21 hold the cycle type, and 3 is fill mode. The ordinary draw that follows
    // accounts for the single shader.
    rdp().setOtherMode(3u << 20, 0);
    rdp().checkFramebufferPair();
    state->captureDrawState();
    state->drawCall.triangleCount++;
    state->flush();
    drawInto(0x20000, 320);
    state->fullSync();
    EXPECT_EQ(std::count(gpu.calls.begin(), gpu.calls.end(), "shader"), 1);
}

struct DecalCase {
    uint32_t enabledAttributes;
    float orderBias;
    float decalBias;
};

// The preset offers 0.5 for both biases, so 0.5 in the result shows that a bit let it through and
// 0.02 that the default stayed. interpolationEnabled does not depend on these bits: it reaches the
// draw call in all four cases.
TEST_F(FullSyncTest, DecalBiasesAndThePresetsThatReplaceThem) {
    const DecalCase cases[] = {
        {0, 0.02f, 0.02f},      // no bit: the decal defaults stay
        {0x1000, 0.02f, 0.02f}, // bit 12 selects nothing
        {0x40000, 0.02f, 0.5f}, // bit 18 replaces the decal bias alone
        {0x800, 0.5f, 0.02f},   // bit 11 replaces the order bias
    };
    OnePresetLibrary library;
    state->setPresetLibrary(&library);
    for (const DecalCase& c : cases) {
        SCOPED_TRACE(c.enabledAttributes);
        library.presets.assign(1, {});
        library.presets[0].description.enabledAttributes = c.enabledAttributes;
        library.presets[0].description.depthOrderBias = 0.5f;
        library.presets[0].description.depthDecalBias = 0.5f;
        library.presets[0].interpolationEnabled = false;
        // 3 in bits 10 and 11 is the decal depth mode, which gives both biases their 0.02 default.
        drawInto(0x10000, 320, 3u << 10);
        state->fullSync();
        ASSERT_EQ(closed().materials.size(), 1u);
        EXPECT_FLOAT_EQ(closed().materials[0].depthOrderBias, c.orderBias);
        EXPECT_FLOAT_EQ(closed().materials[0].depthDecalBias, c.decalBias);
        EXPECT_EQ(closed().fbPairs[0].projections[0].drawCalls[0].interpolationEnabled, 0);
    }
}

TEST_F(FullSyncTest, MaterialDefaultsFollowTheDepthMode) {
    drawInto(0x10000, 320, 0);    // no depth use: lights itself
    drawInto(0x20000, 320, 0x30); // depth compare and update
    state->fullSync();
    ASSERT_EQ(closed().materials.size(), 2u);
    EXPECT_FLOAT_EQ(closed().materials[0].selfLight.x, 1.0f);
    EXPECT_FLOAT_EQ(closed().materials[0].depthOrderBias, 0.0f);
    EXPECT_FLOAT_EQ(closed().materials[1].selfLight.x, 0.0f);
    EXPECT_EQ(closed().materials[1].lightGroupMaskBits, 0xFFFFFFFFu);
}

// The scale 2 doubles position and radius: z goes from 3 to 6 and the radius from 10 to 20. The
// full tint multiplies the white light by the primitive colour, so red is 128 / 255 and blue 0.
// The primitive alpha is 1, so the alpha attenuation changes nothing.
TEST_F(FullSyncTest, PresetLightsAreScaledTintedAndPlacedAtTheCallsWorld) {
    OnePresetLibrary library;
    PresetLights lamp;
    PresetLightEntry on;
    on.enabled = true;
    on.description.position = {1.0f, 2.0f, 3.0f};
    on.description.attenuationRadius = 10.0f;
    on.description.diffuseColor = {1.0f, 1.0f, 1.0f};
    on.description.specularColor = {1.0f, 1.0f, 1.0f};
    lamp.lights["on"] = on;
    PresetLightEntry off = on;
    // Otherwise identical to the enabled entry; the single light in the result shows that this one
    // is skipped.
    off.enabled = false;
    lamp.lights["off"] = off;
    lamp.enabled = false; // only reached through the material
    library.lights["lamp"] = lamp;
    PresetMaterial material;
    material.lightPresetName = "lamp";
    material.lightScale = 2.0f;
    material.lightPrimColorTint = 1.0f;
    material.lightPrimAlphaAttenuation = 1.0f;
    library.presets.push_back(material);
    state->setPresetLibrary(&library);

    rdp().setPrimColor(0, 0, 0x80FF00FFu); // r 0.5, g 1, b 0, a 1
    drawInto(0x10000, 320);
    state->fullSync();
    ASSERT_EQ(closed().lights.size(), 1u);
    const LightDescription& l = closed().lights[0];
    EXPECT_FLOAT_EQ(l.position.x, 2.0f); // a rectangle has no model matrix: scale only
    EXPECT_FLOAT_EQ(l.position.z, 6.0f);
    EXPECT_FLOAT_EQ(l.attenuationRadius, 20.0f);
    EXPECT_NEAR(l.diffuseColor.x, 128.0f / 255.0f, 1e-5f);
    EXPECT_FLOAT_EQ(l.diffuseColor.y, 1.0f);
    EXPECT_FLOAT_EQ(l.specularColor.z, 0.0f);

    // An enabled light preset adds its lights unchanged to every sync.
    library.lights["lamp"].enabled = true;
    // With the material gone, the library's own enabled flag is the one way left to the lamp, and
    // the position stays at 1 instead of 2.
    library.presets.clear();
    state->fullSync();
    ASSERT_EQ(closed().lights.size(), 1u);
    EXPECT_FLOAT_EQ(closed().lights[0].position.x, 1.0f);
}

class PresentEarlyTest : public FullSyncTest {
protected:
    PresentEarlyTest() {
        enhancement.presentationMode = EnhancementConfiguration::PresentEarly;
        // Slot 1 alone is valid and shows the image that drawInto(0x10000, 320) makes: same
        // address, width and pixel size 2.
        gpu.scans[1] = {0x10000, 320, 2};
        gpu.scanValid[1] = true;
    }
};

TEST_F(PresentEarlyTest, PresentsTheVIEntryShowingTheLastPair) {
    drawInto(0x20000, 320);
    drawInto(0x10000, 320);
    state->fullSync();
    EXPECT_EQ(gpu.presentedSlots, std::vector<uint32_t>{1});
}

TEST_F(PresentEarlyTest, OnlyTheLaterPairOfOneColourAddressIsLookedAt) {
    drawInto(0x10000, 320); // would match the VI entry
    drawInto(0x30000, 320);
    drawInto(0x10000, 160); // same address, another width: hides the first
    state->fullSync();
    // The remaining candidates, 0x30000 and the 160-wide image, do not match slot 1.
    EXPECT_TRUE(gpu.presentedSlots.empty());
}

TEST_F(PresentEarlyTest, NothingPresentsWithTheDebugToggleOrInAnotherMode) {
    gpu.debugToggle = true;
    drawInto(0x10000, 320);
    state->fullSync();
    // The toggle is lifted before the mode changes, so each condition is tested by itself. The
    // list is not cleared in between, and the final check covers both syncs.
    gpu.debugToggle = false;
    enhancement.presentationMode = EnhancementConfiguration::Console;
    drawInto(0x10000, 320);
    state->fullSync();
    EXPECT_TRUE(gpu.presentedSlots.empty());
}

} // namespace
