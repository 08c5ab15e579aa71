// The fixed texts of the mod result codes and the API version check.
#include "quorix/mods/errors.h"

#include <gtest/gtest.h>

namespace quorix::mods {
namespace {

TEST(ModErrorTexts, SampleTextsAndFallbacks) {
    EXPECT_EQ(mod_open_error_text(ModOpenError::Good), "Good");
    EXPECT_EQ(mod_open_error_text(ModOpenError::InvalidZipFile), "Mod is an invalid zip file");
    EXPECT_EQ(mod_open_error_text(ModOpenError::DuplicateEnumStrings),
              "Duplicate enum strings found in mod.json (enum strings are case insensitive)");
    // 21 is the first number past the last known code. The fallback prints the number with its
    // sign, as the -1 below shows.
    EXPECT_EQ(mod_open_error_text(static_cast<ModOpenError>(21)), "Unknown mod opening error: 21");
    EXPECT_EQ(mod_open_error_text(static_cast<ModOpenError>(-1)), "Unknown mod opening error: -1");
    EXPECT_EQ(mod_load_error_text(ModLoadError::InvalidRomPatch), "Invalid ROM patch");
    EXPECT_EQ(mod_load_error_text(ModLoadError::RequiresNewerVersion), "Mod requires a newer version of this project");
    // Unlike the fallback for opening errors, this one has no colon before the number.
    EXPECT_EQ(mod_load_error_text(static_cast<ModLoadError>(8)), "Unknown mod loading error 8");
    EXPECT_EQ(code_mod_load_error_text(CodeModLoadError::InternalError), "Code mod loading internal error");
    EXPECT_EQ(code_mod_load_error_text(CodeModLoadError::ApiVersionUnsupported),
              "Mod DLL has an unsupported API version");
}

TEST(ModErrorTexts, EveryCodeHasATextWithoutTrailingPunctuation) {
    // The codes run from 0 to 20 without a gap. A code that lacked a text would fall back to one
    // with "Unknown" in it, so that word must not occur in a proper text.
    for (int i = 0; i <= 20; ++i) {
        const std::string t = mod_open_error_text(static_cast<ModOpenError>(i));
        EXPECT_TRUE(t.find("Unknown") == std::string::npos && !t.empty() && t.back() != '\n' && t.back() != '.') << i;
    }
    for (int i = 0; i <= 7; ++i) {
        EXPECT_EQ(mod_load_error_text(static_cast<ModLoadError>(i)).find("Unknown"), std::string::npos) << i;
    }
    // Only the fallback is ruled out here; the endings of these texts are not checked.
    for (int i = 0; i <= 23; ++i) {
        EXPECT_EQ(code_mod_load_error_text(static_cast<CodeModLoadError>(i)).find("Unknown"), std::string::npos) << i;
    }
}

TEST(ApiVersion, OnlyOneIsSupported) {
    // The starting text shows whether a call wrote to `param`: the results Good and
    // ApiVersionMissing leave it alone.
    std::string param = "kept";
    EXPECT_EQ(validate_api_version(1, param), CodeModLoadError::Good);
    // -1 means that no version was given and has its own code, unlike other negative numbers.
    EXPECT_EQ(validate_api_version(-1, param), CodeModLoadError::ApiVersionMissing);
    EXPECT_EQ(param, "kept");
    EXPECT_EQ(validate_api_version(2, param), CodeModLoadError::ApiVersionUnsupported);
    EXPECT_EQ(param, "2");
    EXPECT_EQ(validate_api_version(-2, param), CodeModLoadError::ApiVersionUnsupported);
    // The version is printed as an unsigned 32-bit number, so -2 becomes 4294967296 - 2 =
    // 4294967294.
    EXPECT_EQ(param, "4294967294");
}

} // namespace
} // namespace quorix::mods
