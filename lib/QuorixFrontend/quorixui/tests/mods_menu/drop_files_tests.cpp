// Dropped mods: the ".dll" refusal, a bad archive beside a good one, a new mod committed without a prompt,
// the overwrite prompt with its lines, Cancel and Overwrite, a failed commit reported, and drops while
// the game runs.
#include "mods_menu_fixture.h"

#include "quorixui/config_modal_seam.h"
#include "quorixui/drop_files.h"
#include "quorixui/mod_menu.h"
#include "quorixui/tabbed_modal.h"

using namespace quorixui;
using namespace quorixui_test;

namespace {

// At file scope so the hook below can read it without a capture. It outlives each test, so SetUp
// resets it.
bool game_running = false;

// Each test writes packages to a drop folder, passes their paths to drop_files and pumps the UI
// before looking at prompts. The results are read in two places: the files in the mods folder,
// staged ones included, and the mods the loader lists after its scan.
class DropTest : public ModsMenuTest {
protected:
    void SetUp() override {
        ModsMenuTest::SetUp();
        game_running = false;
        // Starts from the hooks already set and changes one, so the others stay in place.
        UiFrontendHooks hooks = frontend_hooks();
        hooks.is_game_started = [] { return game_running; };
        set_frontend_hooks(hooks);
    }
    std::vector<std::string> mods_files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(mods_)) {
            names.push_back(e.path().filename().string());
        }
        // Directory iteration has no fixed order, so the names are sorted to compare with a
        // literal list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // One "id version" text per mod, sorted, such as "my_mod 1.0.0". This shows what the loader
    // has opened, which can differ from the files on disk.
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& d : quorix::mods::get_all_mod_details("tvn2")) {
            out.push_back(d.id + " " + d.version.to_string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    void install_my_mod() {
        install("my_mod.nqm", "my_mod", "My Mod", "1.0.0");
        // Without the scan the file would lie in the folder without an opened mod behind it, and
        // the overwrite line would show "?" for the old name.
        quorix::mods::scan_mods();
    }
};

} // namespace

TEST(OverwriteLineText, NamesEqualOrNot) {
    // Equal names are written once with both versions in one pair of brackets; different names
    // each carry their own version. A default version prints as 0.0.0, and a suffix such as -rc1
    // follows the numbers directly.
    EXPECT_EQ(format_overwrite_line({"My Mod", "My Mod", "m", "m", {1, 0, 0, {}}, {1, 1, 0, "-rc1"}}),
              "My Mod (1.0.0 -> 1.1.0-rc1)");
    EXPECT_EQ(format_overwrite_line({"?", "New", "", "n", {}, {2, 0, 0, {}}}), "? (0.0.0) -> New (2.0.0)");
}

TEST_F(DropTest, DllGivesItsOneTextAndStagesNothing) {
    const fs::path good = drop("good.nqm", "good", "Good", "1.0.0");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is dropped.
    std::ofstream(drops_ / "native.dll") << "MZ";
    drop_files({good, drops_ / "native.dll"});
    pump();
    ASSERT_TRUE(prompt_shown());
    EXPECT_EQ(prompt_header(), "Error Installing Mods");
    EXPECT_EQ(prompt_content(), "The provided mod(s) must be installed without extracting the ZIP file(s). "
                                "Please install the mod ZIP file(s) directly.");
    EXPECT_EQ(markup(*get_prompt_parts().cancel->get_label()), "OK");
    // The valid package in the same drop is not installed either: one .dll refuses the whole drop.
    EXPECT_TRUE(mods_files().empty());
}

TEST_F(DropTest, OneBadArchiveInstallsNeither) {
    const fs::path good = drop("good.nqm", "good", "Good", "1.0.0");
    std::ofstream(drops_ / "broken.zip") << "not a zip";
    drop_files({good, drops_ / "broken.zip"});
    pump();
    ASSERT_TRUE(prompt_shown());
    EXPECT_EQ(prompt_header(), "Error Installing Mods");
    // Only this part of the message is compared; whatever surrounds it is left open.
    EXPECT_NE(prompt_content().find(" is not a valid zip or mod."), std::string::npos);
    EXPECT_TRUE(mods_files().empty()); // the staged file of the good one is gone too
}

TEST_F(DropTest, NewModIsCommittedWithoutPromptAndTheListRescans) {
    Element* root = open_page_context();
    ModMenu* menu = get_current_context().create_element<ModMenu>(root, std::string("tvn2"));
    ASSERT_TRUE(menu->entries.empty());
    page_context_.close();

    drop_files({drop("fresh.nqm", "fresh", "Fresh", "1.0.0")});
    // Checked before pump(): without a conflict, drop_files itself commits the file and rescans
    // the mods. Only the visible list waits for the UI.
    EXPECT_EQ(mods_files(), std::vector<std::string>{"fresh.nqm"});
    EXPECT_EQ(ids(), std::vector<std::string>{"fresh 1.0.0"});
    pump();
    EXPECT_FALSE(prompt_shown());
    ASSERT_EQ(menu->entries.size(), 1u);
    EXPECT_EQ(menu->mods[0].id, "fresh");
}

