// The Controls tab with many custom profiles, driven as a player drives it: keys, pad buttons, the
// wheel and clicks through the input layer, the frame's menu input and the engine.
#include "ui_driver.h"

#include "quorixui/config_page_controls.h"
#include "quorixui/player_card.h"
#include "quorixui/select.h"

#include "quorixinput/players.h"
#include "quorixinput/profiles.h"
#include "trellis/elements_form.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace quorixui;
using quorixui_launcher_test::UiDriverTest;

namespace {

constexpr std::size_t built_at_most = Select::list_rows + 2 * Select::window_margin;

class ManyProfilesTest : public UiDriverTest {
protected:
    // `count` custom keyboard profiles "Pad 0" ..., and player 1 on the keyboard, whose chooser lists its
    // own profile, the single-player one and then these.
    void add_profiles(int count) {
        quorixinput::set_single_player_mode(false);
        for (int i = 0; i < count; ++i)
            quorixinput::add_input_profile("pad_" + std::to_string(i), "Pad " + std::to_string(i),
                                           quorixinput::DeviceType::Keyboard, true);
        quorixinput::start_player_assignment();
        quorixinput::add_keyboard_player();
        quorixinput::commit_player_assignment();
    }
    // The launcher's Controls entry chosen with Down and Return.
    void open_controls() {
        build(&program_launcher_init);
        ASSERT_TRUE(press_until(SDLK_DOWN, SDL_SCANCODE_DOWN, [&] {
            return focused_as(get_launcher_context_id(), "GameOption") == column()->get_options()[1];
        }));
        press_return();
        ASSERT_TRUE(modal_shown());
        frames(3);
    }
    static std::vector<Select*> choosers() {
        std::vector<Select*> out;
        for (Element* e : find_all(config::get_modal_context(), "Select"))
            out.push_back(static_cast<Select*>(e));
        return out;
    }
    static trellis::ElementFormControlSelect* engine_select(Select* s) {
        return dynamic_cast<trellis::ElementFormControlSelect*>(s->get_base());
    }
    // The record whose Option has the focus, -1 when none has it.
    static long focused_record(Select* s) {
        const auto& built = s->get_option_elements();
        for (std::size_t i = 0; i < built.size(); ++i) {
            if (built[i]->get_base() == engine_focus())
                return static_cast<long>(s->get_first_built_option() + i);
        }
        return -1;
    }
    // Whether the Option of `record` is built and lies whole inside the open list's view.
    static bool in_view(Select* s, std::size_t record) {
        if (record < s->get_first_built_option() ||
            record >= s->get_first_built_option() + s->get_option_elements().size())
            return false;
        const trellis::Rectanglef option = laid_out_box(s->get_option_elements()[record - s->get_first_built_option()]);
        trellis::Element* list = engine_select(s)->GetSelectBox();
        const trellis::Vector2f top = list->GetAbsoluteOffset(trellis::BoxArea::Padding);
        return option.y >= top.y - 0.5f && option.y + option.height <= top.y + list->GetClientHeight() + 0.5f;
    }
    // Player 1's Edit Profile button.
    static trellis::Element* page_edit_button() {
        auto* page =
            static_cast<ConfigPageControls*>(find_all(config::get_modal_context(), "ConfigPageControls").front());
        return page->get_player_cards().front()->get_edit_profile_button()->get_base();
    }
    // Engine elements of the tree under `e`, itself included.
    static std::size_t engine_elements(trellis::Element* e) {
        std::size_t n = 1;
        for (int i = 0; i < e->GetNumChildren(true); ++i)
            n += engine_elements(e->GetChild(i));
        return n;
    }
};

} // namespace

