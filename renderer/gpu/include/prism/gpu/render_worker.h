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
    // Blocks until the fence is signalled. False when the wait failed (device lost).
    bool wait();
    bool isValid() const;

    facet::RenderDevice* device;
    std::string name;
    std::unique_ptr<facet::RenderCommandQueue> commandQueue;
    std::unique_ptr<facet::RenderCommandList> commandList;
    std::unique_ptr<facet::RenderCommandFence> commandFence;
};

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
