// Draw-call keys, the match test, the matcher's caches and the workload close's application of
// materials and lights, through the preset library and a State's full sync.
#include "prism/presets/preset_library.h"

#include "state_fixture.h"

#include <xxhash.h>

#include <gtest/gtest.h>

using namespace Prism;

namespace {

// Two distinct nonzero texture hashes. A slot without a texture hash holds zero in these keys, so
// neither constant can be mistaken for an empty slot.
constexpr uint64_t A = 0xAAAA;
constexpr uint64_t B = 0xBBBB;

// Fills the texture slots from the front and leaves the rest as a default key has them. Nothing
// checks the length, so a list must stay within the key's eight slots.
DrawCallKey keyWithHashes(std::initializer_list<uint64_t> hashes) {
    DrawCallKey key;
    uint32_t i = 0;
    for (uint64_t h : hashes) {
        key.tmemHashes[i++] = h;
    }
    return key;
}

// The attribute mask picks which comparisons the match runs. With 0 none is selected and the
// preset fits whatever key it meets, which the application tests below rely on. Field masks stay
// at their defaults, so a test that needs one sets it on the returned preset.
PresetDrawCall presetWith(uint64_t attribute, const DrawCallKey& key = {}) {
    PresetDrawCall preset;
    preset.enabled = true;
    preset.key = key;
    preset.mask.attribute = attribute;
    preset.materialPresetName = "m";
    return preset;
}

// The matcher files its cached answers under this hash, so the two fixed digests guard the
// record's layout: a field that moves, changes width or gains padding shows up here. The second
// key gives each field it sets a different value, so swapping two of them also changes the digest.
TEST(DrawCallKeyTest, HashesAreXXH3OfTheWholeRecord) {
    EXPECT_EQ(DrawCallKey().hash(), 0xAF60304232A17DF2ull);
    DrawCallKey key;
    key.tmemHashes[0] = 0x0123456789ABCDEFull;
    key.combineL = 0xFC121824;
    key.combineH = 0xFF33FFFF;
    key.otherModeL = 0x00552078;
    key.otherModeH = 0x00102C10;
    key.geometryMode = 0x00220405;
    EXPECT_EQ(key.hash(), 0xDA312FCFDAFAF3F7ull);
}

// Slot i belongs to the tile at tileIndex + i, and a skipped tile leaves a hole rather than moving
// later ones forward. With tileIndex 1, slot 0 takes A, slot 1 meets the copy, slot 2 the zero
// hash and slot 3 takes B. The list holds five tiles, so slots 4 and 5 would read entries 5 and 6
// and must stay zero.
TEST(DrawCallKeyTest, TileSlotsFollowTileIndicesAndSkipCopiesAndMissingTiles) {
    Workload workload;
    DrawCallTile tile;
    auto& tiles = workload.drawData.callTiles;
    tiles.clear();
    tiles.push_back({}); // another call's tile
    tile.hash = A;
    tiles.push_back(tile);
    tile.hash = 0x77;
    tile.tileCopyUsed = 1; // a framebuffer copy: its id is no texture hash
    tiles.push_back(tile);
    tile.hash = 0;
    tile.tileCopyUsed = 0;
    tiles.push_back(tile);
    tile.hash = B;
    tiles.push_back(tile);

    DrawCall call;
    call.ccL = 1;
    call.ccH = 2;
    call.omL = 3;
    call.omH = 4;
    call.geometryMode = 5;
    call.tileIndex = 1;
    call.tileCount = 6; // two beyond the list
    const DrawCallKey key(call, workload);
    const uint64_t expected[8] = {A, 0, 0, B, 0, 0, 0, 0};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(key.tmemHashes[i], expected[i]) << i;
    }
    EXPECT_EQ(key.combineL, 1u);
    EXPECT_EQ(key.geometryMode, 5u);
    // The hash covers the whole record, so this field needs a fixed value too; otherwise equal
    // calls could land under different cache entries.
    EXPECT_EQ(key.zero, 0u);
}

