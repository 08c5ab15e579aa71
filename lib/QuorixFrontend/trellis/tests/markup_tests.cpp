// Inner markup: entities, line breaks, inline elements, instancers and the document-created hook.
#include "fixture.h"

namespace trellis_test {
namespace {

using trellis::Element;
using trellis::ElementText;

class MarkupTest : public TrellisTest {};

// Entities are decoded when markup goes in and encoded again when it is read back, so the text
// node holds the plain characters. The line break splits the string, giving three children: text,
// br, text.
TEST_F(MarkupTest, EscapedTextRoundTrips) {
    Element* label = add(document, "div");
    label->SetInnerRML("a &lt;b&gt; &amp; &quot;q&quot;<br/>next");
    ASSERT_EQ(label->GetNumChildren(), 3);
    auto* first = dynamic_cast<ElementText*>(label->GetChild(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetText(), "a <b> & \"q\"");
    EXPECT_EQ(label->GetChild(1)->GetTagName(), "br");
    EXPECT_EQ(label->GetInnerRML(), "a &lt;b&gt; &amp; &quot;q&quot;<br/>next");
    // Feeding the output back in catches double escaping: if an already escaped &amp; were escaped
    // once more, the decoded text below would differ.
    label->SetInnerRML(label->GetInnerRML());
    EXPECT_EQ(dynamic_cast<ElementText*>(label->GetChild(0))->GetText(), "a <b> & \"q\"");
}

TEST_F(MarkupTest, LenientWithMalformedMarkup) {
    Element* e = add(document, "div");
    // A "<" followed by a space stays text, so child 0 begins "1 < 2 &&" and the first real tag
    // becomes child 1. The mismatched closing tag and the unterminated attribute must not lose
    // what came before them.
    e->SetInnerRML("1 < 2 && <b>bold</i> <unclosed attr=\"x");
    std::string all;
    // Gathers the text of direct children; "bold" sits one level down inside the b element and is
    // not included.
    for (int i = 0; i < e->GetNumChildren(); ++i) {
        if (auto* t = dynamic_cast<ElementText*>(e->GetChild(i)))
            all += t->GetText();
    }
    EXPECT_NE(all.find("1 < 2 &&"), std::string::npos);
    ASSERT_GE(e->GetNumChildren(), 2);
    EXPECT_EQ(e->GetChild(1)->GetTagName(), "b");
    // The children are br, em, strong, span and then text, hence index 4 below. The numeric entity
    // decodes to "A", while the unknown one stays as written, ampersand included. The unquoted id
    // is accepted too.
    e->SetInnerRML("<br /><em>x</em><strong>y</strong><span class=\"a b\" id=s>z</span>&#65;&bogus;");
    EXPECT_EQ(e->GetChild(0)->GetTagName(), "br");
    Element* span = e->GetElementById("s");
    ASSERT_NE(span, nullptr);
    EXPECT_TRUE(span->IsClassSet("b"));
    EXPECT_EQ(dynamic_cast<ElementText*>(e->GetChild(4))->GetText(), "A&bogus;");
}

// A colour element like the framework's: its attribute names a colour.
class ColourElement : public Element {
public:
    // The display is a local property, so it holds from construction on and needs no sheet rule
    // for this tag.
    explicit ColourElement(std::string tag) : Element(std::move(tag)) {
        SetProperty(trellis::PropertyId::Display, trellis::Property::keyword(2));
    }

protected:
    // The attribute's name alone selects the colour; its value is never read, which is why the
    // bare "warning" in the markup below is enough. The colour goes on the element and its text
    // child inherits it.
    void OnAttributeChange(const std::vector<std::string>& changed) override {
        for (const auto& name : changed) {
            if (name == "warning")
                SetProperty(trellis::PropertyId::Color, trellis::Property(trellis::Colourb{255, 254, 0, 255}));
        }
    }
};

TEST_F(MarkupTest, BreaksAndColourSpansLayOutAsLinesAndSpans) {
    trellis::ElementInstancerGeneric<ColourElement> instancer;
    // Registration has to come before SetInnerRML, since the parser creates the elements there and
    // looks up the class by tag. Otherwise the tag would have nothing to turn "warning" into a
    // colour.
    trellis::Factory::RegisterElementInstancer("quorix-color", &instancer);
    sheet(body_rule);
    Element* label = add(document, "div", {{"width", "600px"}});
    // Five children result: "First line", br, "then ", the colour element and " text". The indices
    // 2, 3 and 4 used below depend on this.
    label->SetInnerRML("First line<br/>then <quorix-color warning>Warning</quorix-color> text");
    update();
    ASSERT_EQ(label->GetNumChildren(), 5);
    auto* first = dynamic_cast<ElementText*>(label->GetChild(0));
    Element* colour = label->GetChild(3);
    auto* coloured = dynamic_cast<ElementText*>(colour->GetChild(0));
    auto* tail = dynamic_cast<ElementText*>(label->GetChild(4));
    ASSERT_TRUE(first && coloured && tail);
    EXPECT_EQ(colour->GetTagName(), "quorix-color");
    EXPECT_EQ(coloured->GetComputedValues().color, (trellis::Colourb{255, 254, 0, 255}));
    // The text after the closing tag belongs to the div, so it keeps the inherited colour from
    // body_rule.
    EXPECT_EQ(tail->GetComputedValues().color, (trellis::Colourb{0xf2, 0xf2, 0xf2, 255}));
    // One fragment means the text did not wrap within 600px. The position checks below rely on
    // that, as they compare whole runs.
    ASSERT_EQ(first->GetFragments().size(), 1u);
    ASSERT_EQ(coloured->GetFragments().size(), 1u);
    const float line = 20 * dp;
    EXPECT_NEAR(first->GetAbsoluteTop(), 0, 0.01);
    EXPECT_NEAR(coloured->GetAbsoluteTop(), line, 0.01); // second line
    EXPECT_NEAR(tail->GetAbsoluteTop(), line, 0.01);
    // The span sits between "then " and " text" on the same line.
    const auto* then = dynamic_cast<ElementText*>(label->GetChild(2));
    // The 1 allows a pixel of slack between the measured width of "then " and the start of the
    // span.
    EXPECT_GT(coloured->GetAbsoluteLeft(), then->GetAbsoluteLeft() + then->GetFragments()[0].width - 1);
    EXPECT_NEAR(colour->GetAbsoluteLeft(), coloured->GetAbsoluteLeft(), 0.01);
    EXPECT_EQ(tail->GetFragments()[0].text, " text");
    // Two lines in total: the break ends the first line without adding an empty one.
    EXPECT_NEAR(label->GetBox().GetSize().y, 2 * line, 0.01);
}

// Counts new documents and gives each a base style sheet from inside the hook. GetEventClasses
// restricts the plugin to document events.
struct CountingPlugin : trellis::Plugin {
    int GetEventClasses() override { return EVT_DOCUMENT; }
    void OnDocumentLoad(trellis::ElementDocument* document) override {
        ++documents;
        document->SetStyleSheetContainer(trellis::parse_style_sheet("div { width: 7px; }", "base"));
    }
    int documents = 0;
};

TEST_F(MarkupTest, DocumentHookAndDocumentOperations) {
    CountingPlugin plugin;
    trellis::RegisterPlugin(&plugin);
    // The hook runs within CreateDocument, so the count and the sheet are already in place on
    // return. The fixture's own document was created before registration and is not counted.
    trellis::ElementDocument* second = context->CreateDocument();
    EXPECT_EQ(plugin.documents, 1);
    ASSERT_TRUE(second->GetStyleSheetContainer());
    EXPECT_FALSE(second->IsShown());
    EXPECT_EQ(context->GetDocument(1), second);
    // Documents are ordered back to front: the newest takes the last index, and pulling the older
    // one forward moves it there, from 0 to 1.
    document->PullToFront();
    EXPECT_EQ(context->GetDocument(1), document);
    // The header's path becomes the base for relative sources. A source that starts with "?" is
    // passed through without it.
    second->ProcessHeader({"/assets/"});
    EXPECT_EQ(second->ResolvePath("icons/x.svg"), "/assets/icons/x.svg");
    EXPECT_EQ(second->ResolvePath("?/game/x/thumb"), "?/game/x/thumb");
    Element* inner = second->AppendChild(second->CreateElement("div"));
    Element* deep = inner->AppendChild(second->CreateElement("p"));
    deep->SetId("Label-1073741825");
    EXPECT_EQ(second->GetElementById("Label-1073741825"), deep);
    EXPECT_EQ(deep->GetOwnerDocument(), second);
    EXPECT_EQ(deep->GetContext(), context);
    // Non-DOM children are reachable by index past the DOM ones but are not counted.
    inner->AppendChild(second->CreateElement("scrollbarvertical"), false);
    EXPECT_EQ(inner->GetNumChildren(), 1);
    EXPECT_EQ(inner->GetNumChildren(true), 2);
    EXPECT_EQ(inner->GetChild(1)->GetTagName(), "scrollbarvertical");
    // Holding the returned pointer keeps the subtree alive, so deep can still be queried on the
    // next line after it has lost its document.
    trellis::ElementPtr detached = second->RemoveChild(inner);
    EXPECT_EQ(deep->GetOwnerDocument(), nullptr);
    // The plugin is a local object registered by address, so it has to be unregistered before the
    // scope ends.
    trellis::UnregisterPlugin(&plugin);
}

// Notes the phase of each event it receives as a number: 1 for capture, 2 for target, 4 for
// bubble. The phase is stored before propagation is stopped, so a stopping listener still records
// its own call.
struct Recorder : trellis::EventListener {
    void ProcessEvent(trellis::Event& e) override {
        phases.push_back(static_cast<int>(e.GetPhase()));
        if (stop)
            e.StopPropagation();
    }
    std::vector<int> phases;
    bool stop = false;
};

TEST_F(MarkupTest, EventsRunCaptureTargetAndBubble) {
    Element* outer = add(document, "div");
    Element* inner = add(outer, "div");
    Recorder capture, target, bubble;
    outer->AddEventListener(trellis::EventId::Click, &capture, true);
    // Registered by name but removed by id at the end; both refer to the same event.
    inner->AddEventListener("click", &target);
    outer->AddEventListener(trellis::EventId::Click, &bubble);
    EXPECT_TRUE(inner->DispatchEvent(trellis::EventId::Click, {{"mouse_x", 3.0f}}));
    EXPECT_EQ(capture.phases, std::vector<int>{1});
    EXPECT_EQ(target.phases, std::vector<int>{2});
    EXPECT_EQ(bubble.phases, std::vector<int>{4});
    target.stop = true;
    // DispatchEvent returns false once a listener has stopped the event. The stop happens at the
    // target, so the bubble recorder keeps its single entry from the first click.
    EXPECT_FALSE(inner->DispatchEvent(trellis::EventId::Click, {}));
    EXPECT_EQ(bubble.phases.size(), 1u);
    EXPECT_TRUE(inner->Focus());
    EXPECT_EQ(context->GetFocusElement(), inner);
    EXPECT_TRUE(inner->IsPseudoClassSet("focus"));
    inner->Blur();
    EXPECT_EQ(context->GetFocusElement(), nullptr);
    // The recorders go with this scope: none may stay attached to the elements.
    inner->RemoveEventListener(trellis::EventId::Click, &target);
    outer->RemoveEventListener(trellis::EventId::Click, &capture, true);
    outer->RemoveEventListener(trellis::EventId::Click, &bubble);
}

} // namespace
} // namespace trellis_test
