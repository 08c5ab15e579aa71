// The modal: layout, menu actions, and the prompt bar built from the bindings of the profile it follows
// (single-player keyboard or controller, else player 0's device), polled on every update.
#include "modal_fixture.h"

#include "quorixui/modal.h"
#include "quorixui/tabbed_modal.h"

#include <vector>

using namespace quorixui;
using namespace quorixui_test;
using quorixinput::GameInput;
using quorixinput::InputField;

namespace {

// The tests compare glyph texts with key(...).to_string(), so these numbers only have to differ
// from one another and, for f15 and f16, be scancodes the bar leaves out.
constexpr int escape = 41, backspace = 42, q_key = 20, f15 = 106, f16 = 107;

InputField key(int scancode) {
    return {quorixinput::input_type_keyboard, scancode};
}

// Builds a plain modal directly on a context of its own. The context is open only while elements
// are created or events processed; modal->open() and frame() are called with it closed, so a test
// that adds an action or rebuilds the bar brackets that step with context.open() and
// context.close().
class ModalBarTest : public ModalTest {
protected:
    void SetUp() override {
        ModalTest::SetUp();
        context = create_context();
        context.open();
        modal = context.create_element<Modal>(context.get_root_element(), context, ModalType::Full);
        context.close();
    }
    // Each prompt of the bar: its label text, then its glyph texts.
    std::vector<std::vector<std::string>> prompts() {
        // An empty result means either no bar or a bar without prompts. The texts come from the
        // last update pass, so call frame() after a change before reading them.
        std::vector<std::vector<std::string>> out;
        if (!modal->get_prompt_bar())
            return out;
        for (Element* span : modal->get_prompt_bar()->get_children()) {
            // The reference stays valid because out does not grow again until the next span.
            std::vector<std::string>& texts = out.emplace_back();
            for (Element* label : span->get_children())
                texts.push_back(markup(*label));
        }
        return out;
    }
    // Writes both binding slots, so no built-in binding of the profile survives next to the ones
    // under test. Passing InputField{} leaves that slot empty.
    void set_keys(int profile, GameInput input, InputField first, InputField second) {
        quorixinput::set_input_binding(profile, input, 0, first);
        quorixinput::set_input_binding(profile, input, 1, second);
    }
    ContextId context;
    Modal* modal = nullptr;
};

} // namespace

TEST_F(ModalBarTest, LayoutCapsTheWindowAndStartsClosed) {
    EXPECT_EQ(modal->get_display(), Display::None);
    EXPECT_FLOAT_EQ(length(*modal->get_window(), P::MaxWidth), 1920.0f);
    EXPECT_FLOAT_EQ(length(*modal->get_window(), P::BorderTopLeftRadius), 16.0f);
    EXPECT_FLOAT_EQ(length(*modal->get_header(), P::PaddingLeft), 8.0f);
    // length() gives -1 for an unset property, so 0 here means the top padding was set explicitly.
    EXPECT_FLOAT_EQ(length(*modal->get_header(), P::PaddingTop), 0.0f);
    EXPECT_EQ(modal->get_prompt_bar(), nullptr);
    EXPECT_FALSE(modal->get_is_open());
    // Device 2 and profile -1 are the state with nothing to follow; a followed keyboard gives
    // device 1 and a profile index.
    EXPECT_EQ(modal->get_prompt_device(), 2);
    EXPECT_EQ(modal->get_prompt_profile(), -1);
}

TEST_F(ModalBarTest, ToggleAloneShowsCloseWithUpToTwoGlyphsInThePromptFont) {
    quorixinput::set_single_player_mode(true);
    const int keyboard = quorixinput::get_sp_keyboard_profile();
    set_keys(keyboard, GameInput::TOGGLE_MENU, key(escape), key(q_key));
    modal->open();
    frame();
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0], (std::vector<std::string>{"Close:", key(escape).to_string(), key(q_key).to_string()}));
    EXPECT_EQ(modal->get_prompt_device(), 1);
    EXPECT_EQ(modal->get_prompt_profile(), keyboard);
    // Child 0 of a prompt is its label, so child 1 is the first glyph.
    Element* glyph = modal->get_prompt_bar()->get_children()[0]->get_children()[1];
    EXPECT_EQ(glyph->get_property_map().at(P::FontFamily).get_string(), "promptfont");
    EXPECT_EQ(glyph->get_property_map().at(P::FontWeight).get_int(), 400);

    // One binding left: one glyph.
    set_keys(keyboard, GameInput::TOGGLE_MENU, InputField{}, key(q_key));
    // Device and profile stay as they were, so the test rebuilds the bar itself instead of relying
    // on the update to notice a change. The frame afterwards puts the new texts into the elements.
    context.open();
    modal->render_menu_action_prompts();
    context.close();
    frame();
    // The empty first slot leaves no gap: the key of slot 1 becomes the only glyph.
    EXPECT_EQ(prompts()[0], (std::vector<std::string>{"Close:", key(q_key).to_string()}));
}