TEST(DrawCallMatchTest, EachSelectedTestDecides) {
    // Bits of the attribute mask, each switching on one comparison. The first row uses 0x1, which
    // is none of these four, and so matches a key that disagrees on both combine words.
    const uint64_t texture = 0x100, combine = 0x80, otherMode = 0x200, geometry = 0x800;
    struct Case {
        const char* name;
        PresetDrawCall preset;
        DrawCallKey key;
        bool matches;
    };
    DrawCallKey combineKey;
    combineKey.combineL = 1;
    combineKey.combineH = 2;
    // The combine test passes when either word agrees. Here the low word is 9 against 1 but the
    // high word is 2 on both sides, so the preset still matches; it fails once both words are 9.
    DrawCallKey onlyH = combineKey;
    onlyH.combineL = 9;
    DrawCallKey neither = combineKey;
    neither.combineL = 9;
    neither.combineH = 9;
    DrawCallKey modes;
    modes.otherModeL = 0x30;
    DrawCallKey otherModes = modes;
    otherModes.otherModeL = 0x3F;
    otherModes.otherModeH = 0xFFFF;
    // Other mode is compared under the field mask 0x30. The call's 0x3F and the preset's 0x30 both
    // reduce to 0x30 and match, while 0x1F reduces to 0x10 and does not. The differing high word
    // has no influence, since no mask is set for it.
    PresetDrawCall zMask = presetWith(otherMode, modes);
    zMask.mask.otherModeL = 0x30;
    DrawCallKey zDiffers = otherModes;
    zDiffers.otherModeL = 0x1F;
    PresetDrawCall geometryMask = presetWith(geometry);
    geometryMask.mask.geometryMode = 0x4;
    DrawCallKey geometryKey;
    geometryKey.geometryMode = 0x4;
    // In the texture rows, sharing a hash is not enough: a preset with A alone rejects a call that
    // has A in its second slot, whether B or nothing comes before it. Slot order does not matter
    // when both sides hold A and B, and two keys without textures agree.
    const Case cases[] = {
        {"no test selected", presetWith(0x1), neither, true},
        {"combine: H alone agrees", presetWith(combine, combineKey), onlyH, true},
        {"combine: neither agrees", presetWith(combine, combineKey), neither, false},
        {"other mode: unmasked bits differ", presetWith(otherMode, modes), otherModes, true},
        {"other mode: Z bits agree", zMask, otherModes, true},
        {"other mode: a Z bit differs", zMask, zDiffers, false},
        {"geometry mode: masked bit differs", geometryMask, geometryKey, false},
        {"texture: [A] against [B, A]", presetWith(texture, keyWithHashes({A})), keyWithHashes({B, A}), false},
        {"texture: [A, B] against [B, A]", presetWith(texture, keyWithHashes({A, B})), keyWithHashes({B, A}), true},
        {"texture: [A] against [0, A]", presetWith(texture, keyWithHashes({A})), keyWithHashes({0, A}), false},
        {"texture: none against none", presetWith(texture), DrawCallKey(), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drawCallPresetMatches(c.preset, c.key), c.matches) << c.name;
    }
}

// googletest builds a new fixture for each test, so the library's matcher starts with empty caches
// every time. Tests that check how often presets are evaluated depend on that.
class MatcherTest : public testing::Test {
protected:
    // The exponent doubles as a tag by which a test recognises the material in an answer. Its bit
    // in enabledAttributes marks the value as one the material sets.
    void addMaterial(const std::string& name, float exponent) {
        PresetMaterial m;
        m.enabled = true;
        m.description.specularExponent = exponent;
        m.description.enabledAttributes = 1u << MaterialDescription::SpecularExponent;
        library.materials[name] = m;
    }
    // Writes straight into the matcher's map, which does not drop answers already cached. Add
    // presets before the first match of a key, or that key keeps its old answer.
    void addPreset(const std::string& name, const std::string& material, uint64_t attribute = 0,
                   const DrawCallKey& key = {}) {
        PresetDrawCall p = presetWith(attribute, key);
        p.materialPresetName = material;
        library.matcher.presets[name] = p;
    }

    PresetLibrary library;
};

// An empty answer has to be remembered like any other, or a scene without presets would repeat the
// search for each call. The at() throws if the key was not recorded.
TEST_F(MatcherTest, WithoutPresetsEveryKeyIsEvaluatedOnceToNothing) {
    const DrawCallKey key = keyWithHashes({A});
    EXPECT_TRUE(matchDrawCallPresets(library.matcher, key, library.materials).empty());
    EXPECT_TRUE(library.matcher.evaluatedKeys.at(key.hash()));
}

