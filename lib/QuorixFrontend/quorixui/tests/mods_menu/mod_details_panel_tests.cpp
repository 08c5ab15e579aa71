// The mod details panel: the authors line, the locked toggle and its reason line, and texts shown
// literally.
#include "mods_menu_fixture.h"

#include "quorixui/mod_details_panel.h"

using namespace quorixui;
using namespace quorixui_test;

namespace {

// Checks the details panel by handing it a built mod record plus flags and a lock code, then
// reading its labels and widgets back. Each fixture test creates its own panel in a page context,
// feeds it through set_mod_details and pumps before reading label markup, because pump runs the
// queued UI tasks and the context's updates. Clicks are sent as events, so they take the same path
// into the panel's callbacks as real input.
class DetailsPanelTest : public ModsMenuTest {
protected:
    void SetUp() override {
        ModsMenuTest::SetUp();
        Element* root = open_page_context();
        panel = get_current_context().create_element<ModDetailsPanel>(root);
    }
    quorix::mods::ModDetails mod(std::vector<std::string> authors) {
        quorix::mods::ModDetails d;
        d.id = "m";
        d.display_name = "Mod <b>One</b>";
        d.description = "Does & things";
        d.version = {1, 2, 3, "-beta"};
        d.authors = std::move(authors);
        return d;
    }
    ModDetailsPanel* panel = nullptr;
};

} // namespace

TEST(ModDetailsAuthors, Line) {
    EXPECT_EQ(format_authors_line({"A", "B"}), "Authors: A, B");
    EXPECT_EQ(format_authors_line({"A"}), "Authors: A");
    // With no names the separating space goes too: the result ends at the colon.
    EXPECT_EQ(format_authors_line({}), "Authors:");
}

TEST_F(DetailsPanelTest, ShowsTheModLiterally) {
    panel->set_mod_details(mod({"A", "B"}), "?/mods/m/thumb", false, true, false, true, 0);
    pump();
    EXPECT_EQ(markup(*panel->authors_label), "Authors: A, B");
    // The escaped brackets prove that the name went in as text; had it been parsed as markup, a
    // bold element would appear here instead.
    EXPECT_EQ(markup(*panel->title_label), "Mod &lt;b&gt;One&lt;/b&gt;");
    EXPECT_EQ(markup(*panel->description_label), "Does &amp; things");
    EXPECT_EQ(markup(*panel->version_label), "1.2.3-beta");
    EXPECT_EQ(panel->details.id, "m");
    EXPECT_FALSE(panel->enabled_toggle->is_checked());
    EXPECT_TRUE(panel->enabled_toggle->is_enabled());
    EXPECT_TRUE(panel->configure_button->is_enabled());
    EXPECT_EQ(panel->lock_reason_label->get_display(), Display::None);
}

TEST_F(DetailsPanelTest, LockReasonsAndTheirLine) {
    // Required by an enabled mod: on, locked, the dependency text.
    panel->set_mod_details(mod({}), "", true, false, true, false, 0);
    pump();
    EXPECT_EQ(markup(*panel->authors_label), "Authors:");
    EXPECT_TRUE(panel->enabled_toggle->is_checked());
    EXPECT_FALSE(panel->enabled_toggle->is_enabled());
    EXPECT_FALSE(panel->configure_button->is_enabled());
    EXPECT_EQ(panel->lock_reason_label->get_display(), Display::Block);
    EXPECT_EQ(markup(*panel->lock_reason_label), "A currently enabled mod requires this mod");

    // Code 2 selects the known-issues text, where the locked call above with code 0 gave the
    // dependency text.
    panel->set_mod_details(mod({}), "", false, false, true, false, 2);
    pump();
    EXPECT_EQ(markup(*panel->lock_reason_label), "This version of the mod is known to cause issues. Please update it");

    // An unlocked mod hides the line and leaves its old text.
    panel->set_mod_details(mod({}), "", false, true, false, false, 0);
    pump();
    EXPECT_EQ(panel->lock_reason_label->get_display(), Display::None);
    EXPECT_EQ(markup(*panel->lock_reason_label), "This version of the mod is known to cause issues. Please update it");
}

TEST_F(DetailsPanelTest, ToggleAndConfigureReachTheCallbacks) {
    panel->set_mod_details(mod({}), "", false, true, false, true, 0);
    press(panel->configure_button); // no callback set: nothing happens
    std::vector<bool> toggled;
    int configured = 0;
    panel->mod_toggled_callback = [&](bool on) { toggled.push_back(on); };
    panel->mod_configure_callback = [&] { ++configured; };
    press(panel->configure_button);
    // The toggle starts unchecked, so a single click must report true, once.
    panel->enabled_toggle->dispatch_event({EventType::Click, EventClick{0, 0}});
    // The button was pressed twice, but the first press came before the callback was set, so the
    // count is 1.
    EXPECT_EQ(configured, 1);
    EXPECT_EQ(toggled, std::vector<bool>{true});
}
