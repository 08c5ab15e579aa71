// The registry's errors and loading, the general and sound stores on a fresh or damaged data
// folder, the typed getters, and loading the four files from random bytes.
#include "menus_fixture.h"

#include <random>
#include <stdexcept>
#include <variant>

using namespace quorixui::config;
using namespace quorixui_menus_test;

namespace {

// Returns the message of the exception, or a marker text when nothing was thrown, so that a
// missing error shows up as a readable mismatch. Only exceptions derived from std::exception are
// caught.
template <typename Fn> std::string error_of(Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

} // namespace

TEST_F(MenusTest, FreshFolderWritesEveryStoreWithItsDefaults) {
    start_up();
    const nlohmann::json general = data.read("general.json");
    EXPECT_EQ(general,
              nlohmann::json::parse(
                  R"({"debug_mode":false,"rumble_strength":25,"joystick_deadzone":5,"background_input_mode":"On"})"));
    EXPECT_EQ(data.read("sound.json"), nlohmann::json::parse(R"({"main_volume":100})"));

    const nlohmann::json gfx = data.read("graphics.json");
    ASSERT_TRUE(gfx.is_object());
    // The type is checked apart from the value because nlohmann::json compares numbers across
    // types: 0.0 would equal 0 as well.
    EXPECT_TRUE(gfx["ds_option"].is_number_unsigned());
    EXPECT_EQ(gfx["ds_option"], 0);
    EXPECT_EQ(gfx["res_option"], "Auto");
    EXPECT_EQ(gfx["wm_option"], "Windowed");
    EXPECT_EQ(gfx["msaa_option"], "MSAA2X");
    EXPECT_EQ(gfx["hr_option"], "Clamp16x9");
    EXPECT_EQ(gfx["rr_manual_value"], 60);

    // The files hold option keys as text, while the renderer gets the position of each option:
    // "Auto" in graphics.json is 2 here.
    const guestos::renderer::GraphicsConfig config = guestos::renderer::get_graphics_config();
    EXPECT_FALSE(config.developer_mode);
    EXPECT_EQ(config.res_option, 2u); // Auto
    EXPECT_EQ(config.ar_option, 1u);  // Expand
    EXPECT_EQ(config.wm_option, 0u);  // Windowed
    EXPECT_EQ(config.rr_option, 0u);  // Original
    EXPECT_EQ(config.rr_manual_value, 60);
    EXPECT_EQ(config.msaa_option, 1u); // 2X
    EXPECT_EQ(config.hr_option, 1u);   // 16:9
    EXPECT_EQ(config.api_option, 0u);  // Auto
    EXPECT_EQ(config.hpfb_option, 2u); // Off
    EXPECT_EQ(config.ds_option, 0u);
}

// The first group runs before anything is registered, so each call meets a missing store, tab or
// modal. The second group runs after a normal start.
TEST_F(MenusTest, RegistryMisuseFailsWithItsText) {
    EXPECT_EQ(error_of([] { get_config(""); }), "Could not find config with ID ''.");
    EXPECT_EQ(error_of([] { init_modal(); }),
              "Configurations have not been loaded. Call quorixui::config::finalize() first.");
    EXPECT_EQ(error_of([] { set_tab("x"); }), "No tab with ID 'x' has been added to the config modal.");
    EXPECT_EQ(error_of([] { get_modal_context(); }), "Config modal has not been initialized.");
    EXPECT_EQ(error_of([] { open_modal(); }), "Config modal has not been initialized.");

    start_up();
    // Ids are matched with regard to case: "General" finds nothing although the store "general" is
    // loaded.
    EXPECT_EQ(error_of([] { get_config("General"); }), "Could not find config with ID 'General'.");
    // Moves the value away from its default of 100, so that a second finalize() that reloaded the
    // store before failing would be noticed.
    get_config("sound").set_option_value("main_volume", 40.0);
    EXPECT_EQ(error_of([] { finalize(); }), "Configurations have already been loaded.");
    EXPECT_EQ(std::get<double>(get_config("sound").get_option_value("main_volume")), 40.0);
}

TEST_F(MenusTest, TypedGettersReadTheAppliedGeneralValues) {
    // Registering another store isn't enough: the getters need the general one and name the call
    // that creates it.
    create_sound_tab("Sound");
    EXPECT_EQ(error_of([] { get_debug_mode(); }),
              "General config has not been created yet. Call create_general_tab() first.");
    // With these flags the rumble option exists and the mouse sensitivity doesn't. Reading the
    // absent one throws, so callers have to ask has_mouse_sensitivity() first.
    create_general_tab({true, false, false}, "General");
    finalize();
    EXPECT_TRUE(has_rumble_strength());
    EXPECT_FALSE(has_mouse_sensitivity());
    EXPECT_THROW(get_mouse_sensitivity(), std::bad_variant_access);
    EXPECT_EQ(get_rumble_strength(), 25.0);
    EXPECT_EQ(get_joystick_deadzone(), 5.0);
    EXPECT_TRUE(get_background_input_mode());
    EXPECT_FALSE(get_debug_mode());

    // The getters look up the current value at each call, so a change shows at once, without
    // another load.
    get_config("general").set_option_value("rumble_strength", 0.0);
    get_config("general").set_option_value("background_input_mode", std::uint32_t{0});
    EXPECT_EQ(get_rumble_strength(), 0.0);
    EXPECT_FALSE(get_background_input_mode());
}

TEST_F(MenusTest, ValuesTheOptionsCannotHoldLoadAsTheirDefaults) {
    // Numbers out of range are not clamped: 1000 gives 25 and -3 gives 5, the defaults. A wrong
    // type or an unknown key falls back in the same way, each option on its own, without failing
    // the rest of the file.
    data.write("general.json",
               R"({"debug_mode":"yes","rumble_strength":1000,"joystick_deadzone":-3,"background_input_mode":"Maybe"})");
    data.write("sound.json", R"({"main_volume":"loud"})");
    data.write("graphics.json", R"({"res_option":"original","rr_option":"Manual","rr_manual_value":5})");
    start_up();
    EXPECT_FALSE(get_debug_mode());
    EXPECT_EQ(get_rumble_strength(), 25.0);
    EXPECT_EQ(get_joystick_deadzone(), 5.0);
    EXPECT_TRUE(get_background_input_mode());
    EXPECT_EQ(std::get<double>(get_config("sound").get_option_value("main_volume")), 100.0);
    const auto config = guestos::renderer::get_graphics_config();
    EXPECT_EQ(config.res_option, 0u); // keys match without regard to case
    EXPECT_EQ(config.rr_option, 0u);  // the framerate is locked to Original
    EXPECT_EQ(config.rr_manual_value, 60);
    EXPECT_TRUE(graphics().is_option_hidden(index_of(graphics(), "rr_manual_value")));
}

TEST_F(MenusTest, DownsamplingReadsOnlyItsThreeFactors) {
    // Each text is pasted into the JSON as it stands, so 4.0 is a float and "4" in quotes is a
    // string. The value has to be exactly 0, 2 or 4: 4.0 counts as 4, while 2.5 is not rounded to
    // 2 but gives 0.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"0", 0},   {"2", 2},     {"4", 4},    {"4.0", 4},   {"3", 0},    {"8", 0},   {"-1.5", 0},
        {"2.5", 0}, {"1e300", 0}, {"true", 0}, {"\"4\"", 0}, {"null", 0}, {"[4]", 0}, {"{}", 0},
    };
    for (const auto& [text, expected] : cases) {
        // finalize() refuses to run twice, so every case needs a registry that has been reset.
        reset_menu_state();
        data.write("graphics.json", std::string(R"({"res_option":"Original","ds_option":)") + text + "}");
        ASSERT_NO_THROW(start_up()) << text;
        EXPECT_EQ(guestos::renderer::get_graphics_config().ds_option, expected) << text;
        // Saving writes the accepted value back, not the text that was read: a file holding 3 or
        // null holds 0 afterwards.
        graphics().save_config();
        EXPECT_EQ(data.read("graphics.json")["ds_option"], expected) << text;
    }
}

