// A render worker: one command queue, its single command list and one fence, driven through a
// begin, record, end, execute, wait cycle by one thread at a time. A scoped execution wraps the
// cycle so a block of recording code is submitted and waited for when the block ends.
#pragma once

#include "facet/render_interface.h"

#include <memory>
#include <string>

namespace Prism {

class RenderWorker {
public:
    // Creates the queue, the list and the fence on `device` (not owned, must outlive the worker).
    // `isValid` is false when the render interface left any of them missing; such a worker must
    // not be recorded on.
    RenderWorker(facet::RenderDevice* device, const std::string& name, facet::RenderCommandListType queueType);
    ~RenderWorker();
    RenderWorker(const RenderWorker&) = delete;
    RenderWorker& operator=(const RenderWorker&) = delete;

    // Submits the command list alone, signalling the worker's fence; does not wait.
    void execute();
    // Blocks until the GPU has finished the last submission, however long that takes. False when
    // no submission signals the fence (the submit failed and was reported). A lost device ends
    // the program (see waitForGpu).
    bool wait();
    bool isValid() const;

    facet::RenderDevice* device;
    std::string name;
    std::unique_ptr<facet::RenderCommandQueue> commandQueue;
    std::unique_ptr<facet::RenderCommandList> commandList;
    std::unique_ptr<facet::RenderCommandFence> commandFence;
};

// Waits for `fence`, signalled by a submission on `queue` of `device` (none owned). True once the
// GPU finished the work; false when no submission signals the fence. A lost device ends the
// program through the renderer's fatal-error handler (prism/fatal_error.h), after a message
// naming `what`: past a loss nothing the GPU may still be using can be reset, reused or freed
// safely. Any thread.
bool waitForGpu(facet::RenderDevice* device, facet::RenderCommandQueue* queue, facet::RenderCommandFence* fence,
                const std::string& what);

// Begins the worker's list on construction; ends, submits and waits on destruction.
class RenderWorkerExecution {
public:
    explicit RenderWorkerExecution(RenderWorker* worker);
    // Never lets an exception escape: one raised while ending, submitting or waiting ends the program.
    ~RenderWorkerExecution() noexcept;
    RenderWorkerExecution(const RenderWorkerExecution&) = delete;
    RenderWorkerExecution& operator=(const RenderWorkerExecution&) = delete;

    RenderWorker* worker;
};

} // namespace Prism
