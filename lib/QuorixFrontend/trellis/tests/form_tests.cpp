// Form controls driven by synthetic SDL events: the text field's editing, mask and change events, and the
// drop-down select's parts, opening, picking by mouse and keys, and value.
#include "event_recorder.h"
#include "fixture.h"
#include "trellis/elements_form.h"

using namespace trellis;
using namespace trellis_test;

namespace {

// Drives the text field and the drop-down select as a user would: synthetic SDL events go through
// the input handler, and the tests then compare the control's state with the events a recorder has
// logged. FormTest supplies the style sheet, the event helpers and a focused field; SelectTest
// builds on it with a select whose parts and options can be clicked. Recorder logs grow through a
// test, so later checks see earlier entries as well.
class FormTest : public TrellisTest {
protected:
    void SetUp() override {
        TrellisTest::SetUp();
        sheet(std::string(body_rule) + "input { width: 300px; padding: 5px; }"
                                       "select { display: block; width: 200px; height: 40px; }"
                                       "option { display: block; height: 30px; }"
                                       "#below { display: block; height: 300px; }");
    }
    // Goes through the context and not straight to the control, so focus and hit testing take part
    // in every test.
    bool feed(const SDL_Event& e) { return sdl::InputEventHandler(*context, e); }
    // Moves first so that the pointer is already in place when the button goes down. The closing
    // update lays out what the click changed, which keeps the coordinates of a following click
    // correct.
    void click(int x, int y) {
        feed(sdl_motion(x, y));
        feed(sdl_button(true, x, y));
        feed(sdl_button(false, x, y));
        update();
    }
    ElementFormControlInput* make_input(const char* markup = "<input id=\"field\"/>") {
        document->SetInnerRML(markup);
        auto* input = dynamic_cast<ElementFormControlInput*>(document->GetElementById("field"));
        EXPECT_NE(input, nullptr);
        update();
        // Attached after the markup is parsed, so the log starts empty even when the markup sets a
        // value.
        rec.attach(input, {"change"});
        EXPECT_TRUE(input->Focus());
        return input;
    }
    Recorder rec, rec2; // members, so that they outlive the elements they listen to
};

TEST_F(FormTest, TypingAndBackspaceSendChangeWithTheWholeValue) {
    ElementFormControlInput* input = make_input();
    feed(sdl_text("a"));
    feed(sdl_text("b"));
    feed(sdl_key(SDLK_BACKSPACE));
    EXPECT_EQ(rec.values(), (std::vector<std::string>{"a", "ab", "a"}));
    for (const auto& e : rec.log)
        EXPECT_EQ(e.target, "field");
    // The attribute, the value and the shown text must agree after editing.
    EXPECT_EQ(*input->GetAttribute("value"), "a");
    EXPECT_EQ(input->GetValue(), "a");
    EXPECT_EQ(input->GetDisplayText(), "a");
}

TEST_F(FormTest, EditingKeysMoveTheCaretAndEditAtIt) {
    ElementFormControlInput* input = make_input();
    feed(sdl_text("héllo"));
    // The caret counts bytes, not characters: "héllo" has five characters but é takes two bytes,
    // so its end is 6.
    EXPECT_EQ(input->GetCaretIndex(), 6u);
    feed(sdl_key(SDLK_HOME));
    feed(sdl_key(SDLK_DELETE)); // "éllo"
    feed(sdl_key(SDLK_RIGHT));  // past the two bytes of é
    EXPECT_EQ(input->GetCaretIndex(), 2u);
    feed(sdl_text("x")); // "éxllo"
    // From 3, after "éx", the caret goes back to 2, so the Backspace that follows has the two
    // bytes of é before it.
    feed(sdl_key(SDLK_LEFT));
    feed(sdl_key(SDLK_BACKSPACE)); // removes the whole é: "xllo"
    feed(sdl_key(SDLK_END));
    feed(sdl_key(SDLK_BACKSPACE)); // "xll"
    EXPECT_EQ(input->GetValue(), "xll");
    EXPECT_EQ(rec.values().back(), "xll");
    // Keys with nothing to do change nothing; caret moves send no change.
    const std::size_t changes = rec.log.size();
    // The caret stands at the end of "xll", so Delete finds nothing after it; once Home has run,
    // Backspace finds nothing before it.
    feed(sdl_key(SDLK_DELETE));
    feed(sdl_key(SDLK_HOME));
    feed(sdl_key(SDLK_BACKSPACE));
    EXPECT_EQ(rec.log.size(), changes);
}

TEST_F(FormTest, TypedTextKeepsOnlyWholePrintableCharacters) {
    ElementFormControlInput* input = make_input();
    feed(sdl_text("a\n\x01\xff\xc3")); // a line feed, a control byte, a stray byte, a cut-off sequence
    EXPECT_EQ(input->GetValue(), "a");
    // One text event sends one change, however many of its characters were kept or dropped.
    EXPECT_EQ(rec.log.size(), 1u);
    // Nothing is left of this input after filtering, so no further change is sent.
    feed(sdl_text("\t"));
    EXPECT_EQ(rec.log.size(), 1u);
    // A value set from outside with odd bytes shows safely and the caret stays on a boundary.
    input->SetAttribute("value", std::string("a\nb\xe2\x82"));
    // The line feed shows as a blank, while the two bytes of the cut-off sequence stay in the
    // text.
    EXPECT_EQ(input->GetDisplayText(), std::string("a b\xe2\x82"));
    // 5 is the value's length in bytes, but it follows an incomplete character. Only the upper
    // limit is checked, which allows the caret to settle further back.
    input->SetCaretIndex(5);
    EXPECT_LE(input->GetCaretIndex(), 5u);
    // No expectations follow: these steps check that editing, layout and drawing get through a
    // value with incomplete UTF-8.
    feed(sdl_key(SDLK_BACKSPACE));
    feed(sdl_key(SDLK_BACKSPACE));
    feed(sdl_key(SDLK_LEFT));
    update();
    render();
}

TEST_F(FormTest, PasswordShowsAMaskAndSettingTheValueSendsNothing) {
    ElementFormControlInput* input = make_input("<input id=\"field\" type=\"password\" value=\"pré\"/>");
    // The mask has one star for each character, so "pré" gives three although it has four bytes;
    // the caret below still counts bytes.
    EXPECT_EQ(input->GetDisplayText(), "***");
    EXPECT_EQ(input->GetCaretIndex(), 4u); // a set value puts the caret at its end
    feed(sdl_text("1"));
    EXPECT_EQ(input->GetValue(), "pré1");
    EXPECT_EQ(input->GetDisplayText(), "****");
    const std::size_t changes = rec.log.size();
    // A value set by code updates the mask but must not look like user input, so the log keeps its
    // length.
    input->SetValue("zz");
    EXPECT_EQ(input->GetDisplayText(), "**");
    EXPECT_EQ(rec.log.size(), changes);
}

TEST_F(FormTest, DisabledOrUnfocusedFieldTakesNoText) {
    ElementFormControlInput* input = make_input();
    // The field still has the focus here, so it is the attribute alone that stops the input.
    input->SetAttribute("disabled", true);
    feed(sdl_text("a"));
    feed(sdl_key(SDLK_BACKSPACE));
    EXPECT_EQ(input->GetValue(), "");
    // Enabled again before the blur, so that the second half tests the missing focus alone. The
    // empty log at the end covers both halves.
    input->SetAttribute("disabled", false);
    input->Blur();
    feed(sdl_text("a"));
    EXPECT_TRUE(rec.log.empty());
}

TEST_F(FormTest, FieldIsOneLineHighAndDrawsTheCaretWhileFocused) {
    ElementFormControlInput* input = make_input();
    // Width set, height from the line: the field does not scale as a picture would.
    EXPECT_NEAR(input->GetOffsetHeight(), 20 * dp + 10, 0.01);
    // The set width is that of the content: 300 plus 5 pixels of padding on each side.
    EXPECT_NEAR(input->GetOffsetWidth(), 310, 0.01);
    feed(sdl_text("abc"));
    render();
    // Counts the untextured quads of the last frame. The sheet gives the field no background, so
    // the caret is the only one expected; a background added to the rules would be counted too.
    const auto caret = [&] {
        int n = 0;
        for (const auto& d : ri.draws)
            n += d.texture == 0 && d.vertices.size() == 4 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(caret(), 1);
    input->Blur();
    render();
    EXPECT_EQ(caret(), 0);
    // A long text scrolls so that the caret stays in view.
    input->Focus();
    // Eighty wide letters do not fit into 300 pixels, so the field has to scroll to keep the caret
    // in view.
    for (int i = 0; i < 10; ++i)
        feed(sdl_text("wwwwwwww"));
    update();
    EXPECT_GT(input->GetScrollLeft(), 0.0f);
    // With the caret back at the start the scroll offset must return to exactly 0.
    feed(sdl_key(SDLK_HOME));
    update();
    EXPECT_EQ(input->GetScrollLeft(), 0.0f);
}

// Adds a select with three options, the last of them disabled, directly above a tall block that
// the open list will cover. The base SetUp has to run first, since it creates the document and the
// style sheet.
class SelectTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        document->SetInnerRML("<select id=\"s\"><option value=\"a\">Ay</option><option value=\"b\">Bee</option>"
                              "<option value=\"c\" disabled>Sea</option></select><div id=\"below\"></div>");
        select = dynamic_cast<ElementFormControlSelect*>(document->GetElementById("s"));
        ASSERT_NE(select, nullptr);
        update();
        rec.attach(select, {"change"});
    }
    Element* part(const char* tag) {
        // Passing true includes the select's internal parts, which the plain child count leaves
        // out. The result is null when no part has the tag.
        for (int i = 0; i < select->GetNumChildren(true); ++i) {
            if (select->GetChild(i)->GetTagName() == tag)
                return select->GetChild(i);
        }
        return nullptr;
    }
    // Uses the current layout, so an update must have run since the last change. A 200 x 40 box at
    // (0, 0) gives (100, 20).
    Vector2f centre(Element* e) {
        const Vector2f p = e->GetAbsoluteOffset();
        return {p.x + e->GetOffsetWidth() / 2, p.y + e->GetOffsetHeight() / 2};
    }
    void click(Element* e) {
        const Vector2f c = centre(e);
        // This overload hides the one taking coordinates, hence the qualified call.
        FormTest::click(static_cast<int>(c.x), static_cast<int>(c.y));
    }
    ElementFormControlSelect* select = nullptr;
};