TEST_F(ModalBarTest, ReservedMenuKeysAndEmptyLabelsShowNoPrompt) {
    quorixinput::set_single_player_mode(true);
    const int keyboard = quorixinput::get_sp_keyboard_profile();
    set_keys(keyboard, GameInput::TOGGLE_MENU, key(escape), InputField{});
    set_keys(keyboard, GameInput::BACK_MENU, key(f15), key(backspace));
    // Accept gets a usable key, so only its empty label can keep it out of the bar.
    set_keys(keyboard, GameInput::ACCEPT_MENU, key(escape), InputField{});
    modal->open();
    context.open();
    modal->set_menu_action(
        MenuAction::Accept, [] {}, "");
    modal->set_menu_action(
        MenuAction::Back, [] {}, "Back");
    context.close();
    frame();
    // Fixed order Accept, Back, Toggle; Accept has no label, F15 is dropped.
    ASSERT_EQ(prompts().size(), 2u);
    EXPECT_EQ(prompts()[0], (std::vector<std::string>{"Back:", key(backspace).to_string()}));
    EXPECT_EQ(prompts()[1][0], "Close:");

    // With both keys reserved Back has no glyph left, and the whole prompt disappears, label
    // included. In the first half one usable key, backspace, was enough to keep it.
    set_keys(keyboard, GameInput::BACK_MENU, key(f15), key(f16));
    context.open();
    modal->render_menu_action_prompts();
    context.close();
    frame();
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0][0], "Close:");
}

TEST_F(ModalBarTest, MultiPlayerBarWaitsForADeviceOnPlayerZero) {
    quorixinput::set_single_player_mode(false);
    modal->open();
    frame();
    // The modal is open, but in multi-player mode the bar follows player 0, who has no device yet.
    EXPECT_TRUE(prompts().empty());
    EXPECT_EQ(modal->get_prompt_device(), 2);

    // The keyboard becomes player 0's device through a full assignment round: start, add, commit.
    // Only then can the profile be looked up.
    quorixinput::start_player_assignment();
    quorixinput::add_keyboard_player();
    quorixinput::commit_player_assignment();
    const int profile = quorixinput::get_player_profile(0, quorixinput::DeviceType::Keyboard);
    ASSERT_GE(profile, 0);
    // Bound before the frame, so the rebuild that the new device triggers already reads this key.
    set_keys(profile, GameInput::TOGGLE_MENU, key(escape), InputField{});
    frame(); // the modal's update notices the new device and rebuilds
    EXPECT_EQ(modal->get_prompt_device(), 1);
    EXPECT_EQ(modal->get_prompt_profile(), profile);
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_EQ(prompts()[0], (std::vector<std::string>{"Close:", key(escape).to_string()}));
}

TEST_F(ModalBarTest, MenuActionsRunTheirBindingAndToggleCloses) {
    int closes = 0;
    modal->set_on_close_callback([&] { ++closes; });
    modal->open();
    EXPECT_TRUE(is_context_shown(context));
    EXPECT_EQ(modal->get_display(), Display::Block);
    int applies = 0;
    context.open();
    modal->set_menu_action(
        MenuAction::Apply, [&] { ++applies; }, "Apply");
    // The binding runs inside process_event, so the count can be checked without a frame.
    modal->process_event({EventType::MenuAction, EventMenuAction{MenuAction::Apply}});
    modal->process_event({EventType::MenuAction, EventMenuAction{MenuAction::TabLeft}}); // unbound: ignored
    EXPECT_EQ(applies, 1);
    // Toggle was given no action here; closing is the modal's own answer to it. It hides the
    // context, sets the display to None and runs the close callback before process_event returns.
    modal->process_event({EventType::MenuAction, EventMenuAction{MenuAction::Toggle}});
    context.close();
    EXPECT_FALSE(modal->get_is_open());
    EXPECT_FALSE(is_context_shown(context));
    EXPECT_EQ(modal->get_display(), Display::None);
    EXPECT_EQ(closes, 1);
    // Closing a closed modal still reports its close.
    EXPECT_TRUE(modal->close());
    EXPECT_EQ(closes, 2);
}

TEST_F(ModalBarTest, RebindingBackOnATabbedModalReplacesCallbackAndLabel) {
    quorixinput::set_single_player_mode(true);
    const int keyboard = quorixinput::get_sp_keyboard_profile();
    // Back keeps one key while Toggle and both tab actions lose theirs. An action without a glyph
    // shows no prompt, so the bar can hold Back alone and the count of 1 below is exact.
    set_keys(keyboard, GameInput::BACK_MENU, key(backspace), InputField{});
    set_keys(keyboard, GameInput::TOGGLE_MENU, InputField{}, InputField{});
    set_keys(keyboard, GameInput::TAB_LEFT_MENU, InputField{}, InputField{});
    set_keys(keyboard, GameInput::TAB_RIGHT_MENU, InputField{}, InputField{});
    TabbedModal* tabbed = create_tabbed_modal(ModalType::Full);
    ContextId c = tabbed->get_context();
    tabbed->open();
    int backs = 0;
    c.open();
    // A tabbed modal already answers Back by focusing its tab row. Setting the action again must
    // replace that callback and its label, not add a second prompt.
    tabbed->set_menu_action(
        MenuAction::Back, [&] { ++backs; }, "Return");
    tabbed->process_event({EventType::MenuAction, EventMenuAction{MenuAction::Back}});
    c.close();
    frame();
    EXPECT_EQ(backs, 1);
    auto* bar = tabbed->get_prompt_bar();
    // A fatal check, because the lines below dereference the bar.
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->get_children().size(), 1u);
    EXPECT_EQ(markup(*bar->get_children()[0]->get_children()[0]), "Return:");
}
