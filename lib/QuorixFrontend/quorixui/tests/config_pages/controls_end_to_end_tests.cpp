// The controls page in a tabbed modal driven through the real frame loop: Bind starts a scan, a synthetic
// key press through the input layer's event pump ends it, the page refreshes the button, and after a menu
// input the modal's prompt bar shows the new glyph.
#include "modal_fixture.h"

#include "quorixui/config_modal_seam.h"
#include "quorixui/config_page_controls.h"
#include "quorixui/tabbed_modal.h"

#include "quorixinput/events.h"
#include "quorixinput/scan.h"

#include <SDL.h>

using namespace quorixui;
using namespace quorixui_test;
using quorixinput::GameInput;
using quorixinput::InputField;

namespace {

// Follows one binding from a click to the modal's prompt bar. The click starts a scan, press_key
// sends a key down and up into the input layer, which stores the key and ends the scan, and later
// frames carry the result to the button and the prompts. The context is open while the test builds
// or clicks elements and closed before frame() runs.
void press_key(SDL_Scancode scancode) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = scancode;
    e.key.state = SDL_PRESSED;
    quorixinput::handle_event(nullptr, &e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    quorixinput::handle_event(nullptr, &e);
}

// The labels sit two levels down, under the bar's children. A modal without a prompt bar gives an
// empty list.
std::vector<std::string> prompt_texts(const Modal& modal) {
    std::vector<std::string> out;
    if (modal.get_prompt_bar() == nullptr)
        return out;
    for (Element* span : modal.get_prompt_bar()->get_children())
        for (Element* label : span->get_children())
            out.push_back(markup(*label));
    return out;
}

} // namespace

TEST_F(ModalTest, ControlsPageScansThroughTheFrameLoop) {
    quorixinput::set_single_player_mode(true);
    TabbedModal* modal = create_tabbed_modal(ModalType::Full);
    config::set_modal(modal);
    ContextId c = modal->get_context();
    ConfigPageControls* page = nullptr;
    c.open();
    // The callback fills page when the modal builds the tab's content, so page stays null until
    // then.
    modal->add_tab(
        "Controls", "controls",
        [&page](ContextId ctx, Element* parent) { page = ctx.create_element<ConfigPageControls>(parent); }, nullptr,
        nullptr);
    c.close();
    modal->open();
    frame();
    frame();
    ASSERT_NE(page, nullptr);

    c.open();
    page->get_device_toggle()->process_event({EventType::Click, EventClick{0, 0}}); // keyboard profile
    // A menu input is chosen because the prompt bar shows it too, so one binding can be followed
    // to both places.
    const std::size_t tab_right = static_cast<std::size_t>(GameInput::TAB_RIGHT_MENU);
    BindingButton* button = page->get_input_rows()[tab_right]->get_binding_buttons()[0];
    button->process_event({EventType::Click, EventClick{0, 0}});
    c.close();
    EXPECT_TRUE(quorixinput::is_scanning_input());
    frame();
    EXPECT_TRUE(button->is_recording());

    press_key(SDL_SCANCODE_G);
    // The key press alone ends the scan and stores the binding; the button catches up in the
    // frames below.
    EXPECT_FALSE(quorixinput::is_scanning_input());
    const InputField key{quorixinput::input_type_keyboard, SDL_SCANCODE_G};
    const int profile = quorixinput::get_sp_keyboard_profile();
    EXPECT_EQ(quorixinput::read_input_binding(profile, GameInput::TAB_RIGHT_MENU, 0), key);
    frame();
    frame();
    EXPECT_FALSE(button->is_recording());
    EXPECT_EQ(button->get_binding(), key.to_string());

    EXPECT_EQ(modal->get_prompt_device(), 1);
    EXPECT_EQ(modal->get_prompt_profile(), profile);
    const auto texts = prompt_texts(*modal);
    EXPECT_NE(std::find(texts.begin(), texts.end(), key.to_string()), texts.end());
    // The modal pointer is global, so it is cleared for the tests that follow.
    config::set_modal(nullptr);
}

TEST(ConfigModalSeam, FailsUntilAModalIsSet) {
    // Drops whatever an earlier test may have set.
    config::set_modal(nullptr);
    try {
        config::get_modal();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Config modal has not been initialized.");
    }
}