TEST_F(SelectTest, HasItsPartsAndMovesOptionsIntoTheList) {
    ASSERT_NE(part("selectvalue"), nullptr);
    ASSERT_NE(part("selectarrow"), nullptr);
    ASSERT_NE(part("selectbox"), nullptr);
    // Options written as children of the select end up inside its selectbox part, so none remain
    // as plain children.
    EXPECT_EQ(select->GetNumChildren(), 0);
    EXPECT_EQ(part("selectbox")->GetNumChildren(), 3);
    EXPECT_EQ(select->GetNumOptions(), 3);
    // -1 stands for no selection: the first option is not picked by default.
    EXPECT_EQ(select->GetSelection(), -1);
    EXPECT_EQ(select->GetValue(), "");
}

TEST_F(SelectTest, PickingAnOptionReportsItsValueAndShowsIt) {
    click(select);
    EXPECT_TRUE(select->IsSelectBoxVisible());
    render();
    EXPECT_GT(select->GetOption(1)->GetOffsetHeight(), 0.0f); // the open list is laid out
    // The value part carries this attribute while the list is open; after the pick it must be gone
    // again.
    ASSERT_NE(part("selectvalue")->GetAttribute("checked"), nullptr);
    EXPECT_EQ(*part("selectvalue")->GetAttribute("checked"), "1");
    click(select->GetOption(1));
    EXPECT_EQ(rec.values(), std::vector<std::string>{"b"});
    EXPECT_EQ(*select->GetAttribute("value"), "b");
    EXPECT_EQ(select->GetSelection(), 1);
    // The part shows the option's content, "Bee", while the event and the attribute carry its
    // value, "b".
    EXPECT_EQ(part("selectvalue")->GetInnerRML(), "Bee");
    EXPECT_TRUE(select->GetOption(1)->IsPseudoClassSet("checked"));
    EXPECT_FALSE(select->IsSelectBoxVisible());
    EXPECT_EQ(part("selectvalue")->GetAttribute("checked"), nullptr);
    // Picking closes the list and hands the focus back to the select.
    EXPECT_EQ(context->GetFocusElement(), select);
    // The same option again, or a disabled one, sends nothing.
    click(select);
    click(select->GetOption(1));
    click(select);
    click(select->GetOption(2));
    // The log was not cleared, so the single "b" is still the first pick.
    EXPECT_EQ(rec.values(), std::vector<std::string>{"b"});
}

