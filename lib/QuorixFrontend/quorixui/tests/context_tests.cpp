// Slot maps, context ids, misuse death tests, queued updates, shutdown, program paths and queues.
#include "ui_fixture.h"

#include "quorix_testing/child_process.h"
#include "quorixui/callback_queue.h"
#include "quorixui/program_config.h"
#include "quorixui/slot_map.h"
#include "quorixui/ui_tasks.h"

#include <SDL.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace quorixui;
using quorixui_test::UiTest;

namespace {

// Takes the place of the real message box, so that an error raised in a test opens no window and
// its text can be inspected.
class RecordingBox final : public MessageBoxPresenter {
public:
    void show_error(const std::string& title, const std::string& text) override { shown.push_back(title + "|" + text); }
    std::vector<std::string> shown;
};

// Counts the Update events it receives and ignores the rest. Its type name "Label" becomes the
// prefix of the element id, which the first context test checks.
class CountingElement : public Element {
public:
    CountingElement(ResourceId id, Element* parent) : Element(id, parent, 0, "div", true) {}
    void process_event(const Event& e) override {
        if (e.type == EventType::Update)
            ++updates;
    }
    std::string_view get_type_name() override { return "Label"; }
    int updates = 0;
};

} // namespace

TEST(SlotMap, ReuseOnlyAfterMoreThan64FreedKeys) {
    SlotMap<int> map;
    std::vector<std::uint32_t> keys;
    // A key holds the slot in its low 20 bits and the version above them. These inserts fill slots
    // 0 to 64, each at version 1.
    for (int i = 0; i < 65; ++i)
        keys.push_back(map.insert(i));
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(map.remove(keys[i]));
    // 64 freed keys are not enough for reuse, so this insert opens slot 65 at version 1.
    const std::uint32_t fresh = map.insert(100);
    EXPECT_EQ(fresh & 0xFFFFF, 65u);
    EXPECT_EQ(fresh >> 20, 1u);
    ASSERT_TRUE(map.remove(keys[64]));
    // The 65th freed key crosses the limit. The slot freed first, 0, comes back with version 2, so
    // the old key for it no longer matches and is refused below.
    const std::uint32_t reused = map.insert(200);
    EXPECT_EQ(reused & 0xFFFFF, 0u);
    EXPECT_EQ(reused >> 20, 2u);
    EXPECT_FALSE(map.valid(keys[0]));
    EXPECT_FALSE(map.remove(keys[0]));
}

TEST(SlotMap, SlotRetiresBeforeItsVersionWraps) {
    SlotMap<int> map;
    std::vector<std::uint32_t> keys;
    for (int i = 0; i < 65; ++i)
        keys.push_back(map.insert(i));
    for (std::uint32_t k : keys)
        map.remove(k);
    // With 65 keys queued every insert takes the oldest, so the slots cycle in turn.
    std::vector<std::uint32_t> slot0{keys[0]};
    // Each round takes one key and puts it back, keeping 65 queued. A slot removed at its last
    // version is not queued again, which leaves 64 and ends the loop. Slot 0 leads the cycle and
    // gets there first. The bound of 1100 rounds per slot exceeds the 1023 versions and only stops
    // a loop that would never end.
    for (int i = 0; i < 65 * 1100 && map.queued_free_keys() > 64; ++i) {
        const std::uint32_t k = map.insert(i);
        if ((k & 0xFFFFF) == 0)
            slot0.push_back(k);
        map.remove(k);
    }
    EXPECT_EQ(slot0.back() >> 20, 1023u);
    // If a version were used twice, one of these old keys would become valid again.
    for (std::uint32_t k : slot0)
        EXPECT_FALSE(map.valid(k));
    EXPECT_NE(map.insert(0) & 0xFFFFF, 0u); // slot 0 is never handed out again
}

TEST_F(UiTest, FirstIdsOfAFreshContext) {
    auto* label = context.create_element<CountingElement>(root());
    EXPECT_EQ(root()->get_resource_id().value, 0x100000u);
    // 1074790401 is 0x40100001: slot 1, version 1 and bit 30 set. The root has slot 0 and version
    // 1 without that bit.
    EXPECT_EQ(label->get_id(), "Label-1074790401");
    EXPECT_EQ(label->get_base()->GetId(), "Label-1074790401");
    EXPECT_TRUE(context.takes_input());
    // A null context can be asked this, whereas closing one is a fatal error.
    EXPECT_FALSE(ContextId().takes_input());
}

TEST_F(UiTest, OpeningRules) {
    // The fixture has already opened the context, so there is nothing left to open.
    EXPECT_FALSE(context.open_if_not_already());
    // Closing returns the context that was open, and with none open it returns the null context
    // instead of failing.
    EXPECT_EQ(try_close_current_context(), context);
    EXPECT_TRUE(try_close_current_context().is_null());
    context.open();
    EXPECT_EQ(get_current_context(), context);
}