TEST_F(DropTest, NewerVersionAsksAndCancelKeepsTheOldMod) {
    install_my_mod();
    // Kept to show after Cancel that the installed file has the same content, not just the same
    // name.
    const std::string before = file_text(mods_ / "my_mod.nqm");
    drop_files({drop("my_mod.nqm", "my_mod", "My Mod", "1.1.0")});
    pump();
    ASSERT_TRUE(prompt_shown());
    EXPECT_EQ(prompt_header(), "Overwrite Mods?");
    EXPECT_EQ(prompt_content(), "My Mod (1.0.0 -&gt; 1.1.0)"); // escaped markup of the literal text
    EXPECT_EQ(markup(*get_prompt_parts().confirm->get_label()), "Overwrite");
    EXPECT_EQ(markup(*get_prompt_parts().cancel->get_label()), "Cancel");
    // The new package waits beside the old one under a .new name until the question is answered.
    // Cancel deletes it; Overwrite puts it in the old file's place.
    EXPECT_EQ(mods_files(), (std::vector<std::string>{"my_mod.nqm", "my_mod.nqm.new"}));

    press(get_prompt_parts().cancel);
    pump();
    EXPECT_FALSE(prompt_shown());
    EXPECT_EQ(mods_files(), std::vector<std::string>{"my_mod.nqm"});
    EXPECT_EQ(file_text(mods_ / "my_mod.nqm"), before);
    EXPECT_EQ(ids(), std::vector<std::string>{"my_mod 1.0.0"});
}

TEST_F(DropTest, OverwriteReplacesAndReopensTheMods) {
    install_my_mod();
    install("other.nqm", "other", "Other");
    quorix::mods::scan_mods();
    // A file in the mods folder that no opened mod owns.
    write_package(mods_ / "stray.nqm", "{}");
    // The first package meets an installed mod whose name differs, so both names appear. The
    // second collides by file name alone: no opened mod owns stray.nqm, so its old side reads "?
    // (0.0.0)".
    drop_files({drop("my_mod.nqm", "my_mod", "My Mod Plus", "2.0.0"), drop("stray.nqm", "stray", "Stray", "1.0.0")});
    pump();
    EXPECT_EQ(prompt_content(), "My Mod (1.0.0) -&gt; My Mod Plus (2.0.0)<br/>? (0.0.0) -&gt; Stray (1.0.0)");
    press(get_prompt_parts().confirm);
    pump();
    EXPECT_FALSE(prompt_shown());
    EXPECT_EQ(mods_files(), (std::vector<std::string>{"my_mod.nqm", "other.nqm", "stray.nqm"}));
    // The mod that was not dropped must still be listed after the others are replaced.
    EXPECT_EQ(ids(), (std::vector<std::string>{"my_mod 2.0.0", "other 1.0.0", "stray 1.0.0"}));
}

TEST_F(DropTest, FailedCommitIsReported) {
    install_my_mod();
    drop_files({drop("my_mod.nqm", "my_mod", "My Mod", "1.1.0")});
    pump();
    // Fatal, because the rest needs the overwrite question on screen: its confirm button starts
    // the commit.
    ASSERT_EQ(prompt_header(), "Overwrite Mods?");
    fs::remove(mods_ / "my_mod.nqm.new"); // the staged file vanished before the answer
    press(get_prompt_parts().confirm);
    pump();
    ASSERT_TRUE(prompt_shown());
    EXPECT_EQ(prompt_header(), "Error Installing Mods");
    // rfind with position 0 tests for a prefix; the rest of the message is not compared.
    EXPECT_EQ(prompt_content().rfind("Unable to rename ", 0), 0u) << prompt_content();
    EXPECT_EQ(ids(), std::vector<std::string>{"my_mod 1.0.0"}); // the installed mod is still there
}

TEST_F(DropTest, DropWhileTheGameRunsDoesNothing) {
    // Set after SetUp, which resets it to false. The drop is then ignored before anything is
    // staged, so the mods folder stays empty.
    game_running = true;
    drop_files({drop("fresh.nqm", "fresh", "Fresh", "1.0.0")});
    pump();
    EXPECT_FALSE(prompt_shown());
    EXPECT_TRUE(mods_files().empty());
}

TEST_F(DropTest, DropOpensTheConfigModalOnTheModsTab) {
    TabbedModal* modal = create_tabbed_modal(ModalType::Full);
    modal->get_context().open();
    // Takes index 0, so the mods tab gets index 1 and opening on it cannot be mistaken for the
    // default selection.
    modal->add_tab("General", "general", nullptr, nullptr, nullptr);
    add_mods_tab(*modal);
    modal->get_context().close();
    config::set_modal(modal);

    drop_files({drop("fresh.nqm", "fresh", "Fresh", "1.0.0")});
    pump();
    // A second round, because a selected tab's page is built on a later update, not when the modal
    // opens.
    pump();
    // Reset before the checks, since a failing ASSERT returns at once and would leave the global
    // pointer set for later tests.
    config::set_modal(nullptr);
    EXPECT_TRUE(modal->get_is_open());
    EXPECT_EQ(modal->get_current_tab(), 1);
    ASSERT_EQ(modal->get_body()->get_children().size(), 1u);
    auto* menu = dynamic_cast<ModMenu*>(modal->get_body()->get_children()[0]);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->entries.size(), 1u);
}

TEST_F(DropTest, ReplacedQuestionSeesAPromptStillShown) {
    // A question that, like the apply-or-discard one, decides on a later task whether it was replaced
    // (a prompt still shown) or answered (none shown).
    bool replaced = false, answered = false;
    // The drop's own prompt replaces this question and so runs its cancel action, which only
    // queues a task. That prompt must still be shown when the task runs, or the question would
    // count as answered. The task holds references to the two flags, so it has to run before the
    // test returns; pump() sees to that.
    open_choice_prompt(
        "Graphics options have unapplied changes.", "Apply or discard?", "Apply", "Discard", [] {},
        [&] { queue_ui_task([&] { (prompt_shown() ? replaced : answered) = true; }); });
    drop_files({drop("fresh.nqm", "fresh", "Fresh", "1.0.0")});
    pump();
    EXPECT_TRUE(replaced);
    EXPECT_FALSE(answered);
    EXPECT_FALSE(prompt_shown()); // the notification is gone afterwards
    EXPECT_EQ(mods_files(), std::vector<std::string>{"fresh.nqm"});
}
