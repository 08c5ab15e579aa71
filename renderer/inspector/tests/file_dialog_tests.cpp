// The renderer's dialogs on the real GTK dialog under a display (Xvfb): each kind opens, is
// cancelled from the test, and the dialog-open flag is up while it is shown and down after.
#include "prism/inspector/file_dialog.h"

#include "dialogs/file_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace {

TEST(GtkFileDialog, EachKindOpensAndIsCancelledWithTheFlagRaised) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no display";
    }
    dialogs::install_dialog(nullptr);
    const std::vector<Prism::FileFilter> filters{Prism::FileFilter("PRZ Files", "prz")};
    const std::function<std::filesystem::path()> kinds[] = {
        [&] { return Prism::FileDialog::getOpenFilename(filters); },
        [&] { return Prism::FileDialog::getSaveFilename(filters); },
        [] { return Prism::FileDialog::getDirectoryPath(); },
    };
    testing::internal::CaptureStderr();
    int kind = 0;
    std::vector<bool> flagsSeen;
    for (const auto& show : kinds) {
        std::future<std::filesystem::path> result = std::async(std::launch::async, show);
        bool flagSeen = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < deadline) {
            flagSeen = flagSeen || Prism::FileDialog::isOpen();
            dialogs::cancel_open_gtk_dialog();
        }
        ASSERT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "kind " << kind;
        EXPECT_TRUE(result.get().empty()) << "kind " << kind;
        flagsSeen.push_back(flagSeen);
        EXPECT_FALSE(Prism::FileDialog::isOpen());
        kind++;
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    dialogs::stop_dialog_thread();
    // A display that cannot be opened (a loaded X server) cancels at once: no dialog to see open.
    if (errors.find("no display") != std::string::npos) {
        GTEST_SKIP() << "the display could not be opened";
    }
    for (std::size_t i = 0; i < flagsSeen.size(); i++) {
        EXPECT_TRUE(flagsSeen[i]) << "kind " << i;
    }
}

// At shutdown (Ctrl+C while the ROM dialog is up) nobody is left to answer an open dialog:
// stopping the dialog thread closes it as a cancel instead of waiting for the player for ever.
TEST(GtkFileDialog, StoppingTheDialogThreadClosesADialogNobodyAnswers) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no display";
    }
    dialogs::install_dialog(nullptr);
    testing::internal::CaptureStderr();
    std::future<std::filesystem::path> result =
        std::async(std::launch::async, [] { return Prism::FileDialog::getOpenFilename({}); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Prism::FileDialog::isOpen() &&
           result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline) {
    }
    std::future<void> stopped = std::async(std::launch::async, [] { dialogs::stop_dialog_thread(); });
    const bool stopped_by_itself = stopped.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    while (stopped.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        dialogs::cancel_open_gtk_dialog(); // let the test end when the stop did not close it
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(stopped_by_itself) << "the stop waited for the open dialog";
    EXPECT_TRUE(result.get().empty());
    EXPECT_FALSE(Prism::FileDialog::isOpen());
    if (errors.find("no display") != std::string::npos) {
        GTEST_SKIP() << "the display could not be opened";
    }
}

} // namespace
