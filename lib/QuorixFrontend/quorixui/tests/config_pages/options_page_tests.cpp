// The option elements and the options page over a real option store holding one option of each kind:
// kinds and order, shown values, disabled states, hover reports, the Apply flow and queued notices.
#include "config_pages_fixture.h"

#include "quorixui/config_page_options_menu.h"
#include "quorixui/radio.h"
#include "quorixui/slider.h"
#include "quorixui/text_input.h"
#include "quorixui/toggle.h"

#include <memory>

using namespace quorixui;
using namespace quorixui_test;
using quorix::config::Config;
using quorix::config::ConfigOption;
using quorix::config::ConfigOptionType;
using quorix::config::ConfigOptionUpdate;
using quorix::config::ConfigOptionUpdateType;
using quorix::config::ConfigValueVariant;

namespace {

// mode (Enum 10/20/30), volume (percent Number), scale (unnamed Number, precision 2), nick (String),
// flag (Bool), in that order.
std::unique_ptr<Config> make_store(bool confirm) {
    // With confirm true, edits are held as temporary values until Apply and the page has an Apply
    // button. With false, an edit becomes the option's value at once and the page has no button.
    auto store = std::make_unique<Config>("Test", "test_tab", confirm);
    // The choice values 10, 20 and 30 differ from their positions 0, 1 and 2, so a test can tell a
    // reported choice value from a radio index. The default 20 sits at index 1.
    store->add_enum_option("mode", "Mode", "Mode <b>bold</b>",
                           {{10, "low", "Low"}, {20, "mid", "Mid"}, {30, "high", "High"}}, 20);
    store->add_percent_number_option("volume", "Volume", "How loud", 50);
    // The empty name is what makes this option take the unlabelled layout, and 1.25 needs both
    // decimals of precision 2 to show in full.
    store->add_number_option("scale", "", "Scale", 0, 10, 0, 2, false, 1.25);
    store->add_option(ConfigOption{"nick", "Nick", "A name", false, ConfigOptionType::String,
                                   quorix::config::ConfigOptionString{"abc"}});
    store->add_bool_option("flag", "Flag", "A flag", false);
    return store;
}

// Both callbacks capture this Recorder by pointer, so it must stay in place for as long as an
// element can still call them. They only record and never write to the store, so a click in the
// OptionElements tests can be checked as a report on its own.
struct Recorder {
    std::vector<std::pair<std::string, ConfigValueVariant>> updates;
    std::vector<std::string> hovers;
    OptionUpdateCallback on_update() {
        return [this](const std::string& id, ConfigValueVariant v) { updates.emplace_back(id, std::move(v)); };
    }
    OptionHoverCallback on_hover() {
        return [this](const std::string& id) { hovers.push_back(id); };
    }
};

// Builds single option elements straight under the root, without a page around them. Nothing
// passes store changes on, so a test calls update_value, update_disabled or update_hidden itself
// after changing the store.
class OptionElements : public ConfigPagesTest {
protected:
    template <typename T> T* make(std::size_t index) {
        // Looking the id up from the index keeps the two in agreement. It also means the index
        // must exist in the store, which is why the out-of-range case below calls create_element
        // directly.
        const std::string id = store->get_option(index).id;
        return context.create_element<T>(root(), id, index, *store, recorder.on_update(), recorder.on_hover());
    }
    std::unique_ptr<Config> store = make_store(false);
    Recorder recorder;
};

} // namespace

TEST_F(OptionElements, NameLabelAndPaddingFollowTheOptionName) {
    auto* mode = make<ConfigOptionEnum>(0);
    auto* volume = make<ConfigOptionNumber>(1);
    auto* scale = make<ConfigOptionNumber>(2);
    frame();
    EXPECT_EQ(length(*mode, P::PaddingTop), 12.0f);
    // An enum option keeps 4 under its name, while the number option below keeps 8.
    EXPECT_EQ(length(*mode->get_name_label(), P::MarginBottom), 4.0f);
    EXPECT_EQ(length(*volume->get_name_label(), P::MarginBottom), 8.0f);
    EXPECT_EQ(markup(*volume->get_name_label()), "Volume");
    // Without a name the top padding drops from 12 to 0. The label element still exists and simply
    // has no text, so get_name_label can be used for unnamed options too.
    EXPECT_EQ(length(*scale, P::PaddingTop), 0.0f);
    EXPECT_EQ(markup(*scale->get_name_label()), "");
    EXPECT_EQ(mode->get_type_name(), "ConfigOptionEnum");
}

