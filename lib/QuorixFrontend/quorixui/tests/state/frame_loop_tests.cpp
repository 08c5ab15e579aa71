// The UI state and frame loop: start-up order, the launcher upkeep, the dp ratio, the shown-context list
// and its focus hand-over, images, the UI task queue, event listeners and the prompt font's coverage.
#include "state_support.h"

#include "quorix_testing/child_process.h"
#include "quorixinput/game_input.h"
#include "quorixui/basic_elements.h"
#include "quorixui/program_config.h"
#include "quorixui/render/render_hooks.h"
#include "quorixui/ui_event_listeners.h"
#include "quorixui/ui_tasks.h"
#include "trellis/trellis.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <thread>

using namespace quorixui;
using quorixui_state_test::frontend;
using quorixui_state_test::renderer;
using quorixui_state_test::UiStateTest;

namespace {

// The shown list can hold one id twice, so the tests compare how often it occurs, not just whether
// it is there.
int count_of(const std::vector<ContextId>& list, ContextId id) {
    return static_cast<int>(std::count(list.begin(), list.end(), id));
}

} // namespace

TEST_F(UiStateTest, StartsContextsInOrderAndShowsLauncherUntilTheGameStarts) {
    // The list was filled by the fake hooks while the fixture's SetUp ran init_ui, before any
    // frame.
    EXPECT_EQ(frontend().init_order, (std::vector<std::string>{"launcher", "prompt", "assign", "config"}));
    // Starting the UI only creates the launcher. It is the first frame that shows it.
    EXPECT_TRUE(get_shown_contexts().empty());

    frame();
    EXPECT_TRUE(is_context_shown(frontend().launcher));
    EXPECT_EQ(renderer()->starts, 1);
    EXPECT_EQ(renderer()->ends, 1);
    EXPECT_EQ(frontend().launcher_updates, 1);

    // The flag is read again on the next frame, which hides the launcher before it would render.
    // The capture has to surround that frame, because the message is written while it is drawn.
    frontend().game_started = true;
    testing::internal::CaptureStderr();
    frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[jtn][ui] game started - hiding leftover launcher context\n"), std::string::npos);
    EXPECT_FALSE(is_context_shown(frontend().launcher));
    // The counter runs over the whole test, so 1 is still the start from the first frame.
    EXPECT_EQ(renderer()->starts, 1) << "nothing shown: nothing rendered";

    // A further frame finds no launcher to hide, so the message must not come again.
    testing::internal::CaptureStderr();
    frame();
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("game started"), std::string::npos);
    // Still the one update from the first frame: neither frame after the game start ran the
    // launcher's callback.
    EXPECT_EQ(frontend().launcher_updates, 1);
}

TEST_F(UiStateTest, GameStartedBeforeTheFirstFrameShowsNothing) {
    // The flag is set before any frame, so the launcher is never shown and the renderer is never
    // started. In the test above it was shown first and then taken away.
    frontend().game_started = true;
    frame();
    EXPECT_TRUE(get_shown_contexts().empty());
    EXPECT_EQ(renderer()->starts, 0);
}

TEST_F(UiStateTest, FramebufferSizeSetsDimensionsAndDpRatio) {
    frame(960, 540);
    // The ratio is 1 at 1920 x 1080. A framebuffer of 960 x 540 is half of that in both
    // directions, so a dp is half a pixel.
    EXPECT_FLOAT_EQ(engine()->GetDensityIndependentPixelRatio(), 0.5f);
    EXPECT_EQ(engine()->GetDimensions().x, 960);
    EXPECT_EQ(engine()->GetDimensions().y, 540);
    EXPECT_EQ(renderer()->last_width, 960);
    EXPECT_EQ(renderer()->last_height, 540);
    // The second size shows that the dimensions and the ratio are taken from each frame's
    // framebuffer and not kept from the first.
    frame(1920, 1080);
    EXPECT_FLOAT_EQ(engine()->GetDensityIndependentPixelRatio(), 1.0f);
    EXPECT_EQ(engine()->GetDimensions().x, 1920);
}

TEST_F(UiStateTest, ShownTwiceIsReportedOnceListedTwiceAndOneHideRemovesBoth) {
    ContextId id = create_context();
    show_context(id);
    // The second call is reported but still carried out: the list then holds the id twice.
    show_context(id);
    EXPECT_EQ(box.texts(), (std::vector<std::string>{"Attemped to show the same context twice"}));
    EXPECT_EQ(count_of(get_shown_contexts(), id), 2);
    EXPECT_TRUE(id.get_document()->IsShown());
    EXPECT_TRUE(is_context_taking_input());

    // One hide must clear both entries. If one stayed behind, the context would go on taking input
    // with its document hidden.
    hide_context(id);
    EXPECT_EQ(count_of(get_shown_contexts(), id), 0);
    EXPECT_FALSE(id.get_document()->IsShown());
    EXPECT_FALSE(is_context_taking_input());
    // The box still holds the message from the double show, so only its last text is compared.
    hide_context(id);
    EXPECT_EQ(box.texts().back(), "Attemped to hide a context that isn't shown");
}

