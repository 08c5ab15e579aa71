// Properties, shorthands, colours, the sheet parser, selector matching and the cascade.
#include "fixture.h"

namespace trellis_test {
namespace {

using trellis::Colourb;
using trellis::Property;
using trellis::PropertyId;
using trellis::Unit;

// parse_declaration appends to its output, so the vector is cleared between groups and the counts
// refer to one declaration. With three box values the left side takes the right one: "1dp 2px 3%"
// gives top 1dp, right 2px, bottom 3%, left 2px.
TEST(PropertyParsing, ShorthandsExpandInBoxOrder) {
    std::vector<trellis::PropertyDeclaration> out;
    ASSERT_TRUE(trellis::parse_declaration("margin", "1dp 2px 3%", out));
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].id, PropertyId::MarginTop);
    EXPECT_EQ(out[0].value, Property::dp(1));
    EXPECT_EQ(out[1].value, Property::px(2));
    EXPECT_EQ(out[2].value, Property::percent(3));
    EXPECT_EQ(out[3].id, PropertyId::MarginLeft);
    EXPECT_EQ(out[3].value, Property::px(2));

    out.clear();
    // The entries come out as grow, shrink and basis. A bare 0 is a valid length, and the basis is
    // stored as 0px.
    ASSERT_TRUE(trellis::parse_declaration("flex", "1 1 0", out));
    EXPECT_EQ(out[0].value, Property::number(1));
    EXPECT_EQ(out[2].value, Property::px(0));
    out.clear();
    ASSERT_TRUE(trellis::parse_declaration("flex", "0", out)); // grow 0, shrink 1, basis 0
    EXPECT_EQ(out[1].value, Property::number(1));

    out.clear();
    ASSERT_TRUE(trellis::parse_declaration("border", "2dp #ff0000", out));
    // Four widths and four colours, with the width ahead of its colour.
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(out[0].value, Property::dp(2));
    EXPECT_EQ(out[1].value, Property(Colourb{255, 0, 0, 255}));
    out.clear();
    ASSERT_TRUE(trellis::parse_declaration("border", "0", out));
    // Without a colour in the text only the four widths are set, so a colour from another rule is
    // left alone.
    EXPECT_EQ(out.size(), 4u);

    out.clear();
    ASSERT_TRUE(trellis::parse_declaration("background", "#00ff0080", out));
    EXPECT_EQ(out[0].id, PropertyId::BackgroundColor);
    // The last pair of hex digits is the alpha: 0x80 = 128.
    EXPECT_EQ(out[0].value.get_colour(), (Colourb{0, 255, 0, 128}));

    out.clear();
    ASSERT_TRUE(trellis::parse_declaration("border-radius", "5dp", out));
    // One radius is repeated for the four corners.
    EXPECT_EQ(out.size(), 4u);
}

// Covers an unknown keyword, a colour with five digits, too many box values, an unknown property
// and an unsupported transform function, among others. A rejected declaration must append nothing,
// not even the parts that parsed; the check after the loop relies on the vector being shared by
// all the cases.
TEST(PropertyParsing, RejectsValuesThatDoNotFit) {
    std::vector<trellis::PropertyDeclaration> out;
    for (auto [name, value] : std::vector<std::pair<const char*, const char*>>{{"width", "wide"},
                                                                               {"display", "grid"},
                                                                               {"color", "#12345"},
                                                                               {"margin", "1 2 3 4 5"},
                                                                               {"unknown-thing", "1"},
                                                                               {"opacity", "half"},
                                                                               {"transform", "skew(3deg)"},
                                                                               {"flex", "a b"}}) {
        EXPECT_FALSE(trellis::parse_declaration(name, value, out)) << name << ": " << value;
    }
    EXPECT_TRUE(out.empty());
}

