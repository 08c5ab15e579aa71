// The recorded UI thread and the hand-over of work to it.
#include "ui_thread.h"

#include "quorixui/ui_tasks.h"

#include <atomic>
#include <thread>

namespace quorixui::modals {
namespace {
std::atomic<std::thread::id> ui_thread{};
}

void note_ui_thread() {
    ui_thread.store(std::this_thread::get_id());
}

bool on_ui_thread() {
    const std::thread::id recorded = ui_thread.load();
    return recorded == std::thread::id{} || recorded == std::this_thread::get_id();
}

void run_on_ui_thread(std::function<void()> task) {
    if (on_ui_thread())
        task();
    else
        queue_ui_task(std::move(task));
}

} // namespace quorixui::modals
