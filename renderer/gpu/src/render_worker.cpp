// Render workers and scoped executions.
#include "prism/gpu/render_worker.h"

#include "prism/fatal_error.h"

#include <cstdio>

namespace Prism {

RenderWorker::RenderWorker(facet::RenderDevice* device, const std::string& name, facet::RenderCommandListType queueType)
    : device(device), name(name) {
    // Members are unique_ptrs: a throw after any step releases what was already made.
    commandQueue = device->createCommandQueue(queueType);
    // A list can only come from a valid queue. If there is none, commandList stays null and
    // isValid() reports the failure.
    if (commandQueue && commandQueue->isValid()) {
        commandList = commandQueue->createCommandList();
    }
    commandFence = device->createCommandFence();
    if (!isValid()) {
        std::fprintf(stderr, "Render worker \"%s\" could not be created.\n", name.c_str());
    }
}

// Releases in reverse order of creation, so the queue outlives the list made from it.
RenderWorker::~RenderWorker() {
    commandFence.reset();
    commandList.reset();
    commandQueue.reset();
}

bool RenderWorker::isValid() const {
    return commandQueue && commandQueue->isValid() && commandList && commandList->isValid() && commandFence &&
           commandFence->isValid();
}

// Hands the fence to the submission; wait() then blocks on that same fence, so it belongs after
// this call.
void RenderWorker::execute() {
    const facet::RenderCommandList* lists[] = {commandList.get()};
    commandQueue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, commandFence.get());
}

bool RenderWorker::wait() {
    return waitForGpu(device, commandQueue.get(), commandFence.get(), name);
}

// Returns false when the wait fails but the device is still present. A lost device takes the fatal
// error path, which yields no return value.
bool waitForGpu(facet::RenderDevice* device, facet::RenderCommandQueue* queue, facet::RenderCommandFence* fence,
                const std::string& what) {
    if (queue->waitForCommandFence(fence)) {
        return true;
    }
    if (!device->isDeviceLost()) {
        return false;
    }
    std::fprintf(stderr, "[prism] The graphics device was lost while waiting for \"%s\".\n", what.c_str());
    PRISM_FATAL_ERROR("The graphics device stopped working (device lost). Please make sure your GPU drivers and "
                      "your OS are up to date.",
                      1);
}

// Opens recording for the lifetime of this object. The worker is held by pointer and must outlive
// it.
RenderWorkerExecution::RenderWorkerExecution(RenderWorker* worker) : worker(worker) {
    worker->commandList->begin();
}

// The list must be closed before it is submitted, and the wait comes last so that the scope blocks
// on its own work.
RenderWorkerExecution::~RenderWorkerExecution() noexcept {
    worker->commandList->end();
    worker->execute();
    worker->wait();
}

} // namespace Prism
