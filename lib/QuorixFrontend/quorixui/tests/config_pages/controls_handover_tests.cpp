// The controls page's hand-over: a second thread calls force_update_controls_page while the UI thread
// shows, rebuilds and destroys pages many times; the call never reaches a destroyed page.
#include "config_pages_fixture.h"

#include "quorixui/config_page_controls.h"

#include "quorixinput/players.h"

#include <atomic>
#include <thread>

using namespace quorixui;
using namespace quorixui_test;

TEST_F(ConfigPagesTest, ForceUpdateFromAnotherThreadWhilePagesComeAndGo) {
    quorixinput::set_single_player_mode(true);
    std::atomic<bool> stop{false};
    std::thread main_thread([&] {
        while (!stop.load()) {
            force_update_controls_page();
            std::this_thread::yield();
        }
    });
    Element* parent = root();
    for (int i = 0; i < 12; ++i) {
        auto* page = context.create_element<ConfigPageControls>(parent);
        frame(); // the first update, maybe a rebuild
        page->process_event(update);
        page->force_update();
        page->process_event(update); // a rebuild
        context.destroy_resource(page);
    }
    stop.store(true);
    main_thread.join();
    EXPECT_EQ(controls_page_instance, nullptr);
    EXPECT_FALSE(force_update_controls_page());
}
