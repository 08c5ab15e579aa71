// A fence wait that fails: a lost device ends the program with a message, a fence that no
// submission signals is only reported back.
#include "prism/gpu/render_worker.h"

#include "facet_testing/recording_device.h"
#include "quorix_testing/child_process.h"

#include <gtest/gtest.h>

namespace {

TEST(GpuWaitFailure, LostDeviceEndsTheProgramNamingTheWork) {
    facet_testing::RecordingDevice device;
    device.lost = true;
    const auto queue = device.createCommandQueue(facet::RenderCommandListType::DIRECT);
    const auto fence = device.createCommandFence();
    queue->executeCommandLists(nullptr, 0, nullptr, 0, nullptr, 0, fence.get()); // signalled, yet the wait fails
    const auto result = quorix_testing::run_in_child(
        [&] { Prism::waitForGpu(&device, queue.get(), fence.get(), "Workload Graphics"); });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("The graphics device was lost while waiting for \"Workload Graphics\"."),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("device lost"), std::string::npos) << result.err;
}

TEST(GpuWaitFailure, FenceWithoutSubmissionOnALiveDeviceIsOnlyReported) {
    facet_testing::RecordingDevice device;
    const auto queue = device.createCommandQueue(facet::RenderCommandListType::COPY);
    const auto fence = device.createCommandFence();
    EXPECT_FALSE(Prism::waitForGpu(&device, queue.get(), fence.get(), "Texture Copy"));
}

} // namespace
