// Another thread shows, hides and edits contexts while frames are drawn: edits go through the UI task
// queue, show and hide take the UI mutex, events arrive through the event queue. Run under ThreadSanitizer.
#include "state_support.h"

#include "quorixui/basic_elements.h"
#include "quorixui/menu_input.h"
#include "quorixui/ui_tasks.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace quorixui;
using quorixui_state_test::frontend;
using quorixui_state_test::UiStateTest;

TEST_F(UiStateTest, AnotherThreadShowsHidesAndEditsWhileFramesAreDrawn) {
    ContextId edited = create_context();
    ContextId toggled = create_context();
    std::atomic<bool> done{false};
    std::atomic<int> edits{0};
    constexpr int rounds = 150;

    std::thread other([&] {
        for (int i = 0; i < rounds; ++i) {
            queue_ui_task([&, i] {
                edited.open();
                Element* root = edited.get_root_element();
                if (root->get_children().size() > 4)
                    root->clear_children();
                auto* label = edited.create_element<Label>(root, "line " + std::to_string(i), LabelStyle::Normal);
                label->set_text("edited " + std::to_string(i));
                edited.close();
                if (i == 0)
                    show_context(edited);
                ++edits;
            });
            show_context(toggled);
            (void)is_context_taking_input();
            (void)is_context_shown(edited);
            SDL_Event e{};
            e.type = SDL_CONTROLLERBUTTONDOWN;
            e.cbutton.button = 12;
            queue_event(e);
            hide_context(toggled);
            (void)is_mouse_input_active();
            std::this_thread::yield();
        }
        done = true;
    });

    // Frames are drawn until the other thread is done and all its tasks ran. A count of frames says
    // nothing about time on a loaded machine (the other thread may wait for a core for a long
    // while), so the guard against tasks that never run is a minute without one of them running.
    using clock = std::chrono::steady_clock;
    int seen = 0;
    auto last_progress = clock::now();
    bool stalled = false;
    while (!done || edits < rounds) {
        frame();
        std::this_thread::yield();
        if (edits != seen) {
            seen = edits;
            last_progress = clock::now();
        } else if (clock::now() - last_progress > std::chrono::minutes(1)) {
            stalled = true;
            break;
        }
    }
    other.join();
    ASSERT_FALSE(stalled) << "the other thread's tasks never ran: " << edits << " of " << rounds;
    frame();
    EXPECT_EQ(edits, rounds);
    EXPECT_TRUE(is_context_shown(edited));
    EXPECT_FALSE(is_context_shown(toggled));
    EXPECT_TRUE(box.texts().empty());
}
