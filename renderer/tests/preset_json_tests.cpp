// The presets' JSON form: round trips through text, defaults of absent members, the older forms,
// the guarded read that reports and keeps the preset whole, and the writer's refusals.
#include "prism/presets/presets.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Prism;
using nlohmann::json;

namespace {

// Goes through dumped text rather than handing the json object straight back, so number formatting
// and parsing are exercised too. The checks are EXPECT because ASSERT macros return without a
// value and cannot be used in a function that returns one.
template <typename Preset> Preset readBack(const Preset& preset) {
    json out;
    EXPECT_TRUE(writePresetJson(preset, out));
    Preset back;
    EXPECT_TRUE(readPresetJson(back, json::parse(out.dump()), "round trip"));
    return back;
}

// Stricter than ==: it tells -0.0 from 0.0 and also compares padding and reserved fields. It suits
// only plain data, since a string or map member would be compared by its internal pointers.
template <typename T> bool sameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TEST(PresetJsonTest, EveryKindSurvivesWriteDumpParseReadBitForBit) {
    PresetDrawCall call;
    call.enabled = true;
    // All 64 bits are set so that a detour through double, which holds 53 significant bits, would
    // show up as a changed hash.
    call.key.tmemHashes[0] = 0xFFFFFFFFFFFFFFFFull;
    call.key.tmemHashes[2] = 0x0123456789ABCDEFull;
    call.key.combineL = 0xFC121824;
    call.key.combineH = 0xFF33FFFF;
    call.key.otherModeL = 0x00552078;
    call.key.otherModeH = 0x00102C10;
    call.key.geometryMode = 0x00220405;
    call.mask = {0x30, 0xFFFFFFFF, 0x4, 0xFFFFFFFFFFFFFFFFull};
    call.materialPresetName = "glass";
    const PresetDrawCall callBack = readBack(call);
    EXPECT_TRUE(sameBytes(callBack.key, call.key));
    EXPECT_EQ(callBack.mask.otherModeL, call.mask.otherModeL);
    EXPECT_EQ(callBack.mask.otherModeH, call.mask.otherModeH);
    EXPECT_EQ(callBack.mask.geometryMode, call.mask.geometryMode);
    EXPECT_EQ(callBack.mask.attribute, call.mask.attribute);
    EXPECT_EQ(callBack.materialPresetName, "glass");
    EXPECT_TRUE(callBack.enabled);

    PresetMaterial material;
    material.description.specularExponent = 0.1f; // not exact in decimal
    // Each component is a separate hazard: a third has no finite decimal form, -0.0f would pass an
    // == check even if its sign were lost, and 1e-38f lies below the smallest normal float.
    material.description.selfLight = {1.0f / 3.0f, -0.0f, 1e-38f};
    material.description.diffuseColorMix = {0.2f, 0.4f, 0.6f, 0.8f};
    material.description.lightGroupMaskBits = 0xDEADBEEF;
    material.description.enabledAttributes = 0x7FFFF;
    material.lightPresetName = "lamps";
    material.lightEnvAlphaAttenuation = 0.7f;
    material.lightScale = 3.3f;
    material.interpolationEnabled = false;
    const PresetMaterial materialBack = readBack(material);
    EXPECT_TRUE(sameBytes(materialBack.description, material.description));
    EXPECT_EQ(materialBack.lightPresetName, "lamps");
    EXPECT_EQ(std::memcmp(&materialBack.lightEnvAlphaAttenuation, &material.lightEnvAlphaAttenuation, 4), 0);
    EXPECT_EQ(materialBack.lightScale, 3.3f);
    EXPECT_FALSE(materialBack.interpolationEnabled);

    PresetLights lights;
    lights.lights["a"].description.position = {0.1f, 0.2f, 0.3f};
    // The top bit is set together with the lowest one, so a trip through a signed 32-bit value or
    // a float would be noticed.
    lights.lights["a"].description.groupBits = 0x80000001;
    lights.lights["b"].enabled = true;
    lights.lights["b"].description.flickerIntensity = 2.5e-7f;
    const PresetLights lightsBack = readBack(lights);
    ASSERT_EQ(lightsBack.lights.size(), 2u);
    EXPECT_TRUE(sameBytes(lightsBack.lights.at("a").description, lights.lights.at("a").description));
    EXPECT_TRUE(sameBytes(lightsBack.lights.at("b").description, lights.lights.at("b").description));
    EXPECT_TRUE(lightsBack.lights.at("b").enabled);

    PresetScene scene;
    scene.tonemapWhite = 1.0f / 7.0f;
    const PresetScene sceneBack = readBack(scene);
    EXPECT_EQ(sceneBack.tonemapWhite, scene.tonemapWhite);
    // The constructed exposure must really be written out: a scene read without that member gets
    // 0, not 0.35, as the test of reading defaults shows.
    EXPECT_EQ(sceneBack.tonemapExposure, 0.35f);
    EXPECT_EQ(sceneBack.eyeLightSpecularColor.x, 0.004f);
}

// Reading always settles all eight slots. Extra hashes are dropped, so ten entries keep the first
// eight, and missing ones become 0, so three entries leave five zeros.
TEST(PresetJsonTest, KeysAlwaysWriteEightHashesAndReadAtMostEight) {
    DrawCallKey key;
    key.tmemHashes[0] = 7;
    const json written = toJsonDrawCallKey(key);
    ASSERT_EQ(written.at("tmemHashes").size(), 8u);
    EXPECT_EQ(written.at("tmemHashes")[7], 0u);

    struct Case {
        const char* text;
        uint64_t slots[8];
    };
    // In the fourth case the presence of textureHashes, even as an empty array, overrides
    // tmemHashes and fills every slot with ones. With neither member every slot is 0.
    const Case cases[] = {
        {R"({"tmemHashes": [1,2,3,4,5,6,7,8,9,10]})", {1, 2, 3, 4, 5, 6, 7, 8}},
        {R"({"tmemHashes": [1,2,3]})", {1, 2, 3, 0, 0, 0, 0, 0}},
        {R"({"tmemHashes": [18446744073709551615]})", {0xFFFFFFFFFFFFFFFFull, 0, 0, 0, 0, 0, 0, 0}},
        {R"({"textureHashes": [], "tmemHashes": [1, 2]})", {~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull}},
        {R"({})", {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DrawCallKey read;
        // Stale values are planted so that the reader has to overwrite slots the text does not
        // mention, and the zero field as well, instead of relying on a freshly built key.
        read.tmemHashes[7] = 99;
        read.zero = 5;
        fromJsonDrawCallKey(json::parse(c.text), read);
        for (int i = 0; i < 8; i++) {
            EXPECT_EQ(read.tmemHashes[i], c.slots[i]) << "slot " << i;
        }
        EXPECT_EQ(read.zero, 0u);
    }

    // The single 64-bit combine value wins over the separate halves: 4294967298 is 2^32 + 2, so
    // the low word gives combineL 2 and the high word combineH 1, while 5 and 6 are ignored.
    DrawCallKey combined;
    fromJsonDrawCallKey(json::parse(R"({"combine": 4294967298, "combineL": 5, "combineH": 6})"), combined);
    EXPECT_EQ(combined.combineL, 2u);
    EXPECT_EQ(combined.combineH, 1u);
}

// A filter member replaces both key and mask: the mask's attribute of 1 in the first case is
// ignored. enabledAttributes becomes the attribute mask, widened as a signed 32-bit number, so
// 2048 stays 0x800 but 4294967295 is -1 and fills all 64 bits. The other three mask words compare
// every bit.
TEST(PresetJsonTest, TheOlderFilterFormComparesWholeWordsWithASignExtendedAttributeSet) {
    struct Case {
        const char* text;
        uint64_t attribute;
    };
    for (const Case& c :
         {Case{R"({"filter": {"enabledAttributes": 2048, "combineH": 3}, "mask": {"attribute": 1}})", 0x800},
          Case{R"({"filter": {"enabledAttributes": 4294967295}})", 0xFFFFFFFFFFFFFFFFull}}) {
        SCOPED_TRACE(c.text);
        PresetDrawCall preset;
        ASSERT_TRUE(readPresetJson(preset, json::parse(c.text), "test"));
        EXPECT_EQ(preset.mask.attribute, c.attribute);
        EXPECT_EQ(preset.mask.otherModeL, 0xFFFFFFFFu);
        EXPECT_EQ(preset.mask.otherModeH, 0xFFFFFFFFu);
        EXPECT_EQ(preset.mask.geometryMode, 0xFFFFFFFFu);
    }
    // The values to compare come from the filter too, so combineH 3 ends up in the key.
    PresetDrawCall preset;
    ASSERT_TRUE(readPresetJson(preset, json::parse(R"({"filter": {"combineH": 3}})"), "test"));
    EXPECT_EQ(preset.key.combineH, 3u);
}

// An absent member is overwritten with its reading default instead of keeping what the object
// held. The fields are given other values first to prove it: uvDetailScale goes from 9 to 0.
// Leaving a member out of a file is therefore a change of value, not a way to preserve one.
TEST(PresetJsonTest, AbsentMembersTakeTheReadingDefaults) {
    MaterialDescription description;
    description.uvDetailScale = 9.0f;
    description.reserved = 0x1234; // not part of the form: left alone
    fromJsonMaterialDescription(json::object(), description);
    EXPECT_EQ(description.specularColor.x, 1.0f);
    EXPECT_EQ(description.specularColor.z, 1.0f);
    EXPECT_EQ(description.specularExponent, 1.0f);
    EXPECT_EQ(description.solidAlphaMultiplier, 1.0f);
    EXPECT_EQ(description.shadowAlphaMultiplier, 1.0f);
    EXPECT_EQ(description.uvDetailScale, 0.0f);
    EXPECT_EQ(description.reflectionFresnelFactor, 0.0f);
    EXPECT_EQ(description.shadowRayBias, 0.0f);
    EXPECT_EQ(description.lightGroupMaskBits, 0u);
    EXPECT_EQ(description.diffuseColorMix.w, 0.0f);
    EXPECT_EQ(description.enabledAttributes, 0u);
    EXPECT_EQ(description.reserved, 0x1234u);

    // The defaults are not all zero: an empty object gives a light pointing down with direction.y
    // -10, an attenuation radius of 500 and group bit 0 set.
    LightDescription light;
    light.position = {4.0f, 4.0f, 4.0f};
    fromJsonLightDescription(json::object(), light);
    EXPECT_EQ(light.position.x, 0.0f);
    EXPECT_EQ(light.direction.y, -10.0f);
    EXPECT_EQ(light.direction.x, 0.0f);
    EXPECT_EQ(light.attenuationRadius, 500.0f);
    EXPECT_EQ(light.pointRadius, 5.0f);
    EXPECT_EQ(light.spotFalloffCosine, 1.0f);
    EXPECT_EQ(light.spotMaxCosine, 1.0f);
    EXPECT_EQ(light.diffuseColor.y, 1.0f);
    EXPECT_EQ(light.specularColor.z, 0.5f);
    EXPECT_EQ(light.shadowOffset, 5.0f);
    EXPECT_EQ(light.attenuationExponent, 1.0f);
    EXPECT_EQ(light.flickerIntensity, 0.0f);
    EXPECT_EQ(light.groupBits, 1u);

    // Reading defaults differ from constructed ones: a new scene has an exposure of 0.35, yet
    // reading text without that member leaves 0.
    PresetScene scene; // constructed with the renderer's defaults
    ASSERT_TRUE(readPresetJson(scene, json::parse(R"({"enabled": true})"), "test"));
    EXPECT_TRUE(scene.estimateAmbientLight);
    EXPECT_EQ(scene.ambientLightIntensity, 0.03f);
    EXPECT_EQ(scene.tonemapExposure, 0.0f);
    EXPECT_EQ(scene.lumaUpdateTime, 0.0f);
    EXPECT_EQ(scene.ambientBaseColor.x, 0.0f);
    // A scene accepts an empty object, unlike a material, which needs its description, or a light
    // preset, which needs its lights member.
    PresetScene fromEmpty;
    ASSERT_TRUE(readPresetJson(fromEmpty, json::object(), "test"));
    EXPECT_EQ(fromEmpty.tonemapExposure, 0.0f);
    EXPECT_FALSE(fromEmpty.enabled);
}

// Calling readJson directly can leave a half-read preset: enabled is stored before the missing
// description stops the read, while the name and scale after it stay untouched. Callers that need
// all or nothing must go through readPresetJson.
TEST(PresetJsonTest, AMaterialWithoutDescriptionReadsNothingElse) {
    PresetMaterial material;
    material.lightPresetName = "kept";
    material.lightScale = 4.0f;
    EXPECT_FALSE(material.readJson(json::parse(R"({"enabled": true, "lightPresetName": "x", "lightScale": 2})")));
    EXPECT_TRUE(material.enabled);
    EXPECT_EQ(material.lightPresetName, "kept");
    EXPECT_EQ(material.lightScale, 4.0f);
    // Through the guarded read the refusal commits nothing at all.
    PresetMaterial guarded;
    EXPECT_FALSE(readPresetJson(guarded, json::parse(R"({"enabled": true})"), "test"));
    EXPECT_FALSE(guarded.enabled);
}

// Reading adds to the map instead of replacing it. The entry "kept" is not in the text and
// survives, an entry with an empty name is skipped without failing the read, and of two entries
// with the same name the later wins, giving twin a radius of 2 and enabled true. Two entries
// remain.
TEST(PresetJsonTest, LightEntriesMergeByNameAndAnEmptyPresetRoundTrips) {
    PresetLights lights;
    lights.lights["kept"].enabled = true;
    const json text = json::parse(R"({"lights": [
        {"name": "twin", "description": {"pointRadius": 1}, "enabled": false},
        {"name": "", "description": {}, "enabled": true},
        {"name": "twin", "description": {"pointRadius": 2}, "enabled": true}]})");
    ASSERT_TRUE(readPresetJson(lights, text, "test"));
    ASSERT_EQ(lights.lights.size(), 2u);
    EXPECT_EQ(lights.lights.at("twin").description.pointRadius, 2.0f);
    EXPECT_TRUE(lights.lights.at("twin").enabled);
    EXPECT_TRUE(lights.lights.at("kept").enabled);

    // An empty preset still writes its empty array. Without that member the reader would refuse
    // the text, as the last check shows.
    PresetLights empty;
    empty.enabled = true;
    json out;
    ASSERT_TRUE(writePresetJson(empty, out));
    EXPECT_EQ(out, json::parse(R"({"enabled": true, "lights": []})"));
    PresetLights back;
    EXPECT_TRUE(readPresetJson(back, out, "test"));
    EXPECT_TRUE(back.enabled);
    EXPECT_FALSE(readPresetJson(back, json::parse(R"({"enabled": false})"), "test")) << "no lights member";
}

// Three of the cases set enabled to true before the faulty member, so a reader working directly on
// the caller's preset would leave that switch on. Finding it still false shows that nothing is
// committed until the whole read has succeeded.
TEST(PresetJsonTest, AFailedReadReportsOneLineAndLeavesThePresetWhole) {
    struct Case {
        const char* text;
    };
    const Case cases[] = {
        {R"([1, 2])"},                                                      // not an object
        {R"({"enabled": 1})"},                                              // wrong type
        {R"({"enabled": true, "description": {"specularColor": [1, 2]}})"}, // too short
        {R"({"enabled": true, "description": {"selfLight": "bright"}})"},
        {R"({"enabled": true, "description": {"specularExponent": "x"}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PresetMaterial material;
        // Values other than the defaults are set first, so both a partial read and a reset to a
        // fresh preset would be caught.
        material.lightScale = 4.0f;
        material.description.specularExponent = 7.0f;
        // The capture must be closed by GetCapturedStderr before the next pass, because gtest
        // allows only one stderr capture at a time.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(readPresetJson(material, json::parse(c.text), "material \"m\""));
        const std::string err = testing::internal::GetCapturedStderr();
        // Searching backwards from position 0 can match only at the very start, so this checks the
        // prefix, including the caller's label, which tells the reader of the log which preset
        // failed.
        EXPECT_EQ(err.rfind("[prism][presets] material \"m\" was not read: ", 0), 0u) << err;
        // The whole report has to fit on one line, whatever text the underlying error carries.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
        EXPECT_FALSE(material.enabled);
        EXPECT_EQ(material.lightScale, 4.0f);
        EXPECT_EQ(material.description.specularExponent, 7.0f);
    }
    // Numbers outside their field's range: an integer raises, a float becomes an infinity that
    // is then refused by the writer.
    PresetDrawCall call;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(readPresetJson(call, json::parse(R"({"key": {"combineL": 1e300}})"), "call"));
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    PresetMaterial huge;
    // -1e39 fits a double, so the parser takes it, but it lies beyond the float limit of about
    // 3.4e38 and narrows to minus infinity. The empty description is needed for the material to be
    // accepted at all.
    ASSERT_TRUE(readPresetJson(huge, json::parse(R"({"description": {}, "lightScale": -1e39})"), "material"));
    EXPECT_TRUE(std::isinf(huge.lightScale));
    json out;
    // The infinity is caught only here: a preset that was read successfully is not necessarily one
    // that can be written back.
    EXPECT_FALSE(writePresetJson(huge, out));

    // Light entries must carry a name, a description and a switch.
    for (const char* text : {R"({"lights": {"a": 1}})", R"({"lights": [3]})", R"({"lights": [{"name": "a"}]})",
                             R"({"lights": [{"description": {}, "enabled": true}]})"}) {
        SCOPED_TRACE(text);
        PresetLights lights;
        // The entry already present shows that one malformed light refuses the whole list and
        // leaves the map as it was. A missing name is an error, unlike the empty name that is
        // merely skipped.
        lights.lights["kept"] = {};
        testing::internal::CaptureStderr();
        EXPECT_FALSE(readPresetJson(lights, json::parse(text), "lights"));
        EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
        EXPECT_EQ(lights.lights.size(), 1u);
    }
}

// JSON has no NaN or infinity, and nlohmann dumps both as null, which would not read back as a
// number. The writer therefore checks the values before it touches the target.
TEST(PresetJsonTest, PresetsHoldingNaNOrInfinityAreNotWritten) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (float v : bad) {
        // The target starts with an unrelated member, so a writer that added even one key before
        // refusing, or cleared the object, would fail the comparison at the end of the loop.
        json target = json::parse(R"({"other": 1})");
        PresetMaterial material;
        // The bad value sits in the last component of a vector, so a check covering only scalars
        // or the first three components would miss it.
        material.description.diffuseColorMix.w = v;
        EXPECT_FALSE(writePresetJson(material, target));
        PresetLights lights;
        lights.lights["l"].description.position.y = v;
        EXPECT_FALSE(writePresetJson(lights, target));
        PresetScene scene;
        scene.tonemapBlack = v;
        EXPECT_FALSE(writePresetJson(scene, target));
        EXPECT_EQ(target, json::parse(R"({"other": 1})")) << "nothing written";
    }
    // Writers add their members and keep the others.
    json target = json::parse(R"({"other": 1})");
    PresetDrawCall call;
    // Writing merges into an existing object, so a caller can keep its own members beside the
    // preset's. A default draw call writes its switch as false and an attribute mask of 0 rather
    // than omitting them.
    ASSERT_TRUE(writePresetJson(call, target));
    EXPECT_EQ(target.at("other"), 1);
    EXPECT_EQ(target.at("enabled"), false);
    EXPECT_EQ(target.at("mask").at("attribute"), 0u);
}

} // namespace
