// The application window and the developer keys on SDL's dummy video driver: the refresh-rate
// rule, the event filter only in developer mode, F1 to F4 as toggles, full screen asked twice,
// and graphics tasks while the editor pauses the game.
#include "app_fixture.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstring>

namespace {

using app_testing::ApplicationTest;

// Runs a Prism::Application over the fixture's window and checks what its window wrapper,
// inspector toggle, full-screen request and graphics-task entry leave behind. Tests mostly get the
// application from coreApplication, which installs a factory that counts its calls and hands out
// this empty inspector. Key presses are pushed into SDL's process-wide queue, where an installed
// event filter can drop them before they are stored. The microcode and display-list tests instead
// write bytes into the fixture's rdram and have the interpreter read them back.
class FakeInspector final : public Prism::InspectorInterface {
public:
    void setIniPath(const std::filesystem::path&) override {}
    bool handleSdlEvent(const SDL_Event&) override { return false; }
    void draw(facet::RenderCommandList*) override {}
};

class WindowTest : public ApplicationTest {
protected:
    // An application over the host window with its interpreter and State, and a counting inspector factory.
    std::unique_ptr<Prism::Application> coreApplication(bool developerMode) {
        auto app = makeApplication();
        app->userConfig.developerMode = developerMode;
        // The lambda keeps a pointer to the fixture, so the application must not outlive the test
        // object. The tests hold it in a local, which is gone before the fixture is destroyed.
        app->inspectorFactory = [this](facet::RenderDevice*, facet::RenderSwapChain*, int32_t, SDL_Window* w) {
            inspectorsMade++;
            EXPECT_EQ(w, window);
            return std::make_unique<FakeInspector>();
        };
        testing::internal::CaptureStderr();
        // EXPECT rather than ASSERT, because gtest's fatal checks need a function returning void.
        // After a failed set-up the caller still receives the application.
        EXPECT_EQ(app->setupCore(0), Prism::Application::SetupResult::Success);
        testing::internal::GetCapturedStderr();
        return app;
    }

    static SDL_Event keyDown(SDL_Scancode scancode) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.scancode = scancode;
        return event;
    }

    // Counts the waiting key presses without removing them: with a null buffer SDL_PEEKEVENT only
    // returns the number of matches. A second call would therefore count the same events again.
    static int queuedEvents() {
        SDL_PumpEvents();
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
    }

    // Starts at zero in each test, since gtest builds a new fixture object for each one.
    int inspectorsMade = 0;
};

TEST(RefreshRate, FrequenciesEndingInNineAreRoundedUp) {
    struct Case {
        uint32_t frequency;
        uint32_t rate;
    };
    // 59 and 119 gain one because their last digit is nine. 143 ends in three and stays, even with
    // 144 so close, and 0 passes through unchanged.
    for (const Case& c : {Case{59, 60}, Case{119, 120}, Case{143, 143}, Case{144, 144}, Case{60, 60}, Case{0, 0}}) {
        EXPECT_EQ(Prism::ApplicationWindow::nominalRefreshRate(c.frequency), c.rate) << c.frequency;
    }
}

TEST_F(WindowTest, OutsideDeveloperModeNoFilterIsInstalledAndKeysStay) {
    auto app = coreApplication(false);
    // The developer-mode test makes the same call before it looks for the filter, so a missing
    // filter here cannot be put down to a missing update.
    app->updateScreen();
    EXPECT_FALSE(app->appWindow->eventFilterInstalled());
    SDL_Event event = keyDown(SDL_SCANCODE_F1);
    // SDL_PushEvent returns 1 for a stored event, 0 for one the filter dropped and a negative
    // value on failure.
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    EXPECT_EQ(queuedEvents(), 1);
    EXPECT_EQ(inspectorsMade, 0);
}

TEST_F(WindowTest, InDeveloperModeF1ToF4AreConsumedAsToggles) {
    auto app = coreApplication(true);
    // Queues without threads, so the debug toggles have something to flip.
    app->workloadQueue = std::make_unique<Prism::WorkloadQueue>();
    app->presentQueue = std::make_unique<Prism::PresentQueue>();
    app->updateScreen();
    ASSERT_TRUE(app->appWindow->eventFilterInstalled());

    // 58 to 61 are SDL's scancodes for F1 to F4. Each key is pressed once, so the switches checked
    // below must each have flipped exactly once.
    for (int scancode = 58; scancode <= 61; scancode++) {
        SDL_Event event = keyDown(static_cast<SDL_Scancode>(scancode));
        EXPECT_EQ(SDL_PushEvent(&event), 0) << "a consumed event is dropped, scancode " << scancode;
    }
    EXPECT_EQ(queuedEvents(), 0);
    EXPECT_EQ(inspectorsMade, 1);
    EXPECT_NE(app->currentInspector(), nullptr);
    EXPECT_TRUE(app->inspectorOpened);
    EXPECT_TRUE(app->workloadQueue->ubershadersOnly.load());
    EXPECT_TRUE(app->presentQueue->showRDRAM.load());
    EXPECT_TRUE(app->textureCacheDebugToggle);

    // Other keys pass; F1 again closes the inspector.
    SDL_Event other = keyDown(SDL_SCANCODE_F5);
    EXPECT_EQ(SDL_PushEvent(&other), 1);
    SDL_Event f1 = keyDown(SDL_SCANCODE_F1);
    SDL_PushEvent(&f1);
    EXPECT_EQ(app->currentInspector(), nullptr);
    app->end();
}

