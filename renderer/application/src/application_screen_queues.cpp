// The application's queues as the screen update uses them.
#include "application_screen_queues.h"

namespace Prism {

// Forwards the screen update's requests to the application's present and workload queues, and runs
// the upload of a framebuffer on the framebuffer worker. The last-entry getters pick the entry at
// a queue's current slot, and the replay calls mark a queue ready without writing to an entry
// here.
Present& ApplicationScreenQueues::writeEntry() {
    return app.presentQueue->writeEntry();
}

void ApplicationScreenQueues::advanceToNextPresent() {
    app.presentQueue->advanceToNextPresent();
}

bool ApplicationScreenQueues::presentDebugToggle() {
    return app.presentQueue->showRDRAM.load();
}

void ApplicationScreenQueues::uploadFramebuffer(Framebuffer& framebuffer, const uint8_t* rdram,
                                                std::vector<FramebufferOperation>& operations) {
    // The cast gives null when the state holds another kind of manager or none; operations is then
    // left as it was.
    auto* manager = dynamic_cast<FramebufferManager*>(app.state->framebufferManager.get());
    if (manager == nullptr) {
        return;
    }
    // The pool's textures are read by the present thread when it runs the entry's operations.
    std::lock_guard lock(app.sharedResources->presentRamPoolMutex);
    std::vector<uint32_t> discards;
    // Declared after the lock, so it is destroyed first and the pool mutex is still held when the
    // execution ends.
    RenderWorkerExecution execution(app.framebufferGraphicsWorker.get());
    manager->uploadRAM(app.framebufferGraphicsWorker.get(), {&framebuffer}, &app.sharedResources->presentRamPool, rdram,
                       false, operations, discards, app.shaderLibrary.get());
}

// Waits for both numbered items first, workload before present, and only then for the two queue
// locks in the same order.
void ApplicationScreenQueues::waitForIdle(uint64_t workloadId, uint64_t presentId) {
    app.workloadQueue->waitForWorkloadId(workloadId);
    app.presentQueue->waitForPresentId(presentId);
    app.workloadQueue->waitForWorkloadLock();
    app.presentQueue->waitForPresentLock();
}

Workload& ApplicationScreenQueues::lastWorkload() {
    return app.workloadQueue->workload(app.workloadQueue->currentWorkloadSlot());
}

Present& ApplicationScreenQueues::lastPresent() {
    return app.presentQueue->entry(app.presentQueue->currentPresentSlot());
}

void ApplicationScreenQueues::replayWorkload() {
    app.workloadQueue->markWorkloadReady();
}

void ApplicationScreenQueues::replayPresent() {
    app.presentQueue->markPresentReady();
}

} // namespace Prism
