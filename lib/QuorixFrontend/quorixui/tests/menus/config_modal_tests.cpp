// The config modal on the real UI state: its tabs and header icons, saving a tab's file when it is
// left, and the apply-or-discard prompt of the graphics tab, including a prompt that another
// prompt replaces.
#include "menus_fixture.h"
#include "modal_fixture.h"

#include "quorixui/config_modal_seam.h"

using namespace quorixui;
using namespace quorixui_menus_test;

namespace {

// Builds the real four-tab modal for each test and drives it through tab switches, close attempts
// and prompt buttons, with frame() between the steps so that pending work is carried out before
// the checks.
class ConfigModalTest : public quorixui_test::ModalTest {
protected:
    // The order matters: the tabs are registered first, finalize() then loads their stores, and
    // init_modal() throws if finalize() hasn't run. State left by an earlier test is reset before
    // anything is created.
    void SetUp() override {
        reset_menu_state();
        ModalTest::SetUp();
        // Blank pages: these tests are about the modal and the stores, not the pages' rows.
        config::set_config_page_builders(
            {[](ContextId, Element*, quorix::config::Config&, bool) {}, [](ContextId, Element*) {}});
        config::create_general_tab({true, false, false}, "General");
        config::create_graphics_tab("Graphics");
        config::create_controls_tab("Controls");
        config::create_sound_tab("Sound");
        config::finalize();
        config::init_modal();
        modal = config::get_modal();
    }
    void TearDown() override {
        ModalTest::TearDown();
        config::set_config_page_builders({});
        reset_menu_state();
    }
    // Opens the modal's own context around close(), since the tests call this between frames.
    // False means the modal stayed open, for example because the graphics prompt has to be
    // answered first.
    bool close_modal() {
        ContextId context = modal->get_context();
        context.open();
        const bool closed = modal->close();
        context.close();
        return closed;
    }
    std::string prompt_header() { return quorixui_test::markup(*get_prompt_parts().header); }
    static quorix::config::Config& graphics() { return config::get_config("graphics"); }
    // The fresh default of res_option is 2, so setting 0 leaves an edit that is not applied yet.
    // The assertion makes sure of that, since otherwise no prompt would be due.
    void edit_resolution() {
        graphics().set_option_value("res_option", std::uint32_t{0});
        ASSERT_TRUE(graphics().has_modified_options());
    }

    // As a fixture member it exists before SetUp and outlives TearDown, so the folder is there for
    // all loads and saves of a test.
    DataFolder data;
    TabbedModal* modal = nullptr;
};

} // namespace

TEST_F(ConfigModalTest, TabsInRegistrationOrderAndTheTwoHeaderIcons) {
    std::vector<std::string> ids;
    for (const TabContext& tab : modal->get_tabs())
        ids.push_back(tab.name + "/" + tab.id);
    EXPECT_EQ(ids,
              (std::vector<std::string>{"General/general", "Graphics/graphics", "Controls/controls", "Sound/sound"}));
    EXPECT_EQ(modal->get_tab_set()->get_selected_index(), 0);
    const auto& icons = modal->get_header()->right->get_children();
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(config::get_modal_context(), modal->get_context());
    EXPECT_THROW(config::init_modal(), std::runtime_error);
    // Once the modal exists an unknown tab id is ignored; before that, set_tab throws for it.
    EXPECT_NO_THROW(config::set_tab("no such tab"));
}

TEST_F(ConfigModalTest, LeavingAStoreTabWithoutConfirmationSavesItsFile) {
    config::open_modal();
    frame();
    // The files already exist from loading, so they are removed first: finding one again proves
    // that leaving its tab wrote it.
    fs::remove(data.path / "general.json");
    fs::remove(data.path / "controls.json");
    config::set_tab("controls");
    frame();
    EXPECT_TRUE(fs::exists(data.path / "general.json"));
    config::set_tab("sound");
    frame();
    EXPECT_TRUE(fs::exists(data.path / "controls.json"));
}

TEST_F(ConfigModalTest, UnappliedGraphicsEditsAskBeforeSwitchingAndApplyKeepsTheTab) {
    config::set_tab("graphics");
    config::open_modal();
    frame();
    edit_resolution();
    // The switch is held back while the prompt is up: the index stays 1, the graphics tab, instead
    // of moving to sound.
    config::set_tab("sound");
    frame();
    EXPECT_EQ(modal->get_current_tab(), 1);
    EXPECT_TRUE(is_context_shown(get_prompt_context()));
    EXPECT_EQ(prompt_header(), "Graphics options have unapplied changes.");
    // Confirming applies the edit, which clears the modified state, hands 0 to the renderer and
    // writes "Original" to the file. The requested switch is not carried out afterwards.
    on_prompt_confirm_pressed();
    frame();
    EXPECT_FALSE(graphics().has_modified_options());
    EXPECT_EQ(guestos::renderer::get_graphics_config().res_option, 0u);
    EXPECT_EQ(data.read("graphics.json")["res_option"], "Original");
    EXPECT_EQ(modal->get_current_tab(), 1);
    EXPECT_TRUE(modal->get_is_open());
}

TEST_F(ConfigModalTest, DiscardAtCloseRestoresTheValuesAndCloses) {
    config::set_tab("graphics");
    config::open_modal();
    frame();
    edit_resolution();
    EXPECT_FALSE(close_modal());
    frame();
    EXPECT_TRUE(modal->get_is_open());
    // Cancel means discard: the temporary value goes from 0 back to 2, and the close that was
    // refused before now completes.
    on_prompt_cancel_pressed();
    frame();
    EXPECT_FALSE(graphics().has_modified_options());
    EXPECT_EQ(std::get<std::uint32_t>(graphics().get_temp_option_value("res_option")), 2u);
    EXPECT_FALSE(modal->get_is_open());
}

TEST_F(ConfigModalTest, AReplacedQuestionKeepsTheEditsAndAsksAgain) {
    config::set_tab("graphics");
    config::open_modal();
    frame();
    edit_resolution();
    EXPECT_FALSE(close_modal());
    frame();
    // The notification takes over the prompt before the question is answered. That counts as
    // neither apply nor discard: the edit stays at 0, the modal stays open, and the next close has
    // to ask again.
    open_notification("Installing", "Please wait");
    frame();
    frame();
    EXPECT_TRUE(graphics().has_modified_options());
    EXPECT_EQ(std::get<std::uint32_t>(graphics().get_temp_option_value("res_option")), 0u);
    EXPECT_TRUE(modal->get_is_open());

    EXPECT_FALSE(close_modal());
    frame();
    EXPECT_EQ(prompt_header(), "Graphics options have unapplied changes.");
}