// Four choosers over 3,002 profiles each: they build the Options of the rows in view and a margin,
// not one per profile, and a frame restyles only what changed, not the page.
TEST_F(ManyProfilesTest, TheChoosersBuildOnlyTheRowsNearTheViewAndAFrameRestylesOnlyWhatChanged) {
    add_profiles(3000);
    ASSERT_NO_FATAL_FAILURE(open_controls());
    const std::vector<Select*> selects = choosers();
    ASSERT_EQ(selects.size(), 4u);
    EXPECT_EQ(selects[0]->get_options().size(), 3002u);
    EXPECT_LE(find_all(config::get_modal_context(), "Option").size(), 4 * built_at_most);
    const std::size_t elements = engine_elements(config::get_modal_context().get_document());
    EXPECT_LT(elements, 3000u) << "the page with its choosers";

    frames(3);
    EXPECT_LE(engine()->GetLastRestyleCount(), 20u) << "a frame with nothing changed, of " << elements;
    // Player 1's chooser opened and moved through by keys: each frame restyles what the keys changed.
    ASSERT_TRUE(press_until(SDLK_DOWN, SDL_SCANCODE_DOWN, [&] { return engine_focus() == selects[0]->get_base(); }));
    press_return();
    for (int i = 0; i < 30; ++i) {
        send(sdl_test_events::key_event(SDLK_DOWN, SDL_SCANCODE_DOWN, true));
        frame();
        // The focus moved, and now and then the built rows: a few subtrees, not the page.
        EXPECT_LE(engine()->GetLastRestyleCount(), 100u) << i << " of " << elements;
        send(sdl_test_events::key_event(SDLK_DOWN, SDL_SCANCODE_DOWN, false));
        frame();
    }
    EXPECT_EQ(focused_record(selects[0]), 30);
    EXPECT_LE(find_all(config::get_modal_context(), "Option").size(), 4 * built_at_most);
}

// The keyboard and the pad reach every profile the mouse can: Down (and the pad's D-pad) walks the open
// list to its last profile, always in view, Return picks it; the wheel scrolls the list and a click
// picks a profile the scrolling brought into view.
TEST_F(ManyProfilesTest, KeysAndThePadReachTheLastProfileAndTheWheelBringsEveryProfileIntoView) {
    add_profiles(300);
    ASSERT_NO_FATAL_FAILURE(open_controls());
    Select* select = choosers().front();
    const std::size_t records = select->get_options().size();
    ASSERT_EQ(records, 302u);
    ASSERT_TRUE(press_until(SDLK_DOWN, SDL_SCANCODE_DOWN, [&] { return engine_focus() == select->get_base(); }));
    press_return();
    ASSERT_TRUE(engine_select(select)->IsSelectBoxVisible());
    pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(focused_record(select), 1) << "the pad's D-pad moves as Down does";
    for (std::size_t i = 0; i < 2 * records && focused_record(select) != static_cast<long>(records - 1); ++i) {
        press_down();
        ASSERT_TRUE(engine_select(select)->IsSelectBoxVisible()) << i;
        ASSERT_LE(select->get_option_elements().size(), built_at_most) << i;
        ASSERT_TRUE(in_view(select, static_cast<std::size_t>(focused_record(select)))) << i;
    }
    ASSERT_EQ(focused_record(select), static_cast<long>(records - 1));
    press_return();
    const int last = quorixinput::find_input_profile("pad_299");
    EXPECT_EQ(quorixinput::get_player_profile(0, quorixinput::DeviceType::Keyboard), last);
    EXPECT_FALSE(engine_select(select)->IsSelectBoxVisible());
    EXPECT_NE(select->get_element_by_tag("selectvalue").get_base()->GetInnerRML().find("Pad 299"), std::string::npos);
    // The closed list's options are no stops of the page's navigation: Down goes on to Edit Profile.
    ASSERT_EQ(engine_focus(), select->get_base());
    press_down();
    EXPECT_EQ(engine_focus(), page_edit_button());
    press_until(SDLK_UP, SDL_SCANCODE_UP, [&] { return engine_focus() == select->get_base(); });

    // Opened again with the mouse, the list shows the chosen profile; the wheel takes it back to the
    // top, building the rows that come into view, and a click picks one.
    const trellis::Rectanglef control = laid_out_box(select);
    click_at(static_cast<int>(control.x + control.width / 2), static_cast<int>(control.y + control.height / 2));
    frames(2);
    ASSERT_TRUE(engine_select(select)->IsSelectBoxVisible());
    EXPECT_TRUE(in_view(select, records - 1));
    const trellis::Rectanglef list = laid_out_box(select->get_option_elements().back());
    move_mouse(static_cast<int>(list.x + list.width / 2), static_cast<int>(list.y - list.height * 2));
    for (int i = 0; i < 400 && !in_view(select, 0); ++i)
        wheel(-1);
    ASSERT_TRUE(in_view(select, 0));
    EXPECT_LE(select->get_option_elements().size(), built_at_most);
    const trellis::Rectanglef third = laid_out_box(select->get_option_elements()[2 - select->get_first_built_option()]);
    click_at(static_cast<int>(third.x + third.width / 2), static_cast<int>(third.y + third.height / 2));
    frames(2);
    EXPECT_EQ(quorixinput::get_player_profile(0, quorixinput::DeviceType::Keyboard),
              quorixinput::find_input_profile("pad_0"));
}

