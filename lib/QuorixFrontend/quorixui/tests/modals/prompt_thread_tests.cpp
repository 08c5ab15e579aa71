// Prompts opened and answered from two threads for many rounds: the main thread opens and closes prompts
// while the frame loop answers them from inside draw_ui (under the UI mutex). It must finish and keep
// every action's count consistent.
#include "modal_fixture.h"

#include "quorixui/ui_tasks.h"

#include <atomic>
#include <thread>

using namespace quorixui;
using namespace quorixui_test;

TEST_F(ModalTest, PromptsOpenedAndAnsweredFromTwoThreadsFinish) {
    constexpr int rounds = 150;
    std::atomic<int> main_confirms{0}, main_cancels{0}, ui_confirms{0}, ui_cancels{0};
    std::atomic<bool> main_done{false};

    std::thread main_thread([&] {
        for (int i = 0; i < rounds; ++i) {
            open_choice_prompt(
                "Main", std::to_string(i), "Yes", "No", [&] { ++main_confirms; }, [&] { ++main_cancels; });
            if (i % 3 == 0)
                close_prompt();
            if (i % 5 == 0)
                open_notification("Note", "text");
        }
        main_done = true;
    });

    for (int i = 0; i < rounds || !main_done; ++i) {
        if (i < rounds) {
            open_choice_prompt(
                "UI", std::to_string(i), "Yes", "No", [&] { ++ui_confirms; }, [&] { ++ui_cancels; });
        }
        // Answered from inside the frame, where the UI mutex is held.
        queue_ui_task([i] {
            if (i % 2 == 0)
                on_prompt_confirm_pressed();
            else
                on_prompt_cancel_pressed();
        });
        frame();
    }
    main_thread.join();
    frame();

    // Every prompt ends at most once: confirmed, cancelled, replaced or dropped.
    EXPECT_LE(main_confirms + main_cancels, rounds);
    EXPECT_LE(ui_confirms + ui_cancels, rounds);
    EXPECT_GT(ui_confirms + ui_cancels + main_confirms + main_cancels, 0);
}