TEST_F(OptionElements, WrongKindOrIndexIsRefusedBeforeAnythingIsBuilt) {
    // The child count is taken before both attempts, so the last check shows that a throwing
    // constructor left no half-built element under the root.
    const std::size_t children = root()->get_children().size();
    // Option 0 is the enum, so asking for its Bool data throws. The next case uses index 99 where
    // the store holds only 0 to 4.
    EXPECT_THROW(make<ConfigOptionBool>(0), std::bad_variant_access);
    EXPECT_THROW(
        context.create_element<ConfigOptionBool>(root(), "none", 99, *store, recorder.on_update(), recorder.on_hover()),
        std::out_of_range);
    EXPECT_EQ(root()->get_children().size(), children);
}

TEST_F(OptionElements, EnumShowsNoChoiceForAnUnknownValueAndReportsChoiceValues) {
    // 99 matches none of the three choices, so the radio is given index 3, one past the last
    // choice, which selects nothing.
    store->set_option_value("mode", ConfigValueVariant{std::uint32_t{99}});
    auto* mode = make<ConfigOptionEnum>(0);
    EXPECT_EQ(mode->get_radio()->get_index(), 3u);
    store->set_option_value("mode", ConfigValueVariant{std::uint32_t{30}});
    // The value 30 belongs to the third choice, so the index becomes 2. Setting the radio from the
    // store must not count as a user edit, hence the empty update list.
    mode->update_value();
    EXPECT_EQ(mode->get_radio()->get_index(), 2u);
    EXPECT_TRUE(recorder.updates.empty());

    // Clicking the choice at position 0 has to report its value 10, not the position.
    mode->get_radio()->get_options()[0]->process_event(click);
    ASSERT_EQ(recorder.updates.size(), 1u);
    EXPECT_EQ(recorder.updates[0].first, "mode");
    EXPECT_EQ(recorder.updates[0].second, ConfigValueVariant{std::uint32_t{10}});
}

TEST_F(OptionElements, DisabledChoiceSurvivesDisablingTheWholeOption) {
    // The 2 is a choice's position, so this disables "High" (value 30) and leaves the option
    // itself enabled.
    store->set_enum_option_disabled("mode", 2, true);
    auto* mode = make<ConfigOptionEnum>(0);
    // Reads the state from the live radio options on each call, so the same lambda serves before
    // and after every change.
    auto enabled = [&] {
        std::vector<bool> out;
        for (RadioOption* o : mode->get_radio()->get_options())
            out.push_back(o->is_enabled());
        return out;
    };
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false}));
    store->set_option_disabled("mode", true);
    mode->update_disabled();
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false}));
    // Enabling the option again must bring back the per-choice flags instead of enabling every
    // choice, so the third stays false.
    store->set_option_disabled("mode", false);
    mode->update_disabled();
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false}));

    store->set_option_disabled_reason("mode", "Not on this device");
    mode->update_disabled_reason();
    // Label text reaches the document during a frame, so markup read before this call could still
    // be the old one.
    frame();
    EXPECT_EQ(markup(*mode->get_disabled_reason_label()), "Not on this device");
}

TEST_F(OptionElements, NumberTextsAndDisabledSlider) {
    auto* volume = make<ConfigOptionNumber>(1);
    auto* scale = make<ConfigOptionNumber>(2);
    EXPECT_EQ(volume->get_slider()->get_value_text(), "50%");
    EXPECT_EQ(scale->get_slider()->get_value_text(), "1.25");
    EXPECT_EQ(length(*volume->get_slider(), P::MaxWidth), 512.0f);

    store->set_option_disabled("volume", true);
    volume->update_disabled();
    // Refreshing the hidden state also affects whether the element is enabled. Calling it after
    // update_disabled checks that it does not switch the disabled slider back on.
    volume->update_hidden();
    EXPECT_FALSE(volume->get_slider()->is_enabled());
    // Only the control is disabled; the name label stays enabled.
    EXPECT_TRUE(volume->get_name_label()->is_enabled());
}

