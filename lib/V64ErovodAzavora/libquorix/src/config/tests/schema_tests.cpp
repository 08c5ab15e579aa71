// Enum choice lookups, schema lookups with their errors, and dependency evaluation.
#include "quorix/config/config.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace quorix::config {
namespace {

ConfigOptionEnum low_high() {
    return ConfigOptionEnum{{{0, "Low", "Low"}, {1, "High", "High"}, {2, "\xc3\x84rger", "A"}}, 0};
}

TEST(EnumChoices, FindIgnoresAsciiCaseOnlyAndNeedsTheWholeKey) {
    const ConfigOptionEnum e = low_high();
    EXPECT_EQ(e.find_option("LOW"), e.options.begin());
    EXPECT_EQ(e.find_option("high"), e.options.begin() + 1);
    EXPECT_EQ(e.find_option("Lo"), e.options.end());
    EXPECT_EQ(e.find_option("Lows"), e.options.end());
    EXPECT_EQ(e.find_option("\xc3\x84RGER"), e.options.begin() + 2);
    EXPECT_EQ(e.find_option("\xc3\xa4rger"), e.options.end()); // non-ASCII letters match only themselves
    EXPECT_EQ(e.find_option_by_value(1), e.options.begin() + 1);
    EXPECT_EQ(e.find_option_by_value(7), e.options.end());
}

TEST(EnumChoices, CanAddRefusesTakenKeysAndValues) {
    EXPECT_TRUE(ConfigOptionEnum{}.can_add_option("", 0));
    const ConfigOptionEnum e = low_high();
    EXPECT_FALSE(e.can_add_option("high", 9));
    EXPECT_FALSE(e.can_add_option("Medium", 1));
    EXPECT_TRUE(e.can_add_option("Medium", 3));
}

TEST(Schema, LookupsAndTheirOutOfRangeTexts) {
    Config store("General", "general", false);
    for (int i = 0; i < 5; ++i) {
        store.add_bool_option("opt" + std::to_string(i), "Option", "", false);
    }
    EXPECT_EQ(store.get_option(4).id, "opt4");
    try {
        store.get_option(5);
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Option index out of range: 5");
    }
    try {
        store.get_option("missing");
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Option ID not found: missing");
    }
    EXPECT_FALSE(store.has_option("missing"));
    EXPECT_TRUE(store.has_option("opt0"));
    EXPECT_THROW(store.add_option_disabled_dependency("opt0", "missing", 1u), std::out_of_range);
}

TEST(Schema, PercentNumberOptionAndMismatchedKindData) {
    Config store("Sound", "sound", false);
    store.add_percent_number_option("volume", "Volume", "", 100.0);
    const auto& n = std::get<ConfigOptionNumber>(store.get_option("volume").variant);
    EXPECT_EQ(n.min, 0.0);
    EXPECT_EQ(n.max, 100.0);
    EXPECT_EQ(n.step, 1.0);
    EXPECT_EQ(n.precision, 0);
    EXPECT_TRUE(n.percent);

    ConfigOption bad{"bad", "", "", false, ConfigOptionType::Enum, ConfigOptionBool{true}};
    EXPECT_THROW(store.add_option(bad), std::bad_variant_access);
    EXPECT_FALSE(store.has_option("bad"));
}

TEST(Dependencies, EvaluateComparesAlternativesAndTheLastListWins) {
    ConfigOptionDependency table;
    table.add_dependency(1, 0, {2.0});
    table.add_dependency(2, 0, {std::uint32_t{2}});
    auto result = table.evaluate(0, 2.0);
    EXPECT_EQ(result, (std::map<std::size_t, bool>{{1, true}, {2, false}}));
    EXPECT_TRUE(table.evaluate(5, 2.0).empty());

    // A second dependency of the same dependent replaces its values; it stays under both sources.
    table.add_dependency(1, 3, {true});
    EXPECT_EQ(table.evaluate(0, 2.0).at(1), false);
    EXPECT_EQ(table.evaluate(0, true).at(1), true);
    EXPECT_EQ(table.evaluate(3, true).at(1), true);
    // NaN equals nothing.
    table.add_dependency(4, 6, {std::nan("")});
    EXPECT_EQ(table.evaluate(6, std::nan("")).at(4), false);
}

} // namespace
} // namespace quorix::config
