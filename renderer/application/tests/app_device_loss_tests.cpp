// A fence wait that fails: a lost device ends the program with a message, a fence that no
// submission signals is only reported back.
#include "app_fakes.h"

#include "prism/gpu/render_worker.h"

#include "quorix_testing/child_process.h"

namespace {

// A queue whose every fence wait fails, as the back end answers once the device is lost.
class FailingQueue final : public facet::RenderCommandQueue {
public:
    std::unique_ptr<facet::RenderCommandList> createCommandList() override { return nullptr; }
    std::unique_ptr<facet::RenderSwapChain> createSwapChain(const facet::RenderSwapChainDesc&) override {
        return nullptr;
    }
    void executeCommandLists(const facet::RenderCommandList* const*, std::uint32_t, facet::RenderCommandSemaphore* const*,
                             std::uint32_t, facet::RenderCommandSemaphore* const*, std::uint32_t,
                             facet::RenderCommandFence*) override {}
    bool waitForCommandFence(facet::RenderCommandFence*) override { return false; }
    bool isValid() const override { return true; }
};

TEST(GpuWaitFailure, LostDeviceEndsTheProgramNamingTheWork) {
    app_testing::FakeDevice device(app_testing::describe(0x10005, 0, "fake"));
    device.lost = true;
    FailingQueue queue;
    const auto result = quorix_testing::run_in_child([&] {
        Prism::waitForGpu(&device, &queue, nullptr, "Workload Graphics");
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("The graphics device was lost while waiting for \"Workload Graphics\"."),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("device lost"), std::string::npos) << result.err;
}

TEST(GpuWaitFailure, FenceWithoutSubmissionOnALiveDeviceIsOnlyReported) {
    app_testing::FakeDevice device(app_testing::describe(0x10005, 0, "fake"));
    FailingQueue queue;
    EXPECT_FALSE(Prism::waitForGpu(&device, &queue, nullptr, "Texture Copy"));
}

} // namespace