TEST_F(UiStateTest, ShowAndHideKeepTheCallersOpenContext) {
    ContextId shown = create_context();
    ContextId open = create_context();
    // Another context is open while the first is shown and hidden. If either call left a different
    // context open, the caller's next edits would go to the wrong document.
    open.open();
    show_context(shown);
    EXPECT_EQ(get_current_context(), open);
    hide_context(shown);
    EXPECT_EQ(get_current_context(), open);
    open.close();
}

TEST_F(UiStateTest, HidingTheTopmostContextRefocusesTheNextOnesLastFocusedElement) {
    ContextId below = create_context();
    below.open();
    auto* first = below.create_element<Button>(below.get_root_element(), "One");
    auto* second = below.create_element<Button>(below.get_root_element(), "Two");
    below.close();
    show_context(below);
    frame();
    below.open();
    // The second button gets the focus rather than the first, so falling back to the first
    // focusable element would not pass the final check.
    second->focus();
    below.close();
    frame();
    ASSERT_EQ(below.get_last_focused_element(), second);
    (void)first;

    ContextId above = create_context();
    above.open();
    auto* top_button = above.create_element<Button>(above.get_root_element(), "Top");
    above.close();
    // This names the element that is to take the focus when the context is shown.
    above.set_autofocus_element(top_button);
    frame();
    show_context(above);
    // No frame lies between the call and this check, so show_context itself moves the focus. The
    // same holds for hide_context below.
    EXPECT_EQ(engine()->GetFocusElement(), top_button->get_base());

    hide_context(above);
    EXPECT_EQ(engine()->GetFocusElement(), second->get_base());
}

TEST_F(UiStateTest, InitWithoutPrimaryFontThrowsAndLeavesNoState) {
    // The fixture has already started the UI, so it is shut down first to let init_ui start from
    // nothing.
    shutdown_ui();
    register_primary_font("", "");
    try {
        init_ui(nullptr, nullptr);
        FAIL() << "init_ui succeeded without a primary font";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No primary font was registered with quorixui::register_primary_font");
    }
    EXPECT_FALSE(is_ui_initialized());
    frame(); // no state: nothing happens
    // The font registration outlasts the UI state, so the empty one must be replaced. The second
    // init_ui then shows that a failed start does not block a later one, and TearDown finds a
    // running UI again.
    register_primary_font("InterVariable.ttf", "Inter Variable");
    init_ui(nullptr, nullptr);
    EXPECT_TRUE(is_ui_initialized());
}