TEST(PropertyParsing, TransformsAndKeywords) {
    std::vector<trellis::PropertyDeclaration> out;
    ASSERT_TRUE(trellis::parse_declaration("transform", "translate(-50%, 4dp) scale(2) rotate(90deg)", out));
    // The primitives keep the order in which they were written, which matters because transforms
    // do not commute. Lengths and percentages stay unresolved here, since the box size and the dp
    // ratio are not known while parsing.
    const auto t = out[0].value.get_transform();
    ASSERT_TRUE(t);
    ASSERT_EQ(t->primitives.size(), 3u);
    const auto& translate = std::get<trellis::Translate2D>(t->primitives[0]);
    EXPECT_EQ(translate.x, (trellis::NumericValue{-50, Unit::Percent}));
    EXPECT_EQ(translate.y, (trellis::NumericValue{4, Unit::Dp}));
    // Angles are stored in radians: 90 degrees is pi / 2, about 1.5708.
    EXPECT_NEAR(std::get<trellis::Rotate2D>(t->primitives[2]).radians, 1.5708f, 1e-4);

    out.clear();
    ASSERT_TRUE(trellis::parse_declaration("flex-direction", "column", out));
    EXPECT_EQ(out[0].value, Property::keyword(2));
    // The vector is not cleared between these declarations, so each result is found one index
    // further on. The weight "bold" is stored as its numeric value, 700.
    ASSERT_TRUE(trellis::parse_declaration("font-weight", "bold", out));
    EXPECT_EQ(out[1].value, Property::keyword(700));
    ASSERT_TRUE(trellis::parse_declaration("position", "absolute", out));
    EXPECT_EQ(out[2].value, Property::keyword(2));
}

// Adds a single name and hands everything else to the default parser, so ordinary colours still
// parse while this one is installed. The match is case-sensitive.
bool name_colours(std::string_view text, Colourb& out) {
    if (text == "Warning") {
        out = {255, 254, 0, 255};
        return true;
    }
    return trellis::parse_colour_default(text, out);
}

TEST(PropertyParsing, ColourParserCanBeReplaced) {
    std::vector<trellis::PropertyDeclaration> out;
    EXPECT_FALSE(trellis::parse_declaration("color", "Warning", out));
    // The parser is a process-wide setting, not one per sheet or document.
    trellis::set_colour_parser(name_colours);
    EXPECT_TRUE(trellis::parse_declaration("color", "Warning", out));
    EXPECT_TRUE(trellis::parse_declaration("background", "Warning", out)); // shorthands use it too
    // Null brings back the default parser. This comes before the ASSERT below, since a fatal
    // failure leaves the test at once and would otherwise leave the replacement installed for
    // later tests.
    trellis::set_colour_parser(nullptr);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].value.get_colour(), (Colourb{255, 254, 0, 255}));
    Colourb c;
    EXPECT_TRUE(trellis::parse_colour_default("rgba(10, 20, 30, 0.5)", c));
    // The fractional alpha is cut off here: 0.5 * 255 = 127.5 becomes 127.
    EXPECT_EQ(c, (Colourb{10, 20, 30, 127}));
    EXPECT_TRUE(trellis::parse_colour_default("#F808", c));
    // In the short form each digit is doubled: F becomes 0xFF = 255, and 8 becomes 0x88 = 136.
    EXPECT_EQ(c, (Colourb{255, 136, 0, 136}));
}

TEST(SheetParser, SkipsBadRulesAndKeepsTheRest) {
    // An unknown property costs only its own declaration, so the first rule keeps two. A malformed
    // selector costs its whole rule. A comma list yields one rule per selector, and a block cut
    // off by the end of the text is still kept: 1 + 0 + 2 + 1 = 4 rules.
    const auto sheet = trellis::parse_style_sheet("/* comment */ a { width: 10px; bogus: 1; height: 5dp }\n"
                                                  "b..c { width: 1px; }\n"
                                                  "x, y z:hover { color: red; }\n"
                                                  "broken { width: 1px;",
                                                  "t.rcss");
    ASSERT_EQ(sheet->rules().size(), 4u); // a, x, "y z:hover", broken
    EXPECT_EQ(sheet->rules()[0].declarations.size(), 2u);
    // The selector "y z:hover" has two parts, joined as ancestor and descendant; the pseudo-class
    // belongs to the second part.
    EXPECT_EQ(sheet->rules()[2].selector.parts.size(), 2u);
    EXPECT_EQ(sheet->rules()[3].selector.parts[0].tag, "broken");
}

TEST(SheetParser, MergeAppendsAndCombineMakesANewContainer) {
    auto a = trellis::parse_style_sheet("a { width: 1px; }", "a");
    auto b = trellis::parse_style_sheet("b { width: 2px; } c { width: 3px; }", "b");
    // Combining leaves both inputs as they were, which the size check on a confirms, while merging
    // further down changes a in place.
    auto combined = a->CombineStyleSheetContainer(*b);
    EXPECT_EQ(a->rules().size(), 1u);
    ASSERT_EQ(combined->rules().size(), 3u);
    // Rules are numbered anew across the combined sheet: "c" is second in its own sheet but third
    // here, so it has order 2. Later rules can then win ties against earlier ones from either
    // source.
    EXPECT_EQ(combined->rules()[2].order, 2);
    a->MergeStyleSheetContainer(*b);
    EXPECT_EQ(a->rules().size(), 3u);
    EXPECT_EQ(a->rules()[1].selector.parts[0].tag, "b");
}

