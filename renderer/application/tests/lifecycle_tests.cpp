// Set-up, end, a second set-up and end on the software driver; also run under AddressSanitizer.
#include "app_gpu_fixture.h"

namespace {

using app_testing::GpuApplicationTest;

TEST_F(GpuApplicationTest, SetupEndTwice) {
    Prism::UserConfiguration user;
    auto app = setUpApplication(user);
    ASSERT_EQ(setupResult, Prism::Application::SetupResult::Success) << setupErrors;
    app->updateScreen();
    app->end();

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const auto second = app->setup(0);
    const std::string errors = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(second, Prism::Application::SetupResult::Success) << errors;
    app->updateScreen();
    app->end();
}

} // namespace
