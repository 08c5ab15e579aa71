// A tabbed modal of three pages driven through the real frame loop by synthetic controller buttons:
// Next Tab changes the page, Back moves focus up to the tab row, and the prompt bar switches to the
// controller glyphs of the bound buttons.
#include "modal_fixture.h"
#include "quorixui_testing/sdl_test_events.h"

#include "quorixui/menu_input.h"
#include "quorixui/tabbed_modal.h"

#include <SDL.h>

using namespace quorixui;
using namespace quorixui_test;
using quorixinput::GameInput;
using quorixinput::InputField;

namespace {

// These are SDL's game controller button numbers, used both in the synthetic events and in the
// bindings, so the two sides must agree.
constexpr int button_a = 0, button_b = 1, button_start = 6, button_lb = 9, button_rb = 10;

InputField pad(int button) {
    return {quorixinput::input_type_controller_button, button};
}

// Queues both halves of the press without a frame between them, so the next frame handles the
// press and the release together.
void press(int button) {
    queue_event(sdl_test_events::pad_button_event(button, true));
    queue_event(sdl_test_events::pad_button_event(button, false));
}

} // namespace

TEST_F(ModalTest, TabbedModalFollowsControllerInputThroughTheFrameLoop) {
    quorixinput::set_single_player_mode(true);
    const int pad_profile = quorixinput::get_sp_controller_profile();
    ASSERT_GE(pad_profile, 0);
    quorixinput::set_player_profile(0, pad_profile, quorixinput::DeviceType::Controller);
    // The test binds every menu action it uses itself, so neither the presses nor the expected
    // prompts depend on the default bindings.
    for (auto [input, button] :
         {std::pair{GameInput::ACCEPT_MENU, button_a}, std::pair{GameInput::BACK_MENU, button_b},
          std::pair{GameInput::TOGGLE_MENU, button_start}, std::pair{GameInput::TAB_LEFT_MENU, button_lb},
          std::pair{GameInput::TAB_RIGHT_MENU, button_rb}}) {
        quorixinput::set_input_binding(pad_profile, input, 0, pad(button));
        // Empties the second binding slot. A binding left there could add another glyph to the
        // prompts compared at the end.
        quorixinput::set_input_binding(pad_profile, input, 1, InputField{});
    }

    TabbedModal* modal = create_tabbed_modal(ModalType::Full);
    ContextId c = modal->get_context();
    // Sized in advance because each page's builder writes to its own index. An entry stays null
    // until its page is first built, which is how the test sees that a page was really rendered.
    std::vector<Button*> page_buttons(3, nullptr);
    c.open();
    for (int i = 0; i < 3; ++i) {
        modal->add_tab(
            "Page " + std::to_string(i), "page" + std::to_string(i),
            [&page_buttons, i](ContextId ctx, Element* parent) {
                page_buttons[static_cast<std::size_t>(i)] =
                    ctx.create_element<Button>(parent, "Option " + std::to_string(i));
            },
            nullptr, nullptr);
    }
    c.close();
    modal->open();
    frame();
    frame();
    ASSERT_EQ(modal->get_current_tab(), 0);
    ASSERT_NE(page_buttons[0], nullptr);

    auto focused = [&] {
        c.open();
        Element* e = c.get_focused_element();
        c.close();
        return e;
    };
    auto tab = [&](int i) { return modal->get_tab_set()->get_tabs()[static_cast<std::size_t>(i)]; };

    press(button_rb);
    frame();
    EXPECT_TRUE(is_controller_navigation_active());
    EXPECT_EQ(modal->get_current_tab(), 1);
    // The current tab changes in the frame that handles the button, and the body is rebuilt one
    // frame later. The rendered tab and the new page's button are therefore checked after this
    // second frame.
    frame();
    ASSERT_EQ(modal->get_rendered_tab(), 1);
    ASSERT_NE(page_buttons[1], nullptr);
    // One child means the first page was taken out when the second was built, so page_buttons[0]
    // must not be used from here on.
    EXPECT_EQ(modal->get_body()->get_children().size(), 1u);
    EXPECT_EQ(focused(), tab(1));

    // Focus has to be inside the page first; it is already on the tab after the change, and Back
    // would then have nothing to move up from.
    page_buttons[1]->focus();
    ASSERT_EQ(focused(), page_buttons[1]);
    press(button_b);
    frame();
    EXPECT_EQ(focused(), tab(1));
    EXPECT_EQ(modal->get_current_tab(), 1);

    // The bar follows the controller: one prompt per labelled action, in the fixed order.
    EXPECT_EQ(modal->get_prompt_device(), 0);
    EXPECT_EQ(modal->get_prompt_profile(), pad_profile);
    ASSERT_NE(modal->get_prompt_bar(), nullptr);
    std::vector<std::vector<std::string>> prompts;
    for (Element* span : modal->get_prompt_bar()->get_children()) {
        auto& texts = prompts.emplace_back();
        for (Element* label : span->get_children())
            texts.push_back(markup(*label));
    }
    // Accept is bound as well but gets no entry, as it has no label in the bar. The glyphs are
    // produced by the same to_string the bindings offer, so the test does not fix their
    // characters.
    const std::vector<std::vector<std::string>> expected = {
        {"Back:", pad(button_b).to_string()},
        {"Close:", pad(button_start).to_string()},
        {"Previous Tab:", pad(button_lb).to_string()},
        {"Next Tab:", pad(button_rb).to_string()},
    };
    EXPECT_EQ(prompts, expected);
}