TEST_F(OptionElements, FocusOrHoverReportsTheIdAndLosingItReportsNothing) {
    auto* mode = make<ConfigOptionEnum>(0);
    auto* volume = make<ConfigOptionNumber>(1);
    auto* nick = make<ConfigOptionString>(3);
    volume->get_slider()->process_event(focus_in);
    volume->get_slider()->process_event(focus_out);
    nick->get_text_input()->process_event(focus_in);
    nick->get_text_input()->process_event(focus_out);
    // Focus on one radio choice is reported under the id of the whole option, just like the hover
    // on the option element that follows. The two reports are not merged, so "mode" appears twice
    // in the expected list.
    mode->get_radio()->get_options()[1]->process_event(focus_in);
    mode->process_event(hover_in);
    mode->process_event(hover_out);
    EXPECT_EQ(recorder.hovers, (std::vector<std::string>{"volume", "nick", "mode", "mode"}));
    EXPECT_TRUE(recorder.updates.empty());
}

TEST_F(OptionElements, UpdateValueShowsTheStoreAndNeverReportsAnUpdate) {
    auto* mode = make<ConfigOptionEnum>(0);
    auto* volume = make<ConfigOptionNumber>(1);
    auto* nick = make<ConfigOptionString>(3);
    auto* flag = make<ConfigOptionBool>(4);
    // The values are written straight to the store, and the elements show them only once
    // update_value has read them back.
    store->set_option_value("mode", ConfigValueVariant{std::uint32_t{10}});
    store->set_option_value("volume", ConfigValueVariant{75.0});
    store->set_option_value("nick", ConfigValueVariant{std::string("xyz")});
    store->set_option_value("flag", ConfigValueVariant{true});
    // The list type is spelled out because four different pointer types have no common type to
    // deduce.
    for (ConfigOptionElement* e : std::initializer_list<ConfigOptionElement*>{mode, volume, nick, flag})
        e->update_value();
    EXPECT_EQ(mode->get_radio()->get_index(), 0u);
    EXPECT_EQ(volume->get_slider()->get_value_text(), "75%");
    EXPECT_EQ(nick->get_text_input()->get_text(), "xyz");
    EXPECT_TRUE(flag->get_toggle()->is_checked());
    EXPECT_TRUE(recorder.updates.empty());

    // The toggle was set to true from the store, so this click turns it off and the single report
    // carries false.
    flag->get_toggle()->process_event(click);
    ASSERT_EQ(recorder.updates.size(), 1u);
    EXPECT_EQ(recorder.updates[0].second, ConfigValueVariant{false});
}

TEST_F(OptionElements, HiddenOptionLeavesTheLayoutAndDisablesItself) {
    // The option named first depends on the second: volume is hidden while flag holds true.
    store->add_option_hidden_dependency("volume", "flag", std::vector<ConfigValueVariant>{ConfigValueVariant{true}});
    auto* volume = make<ConfigOptionNumber>(1);
    EXPECT_EQ(volume->get_display(), Display::Flex);
    store->set_option_value("flag", ConfigValueVariant{true});
    // The element works out its hidden state only when asked. Display None takes it out of the
    // layout, and disabling it makes the slider inside read as disabled too, so a hidden control
    // cannot be used.
    volume->update_hidden();
    EXPECT_EQ(volume->get_display(), Display::None);
    EXPECT_FALSE(volume->is_enabled());
    EXPECT_FALSE(volume->get_slider()->is_enabled());
}

// ---- The page ----

namespace {

// Tests the whole page, which connects its elements to the store itself: here a click does change
// the store, unlike in the OptionElements tests.
class OptionsPage : public ConfigPagesTest {
protected:
    // The test keeps ownership of the store and the page gets a plain pointer. The markup flag
    // decides whether descriptions are parsed as markup or shown literally.
    ConfigPageOptionsMenu* make_page(Config& store, bool markup_allowed = true) {
        return context.create_element<ConfigPageOptionsMenu>(root(), &store, markup_allowed);
    }
};

} // namespace

