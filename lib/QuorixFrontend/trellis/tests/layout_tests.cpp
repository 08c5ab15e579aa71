// Golden layouts at 1280 x 960 with a dp ratio of 960/1080, and the flex, block, positioning and
// scrolling rules behind them.
#include "fixture.h"

#include <quorix_testing/fake_clock.h>

#include <cmath>

namespace trellis_test {
namespace {

using trellis::BoxArea;
using trellis::Element;
using trellis::ElementText;

class LayoutTest : public TrellisTest {
protected:
    void SetUp() override {
        TrellisTest::SetUp();
        // A later call of sheet() replaces this one, so a test with rules of its own has to repeat
        // body_rule and, if it wants it, the box-sizing rule.
        sheet(std::string(body_rule) + "* { box-sizing: border-box; }\n");
    }
};

TEST_F(LayoutTest, ModalIsCentredWithItsPadding) {
    Element* overlay = add(document, "div",
                           {{"display", "flex"},
                            {"position", "absolute"},
                            {"inset", "0"},
                            {"justify-content", "center"},
                            {"align-items", "center"}});
    Element* modal = add(overlay, "div",
                         {{"width", "1200dp"},
                          {"height", "800dp"},
                          {"padding", "24dp"},
                          {"border-width", "1.1dp"},
                          {"display", "flex"},
                          {"flex-direction", "column"}});
    Element* body = add(modal, "div", {{"flex", "1 1 100%"}});
    update();
    const float w = 1200 * dp, h = 800 * dp;
    EXPECT_NEAR(overlay->GetBox().GetSize(BoxArea::Border).x, 1280, 0.01);
    EXPECT_NEAR(overlay->GetBox().GetSize(BoxArea::Border).y, 960, 0.01);
    // The modal is 1066.67 x 711.11 pixels, which leaves 106.67 on the left and 124.44 at the top.
    EXPECT_NEAR(modal->GetAbsoluteLeft(), (1280 - w) / 2, 0.01);
    EXPECT_NEAR(modal->GetAbsoluteTop(), (960 - h) / 2, 0.01);
    EXPECT_NEAR(modal->GetOffsetWidth(), w, 0.01);
    // Padding and border together are 25.1dp = 22.31 pixels. The border counts with its exact
    // 0.978 pixels; rounded to a whole pixel it would miss the tolerance.
    const float inset = (24 + 1.1f) * dp;
    EXPECT_NEAR(modal->GetAbsoluteOffset(BoxArea::Content).x, (1280 - w) / 2 + inset, 0.01);
    EXPECT_NEAR(body->GetAbsoluteTop(), (960 - h) / 2 + inset, 0.01);
    EXPECT_NEAR(body->GetBox().GetSize().x, w - 2 * inset, 0.01);
    EXPECT_NEAR(body->GetBox().GetSize().y, h - 2 * inset, 0.01); // shrunk from its 100% basis
    // The client width leaves out the border but keeps the padding: 1066.67 - 1.96 = 1064.71.
    EXPECT_NEAR(modal->GetClientWidth(), w - 2 * 1.1f * dp, 0.01);
}

TEST_F(LayoutTest, TwoColumnBodyHasEqualColumns) {
    Element* row =
        add(document, "div", {{"display", "flex"}, {"width", "1000dp"}, {"column-gap", "16dp"}, {"padding", "8dp"}});
    Element* left = add(row, "div", {{"flex", "1 1 0"}, {"height", "50dp"}});
    Element* right = add(row, "div", {{"flex", "1 1 0"}, {"margin-left", "0"}});
    add(left, "div", {{"width", "900dp"}}); // wide content does not widen a 0-basis column
    update();
    // One 16dp is the gap and the other is the 8dp padding on both sides, which border-box sizing
    // takes out of the row's width. That gives (888.89 - 14.22 - 14.22) / 2 = 430.22 pixels for a
    // column.
    const float column = (1000 * dp - 16 * dp - 16 * dp) / 2;
    EXPECT_NEAR(left->GetOffsetWidth(), column, 0.01);
    EXPECT_NEAR(right->GetOffsetWidth(), column, 0.01);
    EXPECT_NEAR(right->GetAbsoluteLeft(), 8 * dp + column + 16 * dp, 0.01);
    EXPECT_NEAR(right->GetOffsetHeight(), 50 * dp, 0.01); // stretched to the row
    // The 50dp of the left column plus 8dp of padding above and below.
    EXPECT_NEAR(row->GetOffsetHeight(), 66 * dp, 0.01);
}

TEST_F(LayoutTest, ToggleKnobSitsAtItsOffset) {
    sheet(std::string(body_rule) +
          "* { box-sizing: border-box; }\n"
          ".toggle { position: relative; width: 80dp; height: 40dp; border: 2dp #ffffff; margin: 10dp 20dp; }\n"
          ".knob { position: absolute; top: 4dp; left: 4dp; width: 28dp; height: 28dp; }\n"
          ".toggle.checked .knob { left: 44dp; }\n");
    // The padding puts the toggle off the page origin, so a knob placed against the page instead
    // of the toggle would show up.
    Element* holder = add(document, "div", {{"padding", "30dp"}});
    Element* toggle = add(holder, "div");
    toggle->SetClass("toggle", true);
    Element* knob = add(toggle, "div");
    knob->SetClass("knob", true);
    update();
    const float toggle_left = 30 * dp + 20 * dp, toggle_top = 30 * dp + 10 * dp;
    EXPECT_NEAR(toggle->GetAbsoluteLeft(), toggle_left, 0.01);
    // left counts from inside the toggle's 2dp border, so the knob is 6dp = 5.33 pixels from the
    // toggle's outer edge.
    EXPECT_NEAR(knob->GetAbsoluteLeft(), toggle_left + 2 * dp + 4 * dp, 0.01);
    EXPECT_NEAR(knob->GetAbsoluteTop(), toggle_top + 2 * dp + 4 * dp, 0.01);
    EXPECT_EQ(knob->GetOffsetParent(), toggle);
    toggle->SetClass("checked", true);
    update();
    EXPECT_NEAR(knob->GetAbsoluteLeft(), toggle_left + 2 * dp + 44 * dp, 0.01);
    // The offset is taken from the toggle's outer edge, so its border is part of it: 46dp, or
    // 40.89 pixels.
    EXPECT_NEAR(knob->GetOffsetLeft(), 2 * dp + 44 * dp, 0.01);
    // right/bottom insets and percentages measure from the padding box.
    knob->SetProperty("left", "auto");
    // right only decides the place because left was set to auto above; the property on the element
    // wins over the .checked rule.
    knob->SetProperty("right", "10%");
    knob->SetProperty("top", "auto");
    knob->SetProperty("bottom", "0");
    update();
    const float padding_w = 80 * dp - 4 * dp, padding_h = 40 * dp - 4 * dp;
    // In dp this is 2 + 76 - 7.6 - 28 = 42.4, or 37.69 pixels: the 10% is taken of the 76dp
    // padding box, not of the full 80dp.
    EXPECT_NEAR(knob->GetOffsetLeft(), 2 * dp + padding_w - padding_w * 0.1f - 28 * dp, 0.01);
    // In dp 2 + 36 - 28 = 10, or 8.89 pixels.
    EXPECT_NEAR(knob->GetOffsetTop(), 2 * dp + padding_h - 28 * dp, 0.01);
}

TEST_F(LayoutTest, LabelWrapsAtItsWidth) {
    Element* label = add(document, "div", {{"width", "300px"}, {"font-size", "20px"}, {"line-height", "24px"}});
    label->SetInnerRML("The quick brown fox jumps over the lazy dog and keeps running far away");
    update();
    auto* text = dynamic_cast<ElementText*>(label->GetChild(0));
    ASSERT_NE(text, nullptr);
    const auto& lines = text->GetFragments();
    // Without a second line the checks on breaks below would have nothing to look at.
    ASSERT_GE(lines.size(), 2u);
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].width, 300.0f) << lines[i].text;
        EXPECT_NEAR(lines[i].position.y - lines[0].position.y, 24.0f * static_cast<float>(i), 0.01);
        EXPECT_NE(lines[i].text.front(), ' ');
        // The space at a break belongs to neither line, so it is put back here; the comparison
        // after the loop then shows that no word was lost or doubled.
        joined += (i ? " " : "") + lines[i].text;
    }
    EXPECT_EQ(joined, "The quick brown fox jumps over the lazy dog and keeps running far away");
    EXPECT_NEAR(label->GetBox().GetSize().y, 24.0f * static_cast<float>(lines.size()), 0.01);
    // Each line is full: its next word would not have fitted.
    Element* probe = add(document, "div", {{"font-size", "20px"}, {"white-space", "nowrap"}, {"position", "absolute"}});
    // The last line is left out, since no word follows it that could have fitted.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string next = lines[i + 1].text.substr(0, lines[i + 1].text.find(' '));
        // The probe is absolutely positioned and does not wrap, so its width is that of the text
        // alone, measured in the same font size as the label.
        probe->SetInnerRML(lines[i].text + " " + next);
        update();
        EXPECT_GT(probe->GetOffsetWidth(), 300.0f) << lines[i].text << " + " << next;
    }
    // nowrap, uppercase and alignment.
    label->SetProperty("white-space", "nowrap");
    label->SetProperty("text-transform", "uppercase");
    update();
    // The text node survives property changes, so the pointer from above is still good here.
    // Setting new RML below replaces the node, and it has to be fetched again.
    ASSERT_EQ(text->GetFragments().size(), 1u);
    EXPECT_EQ(text->GetFragments()[0].text.substr(0, 9), "THE QUICK");
    label->SetInnerRML("short");
    label->SetProperty("text-align", "right");
    update();
    const auto* right = dynamic_cast<ElementText*>(label->GetChild(0));
    // The label starts at x = 0, so the end of right-aligned text falls on its width of 300.
    EXPECT_NEAR(right->GetAbsoluteLeft() + right->GetFragments()[0].width, 300.0f, 0.01);
}