TEST_F(WindowTest, InspectorToggleWithoutDeveloperModeChangesNothing) {
    auto app = coreApplication(false);
    testing::internal::CaptureStdout();
    app->toggleInspector(0);
    // The whole captured text is compared, so any further line printed to stdout during the toggle
    // fails the test.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Inspector is not available: developer mode is not enabled in the configuration.\n");
    EXPECT_EQ(inspectorsMade, 0);
    EXPECT_EQ(app->currentInspector(), nullptr);
    EXPECT_FALSE(app->inspectorOpened);
}

TEST_F(WindowTest, ForcedDeveloperModeOpensTheInspectorWithoutTouchingTheConfiguration) {
    auto app = coreApplication(false);
    app->presentQueue = std::make_unique<Prism::PresentQueue>();
    // Raised after setupCore has run, so the toggle has to read the flag when it is called.
    app->developerModeForced = true;
    app->toggleInspector(0);
    EXPECT_EQ(inspectorsMade, 1);
    EXPECT_NE(app->currentInspector(), nullptr);
    EXPECT_FALSE(app->userConfig.developerMode) << "the saved settings keep the user's choice";
    app->toggleInspector(0);
    EXPECT_EQ(app->currentInspector(), nullptr);
}

TEST_F(WindowTest, FullScreenAskedTwiceChangesNothingTheSecondTime) {
    auto app = coreApplication(false);
    app->setFullScreen(true);
    EXPECT_TRUE(app->appWindow->isFullScreen());
    // SDL_WINDOW_FULLSCREEN_DESKTOP includes the plain full-screen bit. Nonzero thus means either
    // kind of full screen, and the zero check further down means neither.
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    // The window leaves full screen behind the wrapper's back; a second request must not touch it.
    SDL_SetWindowFullscreen(window, 0);
    app->setFullScreen(true);
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    // The wrapper still remembers full screen although the window has already left it, so this
    // request counts as a change and clears the remembered state.
    app->setFullScreen(false);
    EXPECT_FALSE(app->appWindow->isFullScreen());
}

TEST_F(WindowTest, WindowMovesAreReportedOnceEach) {
    auto app = coreApplication(false);
    // The first query reports a move although the test has not moved the window yet. Asking also
    // uses the report up, so the next query is false until the position changes again.
    EXPECT_TRUE(app->appWindow->detectWindowMoved());
    EXPECT_FALSE(app->appWindow->detectWindowMoved());
    SDL_SetWindowPosition(window, 40, 30);
    EXPECT_TRUE(app->appWindow->detectWindowMoved());
    EXPECT_FALSE(app->appWindow->detectWindowMoved());
}

TEST_F(WindowTest, PausedGraphicsTasksOnlyRaiseInterrupts) {
    auto app = coreApplication(false);
    int checks = 0;
    // The lambda below captures nothing and reaches the local count through this static pointer,
    // which is cleared at the end so that it does not keep the address of a dead variable.
    static int* counter = nullptr;
    counter = &checks;
    app->core.checkInterrupts = [] { (*counter)++; };
    app->screenUpdater->paused = true;
    const uint32_t framesBefore = app->frameTimer.getIndex();

    app->processDisplayLists(rdram.data(), 0x100, 0, true);
    // 0x21 is the signal-processor bit 0x01 together with 0x20. The second paused task, not an HLE
    // one, gives 0x20 alone.
    EXPECT_EQ(miInterrupt, 0x21u);
    EXPECT_EQ(checks, 2);
    // Cleared by hand, so that the 0x01 left by the first task cannot show up in the second one's
    // value.
    miInterrupt = 0;
    app->processDisplayLists(rdram.data(), 0x100, 0x200, false);
    EXPECT_EQ(miInterrupt, 0x20u);
    EXPECT_EQ(app->frameTimer.getIndex(), framesBefore) << "no list ran";

    // Not paused: an HLE task raises only the signal-processor interrupt itself.
    app->screenUpdater->paused = false;
    miInterrupt = 0;
    app->processDisplayLists(rdram.data(), 0x100, 0, true);
    EXPECT_EQ(miInterrupt, 0x01u);
    counter = nullptr;
}

