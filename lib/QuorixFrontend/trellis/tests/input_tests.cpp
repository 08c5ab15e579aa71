// Input processing: click, hover and drag sequences from synthetic SDL events, focus on click, pointer-events,
// keys and their identifiers, listeners that change the tree, and the tree dump.
#include "event_recorder.h"
#include "fixture.h"
#include "trellis/debugger.h"

using namespace trellis;
using namespace trellis_test;

namespace {

// Feeds hand-built SDL events into a trellis context and checks which elements hear what, and
// which hover, active and focus state is left behind. The fixture lays out boxes so that a point
// stands for an element: (100, 100) is on inner, (300, 300) on outer but outside inner, and (550,
// 50) on other. Recorders log the events in order of arrival, and the tests compare that log with
// the sequence they expect. A test that changes styles calls update() before the next event, so
// that the event meets the new layout. The key conversion table is checked on its own, without a
// context.
class InputTest : public TrellisTest {
protected:
    void SetUp() override {
        TrellisTest::SetUp();
        // The rules match by id, so they take hold only once the ids below are set and update()
        // has run. Through its margins inner lies at 50..150 on both axes, and 400..500 across
        // stays free between outer and other.
        sheet(std::string(body_rule) +
              "#outer { position: absolute; left: 0; top: 0; width: 400px; height: 400px; }"
              "#inner { width: 100px; height: 100px; margin-left: 50px; margin-top: 50px; }"
              "#other { position: absolute; left: 500px; top: 0; width: 100px; height: 100px; }");
        document->SetId("doc");
        outer = add(document, "div");
        outer->SetId("outer");
        inner = add(outer, "div");
        inner->SetId("inner");
        other = add(document, "div");
        other->SetId("other");
        update();
    }
    // Passes on the handler's result, which the key test relies on: it is false once a listener
    // has stopped the propagation of the event.
    bool feed(const SDL_Event& e) { return sdl::InputEventHandler(*context, e); }
    // The motion comes first so that the hover chain is already at the point when the button goes
    // down. It also means that a recorder listening for mouseover or mousemove hears this helper
    // too.
    void click(int x, int y) {
        feed(sdl_motion(x, y));
        feed(sdl_button(true, x, y));
        feed(sdl_button(false, x, y));
    }

