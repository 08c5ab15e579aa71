// The GUI inspector in an application presenting into a window on the X display: toggled on,
// off and on again, drawn over the presents, its window layout kept in "prism-imgui.ini" in the
// user folder from one inspector to the next.
#include "app_gpu_fixture.h"

#include "prism/inspector/inspector.h"

#include <imgui.h>

#include <filesystem>

namespace {

using app_testing::GpuApplicationTest;

class InspectorApplicationTest : public GpuApplicationTest {
protected:
    void SetUp() override {
        GpuApplicationTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "prism-inspector-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        configuration.userPath = folder.wstring();
    }
    void TearDown() override {
        std::error_code ignored;
        if (!folder.empty()) {
            std::filesystem::remove_all(folder, ignored);
        }
        GpuApplicationTest::TearDown();
    }

    // One GUI frame built as the game editor builds it, under the present queue's slot lock.
    // Returns the position the window "Moved" has in it.
    ImVec2 guiFrame(Prism::Application& app, const ImVec2* moveTo) {
        Prism::InspectorSlot& slot = app.presentQueue->inspectorSlot;
        std::lock_guard lock(slot.mutex);
        auto* inspector = dynamic_cast<Prism::Inspector*>(slot.inspector.get());
        EXPECT_NE(inspector, nullptr);
        if (inspector == nullptr) {
            return {};
        }
        inspector->newFrame();
        ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(120, 80), ImGuiCond_FirstUseEver);
        ImGui::Begin("Moved");
        if (moveTo != nullptr) {
            ImGui::SetWindowPos(*moveTo);
        }
        const ImVec2 position = ImGui::GetWindowPos();
        ImGui::End();
        inspector->endFrame();
        return position;
    }

    uint32_t framesDrawn(Prism::Application& app) {
        std::lock_guard lock(app.presentQueue->inspectorSlot.mutex);
        auto* inspector = dynamic_cast<Prism::Inspector*>(app.presentQueue->inspectorSlot.inspector.get());
        return inspector != nullptr ? inspector->framesDrawn() : 0;
    }

    std::filesystem::path folder;
};

TEST_F(InspectorApplicationTest, TogglesCreateDestroyAndCreateAndTheLayoutIsKept) {
    Prism::UserConfiguration user;
    user.developerMode = true;
    auto app = setUpApplication(user);
    ASSERT_EQ(setupResult, Prism::Application::SetupResult::Success) << setupErrors;

    app->toggleInspector(0);
    ASSERT_NE(app->currentInspector(), nullptr);
    EXPECT_TRUE(app->inspectorOpened);
    EXPECT_EQ(guiFrame(*app, nullptr).x, 10.0f);
    const ImVec2 moved(100, 60);
    guiFrame(*app, &moved);

    // Presents draw the finished frame over the picture.
    viRegisters[1] = 0x100000; // origin
    viRegisters[2] = 320;      // width
    app->updateScreen();
    app->presentQueue->waitForPresentId(app->state->presentId);
    app->presentQueue->waitForPresentLock();
    EXPECT_GE(framesDrawn(*app), 1u);

    app->toggleInspector(0);
    EXPECT_EQ(app->currentInspector(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(folder / "prism-imgui.ini"));

    app->toggleInspector(0);
    ASSERT_NE(app->currentInspector(), nullptr);
    const ImVec2 reopened = guiFrame(*app, nullptr);
    EXPECT_EQ(reopened.x, 100.0f);
    EXPECT_EQ(reopened.y, 60.0f);
    app->end();
}

// A display named but unusable fails the window tests with the reason; only an unset DISPLAY
// skips them.
TEST(WindowTestVideo, ANamedDisplayThatCannotBeUsedFailsAndOnlyNoDisplaySkips) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display != nullptr ? display : "";
    std::string why;
    setenv("DISPLAY", ":65000", 1); // no X server there
    EXPECT_EQ(app_testing::startVideo(why), app_testing::VideoStart::Fail);
    EXPECT_NE(why.find(":65000"), std::string::npos) << why;
    unsetenv("DISPLAY");
    EXPECT_EQ(app_testing::startVideo(why), app_testing::VideoStart::Skip);
    EXPECT_EQ(why, "no display");
    if (display != nullptr) {
        setenv("DISPLAY", saved.c_str(), 1);
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
}

} // namespace
