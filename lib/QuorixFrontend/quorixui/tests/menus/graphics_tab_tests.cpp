// The graphics tab: downsampling notes while editing, the fullscreen toggle, the refresh-rate text,
// MSAA availability without sample positions, every option reaching its field of the runtime's
// record, and the errors before the tab exists.
#include "menus_fixture.h"

#include <cstdint>
#include <map>
#include <stdexcept>

using namespace quorixui::config;
using namespace quorixui_menus_test;
using quorix::config::OptionChangeContext;

namespace {

class GraphicsTabTest : public MenusTest {
protected:
    std::string ds_reason() { return graphics().get_option_disabled_reason(index_of(graphics(), "ds_option")); }
    bool disabled(const char* id) { return graphics().is_option_disabled(index_of(graphics(), id)); }
};

} // namespace

TEST_F(GraphicsTabTest, DownsamplingNoteFollowsTheEditedValuesBeforeAnyApply) {
    start_up();
    graphics().set_option_value("res_option", std::uint32_t{2});
    EXPECT_TRUE(disabled("ds_option"));
    EXPECT_EQ(ds_reason(), "Downsampling is not available at auto resolution");

    graphics().set_option_value("ds_option", std::uint32_t{4});
    graphics().set_option_value("res_option", std::uint32_t{0});
    EXPECT_FALSE(disabled("ds_option"));
    EXPECT_EQ(ds_reason(), "Rendered in 960p and scaled to 240p");
    EXPECT_TRUE(graphics().has_modified_options());
    EXPECT_EQ(guestos::renderer::get_graphics_config().res_option, 2u); // nothing applied yet
}

TEST_F(GraphicsTabTest, DownsamplingNoteTable) {
    start_up();
    struct Case {
        std::uint32_t res, ds;
        const char* text;
    };
    const Case cases[] = {
        {0, 4, "Rendered in 960p and scaled to 240p"},
        {0, 2, "Rendered in 480p and scaled to 240p"},
        {0, 0, ""},
        {1, 4, "Rendered in 4K and scaled to 480p"},
        {1, 2, "Rendered in 960p and scaled to 480p"},
        {1, 0, ""},
        {2, 4, "Downsampling is not available at auto resolution"},
        {7, 0, "Downsampling is not available at auto resolution"},
    };
    for (const Case& c : cases) {
        graphics().set_option_value("ds_option", c.ds);
        update_downsampling_reason(c.res, OptionChangeContext::Temporary);
        EXPECT_EQ(ds_reason(), c.text) << c.res << " " << c.ds;
    }
}

TEST_F(GraphicsTabTest, FullscreenToggleAppliesAtOnceWithoutSavingOrTouchingOtherEdits) {
    start_up();
    graphics().set_option_value("res_option", std::uint32_t{0});
    toggle_fullscreen();
    quorixui::run_ui_tasks();
    EXPECT_EQ(guestos::renderer::get_graphics_config().wm_option, 1u);
    EXPECT_EQ(guestos::renderer::get_graphics_config().res_option, 2u);
    EXPECT_TRUE(graphics().has_modified_options()); // the resolution edit stays unapplied
    graphics().revert_temp_config();

    toggle_fullscreen();
    quorixui::run_ui_tasks();
    EXPECT_EQ(guestos::renderer::get_graphics_config().wm_option, 0u);
    EXPECT_FALSE(graphics().has_modified_options());
    toggle_fullscreen();
    toggle_fullscreen();
    quorixui::run_ui_tasks();
    EXPECT_FALSE(graphics().has_modified_options());
    EXPECT_EQ(data.read("graphics.json")["wm_option"], "Windowed");
}