TEST_F(OptionsPage, OneElementPerOptionInSchemaOrder) {
    auto store = make_store(false);
    auto* page = make_page(*store);
    // The order checked here is what the later tests rely on when they pick an element by index
    // and static_cast it to its kind.
    std::vector<std::pair<std::string, std::string>> kinds;
    for (ConfigOptionElement* e : page->get_option_elements())
        kinds.emplace_back(std::string(e->get_type_name()), e->get_option_id());
    const std::vector<std::pair<std::string, std::string>> expected = {{"ConfigOptionEnum", "mode"},
                                                                       {"ConfigOptionNumber", "volume"},
                                                                       {"ConfigOptionNumber", "scale"},
                                                                       {"ConfigOptionString", "nick"},
                                                                       {"ConfigOptionBool", "flag"}};
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(page->get_type_name(), "ConfigPageOptionsMenu");
}

TEST_F(OptionsPage, ApplyFollowsEditsAndWritesTheFile) {
    auto store = make_store(true);
    auto* page = make_page(*store);
    Button* apply = page->get_apply_button();
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(apply->is_enabled());
    auto* flag = static_cast<ConfigOptionBool*>(page->get_option_elements()[4]);

    // The edit goes to the temporary value only: flag is now true there and still false as the
    // applied value, and that difference enables the button.
    flag->get_toggle()->process_event(click);
    EXPECT_TRUE(apply->is_enabled());
    EXPECT_EQ(store->get_temp_option_value("flag"), ConfigValueVariant{true});
    EXPECT_EQ(store->get_option_value("flag"), ConfigValueVariant{false});
    // The button depends on comparing the two values, not on whether an edit took place, so false
    // against false disables it again.
    flag->get_toggle()->process_event(click); // back to the applied value
    EXPECT_FALSE(apply->is_enabled());

    flag->get_toggle()->process_event(click);
    // Applying copies the temporary value over the applied one, so they are equal again and the
    // button goes off. The file takes its name from the store's id, "test_tab".
    apply->process_event(click);
    EXPECT_FALSE(apply->is_enabled());
    EXPECT_EQ(store->get_option_value("flag"), ConfigValueVariant{true});
    EXPECT_TRUE(std::filesystem::exists(folder / "test_tab.json"));
}

TEST_F(OptionsPage, ApplyMenuActionSavesOnlyAConfirmingStore) {
    const Event apply_action{EventType::MenuAction, EventMenuAction{MenuAction::Apply}};
    // The plain store has to be checked first. Both stores share the id "test_tab" and so the same
    // file, and once the confirming store has saved, the check that no file exists would fail.
    auto plain = make_store(false);
    auto* plain_page = make_page(*plain);
    EXPECT_EQ(plain_page->get_apply_button(), nullptr);
    EXPECT_EQ(plain_page->footer->get_display(), Display::None);
    plain_page->process_event(apply_action);
    EXPECT_FALSE(std::filesystem::exists(folder / "test_tab.json"));

    auto confirming = make_store(true);
    auto* page = make_page(*confirming);
    // On a confirming store this sets the temporary value. It becomes the applied 10 only through
    // the menu action below.
    confirming->set_option_value("volume", ConfigValueVariant{10.0});
    page->process_event(apply_action);
    EXPECT_TRUE(std::filesystem::exists(folder / "test_tab.json"));
    EXPECT_EQ(confirming->get_option_value("volume"), ConfigValueVariant{10.0});
    // The button follows the store at the next update.
    confirming->set_option_value("volume", ConfigValueVariant{20.0});
    // The applied volume is 10 and the temporary one 20. The store was changed behind the page's
    // back, so the page finds the difference only when it handles an update.
    page->process_event(update);
    EXPECT_TRUE(page->get_apply_button()->is_enabled());
}