TEST_F(SelectTest, OpenListIsHitBeforeWhatLiesUnderIt) {
    // The second recorder under a name that tells its role here; it hears clicks that reach the
    // block under the list.
    Recorder& below = rec2;
    below.attach(document->GetElementById("below"), {"click"});
    click(select);
    click(select->GetOption(0)); // drawn over #below
    EXPECT_TRUE(below.log.empty());
    EXPECT_EQ(rec.values(), std::vector<std::string>{"a"});
    // A click elsewhere closes the list without picking.
    click(select);
    // The block is 300 pixels high, so its centre is 150 down, clear of the three options of 30
    // pixels each that cover its top.
    click(document->GetElementById("below"));
    EXPECT_FALSE(select->IsSelectBoxVisible());
    EXPECT_EQ(rec.values(), std::vector<std::string>{"a"});
}

TEST_F(SelectTest, OpenListIsDrawnAndHitAboveALaterPositionedButton) {
    // A later sibling that is positioned paints above the select's own subtree; the open list must not.
    sheet(std::string(body_rule) +
          "select { display: block; width: 200px; height: 40px; }"
          "option { display: block; height: 30px; }"
          "selectbox { background-color: #102030; }"
          "#later { display: block; position: relative; height: 200px; background-color: #a0b0c0; }");
    document->SetInnerRML("<select id=\"s\"><option value=\"a\">Ay</option><option value=\"b\">Bee</option></select>"
                          "<button id=\"later\">Later</button>");
    // The new markup replaces the select from SetUp, so the pointer is fetched again before any
    // helper uses it, and the recorder is attached to the new element.
    select = dynamic_cast<ElementFormControlSelect*>(document->GetElementById("s"));
    ASSERT_NE(select, nullptr);
    update();
    Recorder& picks = rec;
    Recorder& later_clicks = rec2;
    picks.attach(select, {"change"});
    later_clicks.attach(document->GetElementById("later"), {"click"});
    click(select);
    ASSERT_TRUE(select->IsSelectBoxVisible());
    render();
    // Finds the last draw whose first vertex has the colour, or -1 when there is none. Draws are
    // recorded in call order, so a higher index is painted later and lies on top.
    auto last_draw_of = [&](Colourb colour) {
        int found = -1;
        for (std::size_t i = 0; i < ri.draws.size(); ++i) {
            if (!ri.draws[i].vertices.empty() && ri.draws[i].vertices[0].colour == colour)
                found = static_cast<int>(i);
        }
        return found;
    };
    // The colours are those of the sheet above, opaque. Each belongs to one element, which is how
    // the list and the button are told apart.
    const int list = last_draw_of({0x10, 0x20, 0x30, 0xff});
    const int later = last_draw_of({0xa0, 0xb0, 0xc0, 0xff});
    ASSERT_GE(list, 0);
    ASSERT_GE(later, 0);
    EXPECT_GT(list, later) << "the list is drawn after the button under it";
    // Its first option lies over the button and takes the click.
    const Vector2f option = centre(select->GetOption(0));
    const Element* later_button = document->GetElementById("later");
    // Makes sure the option really reaches down over the button; otherwise the click below would
    // prove nothing about which of them is hit first.
    ASSERT_GE(option.y, later_button->GetAbsoluteTop());
    click(select->GetOption(0));
    EXPECT_EQ(picks.values(), std::vector<std::string>{"a"});
    EXPECT_TRUE(later_clicks.log.empty());
}