TEST_F(MatcherTest, ManyCallsOverThreeKeysEvaluateThePresetsThreeTimes) {
    addMaterial("m", 2.0f);
    // The name sorts first, so its match test runs once for every evaluation.
    addPreset("a", "m", 0x80);
    // The keys differ in their first texture slot alone, and the preset compares combine words, so
    // it matches all three while each still gets its own cache entry.
    const DrawCallKey keys[3] = {keyWithHashes({1}), keyWithHashes({2}), keyWithHashes({3})};
    size_t answers = 0;
    // Calls 0 to 2 evaluate one key each, then the presets are cleared. The other 997 calls can
    // find a match only in the cache, so a total of 1000 answers proves that no key was evaluated
    // again.
    for (int i = 0; i < 1000; i++) {
        answers += matchDrawCallPresets(library.matcher, keys[i % 3], library.materials).size();
        if (i == 2) {
            // The presets changed after every key was evaluated: the cached answers stand.
            library.matcher.presets.clear();
        }
    }
    EXPECT_EQ(answers, 1000u);
    EXPECT_EQ(library.matcher.evaluatedKeys.size(), 3u);
    EXPECT_EQ(library.matcher.materials.size(), 1u) << "copied once, on first use";
}

TEST_F(MatcherTest, MatchesComeInNameOrderOnePerPresetAndSkipDisabledOrUnknown) {
    addMaterial("shared", 2.0f);
    addMaterial("other", 3.0f);
    addPreset("b", "shared");
    addPreset("a", "shared");
    addPreset("c", "other");
    addPreset("d", "missing");
    addPreset("e", "other");
    library.matcher.presets["e"].enabled = false;
    // Presets a, b and c give one entry each; d names a material that does not exist and e is
    // disabled, so both drop out. An entry is an index into the matcher's own material copies, not
    // into the library's map.
    const auto answer = matchDrawCallPresets(library.matcher, DrawCallKey(), library.materials);
    ASSERT_EQ(answer.size(), 3u);
    // Both presets name the same material and share one copy, which is why three matches leave two
    // materials in the matcher.
    EXPECT_EQ(answer[0], answer[1]);
    EXPECT_EQ(library.matcher.materials[answer[2]].description.specularExponent, 3.0f);
    EXPECT_EQ(library.matcher.materials.size(), 2u);

    // The library hands the same answer out as materials.
    std::vector<const PresetMaterial*> out;
    library.matchDrawCallPresets(DrawCallKey(), out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0]->description.specularExponent, 2.0f);
}