// A profile name of a million characters (words, which would wrap): its entry in the chooser is one
// line like the others, cut with an ellipsis, and the closed control shows it so once picked; the page
// holds none of the name's bulk, so opening the list and stepping through it restyle a few rows. The
// controls file written when the settings close keeps the name whole.
TEST_F(ManyProfilesTest, AMillionCharacterNameIsOneLineWithAnEllipsisAndTheFileKeepsItWhole) {
    std::string huge;
    while (huge.size() < (1u << 20))
        huge += "Long name ";
    add_profiles(3);
    quorixinput::add_input_profile("huge", huge, quorixinput::DeviceType::Keyboard, true);
    ASSERT_NO_FATAL_FAILURE(open_controls());
    Select* select = choosers().front();
    const auto& records = select->get_options();
    ASSERT_EQ(records.size(), 6u);
    ASSERT_EQ(records.back().text, huge) << "the record keeps the whole name";
    ASSERT_EQ(select->get_option_elements().size(), records.size());
    const std::string ellipsis = "\xE2\x80\xA6";
    const auto shown_text = [](Element* e) { return e->get_base()->GetInnerRML(); };

    const std::size_t document = config::get_modal_context().get_document()->GetInnerRML().size();
    EXPECT_LT(document, std::size_t{256} << 10) << "the page holds the name's bulk";
    ASSERT_TRUE(press_until(SDLK_DOWN, SDL_SCANCODE_DOWN, [&] { return engine_focus() == select->get_base(); }));
    press_return();
    ASSERT_TRUE(engine_select(select)->IsSelectBoxVisible());
    EXPECT_LE(engine()->GetLastRestyleCount(), 200u) << "opening the list";
    for (std::size_t i = 1; i < records.size(); ++i) {
        send(sdl_test_events::key_event(SDLK_DOWN, SDL_SCANCODE_DOWN, true));
        frame();
        EXPECT_LE(engine()->GetLastRestyleCount(), 100u) << "Down " << i;
        send(sdl_test_events::key_event(SDLK_DOWN, SDL_SCANCODE_DOWN, false));
        frame();
    }
    ASSERT_EQ(focused_record(select), static_cast<long>(records.size() - 1));
    // One line: the entry stands as tall as the one above it, inside the list's view.
    Option* long_entry = select->get_option_elements().back();
    Option* short_entry = select->get_option_elements()[records.size() - 2];
    EXPECT_NEAR(laid_out_box(long_entry).height, laid_out_box(short_entry).height, 0.5f);
    EXPECT_TRUE(in_view(select, records.size() - 1));
    const std::string entry = shown_text(long_entry);
    EXPECT_NE(entry.find("Long name Long name"), std::string::npos) << entry.substr(0, 200);
    EXPECT_NE(entry.find(ellipsis), std::string::npos) << entry.substr(0, 200);
    EXPECT_LT(entry.size(), 512u);

    press_return();
    EXPECT_FALSE(engine_select(select)->IsSelectBoxVisible());
    EXPECT_EQ(quorixinput::get_player_profile(0, quorixinput::DeviceType::Keyboard),
              quorixinput::find_input_profile("huge"));
    Element shown = select->get_element_by_tag("selectvalue");
    EXPECT_NE(shown.get_base()->GetInnerRML().find(ellipsis), std::string::npos);
    EXPECT_LE(shown.get_base()->GetOffsetHeight(), laid_out_box(select).height) << "one line in the closed control";

    // Edit Profile shows the name in the header's one line as well.
    press_down();
    ASSERT_EQ(engine_focus(), page_edit_button());
    press_return();
    frames(2);
    auto* page = static_cast<ConfigPageControls*>(find_all(config::get_modal_context(), "ConfigPageControls").front());
    ASSERT_NE(page->get_editing_label(), nullptr);
    const std::string header = page->get_editing_label()->get_base()->GetInnerRML();
    EXPECT_EQ(header.rfind("Editing: Long name", 0), 0u) << header.substr(0, 200);
    EXPECT_NE(header.find(ellipsis), std::string::npos);
    EXPECT_LT(header.size(), 512u);

    key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    frames(2);
    EXPECT_FALSE(modal_shown());
    std::ifstream file(data / "controls.json", std::ios::binary);
    const nlohmann::json written = nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(file), {}));
    bool whole = false;
    for (const auto& profile : written["profiles"])
        whole = whole || (profile.value("key", "") == "huge" && profile.value("name", "") == huge);
    EXPECT_TRUE(whole) << "the file keeps the name whole";
}