TEST_F(WindowTest, MicrocodeRowsAddedBeforeSetUpIdentifyTheProgramsOwnMicrocode) {
    constexpr uint32_t text = 0x80000, data = 0x81000, textLength = 0x13A0, dataLength = 0x420;
    for (uint32_t i = 0; i < textLength; i++) {
        rdram[text + i] = static_cast<uint8_t>(i * 7 + 1);
    }
    for (uint32_t i = 0; i < dataLength; i++) {
        rdram[data + i] = static_cast<uint8_t>(i * 11 + 5);
    }
    // Hash only after both loops: the text runs to 0x813A0 and the data starts at 0x81000, so the
    // second loop replaces the text's last 0x3A0 bytes. A text hash taken between the loops would
    // not match what rdram finally holds.
    const uint64_t textHash = XXH3_64bits(&rdram[text], textLength);
    const uint64_t dataHash = XXH3_64bits(&rdram[data], dataLength);

    // The built-in database alone does not know it.
    auto plain = coreApplication(false);
    testing::internal::CaptureStderr();
    plain->interpreter->loadUCodeGBI(text, data, true);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(plain->interpreter->currentGBI, nullptr);
    // Destroyed before the next application is made over the same window, so the two never exist
    // side by side.
    plain.reset();

    auto app = makeApplication();
    ASSERT_TRUE(app->microcodes.addRow(Prism::GBIDatabase::Table::Text, textLength, textHash, {"F3DEX2.fifo 2.07"}));
    ASSERT_TRUE(app->microcodes.addRow(Prism::GBIDatabase::Table::Data, dataLength, dataHash, {"F3DEX2.fifo 2.07"}));
    // A refused row must leave the accepted one with the same length and hash in force, as the
    // load after set-up shows.
    EXPECT_FALSE(app->microcodes.addRow(Prism::GBIDatabase::Table::Data, dataLength, dataHash, {"no such microcode"}));
    testing::internal::CaptureStderr();
    ASSERT_EQ(app->setupCore(0), Prism::Application::SetupResult::Success);
    app->interpreter->loadUCodeGBI(text, data, true);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(app->interpreter->currentGBI, nullptr);
    EXPECT_EQ(app->interpreter->currentGBI->ucode, static_cast<uint32_t>(Prism::UCodeFamily::F3DEX2));
    // A second set-up builds its interpreter from the same rows.
    testing::internal::CaptureStderr();
    // The first set-up must leave the added rows in place. Had it moved them out, this load would
    // find no microcode.
    ASSERT_EQ(app->setupCore(0), Prism::Application::SetupResult::Success);
    app->interpreter->loadUCodeGBI(text, data, true);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(app->interpreter->currentGBI, nullptr);
}

TEST_F(WindowTest, GraphicsTaskStartsAtTheListsFirstCommand) {
    auto app = coreApplication(false);
    // A synthetic F3DEX2 microcode the database knows.
    constexpr uint32_t text = 0x80000, data = 0x81000, length = 0x100;
    // Fills 0x200 bytes at each address while the rows cover the first 0x100, so the pattern
    // carries on past the hashed part.
    for (uint32_t i = 0; i < 2 * length; i++) {
        rdram[text + i] = static_cast<uint8_t>(i * 13 + 3);
        rdram[data + i] = static_cast<uint8_t>(i * 29 + 7);
    }
    // The interpreter already exists here, so the rows go into a local database that is handed
    // back to its manager before the microcode is loaded.
    Prism::GBIDatabase db = app->interpreter->gbiManager.getDatabase();
    ASSERT_TRUE(
        db.addRow(Prism::GBIDatabase::Table::Text, length, XXH3_64bits(&rdram[text], length), {"F3DEX2.fifo 2.07"}));
    ASSERT_TRUE(
        db.addRow(Prism::GBIDatabase::Table::Data, length, XXH3_64bits(&rdram[data], length), {"F3DEX2.fifo 2.07"}));
    app->interpreter->gbiManager.setDatabase(std::move(db));
    app->interpreter->loadUCodeGBI(text, data, true);
    ASSERT_NE(app->interpreter->currentGBI, nullptr);

    // The word before the list sets the fill colour; the list itself only ends.
    const auto command = [&](uint32_t address, uint32_t w0, uint32_t w1) {
        std::memcpy(&rdram[address], &w0, 4);
        std::memcpy(&rdram[address + 4], &w1, 4);
    };
    constexpr uint32_t listAddress = 0x200;
    // Lies at 0x1F8. A run starting one command early would leave 0x12345678 as the fill colour
    // instead of 0.
    command(listAddress - 8, 0xF7000000, 0x12345678);
    command(listAddress, 0xDF000000, 0);
    app->processDisplayLists(rdram.data(), listAddress, 0, true);
    EXPECT_EQ(app->state->rdp->currentFillColor(), 0u) << "the command before the list ran";

    // The list's own first command runs, also for a list at address 0.
    command(0, 0xF7000000, 0x0BADF00D);
    command(8, 0xDF000000, 0);
    // Address 0 is a valid list start, not a missing list. Stepping back one command from it would
    // wrap to 0xFFFFFFF8 in 32 bits.
    app->processDisplayLists(rdram.data(), 0, 0, true);
    EXPECT_EQ(app->state->rdp->currentFillColor(), 0x0BADF00Du);
}

} // namespace