TEST_F(OptionsPage, QueuedNoticesRunInOrderAndEmptyTheQueue) {
    auto store = make_store(false);
    auto* page = make_page(*store);
    auto* mode = static_cast<ConfigOptionEnum*>(page->get_option_elements()[0]);
    // Drops whatever is already queued, and the second clear below drops what the two setters add,
    // so the page handles just the notices built by hand.
    store->pending_updates.clear();

    store->set_option_value("mode", ConfigValueVariant{std::uint32_t{30}});
    store->set_option_disabled_reason("mode", "Why");
    store->pending_updates.clear();
    // One entry names an option by index and lists several kinds of notice. Value appears twice to
    // show that a repeated kind does no harm.
    store->pending_updates.push_back(ConfigOptionUpdate{
        0, {ConfigOptionUpdateType::Value, ConfigOptionUpdateType::DisabledReason, ConfigOptionUpdateType::Value}});
    // Options added after the page was built have no element: each is reported, in queue order.
    store->add_bool_option("late%s", "Late", "", false);
    store->add_bool_option("later", "Later", "", false);
    // The page has elements 0 to 4, so the two late options at 5 and 6 have none to update.
    store->pending_updates.push_back(ConfigOptionUpdate{5, {ConfigOptionUpdateType::Value}});
    store->pending_updates.push_back(ConfigOptionUpdate{6, {ConfigOptionUpdateType::Hidden}});

    testing::internal::CaptureStdout();
    page->process_event(update);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    // The id containing %s must come out unchanged, so it has to be printed as data and not used
    // as a format string. The first failure does not stop the second entry from being handled.
    EXPECT_EQ(out, "Failed to update conf option: 'late%s'\nFailed to update conf option: 'later'\n");
    EXPECT_EQ(mode->get_radio()->get_index(), 2u);
    frame();
    EXPECT_EQ(markup(*mode->get_disabled_reason_label()), "Why");
    EXPECT_TRUE(store->pending_updates.empty());
}

TEST_F(OptionsPage, DescriptionsAsMarkupForTabsAndLiterallyForMods) {
    auto store = make_store(false);
    // Both pages show the same store and differ only in the markup flag.
    auto* tab = make_page(*store, true);
    auto* mod = make_page(*store, false);
    tab->handle_option_hover("mode");
    mod->handle_option_hover("mode");
    frame();
    EXPECT_NE(markup(*tab->get_description_element()).find("<b>bold</b>"), std::string::npos);
    EXPECT_EQ(markup(*mod->get_description_element()).find("<b>"), std::string::npos);
    // In literal mode the angle brackets are escaped, so the reader sees the tag as text.
    EXPECT_NE(markup(*mod->get_description_element()).find("&lt;b&gt;"), std::string::npos);

    // A hover that ended empties it; the described option is kept for Description notices.
    tab->process_event(hover_out);
    frame();
    EXPECT_EQ(markup(*tab->get_description_element()), "");
    EXPECT_EQ(tab->get_described_option_id(), "mode");

    // The page still describes "mode", so the new text for "volume" must not appear and the one
    // for "mode" must, even though the hover has ended.
    store->set_option_description("volume", "Other");
    store->set_option_description("mode", "New text");
    tab->process_event(update);
    frame();
    EXPECT_EQ(markup(*tab->get_description_element()), "New text");
}

TEST_F(OptionsPage, EditsReachTheStoreAndDependentsRefreshAtTheNextUpdate) {
    auto store = make_store(false);
    // Volume is disabled while flag holds true; it starts enabled because flag starts false.
    store->add_option_disabled_dependency("volume", "flag", std::vector<ConfigValueVariant>{ConfigValueVariant{true}});
    auto* page = make_page(*store);
    auto* volume = static_cast<ConfigOptionNumber*>(page->get_option_elements()[1]);
    auto* flag = static_cast<ConfigOptionBool*>(page->get_option_elements()[4]);
    page->process_event(update);
    EXPECT_TRUE(volume->get_slider()->is_enabled());
    // Without confirmation the click reaches the stored value at once, but the dependent slider
    // changes only when the page handles the next update.
    flag->get_toggle()->process_event(click);
    EXPECT_EQ(store->get_option_value("flag"), ConfigValueVariant{true});
    page->process_event(update);
    EXPECT_FALSE(volume->get_slider()->is_enabled());
}