// text-overflow: ellipsis on a line that does not wrap: what fits of it stays, a word cut in two keeps
// its whole characters, and the line ends in an ellipsis inside the box; a line that fits is left as
// it is, and inside a child the setting is inherited. With "clip" the line runs on.
TEST_F(LayoutTest, ANowrapLineWiderThanItsBoxEndsInAnEllipsis) {
    Element* box = add(document, "div",
                       {{"width", "200px"},
                        {"font-size", "20px"},
                        {"white-space", "nowrap"},
                        {"overflow", "hidden"},
                        {"text-overflow", "ellipsis"}});
    // One character but three bytes in UTF-8, and the length comparison below counts bytes.
    const std::string ellipsis = "\xE2\x80\xA6";
    // Lays out first, then returns a copy of the only line, which stays valid when the next text
    // replaces the node. The checks are EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    const auto line_of = [&](Element* e) {
        update();
        const auto* text = dynamic_cast<ElementText*>(e->GetChild(0));
        EXPECT_NE(text, nullptr);
        EXPECT_EQ(text->GetFragments().size(), 1u);
        return text->GetFragments().front();
    };
    box->SetInnerRML("Long name Long name Long name Long name Long name");
    const auto cut = line_of(box);
    EXPECT_EQ(cut.text.rfind(ellipsis), cut.text.size() - ellipsis.size()) << cut.text;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(cut.text.rfind("Long", 0), 0u) << cut.text;
    EXPECT_LE(cut.width, 200.01f) << cut.text;
    EXPECT_GT(cut.width, 150.0f) << "what fits is kept: " << cut.text;
    box->SetInnerRML("Supercalifragilisticexpialidocious");
    const auto word = line_of(box);
    EXPECT_EQ(word.text.rfind("Supercal", 0), 0u) << word.text;
    EXPECT_LE(word.width, 200.01f) << word.text;
    box->SetInnerRML("Pad 1");
    EXPECT_EQ(line_of(box).text, "Pad 1");
    box->SetInnerRML("<div>Long name Long name Long name Long name Long name</div>");
    // The line belongs to the child here, which has no text-overflow of its own, so it passes only
    // through inheritance.
    const auto inner = line_of(box->GetChild(0));
    EXPECT_NE(inner.text.find(ellipsis), std::string::npos) << inner.text;
    box->SetInnerRML("Long name Long name Long name Long name Long name");
    box->SetProperty("text-overflow", "clip");
    const auto clipped = line_of(box);
    EXPECT_EQ(clipped.text, "Long name Long name Long name Long name Long name");
    EXPECT_GT(clipped.width, 200.0f);
}

