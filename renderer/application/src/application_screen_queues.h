// The screen update's view of the application's workload and present queues, and the GPU upload
// of a framebuffer's RDRAM for presentation.
#pragma once

#include "prism/application/application.h"
#include "prism/application/screen_update.h"

namespace Prism {

class ApplicationScreenQueues final : public ScreenQueues {
public:
    // Nothing is owned; the application's queues, workers and shared resources must exist.
    explicit ApplicationScreenQueues(Application& application) : app(application) {}

    Present& writeEntry() override;
    void advanceToNextPresent() override;
    bool presentDebugToggle() override;
    void uploadFramebuffer(Framebuffer& framebuffer, const uint8_t* rdram,
                           std::vector<FramebufferOperation>& operations) override;
    void waitForIdle(uint64_t workloadId, uint64_t presentId) override;
    Workload& lastWorkload() override;
    Present& lastPresent() override;
    void replayWorkload() override;
    void replayPresent() override;

private:
    Application& app;
};

} // namespace Prism
