// Values, confirmation, change callbacks and the notices queued for the options page.
#include "quorix/config/config.h"

#include <gtest/gtest.h>

#include <tuple>

namespace quorix::config {
namespace {

using Call = std::tuple<ConfigValueVariant, ConfigValueVariant, OptionChangeContext>;

struct Recorder {
    std::vector<Call> calls;
    OptionChangeCallback callback() {
        return [this](ConfigValueVariant n, ConfigValueVariant o, OptionChangeContext c) {
            calls.emplace_back(std::move(n), std::move(o), c);
        };
    }
};

const std::vector<ConfigOptionEnumOption> kOnOff{{0, "Off", "Off"}, {1, "On", "On"}};

TEST(Store, WithoutConfirmationChangesApplyAtOnce) {
    Config store("General", "general", false);
    store.add_bool_option("debug", "Debug", "", false);
    Recorder rec;
    store.set_option_change_callback("debug", rec.callback());
    store.set_option_value("debug", true);
    EXPECT_EQ(store.get_option_value("debug"), ConfigValueVariant(true));
    EXPECT_FALSE(store.has_modified_options());
    store.set_option_value("debug", true); // unchanged: no call
    store.set_option_value("nope", true);  // unknown: nothing
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0], Call(true, false, OptionChangeContext::Permanent));
    EXPECT_EQ(store.get_option_value("nope"), ConfigValueVariant());
    store.revert_temp_config(); // no confirmation step: nothing happens
    EXPECT_TRUE(store.pending_updates.empty());
}

TEST(Store, ConfirmationScenarioGivesTheExactCallbackSequence) {
    Config store("Graphics", "graphics", true);
    store.add_enum_option("mode", "Mode", "", kOnOff, 0);
    store.add_bool_option("vsync", "VSync", "", true);
    Recorder mode;
    Recorder vsync;
    store.set_option_change_callback("mode", mode.callback());
    store.set_option_change_callback("vsync", vsync.callback());

    store.set_option_value("mode", std::uint32_t{1});
    EXPECT_EQ(store.get_option_value("mode"), ConfigValueVariant(std::uint32_t{0}));
    EXPECT_EQ(store.get_temp_option_value("mode"), ConfigValueVariant(std::uint32_t{1}));
    EXPECT_TRUE(store.has_modified_options());
    store.set_option_value("mode", std::uint32_t{0}); // back to the applied value
    EXPECT_FALSE(store.has_modified_options());
    store.set_option_value("mode", std::uint32_t{1});
    store.apply_option("mode");
    EXPECT_EQ(store.get_option_value("mode"), ConfigValueVariant(std::uint32_t{1}));
    EXPECT_FALSE(store.has_modified_options());

    store.set_option_value("vsync", false);
    store.revert_temp_config();
    EXPECT_FALSE(store.has_modified_options());
    EXPECT_EQ(store.get_temp_option_value("vsync"), ConfigValueVariant(true));

    const std::vector<Call> expected_mode{
        {std::uint32_t{1}, std::uint32_t{0}, OptionChangeContext::Temporary},
        {std::uint32_t{0}, std::uint32_t{1}, OptionChangeContext::Temporary},
        {std::uint32_t{1}, std::uint32_t{0}, OptionChangeContext::Temporary},
        {std::uint32_t{1}, std::uint32_t{0}, OptionChangeContext::Permanent},
    };
    EXPECT_EQ(mode.calls, expected_mode);
    const std::vector<Call> expected_vsync{
        {false, true, OptionChangeContext::Temporary},
        {true, false, OptionChangeContext::Temporary},
    };
    EXPECT_EQ(vsync.calls, expected_vsync);
    ASSERT_EQ(store.pending_updates.size(), 2u);
    EXPECT_EQ(store.pending_updates[0].types, std::vector<ConfigOptionUpdateType>{ConfigOptionUpdateType::Value});
}

TEST(Store, DependenciesDisableAndHideWithNotices) {
    Config store("Graphics", "graphics", false);
    store.add_enum_option("mode", "Mode", "", kOnOff, 0);
    store.add_bool_option("a", "A", "", false);
    store.add_bool_option("b", "B", "", false, true); // always hidden
    store.add_option_disabled_dependency("a", "mode", 1u);
    store.add_option_hidden_dependency("a", "mode", 1u);
    store.add_option_hidden_dependency("b", "mode", 1u);

    store.set_option_value("mode", std::uint32_t{1});
    EXPECT_TRUE(store.is_option_disabled(1));
    EXPECT_TRUE(store.is_option_hidden(1));
    EXPECT_TRUE(store.is_option_hidden(2));
    ASSERT_EQ(store.pending_updates.size(), 1u); // none for the always-hidden option
    EXPECT_EQ(store.pending_updates[0].option_index, 1u);
    EXPECT_EQ(store.pending_updates[0].types,
              (std::vector{ConfigOptionUpdateType::Disabled, ConfigOptionUpdateType::Hidden}));

    // Enabled by hand, it stays enabled until its source is re-evaluated with a matching value.
    store.set_option_disabled("a", false);
    EXPECT_FALSE(store.is_option_disabled(1));
    store.set_option_value("mode", std::uint32_t{1}); // unchanged value, still re-evaluated
    EXPECT_TRUE(store.is_option_disabled(1));
}

TEST(Store, NoticesCollectPerOptionInQueuingOrder) {
    Config store("Graphics", "graphics", false);
    store.add_enum_option("mode", "Mode", "", kOnOff, 0);
    store.add_bool_option("a", "A", "", false);
    store.set_option_disabled("mode", true);
    store.set_option_disabled("mode", true);
    store.set_option_disabled_reason("mode", "why");
    store.set_option_disabled_reason("mode", "why");
    store.set_option_description("a", "new text");
    store.set_enum_option_disabled("mode", 1, true);
    store.set_enum_option_disabled("mode", 1, true);
    using T = ConfigOptionUpdateType;
    ASSERT_EQ(store.pending_updates.size(), 2u);
    EXPECT_EQ(store.pending_updates[0].types, (std::vector{T::Disabled, T::DisabledReason, T::DisabledReason,
                                                           T::EnumOptionDisabled, T::EnumOptionDisabled}));
    EXPECT_EQ(store.pending_updates[1].option_index, 1u);
    EXPECT_EQ(store.pending_updates[1].types, std::vector{T::Description});
    EXPECT_EQ(store.get_option_disabled_reason(0), "why");
    EXPECT_EQ(store.get_option_disabled_reason(1), "");
    EXPECT_EQ(store.get_option("a").description, "new text");
    EXPECT_TRUE(store.is_enum_option_disabled(0, 1));
    EXPECT_FALSE(store.is_enum_option_disabled(0, 0));
    EXPECT_THROW(store.set_option_disabled("missing", true), std::out_of_range);
}

} // namespace
} // namespace quorix::config