TEST_F(LayoutTest, LetterSpacingWidensText) {
    Element* a = add(document, "div", {{"font-size", "20px"}, {"position", "absolute"}});
    Element* b = add(document, "div", {{"font-size", "20px"}, {"position", "absolute"}, {"letter-spacing", "2px"}});
    a->SetInnerRML("abcd");
    b->SetInnerRML("abcd");
    update();
    // Four letters at 2 pixels make 8, so the space is added after the last letter too. The wide
    // tolerance leaves room for a pixel of rounding in the text widths.
    EXPECT_NEAR(b->GetOffsetWidth() - a->GetOffsetWidth(), 8.0f, 1.01);
}

TEST_F(LayoutTest, FlexJustifyAndAlignValues) {
    // x holds the expected left edges of both items, y the top edge of the second.
    struct Case {
        const char* justify;
        const char* align;
        std::array<float, 2> x;
        float y;
    };
    // Container 200px wide and 100px tall, two 40px x 20px items, no gap.
    const std::vector<Case> cases{
        {"flex-start", "flex-start", {0, 40}, 0},     {"flex-end", "flex-end", {120, 160}, 80},
        {"center", "center", {60, 100}, 40},          {"space-between", "flex-start", {0, 160}, 0},
        {"space-around", "flex-start", {30, 130}, 0}, {"space-evenly", "flex-start", {40, 120}, 0},
    };
    for (const auto& c : cases) {
        // Removes the box of the previous case; otherwise the next one would be laid out below it.
        document->SetInnerRML("");
        Element* box = add(document, "div",
                           {{"display", "flex"},
                            {"width", "200px"},
                            {"height", "100px"},
                            {"justify-content", c.justify},
                            {"align-items", c.align}});
        Element* a = add(box, "div", {{"width", "40px"}, {"height", "20px"}});
        Element* b = add(box, "div", {{"width", "40px"}, {"height", "20px"}});
        update();
        EXPECT_NEAR(a->GetOffsetLeft(), c.x[0], 0.01) << c.justify;
        EXPECT_NEAR(b->GetOffsetLeft(), c.x[1], 0.01) << c.justify;
        EXPECT_NEAR(b->GetOffsetTop(), c.y, 0.01) << c.align;
    }
}