TEST_F(SelectTest, ArrowKeysWhileOpenMoveThroughOptionsAndReturnPicks) {
    // Listens on the document, so it counts the key presses that the select lets through.
    Recorder& doc_keys = rec2;
    doc_keys.attach(document, {"keydown"});
    ASSERT_TRUE(select->Focus());
    feed(sdl_key(SDLK_DOWN)); // closed: the key goes on
    EXPECT_EQ(doc_keys.log.size(), 1u);
    // Opens the list without reaching the document, so the count stays at 1 from here on.
    feed(sdl_key(SDLK_RETURN));
    update();
    EXPECT_TRUE(select->IsSelectBoxVisible());
    // Nothing is selected yet, so the first press moves the focus to option 0.
    feed(sdl_key(SDLK_DOWN));
    EXPECT_EQ(context->GetFocusElement(), select->GetOption(0));
    feed(sdl_key(SDLK_DOWN));
    feed(sdl_key(SDLK_DOWN)); // the disabled option is skipped, the last one stays
    EXPECT_EQ(context->GetFocusElement(), select->GetOption(1));
    // Up goes to option 0 and Down returns to option 1, so Return picks "b".
    feed(sdl_key(SDLK_UP));
    feed(sdl_key(SDLK_DOWN));
    EXPECT_TRUE(select->IsSelectBoxVisible());
    EXPECT_EQ(doc_keys.log.size(), 1u); // keys of the open list stop there
    feed(sdl_key(SDLK_RETURN));
    EXPECT_EQ(rec.values(), std::vector<std::string>{"b"});
    EXPECT_FALSE(select->IsSelectBoxVisible());
    EXPECT_EQ(context->GetFocusElement(), select);
    // Escape closes without picking.
    feed(sdl_key(SDLK_RETURN));
    // Moves within the open list before leaving it, to show that moving the focus alone picks
    // nothing.
    feed(sdl_key(SDLK_UP));
    feed(sdl_key(SDLK_ESCAPE));
    EXPECT_FALSE(select->IsSelectBoxVisible());
    EXPECT_EQ(rec.values(), std::vector<std::string>{"b"});
    EXPECT_EQ(doc_keys.log.size(), 1u);
}