class CascadeTest : public TrellisTest {};

TEST_F(CascadeTest, SelectorMatchingAndComputedValues) {
    // With both hover and active set, the :not(:active) rule drops out and leaves 0.3. The
    // remaining rules set up contests of specificity: two classes against tag plus class, and an
    // id against both.
    sheet(std::string(body_rule) +
          "scrollbarvertical sliderbar { opacity: 0.1; }\n"
          "scrollbarvertical sliderbar:hover:not(:active) { opacity: 0.2; }\n"
          "scrollbarvertical sliderbar:active { opacity: 0.3; }\n"
          ".menu .item { width: 10dp; }\n"
          "div.item { width: 20dp; }\n" // more specific than .item alone, less than two classes
          "#special { width: 30dp; }\n"
          "*:before, *:after { width: 99px; }\n"
          "span { color: #ff0000; }\n");
    trellis::Element* bar = add(document, "scrollbarvertical");
    trellis::Element* slider = add(bar, "sliderbar");
    trellis::Element* menu = add(document, "div");
    menu->SetClass("menu", true);
    trellis::Element* item = add(menu, "div");
    item->SetClass("item", true);
    // This item lies outside the menu, so the two-class rule cannot match it and div.item decides
    // its width.
    trellis::Element* lone = add(document, "div");
    lone->SetClass("item", true);
    trellis::Element* special = add(menu, "div");
    special->SetClass("item", true);
    special->SetId("special");
    trellis::Element* span = add(item, "span");

    // The value is a function rather than a number, so that it is read after the change has been
    // applied and the styles updated.
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<float()> value;
        float expected;
    };
    // The cases build on each other and must run in this order: hover is set, active is added,
    // then hover is taken away, leaving active alone. Likewise the local width is set in one case
    // and removed in the next, where the id rule shows through again.
    const std::vector<Case> cases{
        {"plain descendant", [] {}, [&] { return slider->GetComputedValues().opacity; }, 0.1f},
        {"hover not active", [&] { slider->SetPseudoClass("hover", true); },
         [&] { return slider->GetComputedValues().opacity; }, 0.2f},
        {"hover and active", [&] { slider->SetPseudoClass("active", true); },
         [&] { return slider->GetComputedValues().opacity; }, 0.3f},
        {"active only", [&] { slider->SetPseudoClass("hover", false); },
         [&] { return slider->GetComputedValues().opacity; }, 0.3f},
        {"two classes beat tag and class", [] {}, [&] { return item->GetComputedValues().width.value; }, 10 * dp},
        {"tag and class", [] {}, [&] { return lone->GetComputedValues().width.value; }, 20 * dp},
        {"id beats classes", [] {}, [&] { return special->GetComputedValues().width.value; }, 30 * dp},
        {"local beats id", [&] { special->SetProperty(PropertyId::Width, Property::px(5)); },
         [&] { return special->GetComputedValues().width.value; }, 5},
        {"removed local falls back", [&] { special->RemoveProperty(PropertyId::Width); },
         [&] { return special->GetComputedValues().width.value; }, 30 * dp},
        {"font size inherits in px", [] {}, [&] { return span->GetComputedValues().font_size; }, 20 * dp},
        {"colour from own rule", [] {}, [&] { return static_cast<float>(span->GetComputedValues().color.green); }, 0},
        {"colour inherits", [] {}, [&] { return static_cast<float>(item->GetComputedValues().color.green); }, 0xf2},
    };
    for (const auto& c : cases) {
        c.change();
        // Computed values are refreshed by the update, so a change is not visible in them before
        // it.
        update();
        EXPECT_NEAR(c.value(), c.expected, 1e-3) << c.what;
    }
    // The span's colour comes from a sheet rule, so the local lookup and the full lookup must not
    // return the same property.
    ASSERT_NE(span->GetLocalProperty(PropertyId::Color), span->GetProperty(PropertyId::Color));
    // The item has a computed width, but from the sheet; a local lookup does not report it.
    EXPECT_EQ(item->GetLocalProperty(PropertyId::Width), nullptr);
    EXPECT_EQ(item->GetProperty(PropertyId::Color)->get_colour().green, 0xf2); // inherited value is readable
}