TEST_F(LayoutTest, FlexGrowShrinkLimitsAndAutoMargins) {
    Element* box = add(document, "div", {{"display", "flex"}, {"width", "300px"}, {"column-gap", "10px"}});
    Element* a = add(box, "div", {{"flex", "1 1 0"}, {"max-width", "50px"}});
    Element* b = add(box, "div", {{"flex", "1 1 0"}});
    Element* c = add(box, "div", {{"width", "40px"}, {"flex-shrink", "0"}});
    update();
    EXPECT_NEAR(a->GetOffsetWidth(), 50, 0.01);
    // After two gaps and c, 240 pixels are left, 120 for each growing item. a stops at its limit
    // of 50, and the 70 it gives up go to b, which ends at 190.
    EXPECT_NEAR(b->GetOffsetWidth(), 300 - 20 - 50 - 40, 0.01);
    // 50 + 10 + 190 + 10 = 260.
    EXPECT_NEAR(c->GetOffsetLeft(), 260, 0.01);

    // Shrinking in proportion to basis, with a floor from min-width.
    document->SetInnerRML("");
    // The clearing above destroyed the old elements, so box, a and b get new ones before they are
    // used again; c is not used any more.
    box = add(document, "div", {{"display", "flex"}, {"width", "100px"}});
    a = add(box, "div", {{"width", "100px"}});
    b = add(box, "div", {{"width", "100px"}, {"min-width", "80px"}});
    update();
    EXPECT_NEAR(b->GetOffsetWidth(), 80, 0.01);
    // An equal shrink would make both 50 wide. b stops at 80, so a has to absorb the rest of the
    // 100 pixels that are too many.
    EXPECT_NEAR(a->GetOffsetWidth(), 20, 0.01);

    // margin-left auto pushes an item to the end; column direction with reverse order.
    document->SetInnerRML("");
    box = add(document, "div", {{"display", "flex"}, {"width", "100px"}});
    add(box, "div", {{"width", "10px"}});
    b = add(box, "div", {{"width", "10px"}, {"margin-left", "auto"}});
    Element* col = add(document, "div", {{"display", "flex"}, {"flex-direction", "column-reverse"}, {"width", "50px"}});
    Element* first = add(col, "div", {{"height", "10px"}});
    Element* second = add(col, "div", {{"height", "30px"}});
    update();
    // The auto margin takes all 80 free pixels, so b starts at 10 + 80.
    EXPECT_NEAR(b->GetOffsetLeft(), 90, 0.01);
    // In reverse order second comes on top with its 30 pixels, and first follows beneath it.
    EXPECT_NEAR(first->GetOffsetTop(), 30, 0.01);
    EXPECT_NEAR(second->GetOffsetTop(), 0, 0.01);
    EXPECT_NEAR(first->GetOffsetWidth(), 50, 0.01); // stretched across
}