TEST_F(UiTest, UpdatesAreDeliveredOncePerFrameAndTextsForLiveElementsOnly) {
    auto* a = context.create_element<CountingElement>(root());
    auto* b = context.create_element<CountingElement>(root());
    a->queue_update();
    // A second request before the frame is merged with the first, so one event arrives.
    a->queue_update();
    frame();
    EXPECT_EQ(a->updates, 1);
    a->set_text("<a>\n");
    b->set_text("gone");
    // The text for b is still waiting when b is removed, so the frame has to skip it. The text for
    // a is escaped and its newline becomes a line break.
    root()->remove_child(b->get_resource_id(), true);
    frame();
    EXPECT_EQ(a->get_base()->GetInnerRML(), "&lt;a&gt;<br/>");
    // No frame follows, so this entry is still queued when the fixture is torn down.
    context.queue_element_update(root()->get_resource_id());
}

TEST_F(UiTest, ShutdownWithLeftoverElementsExitsCleanly) {
    // The child process works on its own copy of the context, so destroying everything there
    // leaves the fixture intact.
    const auto r = quorix_testing::run_in_child([&] {
        RecordingBox box;
        set_message_box_presenter(&box);
        // One element destroyed early, a parentless one with a child, and one under the root.
        auto* top1 = context.create_element<CountingElement>(nullptr);
        auto* parentless = context.create_element<Element>(nullptr, 0u, std::string("div"), false);
        context.create_element<CountingElement>(parentless);
        context.create_element<CountingElement>(root());
        // Shutdown must not destroy this element a second time.
        context.destroy_resource(top1);
        context.close();
        destroy_all_contexts();
        // Status 3 tells a reported error apart from the normal exit with 0.
        if (!box.shown.empty())
            std::_Exit(3);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
}

TEST_F(UiTest, MisuseIsFatalWithItsText) {
    struct Case {
        int code;
        std::function<void()> body;
    };
    // The code selects the expected text through context_error_text. The bodies run only in child
    // processes, so each case starts from the fixture's open context whatever the earlier ones
    // did.
    const std::vector<Case> cases = {
        {0, [&] { context.open(); }},
        {2,
         [&] {
             // The first close is valid; the second finds no context open.
             context.close();
             context.close();
         }},
        {3,
         [&] {
             // The fixture's context is still the open one, so closing another is a different
             // error from closing with none open.
             ContextId other = create_context(nullptr);
             other.close();
         }},
        {9, [&] { context.queue_element_update(ResourceId{ResourceId::element_flag | (1u << 20) | 77}); }},
        {16,
         [&] {
             auto* e = context.create_element<CountingElement>(root());
             // The id is copied first because the element must not be touched after its removal.
             const ResourceId id = e->get_resource_id();
             root()->remove_child(id, true);
             context.destroy_resource(id);
         }},
    };
    for (const Case& c : cases) {
        // The body is expected to end the process with status 1; returning normally would give 0.
        const auto r = quorix_testing::run_in_child([&] {
            RecordingBox box;
            set_message_box_presenter(&box);
            c.body();
        });
        const std::string text = std::string("Fatal error in mod - ") + context_error_text(c.code) + ".";
        EXPECT_TRUE(r.exited) << c.code;
        EXPECT_EQ(r.exit_status, 1) << c.code;
        EXPECT_NE(r.out.find("[ERROR] " + text + "\n"), std::string::npos) << c.code << ": " << r.out;
        EXPECT_NE(r.err.find("Function context_error"), std::string::npos) << c.code;
    }
}

TEST(ContextError, FallsBackToAFixedTitleWithoutAProgramName) {
    const auto r = quorix_testing::run_in_child([] {
        RecordingBox box;
        set_message_box_presenter(&box);
        // Memory written in the child is lost to the parent, so the title is printed and read back
        // from the captured output.
        struct Print : MessageBoxPresenter {
            void show_error(const std::string& title, const std::string&) override {
                std::printf("title=%s\n", title.c_str());
            }
        } print;
        set_message_box_presenter(&print);
        // Closing a null context raises the fatal error. The fixed title appears only while no
        // program name is set in this process.
        ContextId().close();
    });
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.out.find("title=Error\n"), std::string::npos) << r.out;
}

// With no display to draw on and no dialog helper to run, the SDL box fails: the log says why
// beside the text, which a player who sees no box would otherwise look for in vain.
TEST(ProgramConfig, ABoxThatCannotBeShownSaysWhyInTheLog) {
    // The environment is changed in the child, so the other tests keep theirs.
    const auto r = quorix_testing::run_in_child([] {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("PATH", "", 1);
        set_message_box_presenter(nullptr);
        message_box("the text");
    });
    // Failing to show the box is only logged and does not end the program with an error.
    EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("[jtn] the message box could not be shown: "), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("[ERROR] the text\n"), std::string::npos) << r.out;
}