TEST_F(SelectTest, SetValueSelectsWithoutAChangeEvent) {
    select->SetValue("b");
    EXPECT_EQ(select->GetSelection(), 1);
    EXPECT_EQ(part("selectvalue")->GetInnerRML(), "Bee");
    // A value no option has is kept as the value, but the selection is cleared and the shown text
    // is empty.
    select->SetValue("zz");
    EXPECT_EQ(select->GetSelection(), -1);
    EXPECT_EQ(select->GetValue(), "zz");
    EXPECT_EQ(part("selectvalue")->GetInnerRML(), "");
    // Works the other way round: choosing an index sets the value, again without an event.
    select->SetSelection(0);
    EXPECT_EQ(select->GetValue(), "a");
    EXPECT_TRUE(rec.log.empty());
    // A value given in markup selects the option that follows it.
    document->SetInnerRML(
        "<select id=\"t\" value=\"b\"><option value=\"a\">A</option><option value=\"b\">B</option></select>");
    auto* t = dynamic_cast<ElementFormControlSelect*>(document->GetElementById("t"));
    ASSERT_NE(t, nullptr);
    // The attribute is there before the options, so it has to be matched once they exist; "b" is
    // the second, index 1.
    EXPECT_EQ(t->GetSelection(), 1);
}

TEST_F(SelectTest, DisabledSelectDoesNotOpen) {
    select->SetAttribute("disabled", true);
    update();
    // The same click opens the list in the other tests, so only the attribute can keep it closed.
    click(select);
    EXPECT_FALSE(select->IsSelectBoxVisible());
}

} // namespace