TEST_F(LayoutTest, BlockSizingPercentagesAndDisplayNone) {
    // Replaces the sheet of the fixture without its box-sizing rule, so that the default,
    // content-box, can be measured next to border-box.
    sheet(std::string(body_rule));
    Element* outer = add(document, "div", {{"width", "50%"}, {"height", "200px"}, {"padding", "10px"}});
    Element* content_box = add(outer, "div", {{"width", "50%"}, {"padding", "5px"}, {"border-width", "1px"}});
    Element* border_box = add(outer, "div", {{"width", "50%"}, {"padding", "5px"}, {"box-sizing", "border-box"}});
    Element* gone = add(outer, "div", {{"height", "30px"}, {"display", "none"}});
    Element* centred = add(outer, "div", {{"width", "100px"}, {"height", "10px"}, {"margin", "0 auto"}});
    update();
    EXPECT_NEAR(outer->GetOffsetWidth(), 660, 0.01); // 640 + padding
    // Half of the 640 pixel content width, plus 10 of padding and 2 of border outside it.
    EXPECT_NEAR(content_box->GetOffsetWidth(), 320 + 12, 0.01);
    EXPECT_NEAR(border_box->GetOffsetWidth(), 320, 0.01);
    // content_box is empty, but its padding and border still make it 12 pixels high.
    EXPECT_NEAR(border_box->GetOffsetTop(), 10 + 12, 0.01);
    EXPECT_FALSE(gone->IsVisible());
    // border_box adds its 10 pixels of padding; the hidden element between them adds none of its
    // 30.
    EXPECT_NEAR(centred->GetOffsetTop(), 10 + 12 + 10, 0.01);
    EXPECT_NEAR(centred->GetOffsetLeft(), 10 + (640 - 100) / 2.0f, 0.01);
    EXPECT_TRUE(centred->IsVisible(true));
    document->Hide();
    // With true the ancestors count as well, so hiding the document hides an element whose own
    // style has not changed.
    EXPECT_FALSE(centred->IsVisible(true));
}

class ScrollTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        sheet(std::string(body_rule) + "* { box-sizing: border-box; }\n"
                                       "scrollbarvertical { width: 12dp; }\n"
                                       "scrollbarvertical slidertrack { background: #ffffff0d; }\n"
                                       "scrollbarvertical sliderbar { background: #a7bff1; border-radius: 5dp; }\n"
                                       ".item { height: 60px; }\n");
        list = add(document, "div",
                   {{"position", "absolute"},
                    {"left", "100px"},
                    {"top", "50px"},
                    {"width", "400px"},
                    {"height", "300px"},
                    {"overflow-y", "auto"},
                    {"padding", "10px"}});
        // Ten items of 60 and 20 of padding make 620 pixels of content in a 300 pixel box, so the
        // scroll range is 320.
        for (int i = 0; i < 10; ++i) {
            items.push_back(add(list, "div"));
            items.back()->SetClass("item", true);
        }
        // The range comes from a layout, so the list has to be laid out before a test sets an
        // offset.
        update();
    }
    Element* list = nullptr;
    std::vector<Element*> items;
};

