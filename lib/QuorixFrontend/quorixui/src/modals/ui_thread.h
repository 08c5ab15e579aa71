// The UI thread as the modals know it, and running work there: at once on it, else through the UI task queue.
#pragma once

#include <functional>

namespace quorixui::modals {

// Records the calling thread as the UI thread (UI start-up).
void note_ui_thread();
// True on the recorded thread, and when none was recorded yet.
bool on_ui_thread();
// Runs `task` now on the UI thread; from any other thread posts it to the UI task queue.
void run_on_ui_thread(std::function<void()> task);

} // namespace quorixui::modals
