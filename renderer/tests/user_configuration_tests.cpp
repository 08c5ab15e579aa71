// The user configuration: validation ranges and the "prism.json" format.
#include "prism/user_configuration.h"

#include <gtest/gtest.h>

#include <sstream>

using Prism::UserConfiguration;
using UC = UserConfiguration;

namespace {

UserConfiguration load(const std::string& text, bool* ok = nullptr) {
    UserConfiguration c;
    std::istringstream in(text);
    const bool result = c.readConfiguration(in);
    if (ok != nullptr) {
        *ok = result;
    }
    return c;
}

} // namespace

TEST(UserConfiguration, DefaultsAndSampleCounts) {
    UserConfiguration c;
    EXPECT_EQ(c.graphicsAPI, UC::GraphicsAPI::Automatic);
    EXPECT_EQ(c.aspectTarget, 1.7777777910232544);
    EXPECT_EQ(c.msaaSampleCount(), 1u);
    c.antialiasing = UC::Antialiasing::MSAA8X;
    EXPECT_EQ(c.msaaSampleCount(), 8u);
    c.antialiasing = static_cast<UC::Antialiasing>(7);
    EXPECT_EQ(c.msaaSampleCount(), 1u);
    EXPECT_FALSE(UC::isGraphicsAPISupported(UC::GraphicsAPI::Metal));
    EXPECT_TRUE(UC::isGraphicsAPISupported(UC::GraphicsAPI::Vulkan));
    EXPECT_EQ(UC::resolveGraphicsAPI(UC::GraphicsAPI::Automatic), UC::GraphicsAPI::Vulkan);
    EXPECT_EQ(UC::resolveGraphicsAPI(UC::GraphicsAPI::Metal), UC::GraphicsAPI::Metal);
}

TEST(UserConfiguration, ValidationClamps) {
    struct Case {
        const char* json;
        void (*check)(const UserConfiguration&);
    } cases[] = {
        {R"({"graphicsAPI":"Metal"})", [](const UC& c) { EXPECT_EQ(c.graphicsAPI, UC::GraphicsAPI::Automatic); }},
        {R"({"graphicsAPI":"metal"})", [](const UC& c) { EXPECT_EQ(c.graphicsAPI, UC::GraphicsAPI::D3D12); }},
        {R"({"upscale2D":"All"})", [](const UC& c) { EXPECT_EQ(c.upscale2D, UC::Upscale2D::All); }},
        {R"({"resolutionMultiplier":100})", [](const UC& c) { EXPECT_EQ(c.resolutionMultiplier, 32.0); }},
        {R"({"resolutionMultiplier":-1})", [](const UC& c) { EXPECT_EQ(c.resolutionMultiplier, 0.0); }},
        {R"({"downsampleMultiplier":0})", [](const UC& c) { EXPECT_EQ(c.downsampleMultiplier, 1); }},
        {R"({"refreshRateTarget":5})", [](const UC& c) { EXPECT_EQ(c.refreshRateTarget, 10); }},
        {R"({"refreshRateTarget":5000})", [](const UC& c) { EXPECT_EQ(c.refreshRateTarget, 1000); }},
        {R"({"refreshRateTarget":1e300})", [](const UC& c) { EXPECT_EQ(c.refreshRateTarget, 1000); }},
        {R"({"displayBuffering":7})", [](const UC& c) { EXPECT_EQ(c.displayBuffering, 1); }},
        {R"({"displayBuffering":-3})", [](const UC& c) { EXPECT_EQ(c.displayBuffering, 0); }},
        {R"({"aspectTarget":0})", [](const UC& c) { EXPECT_EQ(c.aspectTarget, 0.10000000149011612); }},
        {R"({"antialiasing":3})", [](const UC& c) { EXPECT_EQ(c.antialiasing, UC::Antialiasing::None); }},
    };
    for (const Case& k : cases) {
        bool ok = false;
        UserConfiguration c = load(std::string(R"({"configuration":)") + k.json + "}", &ok);
        EXPECT_TRUE(ok) << k.json;
        c.validate();
        k.check(c);
    }
}

TEST(UserConfiguration, TypeAndSyntaxErrorsFallBackToDefaults) {
    const char* broken[] = {
        R"({"configuration":{"resolutionMultiplier":"3", "developerMode":true}})",
        R"({"configuration":{"developerMode":1}})",
        R"({"configuration":[]})",
        R"([1, 2])",
        R"({"configuration":{)",
        "",
    };
    for (const char* text : broken) {
        testing::internal::CaptureStderr();
        bool ok = true;
        const UserConfiguration c = load(text, &ok);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << text;
        EXPECT_EQ(c, UserConfiguration()) << text;
        EXPECT_EQ(err.rfind("JSON parsing error: ", 0), 0u) << err;
    }
}

TEST(UserConfiguration, MissingKeysKeepDefaults) {
    bool ok = false;
    EXPECT_EQ(load("{}", &ok), UserConfiguration());
    EXPECT_TRUE(ok);
    EXPECT_EQ(load(R"({"other":1})", &ok), UserConfiguration());
    EXPECT_TRUE(ok);
}

TEST(UserConfiguration, WriteIsSortedIndentedAndReadsBack) {
    UserConfiguration c;
    c.graphicsAPI = UC::GraphicsAPI::Vulkan;
    c.resolutionMultiplier = 3.5;
    c.refreshRateTarget = 144;
    c.developerMode = true;
    c.hardwareResolve = static_cast<UC::HardwareResolve>(9); // no string: written as the first
    std::ostringstream out;
    ASSERT_TRUE(c.writeConfiguration(out));
    const std::string text = out.str();
    EXPECT_EQ(text.rfind("{\n    \"configuration\": {\n        \"antialiasing\": \"None\",", 0), 0u) << text;
    EXPECT_NE(text.find("\"hardwareResolve\": \"Disabled\""), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_LT(text.find("aspectRatio"), text.find("aspectTarget"));

    bool ok = false;
    const UserConfiguration back = load(text, &ok);
    EXPECT_TRUE(ok);
    UserConfiguration expected = c;
    expected.hardwareResolve = UC::HardwareResolve::Disabled;
    EXPECT_EQ(back, expected);
}