TEST_F(ScrollTest, OverflowMakesAScrollbarAndScrollingMovesChildren) {
    EXPECT_NEAR(list->GetScrollHeight(), 620, 0.01);
    EXPECT_NEAR(list->GetClientHeight(), 300, 0.01);
    // The 12dp bar takes 10.67 pixels, which leaves 389.33.
    EXPECT_NEAR(list->GetClientWidth(), 400 - 12 * dp, 0.01);
    EXPECT_NEAR(items[0]->GetOffsetWidth(), 400 - 20 - 12 * dp, 0.01); // the bar takes its width from content
    list->SetScrollTop(120);
    update();
    // Unscrolled, item 2 starts at 50 + 10 + 2 * 60 = 180; scrolling by 120 brings it to 60.
    EXPECT_NEAR(items[2]->GetAbsoluteTop(), 50 + 10 + 120 - 120, 0.01);
    list->SetScrollTop(10000);
    EXPECT_NEAR(list->GetScrollTop(), 320, 0.01); // clamped to the range
    // The wheel acts on what is under the mouse, so the mouse is put over the list first. A
    // negative step scrolls back towards the top.
    context->SetMousePosition({150, 100});
    EXPECT_TRUE(context->ProcessMouseWheel(-1));
    EXPECT_LT(list->GetScrollTop(), 320);
}

TEST_F(ScrollTest, ScrolledListIsClippedByItsScissor) {
    sheet(std::string(body_rule) +
          "* { box-sizing: border-box; } scrollbarvertical { width: 12dp; }"
          "scrollbarvertical sliderbar { background: #a7bff1; } .item { height: 60px; background: #ff0000; }");
    list->SetScrollTop(120);
    render();
    int clipped = 0;
    for (const auto& draw : ri.draws) {
        const auto b = draw.bounds();
        // Draw calls carry no element, so the items are recognised by the red that this test's
        // sheet gives them.
        if (draw.vertices.empty() || draw.vertices[0].colour != trellis::Colourb{255, 0, 0, 255})
            continue;
        ASSERT_TRUE(draw.scissor.has_value());
        // The scissor is the list's whole box, with its padding and scrollbar.
        EXPECT_EQ(*draw.scissor, (trellis::Rectanglef{100, 50, 400, 300}));
        EXPECT_NEAR(std::fmod(b.y - (60 - 120), 60.0f), 0, 0.01);
        ++clipped;
    }
    // All ten items are drawn, also those scrolled out of view; the scissor alone cuts them off.
    EXPECT_EQ(clipped, 10);
    // The slider bar is drawn at a third of the way (scroll 120 of 320) down the track.
    const float track = 300, bar = track * 300 / 620;
    bool found = false;
    for (const auto& draw : ri.draws) {
        if (draw.vertices.empty() || draw.vertices[0].colour != trellis::Colourb{0xa7, 0xbf, 0xf1, 255})
            continue;
        // The bar is 300 * 300 / 620 = 145.16 long and so can travel 154.84. At 120 of 320 it has
        // moved 58.06, which puts its top at 108.06.
        EXPECT_NEAR(draw.bounds().y, 50 + (track - bar) * 120 / 320, 0.01);
        EXPECT_NEAR(draw.bounds().x, 500 - 12 * dp, 0.01);
        found = true;
    }
    EXPECT_TRUE(found);
}