TEST_F(CascadeTest, LocalPropertiesReadBackAndStyleAttributeSitsBelowThem) {
    trellis::Element* e = add(document, "div", {{"width", "12dp"}});
    ASSERT_NE(e->GetLocalProperty(PropertyId::Width), nullptr);
    // A local property is returned as it was set, in dp; the computed value below is the one
    // converted to pixels.
    EXPECT_EQ(*e->GetLocalProperty(PropertyId::Width), Property::dp(12));
    // The attribute's width loses to the local 12dp, while its height applies because no local
    // height competes with it.
    e->SetAttribute("style", "width: 3px; height: 4px");
    update();
    EXPECT_NEAR(e->GetComputedValues().width.value, 12 * dp, 1e-4);
    EXPECT_NEAR(e->GetComputedValues().height.value, 4, 1e-4);
    EXPECT_FALSE(e->SetProperty("width", "nonsense"));
    EXPECT_EQ(*e->GetLocalProperty(PropertyId::Width), Property::dp(12)); // a bad value loses nothing
}

TEST_F(CascadeTest, DisabledAttributeActsAsPseudoClass) {
    sheet("div:disabled { opacity: 0.5; }");
    trellis::Element* e = add(document, "div");
    // Setting the attribute makes :disabled match without a call to SetPseudoClass; removing it
    // ends the match, and the opacity returns to its default of 1.
    e->SetAttribute("disabled", true);
    update();
    EXPECT_FLOAT_EQ(e->GetComputedValues().opacity, 0.5f);
    e->RemoveAttribute("disabled");
    update();
    EXPECT_FLOAT_EQ(e->GetComputedValues().opacity, 1.0f);
}

// A change restyles the changed element with its subtree and nothing else, yet an ancestor's new state
// still reaches its descendants through descendant selectors; a value set again restyles nothing.
TEST_F(CascadeTest, AChangeRestylesOnlyTheChangedSubtree) {
    sheet(".row:hover .cell { opacity: 0.5; }");
    std::vector<trellis::Element*> rows;
    std::vector<trellis::Element*> cells;
    // Fifty rows of three elements each: the row, its cell and a span inside the cell.
    for (int i = 0; i < 50; ++i) {
        rows.push_back(add(document, "div"));
        rows.back()->SetClass("row", true);
        cells.push_back(add(rows.back(), "div"));
        cells.back()->SetClass("cell", true);
        add(cells.back(), "span");
    }
    update();
    // The first update styles the new tree. The count covers the latest update only, so a second
    // one with no changes in between has to report 0.
    update();
    EXPECT_EQ(context->GetLastRestyleCount(), 0u) << "nothing changed";

    rows[7]->SetPseudoClass("hover", true);
    update();
    EXPECT_EQ(context->GetLastRestyleCount(), 3u) << "the row, its cell and the cell's span";
    EXPECT_FLOAT_EQ(cells[7]->GetComputedValues().opacity, 0.5f);
    EXPECT_FLOAT_EQ(cells[8]->GetComputedValues().opacity, 1.0f);

    // Two identical settings before one update must not count the cell twice. The total is the
    // cell, its span and the div added to row 9; that row is not restyled for gaining a child.
    cells[3]->SetProperty(PropertyId::Width, Property::px(40));
    cells[3]->SetProperty(PropertyId::Width, Property::px(40));
    add(rows[9], "div");
    update();
    EXPECT_EQ(context->GetLastRestyleCount(), 3u) << "the cell with its span, and the new element";
    EXPECT_FLOAT_EQ(cells[3]->GetComputedValues().width.value, 40.0f);

    cells[3]->SetProperty(PropertyId::Width, Property::px(40));
    // The returned pointer is dropped, so the row is destroyed with its subtree; rows[20] and
    // cells[20] must not be used after this.
    document->RemoveChild(rows[20]);
    update();
    EXPECT_EQ(context->GetLastRestyleCount(), 0u) << "the same value again, and a removal";

    // Lengths in dp depend on this ratio, so computed values throughout the document are out of
    // date.
    context->SetDensityIndependentPixelRatio(dp * 2);
    update();
    // The document itself, the 49 remaining rows of three elements and the div added to row 9: 1 +
    // 147 + 1 = 149.
    EXPECT_EQ(context->GetLastRestyleCount(), 1u + 49u * 3u + 1u) << "a new dp ratio restyles the whole document";
}

} // namespace
} // namespace trellis_test