TEST_F(MenusTest, FractionalManualRateReachesTheRendererTruncated) {
    // 75.9 tells truncation from rounding, which would give 76.
    data.write("graphics.json", R"({"rr_manual_value":75.9})");
    start_up();
    EXPECT_EQ(guestos::renderer::get_graphics_config().rr_manual_value, 75);
}

// Stands in for a fuzz target: whatever bytes the four files hold, loading never throws.
TEST_F(MenusTest, LoadingRandomBytesNeverThrows) {
    // A fixed seed, and the standard fixes the sequence of mt19937, so a failing round number
    // leads to the same bytes on the next run.
    std::mt19937 random(2026);
    // Real option keys mixed with loose punctuation and awkward values, such as 1e999, which is
    // too large for a double, and the byte 0xFF, which never occurs in valid UTF-8.
    const std::string pieces[] = {"{",
                                  "}",
                                  "[",
                                  "]",
                                  ",",
                                  ":",
                                  "\"ds_option\"",
                                  "\"res_option\"",
                                  "\"wm_option\"",
                                  "\"rumble_strength\"",
                                  "\"main_volume\"",
                                  "\"rr_manual_value\"",
                                  "\"profiles\"",
                                  "-1.5",
                                  "4",
                                  "1e999",
                                  "true",
                                  "null",
                                  "\"Auto\"",
                                  "\"\\u0000\"",
                                  "\xff"};
    const char* files[] = {"general.json", "graphics.json", "sound.json", "controls.json"};
    for (int round = 0; round < 60; ++round) {
        reset_menu_state();
        quorixinput::reset_input_state();
        for (const char* file : files) {
            std::string text;
            const int count = static_cast<int>(random() % 24);
            // About one file in three is raw bytes, up to 23 * 4 = 92 of them. The others open
            // with a brace and add up to 23 pieces, which gets the parser further than noise
            // would.
            if (random() % 3 == 0) {
                for (int i = 0; i < count * 4; ++i)
                    text.push_back(static_cast<char>(random() % 256));
            } else {
                text = "{";
                for (int i = 0; i < count; ++i)
                    text += pieces[random() % std::size(pieces)];
            }
            data.write(file, text);
        }
        ASSERT_NO_THROW(start_up()) << "round " << round;
    }
}
