// Theme colours, the colour parser, the base sheet's body rule, and Style setters.
#include "quorixui/style.h"
#include "quorixui/theme.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quorixui;
using P = trellis::PropertyId;

TEST(ColorParser, Table) {
    struct Case {
        const char* text;
        std::optional<Color> expected;
    };
    // Short forms double each digit: F gives 255 and 8 gives 0x88 = 136. Fractions are cut off, so
    // 50% of 255 is 127, not 128. Values out of range are clamped, as 300 to 255 and -5 to 0, and
    // names ignore case.
    const Case cases[] = {
        {"#F80", Color{255, 136, 0, 255}},
        {"#F808", Color{255, 136, 0, 136}},
        {"#12345", std::nullopt},
        {"#1D5DE2", Color{0x1D, 0x5D, 0xE2, 255}},
        {"#GGG", std::nullopt},
        {"rgb(100%, 50%, 0)", Color{255, 127, 0, 255}},
        {"rgba(10, 20, 30, 0.5)", Color{10, 20, 30, 127}},
        {"rgba(10, 20, 30, 50%)", Color{10, 20, 30, 127}},
        {"rgb(1, 2)", std::nullopt},
        {"rgb 1, 2, 3", std::nullopt},
        {"rgb(300, -5, 7)", Color{255, 0, 7, 255}},
        {"primaryl", Color{167, 191, 241, 255}},
        {"PrimaryL", Color{167, 191, 241, 255}},
        {"whitesmoke", Color{245, 245, 245, 255}},
        {"transparent", Color{0, 0, 0, 0}},
        {"gold", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // No case expects this start value, so a parser that reports success without writing a
        // colour fails the comparison. After a failure only the return value is checked.
        Color out{1, 2, 3, 4};
        EXPECT_EQ(parse_color(c.text, out), c.expected.has_value()) << c.text;
        if (c.expected) {
            EXPECT_EQ(out, *c.expected) << c.text;
        }
    }
}

TEST(Theme, TablesAndBodyRule) {
    EXPECT_EQ(theme::get_theme_color_name(theme::color::Player8), "Player8");
    // An alpha of 204 is 80 percent of 255.
    EXPECT_EQ(theme::get_theme_color(theme::color::DangerA80), (Color{0xFF, 0x35, 0x1F, 204}));
    EXPECT_EQ(theme::get_theme_color(theme::color::ElevatedBorderHard).a, 255);
    // Registered before the sheet is requested, because the family name becomes part of the body
    // rule.
    register_primary_font("InterVariable.ttf", "Inter Variable");
    const std::string& sheet = theme::get_base_style_sheet();
    const std::string body = "body {\n  width: 100%;\n  height: 100%;\n  color: Text;\n  font-size: 20dp;\n"
                             "  letter-spacing: 0dp;\n  line-height: 20dp;\n  font-style: normal;\n"
                             "  font-weight: 400;\n  font-family: \"Inter Variable\";\n}\n\n";
    EXPECT_EQ(sheet.substr(0, body.size()), body);
    // Nothing may stand between the two parts: the blank line after the rule belongs to the
    // generated part.
    EXPECT_EQ(sheet.substr(body.size()), theme::get_base_style_sheet_fixed_part());
}

TEST(Style, KeywordSetters) {
    Style s(null_resource);
    // Reads the stored number itself. at() throws if the setter stored nothing, so a missing
    // property fails the test as well.
    auto kw = [&](P id) { return s.get_property_map().at(id).get_int(); };
    s.set_flex_direction(FlexDirection::Column);
    EXPECT_EQ(kw(P::FlexDirection), 2);
    s.set_flex_direction(FlexDirection::RowReverse);
    EXPECT_EQ(kw(P::FlexDirection), 1);
    // An unknown position is ignored and not replaced by a default. This has to run before the
    // valid call, while the property is still absent.
    s.set_position(static_cast<Position>(2));
    EXPECT_EQ(s.get_property_map().count(P::Position), 0u);
    s.set_position(Position::Absolute);
    EXPECT_EQ(kw(P::Position), 2);
    // These three setters treat an unknown value differently from set_position: they store 0.
    s.set_justify_content(static_cast<JustifyContent>(6));
    EXPECT_EQ(kw(P::JustifyContent), 0);
    s.set_white_space(static_cast<WhiteSpace>(5));
    EXPECT_EQ(kw(P::WhiteSpace), 0);
    s.set_tab_index(static_cast<TabIndex>(7));
    EXPECT_EQ(kw(P::TabIndex), 0);
    EXPECT_FALSE(s.is_element());
}

TEST(Style, ThemeColourAlpha) {
    Style s(null_resource);
    auto colour = [&] { return s.get_property_map().at(P::Color).get_colour(); };
    // -1 keeps the alpha of the theme colour, here 153, while 0 is a real value and makes the
    // colour fully transparent.
    s.set_color(theme::color::TextInactive, -1);
    EXPECT_EQ(colour().alpha, 153);
    s.set_color(theme::color::TextInactive, 0);
    EXPECT_EQ(colour().alpha, 0);
    // The alpha is not clamped: 256 ends up as 0, not as 255.
    s.set_color(theme::color::TextInactive, 256);
    EXPECT_EQ(colour().alpha, 0);
    EXPECT_EQ(colour().red, 255);
}

TEST(Style, HideAndShow) {
    Style s(null_resource);
    s.set_display(Display::Flex);
    s.hide();
    // The second hide must not remember None as the display to return to, or show would leave the
    // element hidden.
    s.hide();
    EXPECT_EQ(s.get_display(), Display::None);
    s.show();
    EXPECT_EQ(s.get_display(), Display::Flex);

    Style fresh(null_resource);
    fresh.hide();
    EXPECT_EQ(fresh.get_property_map().at(P::Display).get_int(), 0);
    // No display was ever set here, so there is none to restore and show falls back to Block.
    fresh.show();
    EXPECT_EQ(fresh.get_display(), Display::Block);

    // Setting None directly is not remembered either, so show still returns to the Flex from the
    // start.
    s.set_display(Display::None);
    s.show();
    EXPECT_EQ(s.get_display(), Display::Flex);
    s.set_display(static_cast<Display>(20));
    EXPECT_EQ(s.get_display(), Display::Block);
    // An unknown value reads back as Block, yet the remembered display keeps the raw number 20.
    EXPECT_EQ(static_cast<int>(s.get_last_display()), 20);
}

TEST(Style, TransformsKeepOnePrimitiveOfEachKind) {
    Style s(null_resource);
    s.set_translate_2d(1, 2);
    s.set_rotation(90);
    // Replaces the first translation where it stands instead of adding a third entry. The order of
    // translation and rotation is kept, and that matters because transforms give different results
    // in a different order.
    s.set_translate_2d(3, 4, Unit::Percent);
    const auto t = s.get_transform();
    // The checks below dereference the transform and index into its list, so the test has to stop
    // here if either is not as expected.
    ASSERT_TRUE(t);
    ASSERT_EQ(t->primitives.size(), 2u);
    const auto* tr = std::get_if<trellis::Translate2D>(&t->primitives[0]);
    ASSERT_TRUE(tr);
    EXPECT_EQ(tr->x.number, 3);
    // The unit is replaced together with the numbers.
    EXPECT_EQ(tr->x.unit, trellis::Unit::Percent);
    EXPECT_TRUE(std::holds_alternative<trellis::Rotate2D>(t->primitives[1]));
}