    Recorder rec, rec2; // members, so that they outlive the elements they listen to
    Element* outer = nullptr;
    Element* inner = nullptr;
    Element* other = nullptr;
};

TEST_F(InputTest, ClickSendsMousedownMouseupClickThroughAllPhases) {
    // The last argument makes the recorder listen in the capture phase as well, so outer is logged
    // twice for one event: on the way down and on the way up.
    rec.attach(outer, {"mousedown", "mouseup", "click"}, true);
    rec.attach(inner, {"mousedown", "mouseup", "click"});
    click(100, 100);
    std::vector<RecordedEvent> expected;
    for (const char* type : {"mousedown", "mouseup", "click"}) {
        expected.push_back({type, "inner", "outer", EventPhase::Capture, "", 0});
        expected.push_back({type, "inner", "inner", EventPhase::Target, "", 0});
        expected.push_back({type, "inner", "outer", EventPhase::Bubble, "", 0});
    }
    EXPECT_EQ(rec.log, expected);
}

TEST_F(InputTest, ClickGoesToTheCommonAncestorAndOtherButtonsSendNoClick) {
    rec.attach(outer, {"mousedown", "mouseup", "click"});
    feed(sdl_motion(100, 100));
    feed(sdl_button(true, 100, 100));
    feed(sdl_motion(300, 300)); // released on outer, outside inner
    feed(sdl_button(false, 300, 300));
    // The three are the mousedown that bubbled up from inner, then the mouseup and the click, both
    // on outer. Press and release hit different elements, so the click goes to outer, which
    // contains both points.
    ASSERT_EQ(rec.log.size(), 3u);
    EXPECT_EQ(rec.log[2].type, "click");
    EXPECT_EQ(rec.log[2].target, "outer");

    // Emptied so that log[0] below is the right button's press and not the left one's.
    rec.log.clear();
    feed(sdl_button(true, 300, 300, SDL_BUTTON_RIGHT));
    feed(sdl_button(false, 300, 300, SDL_BUTTON_RIGHT));
    EXPECT_EQ(rec.types(), (std::vector<std::string>{"mousedown", "mouseup"}));
    EXPECT_EQ(rec.log[0].button, 1);
}

TEST_F(InputTest, HoverChainAndActiveFollowTheMouse) {
    rec.attach(inner, {"mouseover", "mouseout"});
    feed(sdl_motion(100, 100));
    EXPECT_EQ(context->GetHoverElement(), inner);
    EXPECT_TRUE(inner->IsPseudoClassSet("hover"));
    // Hover covers the element under the mouse and its ancestors. The same holds for active while
    // the button is down.
    EXPECT_TRUE(outer->IsPseudoClassSet("hover"));
    EXPECT_FALSE(other->IsPseudoClassSet("hover"));
    feed(sdl_button(true, 100, 100));
    EXPECT_TRUE(inner->IsPseudoClassSet("active"));
    EXPECT_TRUE(outer->IsPseudoClassSet("active"));
    feed(sdl_button(false, 100, 100));
    EXPECT_FALSE(inner->IsPseudoClassSet("active"));
    // Leaving inner for its parent takes only inner off the chain; outer was on it and stays.
    feed(sdl_motion(300, 300));
    EXPECT_FALSE(inner->IsPseudoClassSet("hover"));
    EXPECT_TRUE(outer->IsPseudoClassSet("hover"));
    EXPECT_EQ(rec.types(), (std::vector<std::string>{"mouseover", "mouseout"}));
    // The mouse leaving the window has no position to test against, so this event must empty the
    // whole chain by itself.
    SDL_Event leave{};
    leave.type = SDL_WINDOWEVENT;
    leave.window.event = SDL_WINDOWEVENT_LEAVE;
    feed(leave);
    EXPECT_FALSE(outer->IsPseudoClassSet("hover"));
    EXPECT_EQ(context->GetHoverElement(), nullptr);
}

TEST_F(InputTest, EveryElementJoiningOrLeavingTheHoverChainHearsIt) {
    for (Element* e : {outer, inner, other})
        rec.attach(e, {"mouseover", "mouseout"});
    // Lists what was logged from the given index on, keeping target-phase entries only. These
    // events also bubble, so without the filter outer's recorder would add inner's events a second
    // time.
    auto targets_at = [&](std::size_t from) {
        std::vector<std::string> out;
        for (std::size_t i = from; i < rec.log.size(); ++i) {
            if (rec.log[i].phase == EventPhase::Target)
                out.push_back(rec.log[i].type + " " + rec.log[i].target);
        }
        return out;
    };
    feed(sdl_motion(100, 100));
    // Joining elements are told from the innermost outwards.
    EXPECT_EQ(targets_at(0), (std::vector<std::string>{"mouseover inner", "mouseover outer"}));
    std::size_t mark = rec.log.size();
    feed(sdl_motion(300, 300)); // still over outer
    EXPECT_EQ(targets_at(mark), (std::vector<std::string>{"mouseout inner"}));
    mark = rec.log.size();
    feed(sdl_motion(550, 50));
    // The old chain hears mouseout before the new one hears mouseover.
    EXPECT_EQ(targets_at(mark), (std::vector<std::string>{"mouseout outer", "mouseover other"}));
    mark = rec.log.size();
    feed(sdl_motion(550, 60)); // no change of the chain: nothing
    EXPECT_EQ(targets_at(mark), std::vector<std::string>{});
}

TEST_F(InputTest, ReturnKeypadEnterAndSpaceClickTheFocusedElementOnceWithThePressedLook) {
    // Focus() needs an element that can take focus; the tab-index gives inner that, and update()
    // makes the style count.
    inner->SetProperty("tab-index", "auto");
    update();
    ASSERT_TRUE(inner->Focus());
    rec.attach(inner, {"click"});
    int expected = 0;
    for (SDL_Keycode key : {SDLK_RETURN, SDLK_KP_ENTER, SDLK_SPACE}) {
        SCOPED_TRACE(key);
        feed(sdl_key(key));
        EXPECT_EQ(rec.log.size(), static_cast<std::size_t>(++expected));
        EXPECT_TRUE(inner->IsPseudoClassSet("active"));
        EXPECT_TRUE(outer->IsPseudoClassSet("active"));
        SDL_Event repeat = sdl_key(key);
        // This is how SDL marks the key-down events it repeats while a key is held.
        repeat.key.repeat = 1;
        feed(repeat);
        EXPECT_EQ(rec.log.size(), static_cast<std::size_t>(expected)) << "a held key clicks once";
        // The active state lasts from key-down to key-up, as with a mouse button, and must be gone
        // before the next key is tried.
        feed(sdl_key(key, false));
        EXPECT_FALSE(inner->IsPseudoClassSet("active"));
    }
    // Other keys click nothing, and without focus the document hears the key but nothing is clicked.
    feed(sdl_key(SDLK_a));
    inner->Blur();
    // Attached only after the blur, so the one keydown expected below is the Return that follows
    // and not a key from the loop.
    rec2.attach(document, {"click", "keydown"});
    feed(sdl_key(SDLK_RETURN));
    // Still the three clicks from the loop: neither the letter nor the Return without focus added
    // one.
    EXPECT_EQ(rec.log.size(), 3u);
    EXPECT_EQ(rec2.types(), std::vector<std::string>{"keydown"});
}

TEST_F(InputTest, HitTestsUseTheBoxesAsTransformedForPainting) {
    // outer is laid out over 200..600 x 0..400; scaled by 2 about its centre (400, 200) and moved by -50% of
    // its width it is drawn over -200..600 x -200..600, and inner (250..350 x 50..150) over -100..100 squared.
    outer->SetProperty("left", "200px");
    // The scale applies first and the shift second, so -50% moves by 200 pixels. The other way
    // round the shift would be doubled too and the left edge would be drawn at -400.
    outer->SetProperty("transform", "translateX(-50%) scale(2)");
    update();
    rec.attach(inner, {"click"});
    rec2.attach(outer, {"click"});
    // Undoing the transform takes (150, 300) to ((150 + 200 - 400) / 2 + 400, (300 - 200) / 2 +
    // 200) = (375, 250), which is in outer's laid-out box and right of inner, which ends at 350.
    click(150, 300); // drawn outer, left of its laid-out box
    EXPECT_EQ(rec2.log.size(), 1u);
    EXPECT_TRUE(rec.log.empty());
    // Goes back to (325, 125) in the layout, within inner's 250..350 x 50..150.
    click(50, 50); // drawn inner
    EXPECT_EQ(rec.log.size(), 1u);
    EXPECT_EQ(context->GetElementAtPoint({300, 100}), outer) << "inner's laid-out box is not where it is drawn";
    // Goes back to (590, 390), just inside outer, although 580 is far below the laid-out bottom
    // edge of 400.
    EXPECT_EQ(context->GetElementAtPoint({580, 580}), outer);
    // A scale of zero draws nothing and hits nothing.
    outer->SetProperty("transform", "scale(0)");
    update();
    // The centre is the one point that everything collapses onto at scale 0, and even there the
    // hit falls through to the document.
    EXPECT_EQ(context->GetElementAtPoint({400, 200}), document);
}

TEST_F(InputTest, DragPastTheThresholdSendsDragstartDragDragendAndNoClick) {
    inner->SetProperty("drag", "drag");
    update();
    rec.attach(inner, {"dragstart", "drag", "dragend", "click"});
    feed(sdl_motion(100, 100));
    feed(sdl_button(true, 100, 100));
    // Two pixels do not start a drag and ten do; the tests fix the threshold no closer than that.
    feed(sdl_motion(102, 100)); // below the threshold
    EXPECT_TRUE(rec.log.empty());
    feed(sdl_motion(110, 100));
    feed(sdl_motion(300, 120)); // the drag goes on outside the element
    feed(sdl_button(false, 300, 120));
    // Both motions past the threshold give a drag, and the first of them is preceded by the
    // dragstart. The events keep going to inner even though the mouse has left it.
    EXPECT_EQ(rec.types(), (std::vector<std::string>{"dragstart", "drag", "drag", "dragend"}));
    for (const auto& e : rec.log)
        EXPECT_EQ(e.target, "inner");

    // A press that stays within the threshold is a click.
    rec.log.clear();
    feed(sdl_motion(100, 100));
    feed(sdl_button(true, 100, 100));
    feed(sdl_motion(101, 101));
    feed(sdl_button(false, 101, 101));
    EXPECT_EQ(rec.types(), (std::vector<std::string>{"click"}));
}

TEST_F(InputTest, DragOfAChildComesFromTheDraggableAncestorUnlessBlocked) {
    outer->SetProperty("drag", "drag");
    update();
    // inner has no drag setting of its own at first, so the search for something to drag goes on
    // from the pressed element to its ancestors.
    rec.attach(outer, {"dragstart"});
    feed(sdl_motion(100, 100));
    feed(sdl_button(true, 100, 100));
    feed(sdl_motion(120, 100));
    feed(sdl_button(false, 120, 100));
    ASSERT_EQ(rec.log.size(), 1u);
    EXPECT_EQ(rec.log[0].target, "outer");
    // "block" on the pressed element ends that search, so the same gesture no longer reaches
    // outer.
    inner->SetProperty("drag", "block");
    update();
    rec.log.clear();
    feed(sdl_motion(100, 100));
    feed(sdl_button(true, 100, 100));
    feed(sdl_motion(120, 100));
    feed(sdl_button(false, 120, 100));
    EXPECT_TRUE(rec.log.empty());
}

TEST_F(InputTest, ClickMovesFocusAndBlurReachesTheOldElement) {
    for (Element* e : {inner, other})
        e->SetProperty("tab-index", "auto");
    update();
    rec.attach(inner, {"focus", "blur"});
    rec.attach(other, {"focus", "blur"});
    click(100, 100);
    EXPECT_EQ(context->GetFocusElement(), inner);
    EXPECT_TRUE(inner->IsPseudoClassSet("focus"));
    click(550, 50);
    EXPECT_EQ(context->GetFocusElement(), other);
    EXPECT_FALSE(inner->IsPseudoClassSet("focus"));
    // The old element's blur comes before the new one's focus. The -1 is logged because these
    // events carry no button.
    EXPECT_EQ(rec.log, (std::vector<RecordedEvent>{{"focus", "inner", "inner", EventPhase::Target, "", -1},
                                                   {"blur", "inner", "inner", EventPhase::Target, "", -1},
                                                   {"focus", "other", "other", EventPhase::Target, "", -1}}));
    // A click on something that cannot take focus (outer has no tab-index) blurs.
    click(300, 300);
    EXPECT_EQ(context->GetFocusElement(), nullptr);
    EXPECT_EQ(rec.log.back().type, "blur");
    // Clicking a child focuses its focusable ancestor; focus: none refuses focus.
    outer->SetProperty("tab-index", "auto");
    inner->SetProperty("tab-index", "none");
    other->SetProperty("focus", "none");
    update();
    // inner now refuses focus, so the click at its position goes up to outer.
    click(100, 100);
    EXPECT_EQ(context->GetFocusElement(), outer);
    EXPECT_EQ(outer->GetFocusLeafNode(), outer);
    EXPECT_EQ(document->GetFocusLeafNode(), outer);
    // A refused Focus() returns false and leaves the focus where it was, rather than clearing it.
    EXPECT_FALSE(other->Focus());
    EXPECT_EQ(context->GetFocusElement(), outer);
}

TEST_F(InputTest, PointerEventsNoneElementReceivesNothing) {
    // Added last and placed over outer, so it lies on top at (100, 100) and would take the click
    // there if it accepted pointer events.
    Element* overlay = add(document, "div",
                           {{"position", "absolute"},
                            {"left", "0"},
                            {"top", "0"},
                            {"width", "400px"},
                            {"height", "400px"},
                            {"pointer-events", "none"}});
    overlay->SetId("overlay");
    update();
    Recorder& overlay_rec = rec2;
    overlay_rec.attach(overlay, {"mouseover", "mousedown", "mouseup", "click", "mousemove"});
    rec.attach(inner, {"click"});
    click(100, 100);
    EXPECT_TRUE(overlay_rec.log.empty());
    EXPECT_FALSE(overlay->IsPseudoClassSet("hover"));
    EXPECT_EQ(rec.types(), (std::vector<std::string>{"click"}));
}

TEST_F(InputTest, KeysReachTheFocusedElementOrElseTheDocument) {
    rec.attach(document, {"keydown", "keyup"});
    feed(sdl_key(SDLK_RETURN));
    ASSERT_EQ(rec.log.size(), 1u);
    EXPECT_EQ(rec.log[0].target, "doc");
    inner->SetProperty("tab-index", "auto");
    update();
    ASSERT_TRUE(inner->Focus());
    // Keeps the key identifiers it hears, with -1 standing for a missing parameter, and can stop
    // the event on request.
    struct Keys : EventListener {
        void ProcessEvent(Event& e) override {
            ids.push_back(e.GetParameter<int>("key_identifier", -1));
            shift = e.GetParameter<int>("shift_key", -1);
            if (stop)
                e.StopPropagation();
        }
        std::vector<int> ids;
        int shift = -1;
        bool stop = false;
    } keys;
    inner->AddEventListener(EventId::Keydown, &keys);
    feed(sdl_key(SDLK_DOWN, true, KMOD_LSHIFT));
    EXPECT_EQ(keys.ids, std::vector<int>{Input::KI_DOWN});
    EXPECT_EQ(keys.shift, 1);
    // The event bubbled up to the document's recorder, and its target is the focused element.
    EXPECT_EQ(rec.log.back().target, "inner");
    keys.stop = true;
    EXPECT_FALSE(feed(sdl_key(SDLK_ESCAPE))); // consumed
    // The key-up is not consumed, because keys listens to keydown only.
    EXPECT_TRUE(feed(sdl_key(SDLK_ESCAPE, false)));
    // keys is a local and the element outlives it, so it must be detached before the test returns.
    inner->RemoveEventListener(EventId::Keydown, &keys);
}

TEST(SdlKeys, ConvertKeepsTheFixedNumbering) {
    // The numbering differs from SDL's order, so a plain offset would not do. The function keys
    // run on from F8 = 114 to F15 = 121 and F24 = 130, though SDL has a gap between F12 and F13.
    // The keypad has 0 first (51) and 9 last (60), while SDL places 0 after 9.
    const std::vector<std::pair<SDL_Keycode, int>> table{
        {SDLK_RETURN, 72},    {SDLK_ESCAPE, 81}, {SDLK_LEFT, 90}, {SDLK_UP, 91},   {SDLK_RIGHT, 92},
        {SDLK_DOWN, 93},      {SDLK_F8, 114},    {SDLK_F15, 121}, {SDLK_F16, 122}, {SDLK_F17, 123},
        {SDLK_F24, 130},      {SDLK_f, 17},      {SDLK_a, 12},    {SDLK_0, 2},     {SDLK_SPACE, 1},
        {SDLK_BACKSPACE, 69}, {SDLK_DELETE, 99}, {SDLK_HOME, 89}, {SDLK_END, 88},  {SDLK_KP_ENTER, 61},
        {SDLK_KP_0, 51},      {SDLK_KP_9, 60},   {SDLK_TAB, 70},  {SDLK_MUTE, 0}};
    for (const auto& [key, id] : table)
        EXPECT_EQ(sdl::ConvertKey(key), id) << SDL_GetKeyName(key);
    EXPECT_EQ(sdl::ConvertMouseButton(SDL_BUTTON_LEFT), 0);
    // Right is 1 and middle is 2 here, whereas SDL counts left, middle, right.
    EXPECT_EQ(sdl::ConvertMouseButton(SDL_BUTTON_RIGHT), 1);
    EXPECT_EQ(sdl::ConvertMouseButton(SDL_BUTTON_MIDDLE), 2);
    EXPECT_EQ(sdl::ConvertMouseButton(SDL_BUTTON_X1), 3);
    // Left and right variants of a modifier fold into one flag.
    EXPECT_EQ(sdl::ConvertKeyModifiers(KMOD_RCTRL | KMOD_LALT), Input::KM_CTRL | Input::KM_ALT);
}

// Listeners may remove or destroy any part of the tree while an event travels through it.
TEST_F(InputTest, ListenerDestroyingThePathEndsTheEventSafely) {
    struct Destroyer : EventListener {
        void ProcessEvent(Event& e) override {
            if (victim) {
                Element* v = victim;
                // Cleared before the removal, so that an event arriving during or after it cannot
                // remove the same element twice.
                victim = nullptr;
                v->GetParentNode()->RemoveChild(v); // destroys the returned subtree
            }
        }
        Element* victim = nullptr;
    } destroyer;
    Recorder& late = rec2;
    // No matching removal follows, because inner is destroyed together with outer on the first
    // click.
    inner->AddEventListener(EventId::Click, &destroyer);
    late.attach(document, {"click"});
    destroyer.victim = outer;
    click(100, 100);
    EXPECT_EQ(late.types(), (std::vector<std::string>{"click"})); // the live document still hears it
    EXPECT_EQ(late.log[0].target, "");                            // without the destroyed target
    EXPECT_EQ(context->GetHoverElement(), nullptr);
    click(100, 100); // nothing left there but the document
    click(550, 50);
    EXPECT_EQ(context->GetHoverElement(), other);

    // A listener removed by an earlier listener of the same element is not called.
    struct Remover : EventListener {
        // Here other is the listener held by this struct, not the fixture's element.
        void ProcessEvent(Event& e) override { e.GetCurrentElement()->RemoveEventListener(EventId::Click, other); }
        EventListener* other = nullptr;
    } remover;
    Recorder removed;
    remover.other = &removed;
    // Listeners of an element run in the order they were added, so remover acts before removed has
    // had its turn.
    other->AddEventListener(EventId::Click, &remover);
    other->AddEventListener(EventId::Click, &removed);
    click(550, 50);
    EXPECT_TRUE(removed.log.empty());
    other->RemoveEventListener(EventId::Click, &remover);
}

TEST_F(InputTest, FocusChangedByABlurListenerWins) {
    for (Element* e : {inner, other, outer})
        e->SetProperty("tab-index", "auto");
    update();
    struct Redirect : EventListener {
        // Runs while other->Focus() is still taking the focus away from inner, so one focus change
        // is nested in another.
        void ProcessEvent(Event&) override { target->Focus(); }
        Element* target = nullptr;
    } redirect;
    redirect.target = outer;
    ASSERT_TRUE(inner->Focus());
    inner->AddEventListener(EventId::Blur, &redirect);
    rec.attach(other, {"focus"});
    other->Focus();
    EXPECT_EQ(context->GetFocusElement(), outer);
    // The outer Focus() call has to notice that the focus moved meanwhile and give up; carrying on
    // would send other a focus event and override the listener's choice.
    EXPECT_TRUE(rec.log.empty());
    EXPECT_FALSE(other->IsPseudoClassSet("focus"));
    inner->RemoveEventListener(EventId::Blur, &redirect);
}

TEST_F(InputTest, UnloadingADocumentDropsHoverAndPress) {
    ElementDocument* second = context->CreateDocument();
    Element* cover = second->AppendChild(second->CreateElement("div"));
    cover->SetProperty("display", "block");
    cover->SetProperty("height", "900px");
    // The second document now lies above the first, and its cover takes the point where inner
    // would otherwise be hit.
    second->Show();
    update();
    feed(sdl_motion(100, 100));
    feed(sdl_button(true, 100, 100));
    EXPECT_EQ(context->GetHoverElement(), cover);
    context->UnloadDocument(second);
    EXPECT_EQ(context->GetHoverElement(), nullptr);
    feed(sdl_button(false, 100, 100)); // must not touch the unloaded elements
    // A fresh motion is what sets the hover again; after the unload it finds inner in the first
    // document.
    feed(sdl_motion(100, 101));
    EXPECT_EQ(context->GetHoverElement(), inner);
}

TEST_F(InputTest, DebuggerDumpsTheTreeWithBoxesWhenShown) {
    inner->SetClassNames("a b");
    const std::string tree = Debugger::DumpElementTree(*context);
    EXPECT_NE(tree.find("body#doc [0.0 0.0 1280.0 960.0]"), std::string::npos) << tree;
    EXPECT_NE(tree.find("    div#inner.a.b [50.0 50.0 100.0 100.0]"), std::string::npos) << tree;
    EXPECT_FALSE(Debugger::IsVisible());
    Debugger::SetVisible(true);
    EXPECT_FALSE(Debugger::IsVisible()); // no context bound
    ASSERT_TRUE(Debugger::Initialise(context));
    // Capturing has to start before the switch, because the dump is written to stderr when the
    // debugger becomes visible.
    testing::internal::CaptureStderr();
    Debugger::SetVisible(!Debugger::IsVisible());
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Debugger::IsVisible());
    EXPECT_NE(logged.find("div#inner.a.b"), std::string::npos);
    // Visibility is state of the Debugger class, not of this fixture, so it is put back for the
    // tests that follow.
    Debugger::SetVisible(false);
    EXPECT_FALSE(Debugger::IsVisible());
}

} // namespace