TEST_F(ScrollTest, AFlexItemKeepsItsScrollOffsetThroughLayouts) {
    // The list as a growing item of a fixed-height column: its height is first measured without a limit.
    Element* column = add(document, "div",
                          {{"display", "flex"},
                           {"flex-direction", "column"},
                           {"position", "absolute"},
                           {"left", "600px"},
                           {"top", "0px"},
                           {"width", "300px"},
                           {"height", "400px"}});
    add(column, "div", {{"height", "40px"}, {"flex-shrink", "0"}});
    Element* flex_list = add(column, "div", {{"flex", "1 1 auto"}, {"overflow-y", "auto"}});
    std::vector<Element*> rows;
    for (int i = 0; i < 20; ++i)
        rows.push_back(add(flex_list, "div", {{"height", "50px"}}));
    update();
    // The fixed row takes 40 of the column's 400 pixels. Both figures are preconditions: the
    // offset of 150 set next needs a range to lie in.
    ASSERT_NEAR(flex_list->GetClientHeight(), 360, 0.01);
    ASSERT_NEAR(flex_list->GetScrollHeight(), 1000, 0.01);
    flex_list->SetScrollTop(150);
    for (int i = 0; i < 5; ++i) {
        // Alternating heights make sure that each round really changes something. The last round,
        // i = 4, leaves 51 pixels, which is the extra 1 in the row position below.
        rows[0]->SetProperty("height", i % 2 ? "50px" : "51px"); // forces a new layout each time
        update();
    }
    // Measured without a height limit the list has nothing to scroll, so an offset clamped at that
    // point would drop to 0.
    EXPECT_NEAR(flex_list->GetScrollTop(), 150, 1.0);
    EXPECT_NEAR(rows[3]->GetAbsoluteTop(), 40 + 3 * 50 + 1 - 150, 1.01);
    // The wheel and scrolling into view move it too, and the final layout still clamps.
    context->SetMousePosition({700, 200});
    EXPECT_TRUE(context->ProcessMouseWheel(1));
    update();
    EXPECT_GT(flex_list->GetScrollTop(), 150);
    rows.back()->ScrollIntoView(
        {trellis::ScrollAlignment::Nearest, trellis::ScrollAlignment::Nearest, trellis::ScrollBehavior::Instant});
    update();
    // The last row ends where the content ends, so bringing its bottom edge into view means
    // scrolling all the way.
    EXPECT_NEAR(flex_list->GetScrollTop(), flex_list->GetScrollHeight() - 360, 0.5);
    flex_list->SetScrollTop(100000);
    // Drops the pointers before the loop destroys their elements. Children go from the end, so the
    // two rows kept are the ones that stay in the list.
    rows.resize(2);
    while (flex_list->GetNumChildren() > 2)
        flex_list->RemoveChild(flex_list->GetChild(flex_list->GetNumChildren() - 1));
    update();
    // Two rows make about 100 pixels in a 360 pixel list, so the layout has to pull the huge
    // offset back to exactly 0.
    EXPECT_EQ(flex_list->GetScrollTop(), 0.0f) << "content that fits leaves nothing to scroll";
}

TEST_F(ScrollTest, ScrollIntoViewNearestInstantAndSmooth) {
    items[7]->ScrollIntoView(
        {trellis::ScrollAlignment::Nearest, trellis::ScrollAlignment::Nearest, trellis::ScrollBehavior::Instant});
    // Item 7 spans 420-480 of the content; nearest puts its bottom at the client's bottom.
    EXPECT_NEAR(list->GetScrollTop(), 10 + 480 - 300, 0.01);
    items[7]->ScrollIntoView(
        {trellis::ScrollAlignment::Nearest, trellis::ScrollAlignment::Nearest, trellis::ScrollBehavior::Instant});
    EXPECT_NEAR(list->GetScrollTop(), 190, 0.01); // already in view: unchanged

    // Smooth scrolling follows the clock, so a fake one makes each step repeatable. It is declared
    // before the guard that installs it and therefore outlives it.
    quorix_testing::FakeClock clock;
    quorix_testing::ScopedClock scoped(clock);
    update();
    items[0]->ScrollIntoView(
        {trellis::ScrollAlignment::Nearest, trellis::ScrollAlignment::Nearest, trellis::ScrollBehavior::Smooth});
    EXPECT_NEAR(list->GetScrollTop(), 190, 0.01); // moves only as time passes
    clock.advance(16'000'000);
    update();
    const float mid = list->GetScrollTop();
    // One step lands strictly between start and goal, so the movement neither jumps nor waits.
    EXPECT_LT(mid, 190);
    EXPECT_GT(mid, 10);
    for (int i = 0; i < 60; ++i) {
        clock.advance(16'000'000);
        update();
    }
    // Item 0 starts below the 10 pixels of padding. Nearest stops as soon as its top is in view,
    // and so does not go on to 0.
    EXPECT_NEAR(list->GetScrollTop(), 10, 0.01);
}

} // namespace
} // namespace trellis_test