TEST(PresetInventoryTest, BeginningAPresetTakesTheKeyWithAFullMask) {
    PresetInventory inventory;
    EXPECT_STREQ(inventory.windowTitle, "Draw call library");
    EXPECT_STREQ(inventory.newPresetLabel, "New preset name");
    EXPECT_TRUE(inventory.workingPreset.enabled);
    // The name and the cleared mask are set beforehand so that the checks can tell what
    // beginNewPreset writes: it replaces the key and the masks and leaves the material name alone.
    // A full mask makes the new preset start with every attribute selected.
    inventory.workingPreset.materialPresetName = "kept";
    inventory.workingPreset.mask.attribute = 0;
    inventory.beginNewPreset(keyWithHashes({A}));
    EXPECT_EQ(inventory.workingPreset.key.tmemHashes[0], A);
    EXPECT_EQ(inventory.workingPreset.mask.attribute, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(inventory.workingPreset.mask.geometryMode, 0xFFFFFFFFu);
    EXPECT_TRUE(inventory.newPresetRequested);
    EXPECT_EQ(inventory.workingPreset.materialPresetName, "kept");
}

// Keeps the closed workload readable after the full sync begins the next one.
class TwoSlotQueue : public WorkloadQueueInterface {
public:
    // The cursor flips between 0 and 1 on each advance, so a closed workload sits in slot cursor ^
    // 1. It stays readable until the following sync makes that slot current again.
    Workload slots[2];
    int cursor = 0;
    Workload& currentWorkloadSlot() override { return slots[cursor]; }
    // No other thread consumes these workloads, so marking one ready and waiting for one have
    // nothing to do; a wait that really blocked would hang the test.
    void markWorkloadReady(Workload&) override {}
    void advanceToNextWorkload() override { cursor ^= 1; }
    void waitForWorkloadId(uint64_t) override {}
};

// The workload close, through a State and the real library.
class PresetApplicationTest : public prism_testing::StateTest {
protected:
    // The members exist before this body runs, so their addresses can be handed over here. The
    // State works on this same library, so presets a test adds later take effect at its next sync.
    PresetApplicationTest() {
        State::External ext;
        ext.workloadQueue = &queue;
        state->setup(ext);
        state->setPresetLibrary(&library);
    }

    // One rectangle draw call with this other mode and colours, then a full sync.
    const Workload& closeOneCall(uint32_t otherModeLow, uint32_t prim = 0xFFFFFFFF, uint32_t env = 0xFFFFFFFF) {
        // Order matters: the colour image and colours are set first, checkFramebufferPair opens
        // the pair for that image, and only then is the draw state captured. The triangle is
        // counted by hand because no geometry is submitted.
        rdp().setColorImage(0, 2, 320, 0x10000);
        rdp().setOtherMode(0, otherModeLow);
        rdp().setPrimColor(0, 0, prim);
        rdp().setEnvColor(env);
        rdp().checkFramebufferPair();
        state->captureDrawState();
        state->drawCall.triangleCount++;
        state->flush();
        state->fullSync();
        // The full sync has advanced the cursor, so the closed workload is in the other slot. Read
        // the reference before closing another call.
        return queue.slots[queue.cursor ^ 1];
    }

    TwoSlotQueue queue;
    PresetLibrary library;
};

TEST_F(PresetApplicationTest, DefaultsFollowTheDepthMode) {
    struct Case {
        uint32_t otherModeLow;
        float decalBias;
        float selfLight;
        uint32_t groupMask;
    };
    // No preset is loaded, so these are the values a call gets by itself. The bias follows the
    // 0x0C00 bits, with or without 0x30 set. Only the row with none of these bits lights itself,
    // and its group mask of 0 keeps it out of the light groups; 0x10 alone is enough to be lit
    // normally.
    for (const Case& c : {Case{0x0C30, 0.02f, 0.0f, 0xFFFFFFFF}, Case{0x0C00, 0.02f, 0.0f, 0xFFFFFFFF},
                          Case{0x0000, 0.0f, 1.0f, 0}, Case{0x0010, 0.0f, 0.0f, 0xFFFFFFFF}}) {
        SCOPED_TRACE(c.otherModeLow);
        const Workload& w = closeOneCall(c.otherModeLow);
        ASSERT_EQ(w.materials.size(), 1u);
        const MaterialDescription& m = w.materials[0];
        EXPECT_EQ(m.depthDecalBias, c.decalBias);
        EXPECT_EQ(m.depthOrderBias, c.decalBias);
        EXPECT_EQ(m.selfLight.y, c.selfLight);
        EXPECT_EQ(m.lightGroupMaskBits, c.groupMask);
        EXPECT_EQ(m.uvDetailScale, 1.0f);
        EXPECT_EQ(m.specularExponent, 5.0f);
        EXPECT_EQ(m.rspLightDiffuseMix, 0.0f);
    }
}

TEST_F(PresetApplicationTest, LaterPresetsWinAndLightsFollowTintedAtTheOrigin) {
    PresetMaterial first;
    first.description.specularExponent = 2.0f;
    first.description.enabledAttributes = 1u << MaterialDescription::SpecularExponent;
    // The copy keeps the exponent's enabled bit, so both materials set the same attribute. Presets
    // apply in name order, a before b, and the exponent ends at 3 instead of 2.
    PresetMaterial second = first;
    second.description.specularExponent = 3.0f;
    second.lightPresetName = "lamps";
    second.lightScale = 2.0f;
    second.interpolationEnabled = false;
    library.materials["m1"] = first;
    library.materials["m2"] = second;
    PresetDrawCall a = presetWith(0);
    a.materialPresetName = "m1";
    PresetDrawCall b = presetWith(0);
    b.materialPresetName = "m2";
    library.matcher.presets["a"] = a;
    library.matcher.presets["b"] = b;
    PresetLights lamps;
    lamps.enabled = false; // named by a material, its enabled lights still follow
    lamps.lights["on"].enabled = true;
    lamps.lights["on"].description.position = {1.0f, 2.0f, 3.0f};
    lamps.lights["off"].enabled = false;
    library.lights["lamps"] = lamps;

    const Workload& w = closeOneCall(0x30);
    ASSERT_EQ(w.materials.size(), 1u);
    EXPECT_EQ(w.materials[0].specularExponent, 3.0f);
    EXPECT_EQ(w.fbPairs[0].projections[0].drawCalls[0].interpolationEnabled, 0);
    ASSERT_EQ(w.lights.size(), 1u);
    // The light scale multiplies the position, (1, 2, 3) times 2 giving (2, 4, 6), and also the
    // radius, where the default 500 becomes 1000.
    EXPECT_EQ(w.lights[0].position.x, 2.0f) << "a rectangle call adds no translation";
    EXPECT_EQ(w.lights[0].position.z, 6.0f);
    EXPECT_EQ(w.lights[0].attenuationRadius, 1000.0f);
}

TEST(PresetLightPlacementTest, OnlyTransformedCallsWithAModelMatrixInRangeMoveTheirLights) {
    PresetLibrary library;
    PresetMaterial material;
    material.lightPresetName = "lamps";
    library.materials["m"] = material;
    library.matcher.presets["a"] = presetWith(0);
    library.lights["lamps"].lights["on"].enabled = true;
    library.lights["lamps"].lights["on"].description.position = {1.0f, 0.0f, 0.0f};

    struct Case {
        int32_t type;
        uint16_t modelIndex;
        float x;
    };
    for (const Case& c : {Case{Projection::Perspective, 1, 11.0f}, Case{Projection::Orthographic, 1, 11.0f},
                          Case{Projection::Perspective, 7, 1.0f}, Case{Projection::Rectangle, 1, 1.0f},
                          Case{Projection::Triangle, 1, 1.0f}}) {
        SCOPED_TRACE(c.type);
        Workload workload;
        // The translation sits in the fourth row, so a light at x = 1 ends at 11 when transform 1
        // applies. Index 7 lies outside the two transforms and leaves it at 1, as do rectangle and
        // triangle projections even with a valid index.
        float4x4 moved = float4x4::identity();
        moved.m[3][0] = 10.0f;
        workload.drawData.worldTransforms = {float4x4::identity(), moved};
        workload.addFramebufferPair(0x1000, 0, 2, 320, 0);
        workload.currentFramebufferPair().addProjection(0, c.type);
        DrawCall call;
        call.maxWorldMatrix = c.modelIndex;
        workload.currentFramebufferPair().addDrawCall(call);
        applyDrawCallPresets(library, workload, {});
        ASSERT_EQ(workload.lights.size(), 1u);
        EXPECT_EQ(workload.lights[0].position.x, c.x);
    }
}

TEST_F(PresetApplicationTest, TintsBlendTheLightTowardsTheCallsColours) {
    struct Case {
        float tint;
        float red; // of a white light under primitive colour red 0.5
    };
    for (const Case& c : {Case{0.0f, 1.0f}, Case{1.0f, 128.0f / 255.0f}, Case{0.5f, 0.5f * (1.0f + 128.0f / 255.0f)}}) {
        SCOPED_TRACE(c.tint);
        PresetMaterial m;
        m.lightPresetName = "lamps";
        m.lightPrimColorTint = c.tint;
        m.lightPrimAlphaAttenuation = c.tint;
        library.materials["m"] = m;
        // The matcher keeps answers and material copies per key, and the key is the same in each
        // round. Without this reset the second round would still use the first tint.
        library.matcher = {};
        library.matcher.presets["a"] = presetWith(0);
        PresetLights lamps;
        lamps.lights["on"].enabled = true;
        library.lights["lamps"] = lamps;
        const Workload& w = closeOneCall(0x30, 0x80FFFF80u); // red 0.5, alpha 0.5
        ASSERT_EQ(w.lights.size(), 1u);
        EXPECT_NEAR(w.lights[0].diffuseColor.x, c.red, 1e-6f);
        EXPECT_NEAR(w.lights[0].specularColor.x, 0.5f * c.red, 1e-6f);
        EXPECT_EQ(w.lights[0].diffuseColor.y, 1.0f);
        const float alpha = 128.0f / 255.0f;
        // The tint blends from no effect to the full colour or alpha. At tint 0.5, red is halfway
        // between 1 and 128/255, about 0.751, and the radius shrinks from 500 to about 375.5; at
        // tint 1 it is about 251.
        EXPECT_NEAR(w.lights[0].attenuationRadius, 500.0f * (1.0f + (alpha - 1.0f) * c.tint), 1e-3f);
    }
}

// Here no draw-call preset is involved: an enabled lights preset adds its enabled lights by
// itself. They come in name order, a before b although b was inserted first, and c is left out.
TEST_F(PresetApplicationTest, EnabledLightsPresetsLightTheWholeWorkloadUnchanged) {
    PresetLights lamps;
    lamps.enabled = true;
    lamps.lights["b"].enabled = true;
    lamps.lights["b"].description.pointRadius = 2.0f;
    lamps.lights["a"].enabled = true;
    lamps.lights["a"].description.pointRadius = 1.0f;
    lamps.lights["c"].enabled = false;
    library.lights["z"] = lamps;
    // The same lights under a disabled preset must add nothing, so the workload ends with two
    // lights and not four.
    PresetLights off = lamps;
    off.enabled = false;
    library.lights["y"] = off;
    const Workload& w = closeOneCall(0x30);
    ASSERT_EQ(w.lights.size(), 2u);
    EXPECT_EQ(w.lights[0].pointRadius, 1.0f);
    EXPECT_EQ(w.lights[1].pointRadius, 2.0f);
}

} // namespace