TEST_F(GraphicsTabTest, RefreshRateAndMsaaReachThePageThroughTheUiQueue) {
    start_up();
    set_display_refresh_rate(144);
    update_msaa_options(false);
    const std::size_t rr = index_of(graphics(), "rr_option");
    EXPECT_NE(graphics().get_option(rr).description.find("rate: 60hz"), std::string::npos);
    quorixui::run_ui_tasks();
    const std::string suffix = "Detected display refresh rate: 144hz</quorix-color>";
    for (const char* id : {"rr_option", "rr_manual_value"}) {
        const std::string& text = graphics().get_option(id).description;
        ASSERT_GE(text.size(), suffix.size());
        EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix) << id;
    }
    EXPECT_TRUE(disabled("rr_option"));
    EXPECT_TRUE(disabled("msaa_option"));
    EXPECT_EQ(graphics().get_option_disabled_reason(index_of(graphics(), "msaa_option")),
              "Not available (missing sample positions support)");
    EXPECT_EQ(std::get<std::uint32_t>(graphics().get_option_value("msaa_option")), 1u);
}

namespace {

// The record's fields by key, as numbers.
std::map<std::string, std::int64_t> record_fields(const guestos::renderer::GraphicsConfig& config) {
    std::map<std::string, std::int64_t> fields;
    guestos::renderer::for_each_graphics_option(
        config, [&](const char* key, const auto& field) { fields[key] = static_cast<std::int64_t>(field); });
    return fields;
}

// A value of the option other than `current`: another choice, the other truth value, the next number.
quorix::config::ConfigValueVariant another_value(const quorix::config::ConfigOption& option,
                                                 const quorix::config::ConfigValueVariant& current) {
    using quorix::config::ConfigOptionType;
    switch (option.type) {
    case ConfigOptionType::Bool: return !std::get<bool>(current);
    case ConfigOptionType::Enum:
        for (const auto& choice : std::get<quorix::config::ConfigOptionEnum>(option.variant).options) {
            if (choice.value != std::get<std::uint32_t>(current))
                return choice.value;
        }
        break;
    case ConfigOptionType::Number: {
        const auto& number = std::get<quorix::config::ConfigOptionNumber>(option.variant);
        const double value = std::get<double>(current);
        return value + 1 <= number.max ? value + 1 : value - 1;
    }
    default: break;
    }
    ADD_FAILURE() << option.id << ": no other value to try";
    return current;
}

} // namespace

// Each option of the tab, changed alone and applied, changes its own field of the record and no
// other; the record has a field for every option and no field that no option fills.
TEST_F(GraphicsTabTest, EveryOptionFillsItsOwnFieldOfTheRecord) {
    start_up();
    const std::map<std::string, std::int64_t> defaults = record_fields(guestos::renderer::get_graphics_config());
    const quorix::config::ConfigSchema& schema = graphics().get_config_schema();
    EXPECT_EQ(schema.options.size(), defaults.size());
    for (const quorix::config::ConfigOption& option : schema.options) {
        SCOPED_TRACE(option.id);
        ASSERT_EQ(defaults.count(option.id), 1u) << "the record has no field for the option";
        const quorix::config::ConfigValueVariant before = graphics().get_option_value(option.id);
        graphics().set_option_value(option.id, another_value(option, before));
        graphics().apply_option(option.id);
        apply_graphics_config();
        const std::map<std::string, std::int64_t> fields = record_fields(guestos::renderer::get_graphics_config());
        for (const auto& [key, value] : fields) {
            EXPECT_EQ(value != defaults.at(key), key == option.id) << key;
        }
        graphics().set_option_value(option.id, before);
        graphics().apply_option(option.id);
    }
}

TEST_F(GraphicsTabTest, EverythingButBuildingFailsBeforeTheTabExists) {
    const std::string text = "Graphics config has not been created yet. Call create_graphics_tab() first.";
    for (auto fn :
         {+[] { toggle_fullscreen(); }, +[] { apply_graphics_config(); }, +[] { set_display_refresh_rate(1); },
          +[] { update_msaa_options(true); }, +[] { read_graphics_option("res_option", OptionChangeContext::Load); }}) {
        try {
            fn();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), text);
        }
    }
}