// A missing asset is named in an error box, and the program then ends with status 1 rather than run
// on with an empty launcher.
TEST_F(UiStateTest, AFontThatCannotBeLoadedIsNamedInAnErrorBoxAndTheProgramEnds) {
    EXPECT_TRUE(box.texts().empty()) << "the fonts and the style sheet are found next to the test program";
    // init_ui is expected to end the process here. It runs in a child so that the test program
    // survives and can look at the child's status and output.
    const auto r = quorix_testing::run_in_child([&] {
        shutdown_ui();
        register_primary_font("NoSuchFont.ttf", "Inter Variable");
        init_ui(nullptr, nullptr);
        // Printed only if init_ui returns, so finding this text in the output would mean that the
        // program went on.
        std::fputs("ran on\n", stdout);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, 1);
    // The message must give the full path below the program's assets folder, not just the
    // registered file name.
    EXPECT_NE(r.out.find("[ERROR] Could not load the font file \"" +
                         (get_program_path() / "assets" / "NoSuchFont.ttf").string()),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("ran on"), std::string::npos) << r.out;
}

TEST_F(UiStateTest, ImagesGoToTheRendererAndReleaseReportsWhetherAnyWasLoaded) {
    queue_image_from_bytes("?/game/tvn/thumb", {'a', 'b'});
    // The same source is queued twice with different bytes. Both calls reach the renderer in order
    // and are not merged, so the last entry holds only 'c'.
    queue_image_from_bytes("?/game/tvn/thumb", {'c'});
    ASSERT_EQ(renderer()->images.size(), 2u);
    EXPECT_EQ(renderer()->images.back().second, std::vector<char>{'c'});
    EXPECT_FALSE(release_image("?/game/tvn/thumb")) << "never loaded by the engine";
}

TEST_F(UiStateTest, TasksFromOtherThreadsRunInsideTheNextFrame) {
    ContextId id = create_context();
    // The task writes to this local by reference. That works because the frame below runs the task
    // before the test returns.
    Label* label = nullptr;
    std::thread other([&] {
        queue_ui_task([&] {
            // The context is opened for the creation and closed again before it is shown, all
            // inside the one task.
            id.open();
            label = id.create_element<Label>(id.get_root_element(), "queued", LabelStyle::Normal);
            id.close();
            show_context(id);
        });
    });
    other.join();
    // The other thread has finished by now, so a null label shows that queueing did not run the
    // task there. The frame below runs it on this thread.
    EXPECT_EQ(label, nullptr);
    frame();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(is_context_shown(id));
}

TEST(UiRenderHooks, SetRenderHooksHandsTheRendererTheThreeHooks) {
    set_render_hooks();
    // Only the function pointers are compared. No hook is called, so this test needs no fixture
    // and no running UI.
    EXPECT_EQ(Prism::getRenderHookInit(), &init_ui);
    EXPECT_EQ(Prism::getRenderHookDraw(), &draw_ui);
    EXPECT_EQ(Prism::getRenderHookDeinit(), &shutdown_ui);
}

TEST(UiEventListeners, ValuesResolveThroughRegisteredNamesAndAreReused) {
    // Static, so that the callback can reach it without a capture. It is cleared first because it
    // keeps its contents when the test is repeated in one process.
    static std::vector<std::string> calls;
    calls.clear();
    UiEventListenerInstancer instancer;
    instancer.register_callback("open",
                                [](const std::string& argument, trellis::Event&) { calls.push_back(argument); });

    trellis::EventListener* a = instancer.InstanceEventListener("open:settings", nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(instancer.InstanceEventListener("open:settings", nullptr), a);
    // The name ends before the colon and the argument keeps it: "open:settings" finds "open" and
    // passes on ":settings". A value without a colon gives an empty argument, and a name that was
    // not registered gives no listener.
    EXPECT_EQ(static_cast<UiEventListener*>(a)->argument(), ":settings");
    EXPECT_EQ(static_cast<UiEventListener*>(instancer.InstanceEventListener("open", nullptr))->argument(), "");
    EXPECT_EQ(instancer.InstanceEventListener("close:x", nullptr), nullptr);

    trellis::Event event(nullptr, trellis::EventId::Click, {});
    // The listener is called directly, so the callback is tested without a document or event
    // dispatch.
    a->ProcessEvent(event);
    EXPECT_EQ(calls, std::vector<std::string>{":settings"});
    // 64-bit FNV-1a of "a".
    EXPECT_EQ(Fnv1aHash{}("a"), static_cast<std::size_t>(0xAF63DC4C8601EC8Cull));
}

TEST(UiFonts, PromptFontHasAGlyphForEveryBindingText) {
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    // The path is relative, so the test has to run in the folder that holds assets.
    ASSERT_EQ(FT_New_Face(library, "assets/promptfont/promptfont.ttf", 0, &face), 0);
    std::vector<quorixinput::InputField> fields;
    for (int scancode = 0; scancode < 512; ++scancode)
        fields.push_back({quorixinput::input_type_keyboard, scancode});
    for (int button = 0; button < 21; ++button)
        fields.push_back({quorixinput::input_type_controller_button, button});
    // The sign of the number tells the two directions of an axis apart. Zero has no sign, so the
    // axes count from 1.
    for (int axis = 1; axis <= 6; ++axis) {
        fields.push_back({quorixinput::input_type_controller_axis, axis});
        fields.push_back({quorixinput::input_type_controller_axis, -axis});
    }
    for (const auto& field : fields) {
        const std::string text = field.to_string();
        if (text == "UNKNOWN")
            continue;
        // The text is UTF-8 and is decoded by hand. The index moves on by the length of each
        // sequence, so the loop has no step of its own.
        for (std::size_t i = 0; i < text.size();) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            char32_t cp = c;
            std::size_t length = 1;
            // The three-byte case is tested first, because its lead bytes are also at least 0xC0.
            // The bytes E2 86 91 give (2 << 12) | (6 << 6) | 0x11 = U+2191.
            if (c >= 0xE0) {
                cp = ((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
                length = 3;
            } else if (c >= 0xC0) {
                // The bytes C3 A9 give (3 << 6) | 0x29 = U+00E9.
                cp = ((c & 0x1F) << 6) | (text[i + 1] & 0x3F);
                length = 2;
            }
            // FreeType returns index 0 when the font's character map has no glyph for the code
            // point.
            EXPECT_NE(FT_Get_Char_Index(face, cp), 0u) << "U+" << std::hex << static_cast<std::uint32_t>(cp);
            i += length;
        }
    }
    for (const char* file : {"assets/NotoEmoji-Regular.ttf", "assets/InterVariable.ttf"}) {
        FT_Face other;
        EXPECT_EQ(FT_New_Face(library, file, 0, &other), 0) << file;
        FT_Done_Face(other);
    }
    // The face is released before the library, because FT_Done_FreeType also destroys the faces
    // that are still open.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