// Message boxes do not wrap by themselves: long lines are broken to the screen's width.
TEST(ProgramConfig, MessageTextIsWrappedAtSpacesToTheColumns) {
    struct Case {
        const char* text;
        std::size_t columns;
        const char* wrapped;
    };
    // With 9 columns "one two" takes 7 and adding "three" would make 13, so the line breaks there;
    // "three four" needs 10 and breaks as well. A limit of 0 turns wrapping off.
    const Case cases[] = {
        {"short", 10, "short"},
        {"one two three four", 9, "one two\nthree\nfour"},
        {"exactly 10", 10, "exactly 10"},
        {"first line\nsecond line here", 11, "first line\nsecond line\nhere"},
        {"abcdefghijkl x", 5, "abcde\nfghij\nkl x"},                      // a word longer than a line is cut
        {"\xC3\xA4\xC3\xA4\xC3\xA4 b", 3, "\xC3\xA4\xC3\xA4\xC3\xA4\nb"}, // columns count characters
        {"keep\n\nblank", 5, "keep\n\nblank"},
        {"no limit at all", 0, "no limit at all"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrap_message_text(c.text, c.columns), c.wrapped) << c.text;
    }
}

TEST(ProgramConfig, IdentityAndFolders) {
    // This needs a process in which no program id has been set yet.
    EXPECT_THROW(programconfig::get_program_name(), std::runtime_error);
    programconfig::set_program_id("tvn2test");
    // Assets sit next to the executable, not in the working directory.
    char* base = SDL_GetBasePath();
    ASSERT_NE(base, nullptr);
    const std::filesystem::path program(base);
    // SDL allocates the string, so it is freed with SDL_free once the path has copied it.
    SDL_free(base);
    EXPECT_EQ(get_program_path(), program);
    EXPECT_EQ(get_asset_path("NotoEmoji-Regular.ttf"), program / "assets" / "NotoEmoji-Regular.ttf");
    EXPECT_TRUE(get_asset_path("x").is_absolute());
    const auto dir = std::filesystem::temp_directory_path() / "quorixui_portable_test";
    std::filesystem::create_directories(dir);
    const auto old = std::filesystem::current_path();
    // The portable marker is looked for in the working directory. That directory is shared by the
    // whole process, so the old one is restored at the end.
    std::filesystem::current_path(dir);
    // An empty file is enough, since its presence alone selects the working directory as the app
    // folder.
    std::ofstream("portable.txt") << "";
    EXPECT_EQ(get_app_folder_path(), std::filesystem::current_path());
    std::filesystem::remove("portable.txt");
    EXPECT_EQ(get_app_folder_path().filename(), "tvn2test");
    std::filesystem::current_path(old);
}

TEST(ProgramConfig, CancelledDialogCallsBackOnceOnTheUiThread) {
    struct Cancelled : FileDialog {
        std::optional<std::filesystem::path> open_file() override { return std::nullopt; }
    } dialog;
    set_file_dialog(&dialog);
    int calls = 0;
    // The flag and the path start out opposite to the expected results, so a callback that left
    // them alone would be noticed.
    bool chosen = true;
    std::filesystem::path path = "x";
    open_rom_file_dialog([&](bool ok, const std::filesystem::path& p) {
        ++calls;
        chosen = ok;
        path = p;
    });
    // Once the dialog thread has stopped, its result is waiting as one UI task. The callback
    // refers to local variables, so it has to run before the test returns.
    stop_dialog_thread();
    EXPECT_EQ(calls, 0); // nothing runs until the UI thread drains its tasks
    EXPECT_EQ(run_ui_tasks(), 1u);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(chosen);
    EXPECT_TRUE(path.empty());
    // The dialog is a local object, so the pointer to it is cleared before it goes away.
    set_file_dialog(nullptr);
}

TEST_F(UiTest, OneEventGoesToTheCallbackQueueOncePerEntry) {
    QueuedCallback drained;
    // The queue outlives a single test, so leftovers are removed before anything is counted.
    while (take_queued_ui_callback(drained)) {
    }
    auto* e = context.create_element<CountingElement>(root());
    e->add_ui_callback({11, 1});
    e->add_ui_callback({22, 2});
    // One event gives one queue entry per registered callback, in registration order, each
    // carrying the event and the element's id.
    e->dispatch_event({EventType::Text, EventText{"hello"}});
    QueuedCallback first, second;
    ASSERT_TRUE(take_queued_ui_callback(first));
    ASSERT_TRUE(take_queued_ui_callback(second));
    EXPECT_EQ(first.callback, 11u);
    EXPECT_EQ(second.callback, 22u);
    EXPECT_EQ(std::get<EventText>(second.event.variant).text, "hello");
    EXPECT_EQ(first.resource, e->get_resource_id());
}
