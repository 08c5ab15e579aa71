// A whole frame through the real renderer on the software driver: an F3DEX2 display list fills a
// 16-bit colour image, draws one shade-coloured triangle with depth and ends with a full sync; the
// image rendered back to RDRAM, the DP interrupt, and the frame the screen update presents into
// the window. Also the game editor over such a frame and, with no game running, at the launcher.
#include "app_gpu_fixture.h"
#include "prism/inspector/editor_widgets.h"

#undef Success // Xlib's status macro; the set-up result has a member of that name
#include <imgui.h>
#include <imgui_internal.h>
#include <xxhash.h>

#include <cstdlib>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

using app_testing::GpuApplicationTest;
using ColorFormat = Prism::UserConfiguration::InternalColorFormat;

constexpr uint32_t colorAddress = 0x100000;
constexpr uint32_t depthAddress = 0x140000;
constexpr uint32_t listAddress = 0x200000;
constexpr uint32_t matrixAddress = 0x300000;
constexpr uint32_t vertexAddress = 0x300100;
constexpr uint32_t viewportAddress = 0x300200;
constexpr uint32_t textAddress = 0x380000;
constexpr uint32_t dataAddress = 0x382000;
constexpr uint32_t textLength = 0x1390;
constexpr uint32_t dataLength = 0x420;
constexpr uint32_t width = 320;
constexpr uint32_t height = 240;

constexpr uint16_t fillColor = 0x07C1;     // green, alpha set
constexpr uint16_t triangleColor = 0xF801; // red, alpha set: the vertices' 0xFF0000FF

class EndToEndTest : public GpuApplicationTest {
protected:
    void TearDown() override {
        if (app != nullptr) {
            app->end();
            app.reset();
        }
        if (hostWindow != nullptr) {
            SDL_DestroyWindow(hostWindow);
        }
        GpuApplicationTest::TearDown();
    }

    // RDRAM holds each 32-bit word in host order: a guest halfword sits at its address ^ 2.
    void writeU32(uint32_t a, uint32_t v) { std::memcpy(&rdram[a], &v, 4); }
    void writeU16(uint32_t a, uint16_t v) { std::memcpy(&rdram[a ^ 2], &v, 2); }
    uint16_t readU16(uint32_t a) const {
        uint16_t v;
        std::memcpy(&v, &rdram[a ^ 2], 2);
        return v;
    }
    uint16_t pixel(uint32_t x, uint32_t y) const { return readU16(colorAddress + 2 * (y * width + x)); }

    void writeFixedMatrix(uint32_t a, const float (&m)[4][4]) {
        for (int r = 0; r < 4; r++) {
            for (int c = 0; c < 4; c++) {
                const auto fixed = static_cast<uint32_t>(static_cast<int32_t>(std::lround(m[r][c] * 65536.0)));
                writeU16(a + 2 * (4 * r + c), static_cast<uint16_t>(fixed >> 16));
                writeU16(a + 32 + 2 * (4 * r + c), static_cast<uint16_t>(fixed));
            }
        }
    }

    void command(uint32_t w0, uint32_t w1) {
        writeU32(listStart + 8 * commandCount, w0);
        writeU32(listStart + 8 * commandCount + 4, w1);
        commandCount++;
    }

    // One shade-coloured triangle with depth into the colour image, then a full sync.
    void writeTriangleCommands() {
        const uint32_t oneCycle = 0x0000F0;      // one cycle, colour and alpha dither off
        const uint32_t opaqueDepth = 0x0F0A2230; // blender passes the pixel; depth compare and update
        command(0xFE000000, depthAddress);
        command(0xFF100000 | (width - 1), colorAddress);
        command(0xEF000000 | oneCycle, opaqueDepth);
        command(0xFCFFFFFF, 0xFFFE793C);           // colour and alpha from shade
        command(0xD9000000, 0x00200005);           // smooth shading, shade, depth; no culling
        command(0xDC080008, viewportAddress);      // viewport
        command(0xDA380007, matrixAddress);        // projection, load
        command(0xDA380003, matrixAddress + 0x40); // model view, load
        command(0x01000000 | (3 << 12) | (3 << 1), vertexAddress);
        command(0x05000000 | (0 << 17) | (1 << 9) | (2 << 1), 0);
        command(0xE9000000, 0); // full sync
        command(0xDF000000, 0);
    }

    // The frame's data and display list, and a synthetic microcode the interpreter knows as F3DEX2.
    void writeFrame() {
        for (uint32_t i = 0; i < textLength; i++) {
            rdram[textAddress + i] = static_cast<uint8_t>(i * 7 + 1);
        }
        for (uint32_t i = 0; i < dataLength; i++) {
            rdram[dataAddress + i] = static_cast<uint8_t>(i * 13 + 1);
        }
        // Object coordinates are screen pixels from the centre.
        const float projection[4][4] = {{1.0f / 160, 0, 0, 0}, {0, 1.0f / 120, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        writeFixedMatrix(matrixAddress, projection);
        writeFixedMatrix(matrixAddress + 0x40, identity);
        const int16_t positions[3][2] = {{-80, -60}, {80, -60}, {0, 80}};
        for (uint32_t v = 0; v < 3; v++) {
            const uint32_t a = vertexAddress + 16 * v;
            writeU16(a + 0, static_cast<uint16_t>(positions[v][0]));
            writeU16(a + 2, static_cast<uint16_t>(positions[v][1]));
            writeU16(a + 4, 0);
            writeU32(a + 12, 0xFF0000FF);
        }
        // Viewport: scale and translate of 160 x 120 (in quarter pixels) and half the depth range.
        const uint16_t viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
        for (uint32_t i = 0; i < 8; i++) {
            writeU16(viewportAddress + 2 * i, viewport[i]);
        }

        const uint32_t fillMode = 0x300000; // fill cycle type
        listStart = listAddress;
        commandCount = 0;
        command(0xED000000, (width * 4) << 12 | (height * 4)); // scissor over the whole image
        command(0xFE000000, depthAddress);                     // depth image
        // The depth image cleared to the far plane through a fill of it as a colour image.
        command(0xFF100000 | (width - 1), depthAddress);
        command(0xEF000000 | fillMode, 0);
        command(0xF7000000, 0xFFFCFFFC);
        command(0xF6000000 | (width - 1) << 14 | (height - 1) << 2, 0);
        // The colour image filled with one colour.
        command(0xFF100000 | (width - 1), colorAddress);
        command(0xF7000000, uint32_t(fillColor) << 16 | fillColor);
        command(0xF6000000 | (width - 1) << 14 | (height - 1) << 2, 0);
        writeTriangleCommands();
    }

    // Sets up the application over a shown 320 x 240 host window and runs the frame's list.
    void runFrame(ColorFormat format) {
        setUpOverWindow(format);
        if (HasFatalFailure()) {
            return;
        }
        app->interpreter->loadUCodeGBI(textAddress, dataAddress, true);
        ASSERT_NE(app->interpreter->currentGBI, nullptr);
        app->processDisplayLists(rdram.data(), listAddress, 0, true);
    }

    // The application over a shown 320 x 240 host window, its microcode database knowing the
    // frame's synthetic microcode; no list has run.
    void setUpOverWindow(ColorFormat format) {
        hostWindow = facet_testing::createReadableWindow("host", width, height, SDL_WINDOW_VULKAN | SDL_WINDOW_SHOWN);
        ASSERT_NE(hostWindow, nullptr) << SDL_GetError();
        // A frame presented before the X server exposes the window would be cleared by the expose.
        SDL_Event event;
        bool exposed = false;
        for (int i = 0; i < 50 && !exposed; i++) {
            while (!exposed && SDL_WaitEventTimeout(&event, 100) != 0) {
                exposed = event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED;
            }
        }
        ASSERT_TRUE(exposed) << "the host window was never exposed";
        core.window = hostWindow;
        writeFrame();
        app = std::make_unique<Prism::Application>(core, configuration, rdramSize);
        app->userConfig.internalColorFormat = format;
        app->emulatorConfig.renderToRAM = true;
        app->emulatorConfig.postBlendNoise = false;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        setupResult = app->setup(0);
        setupErrors = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(setupResult, Prism::Application::SetupResult::Success) << setupErrors;
        app->workloadQueue->ubershadersOnly = ubershadersOnly;

        Prism::GBIDatabase db = app->interpreter->gbiManager.getDatabase();
        ASSERT_TRUE(db.addRow(Prism::GBIDatabase::Table::Text, textLength, XXH3_64bits(&rdram[textAddress], textLength),
                              {"F3DEX2.fifo 2.07"}));
        ASSERT_TRUE(db.addRow(Prism::GBIDatabase::Table::Data, dataLength, XXH3_64bits(&rdram[dataAddress], dataLength),
                              {"F3DEX2.fifo 2.07"}));
        app->interpreter->gbiManager.setDatabase(std::move(db));
    }

    // Warps the pointer to (x, y) in the host window and pumps events until SDL and the X server
    // agree it is there; the motion passes the application's event filter on the way.
    bool moveMouse(int x, int y) {
        SDL_WarpMouseInWindow(hostWindow, x, y);
        SDL_Event event;
        for (int i = 0; i < 50; i++) {
            while (SDL_WaitEventTimeout(&event, 20) != 0) {
            }
            int globalX = 0;
            int globalY = 0;
            int windowX = 0;
            int windowY = 0;
            SDL_GetGlobalMouseState(&globalX, &globalY);
            SDL_GetWindowPosition(hostWindow, &windowX, &windowY);
            if (SDL_GetMouseFocus() == hostWindow && globalX - windowX == x && globalY - windowY == y) {
                return true;
            }
        }
        return false;
    }

    // A press and a release of `button` at (x, y), through the application's event filter.
    void pushButton(uint8_t button, int x, int y) {
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.windowID = SDL_GetWindowID(hostWindow);
        event.button.button = button;
        event.button.state = SDL_PRESSED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
        event.type = SDL_MOUSEBUTTONUP;
        event.button.state = SDL_RELEASED;
        SDL_PushEvent(&event);
        SDL_FlushEvents(SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP); // the filter has seen them
    }

    // The number of GUI frames the inspector has begun.
    int guiFrameCount() {
        std::lock_guard lock(app->presentQueue->inspectorSlot.mutex);
        return ImGui::GetFrameCount();
    }

    // VI registers that show the colour image: 320 wide, 16-bit, 240 lines.
    void showColorImage() {
        *core.VI_STATUS_REG = 2;
        *core.VI_WIDTH_REG = width;
        *core.VI_ORIGIN_REG = colorAddress + 2 * width;
        *core.VI_H_START_REG = (108u << 16) | 748u;
        *core.VI_V_START_REG = (35u << 16) | 515u;
        *core.VI_X_SCALE_REG = 0x200;
        *core.VI_Y_SCALE_REG = 0x400;
    }

    std::vector<uint16_t> colorImage() const {
        std::vector<uint16_t> image;
        for (uint32_t y = 0; y < height; y++) {
            for (uint32_t x = 0; x < width; x++) {
                image.push_back(pixel(x, y));
            }
        }
        return image;
    }

    SDL_Window* hostWindow = nullptr;
    std::unique_ptr<Prism::Application> app;
    bool ubershadersOnly = false; // the workload thread's draws skip specialised pipelines
    uint32_t listStart = listAddress;
    uint32_t commandCount = 0;
};

// The first frame, then a second one over pixels the processor wrote in between.
TEST_F(EndToEndTest, FramesReachRdramAndTheScreen) {
    runFrame(ColorFormat::Standard);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    EXPECT_EQ(pixel(width / 2, height / 2), triangleColor);
    for (const auto& [x, y] : {std::pair{0u, 0u}, {width - 1, 0u}, {0u, height - 1}, {width - 1, height - 1}}) {
        EXPECT_EQ(pixel(x, y), fillColor) << x << ", " << y;
    }
    EXPECT_NE(miInterrupt & 0x20, 0u) << "the full sync raises the DP interrupt";

    showColorImage();
    const uint64_t before = app->state->presentId;
    app->updateScreen();
    ASSERT_EQ(app->state->presentId, before + 1) << "a new VI presents";
    app->presentQueue->waitForPresentId(app->state->presentId);
    app->presentQueue->waitForPresentLock();
    const uint32_t centre = facet_testing::windowPixelWhen(
        hostWindow, width / 2, height / 2, [](uint32_t v) { return v >> 16 >= 0xC0u && ((v >> 8) & 0xFF) <= 0x40u; });
    EXPECT_GE(centre >> 16, 0xC0u) << "window pixel seen: " << std::hex << centre;
    EXPECT_LE((centre >> 8) & 0xFF, 0x40u) << std::hex << centre;
    // The VI's active area leaves a thin black border round the picture.
    const uint32_t corner = facet_testing::windowPixelWhen(
        hostWindow, 16, 16, [](uint32_t v) { return ((v >> 8) & 0xFF) >= 0xC0u && v >> 16 <= 0x40u; });
    EXPECT_GE((corner >> 8) & 0xFF, 0xC0u) << "window pixel seen: " << std::hex << corner;
    EXPECT_LE(corner >> 16, 0x40u) << std::hex << corner;

    app->updateScreen();
    EXPECT_EQ(app->state->presentId, before + 1) << "the same VI and RDRAM present nothing new";

    // The game writes a block of the image with the processor between two frames. The next frame
    // draws onto the image uploaded from RDRAM, both where the display-list thread renders it back
    // to RAM and where the workload thread renders what is presented.
    constexpr uint16_t written = 0x003F; // blue
    for (uint32_t y = 16; y < 48; y++) {
        for (uint32_t x = 16; x < 48; x++) {
            writeU16(colorAddress + 2 * (y * width + x), written);
        }
    }
    listStart = listAddress + 0x1000;
    commandCount = 0;
    writeTriangleCommands();
    app->processDisplayLists(rdram.data(), listStart, 0, true);
    EXPECT_EQ(pixel(32, 32), written);
    EXPECT_EQ(pixel(width / 2, height / 2), triangleColor);
    EXPECT_EQ(pixel(width - 1, height - 1), fillColor);

    app->updateScreen();
    ASSERT_EQ(app->state->presentId, before + 2) << "the changed RDRAM presents";
    app->presentQueue->waitForPresentId(app->state->presentId);
    app->presentQueue->waitForPresentLock();
    EXPECT_EQ(facet_testing::windowPixelWhen(hostWindow, 32, 32, [](uint32_t v) { return v == 0x0000FFu; }), 0x0000FFu)
        << "the window's pixel as seen last";
    // The upload's texture was made in a ring slot's pool of the workload thread, which looks the
    // upload up by id there; the presented frame waited for that workload.
    size_t pooled = 0;
    for (uint32_t slot = 0; slot < 4; slot++) {
        pooled += app->workloadBackend->slotTexturePool(slot).size();
    }
    EXPECT_GT(pooled, 0u);
    const uint32_t secondCentre =
        facet_testing::windowPixelWhen(hostWindow, width / 2, height / 2, [](uint32_t v) { return v >> 16 >= 0xC0u; });
    EXPECT_GE(secondCentre >> 16, 0xC0u) << "window pixel seen: " << std::hex << secondCentre;
}

// Untextured draws through the ubershader alone: such a frame fills no texture-tile buffer, which
// the ubershader still reads (the layer reports a binding left empty).
TEST_F(EndToEndTest, UbershaderDrawsOfAFrameWithoutTexturesPresent) {
    ubershadersOnly = true;
    runFrame(ColorFormat::Standard);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    showColorImage();
    app->updateScreen();
    app->presentQueue->waitForPresentId(app->state->presentId);
    app->presentQueue->waitForPresentLock();
    const uint32_t centre =
        facet_testing::windowPixelWhen(hostWindow, width / 2, height / 2, [](uint32_t v) { return v >> 16 >= 0xC0u; });
    EXPECT_GE(centre >> 16, 0xC0u) << "window pixel seen: " << std::hex << centre;
}

// Developer mode forced by JTN_INSPECTOR reaches the game editor: the next full sync builds the
// "Game editor" window over the frame and the present draws it over the picture; picking the
// triangle with a right click and choosing its call opens it in the debugger.
TEST_F(EndToEndTest, ForcedDeveloperModeRunsTheGameEditorOverTheFrame) {
    setenv("JTN_INSPECTOR", "1", 1);
    runFrame(ColorFormat::Standard);
    if (IsSkipped() || HasFatalFailure()) {
        unsetenv("JTN_INSPECTOR");
        return;
    }
    showColorImage();
    testing::internal::CaptureStderr();
    app->updateScreen();
    const std::string opened = testing::internal::GetCapturedStderr();
    unsetenv("JTN_INSPECTOR");
    EXPECT_NE(opened.find("[jtn][inspector] auto-opened (developer mode forced)"), std::string::npos);
    ASSERT_NE(app->currentInspector(), nullptr);
    EXPECT_FALSE(app->userConfig.developerMode);
    {
        std::lock_guard lock(app->presentQueue->inspectorSlot.mutex);
        ImGui::GetIO().IniFilename = nullptr; // no layout file from this test
    }

    // Two frames, as a new window shows from its second frame on; the processor changes the
    // image, so the next screen update presents again.
    for (uint32_t frame = 0; frame < 2; frame++) {
        for (uint32_t y = 16; y < 48; y++) {
            for (uint32_t x = 16; x < 48; x++) {
                writeU16(colorAddress + 2 * (y * width + x), static_cast<uint16_t>(0x003F + frame));
            }
        }
        listStart = listAddress + 0x1000 * (frame + 1);
        commandCount = 0;
        writeTriangleCommands();
        app->processDisplayLists(rdram.data(), listStart, 0, true);
    }
    ImVec2 position;
    {
        std::lock_guard lock(app->presentQueue->inspectorSlot.mutex);
        ImGuiWindow* window = ImGui::FindWindowByName("Game editor");
        ASSERT_NE(window, nullptr) << "the full sync ran the game editor";
        EXPECT_TRUE(window->Active);
        position = window->Pos;
    }
    const uint64_t before = app->state->presentId;
    app->updateScreen();
    ASSERT_EQ(app->state->presentId, before + 1);
    app->presentQueue->waitForPresentId(app->state->presentId);
    app->presentQueue->waitForPresentLock();
    const auto titleX = static_cast<uint32_t>(position.x) + 30;
    const auto titleY = static_cast<uint32_t>(position.y) + 6;
    ASSERT_LT(titleX, width);
    ASSERT_LT(titleY, height);
    const uint32_t title = facet_testing::windowPixelWhen(hostWindow, titleX, titleY,
                                                          [](uint32_t v) { return ((v >> 8) & 0xFF) < 0x80u; });
    EXPECT_LT((title >> 8) & 0xFF, 0x80u) << "the editor's title bar over the green picture: " << std::hex << title;

    // A right click at the triangle, outside the editor, lists the triangle's call in the popup;
    // choosing it brings "Debugger" to front with the call open. The clicks go as SDL events
    // through the application's event filter; the GUI frames are the full syncs of new lists.
    Prism::EditorUi::Recording recording;
    uint32_t listCount = 3;
    const auto guiFrame = [&] {
        recording.clear();
        listStart = listAddress + 0x1000 * listCount++;
        commandCount = 0;
        writeTriangleCommands();
        app->processDisplayLists(rdram.data(), listStart, 0, true);
    };
    {
        // The developer drags the editor aside: the picture's middle, inside the triangle, is free.
        std::lock_guard lock(app->presentQueue->inspectorSlot.mutex);
        ImGui::SetWindowPos("Game editor", ImVec2(250.0f, 10.0f));
    }
    const int clickX = static_cast<int>(width / 2);
    const int clickY = static_cast<int>(height / 2) + 10;
    ASSERT_TRUE(moveMouse(clickX, clickY)) << "the pointer never reached the window";
    guiFrame(); // the GUI sees the pointer over the picture
    pushButton(SDL_BUTTON_RIGHT, clickX, clickY);
    guiFrame(); // the click picks the calls and opens the popup
    guiFrame(); // the popup takes its size
    guiFrame();
    // The triangle's call is the only one under the pixel (the fills are no draw calls); its
    // identity matrix makes its projection orthographic.
    const Prism::EditorUi::DrawnItem* entry =
        recording.find(Prism::EditorUi::ItemKind::Selectable, "Framebuffers #0 - Orthographic #0 - Call #0");
    ASSERT_NE(entry, nullptr) << "the popup does not list the triangle's call";
    const std::string chosenLabel = entry->label;
    const int entryX = static_cast<int>((entry->x0 + entry->x1) / 2);
    const int entryY = static_cast<int>((entry->y0 + entry->y1) / 2);
    ASSERT_TRUE(moveMouse(entryX, entryY));
    guiFrame(); // hovered
    pushButton(SDL_BUTTON_LEFT, entryX, entryY);
    guiFrame(); // pressed
    guiFrame(); // released: chosen
    guiFrame(); // the panel opens the selection
    const Prism::DebuggerState& debugger = app->gameEditor->debugger;
    const std::string wanted = "Call #" + std::to_string(debugger.selectedCall);
    EXPECT_NE(chosenLabel.find(wanted), std::string::npos) << chosenLabel;
    EXPECT_FALSE(debugger.openSelection);
    const Prism::EditorUi::DrawnItem* tab = recording.find(Prism::EditorUi::ItemKind::Tab, "Debugger");
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->open) << "\"Debugger\" is in front";
    int openCalls = 0;
    for (const Prism::EditorUi::DrawnItem& item : recording.items) {
        openCalls += item.kind == Prism::EditorUi::ItemKind::Header && item.open && item.label.rfind("Call #", 0) == 0;
        if (item.kind == Prism::EditorUi::ItemKind::Header && item.open && item.label == wanted) {
            EXPECT_EQ(openCalls, 1) << "only the chosen call is open";
        }
    }
    EXPECT_EQ(openCalls, 1) << wanted << " open";
}

// With no game running (the launcher's placeholder shown) no full sync builds the editor's GUI
// frames: the screen updates build those its opening and its input are owed, so a click on a tab
// is answered, and build none while nothing arrives.
TEST_F(EndToEndTest, TheGameEditorAnswersClicksWithNoGameRunning) {
    setenv("JTN_INSPECTOR", "1", 1);
    setUpOverWindow(ColorFormat::Standard);
    if (IsSkipped() || HasFatalFailure()) {
        unsetenv("JTN_INSPECTOR");
        return;
    }
    app->setPlaceholderShown(true);
    testing::internal::CaptureStderr();
    app->updateScreen(); // opens the inspector and builds its first frame
    testing::internal::GetCapturedStderr();
    unsetenv("JTN_INSPECTOR");
    ASSERT_NE(app->currentInspector(), nullptr);
    EXPECT_EQ(guiFrameCount(), 1);
    {
        std::lock_guard lock(app->presentQueue->inspectorSlot.mutex);
        ImGui::GetIO().IniFilename = nullptr; // no layout file from this test
        ImGui::SetWindowPos("Game editor", ImVec2(0.0f, 0.0f));
        ImGui::SetWindowSize("Game editor", ImVec2(static_cast<float>(width), static_cast<float>(height)));
    }
    // Screen updates as the VI ticks bring them; `lastFrame` keeps what the last GUI frame drew.
    Prism::EditorUi::Recording recording;
    std::vector<Prism::EditorUi::DrawnItem> lastFrame;
    const auto screenUpdates = [&](int count) {
        for (int i = 0; i < count; i++) {
            const int before = guiFrameCount();
            recording.clear();
            app->updateScreen();
            if (guiFrameCount() != before) {
                lastFrame = recording.items;
            }
        }
    };
    const auto debuggerTab = [&]() -> const Prism::EditorUi::DrawnItem* {
        for (const Prism::EditorUi::DrawnItem& item : lastFrame) {
            if (item.kind == Prism::EditorUi::ItemKind::Tab && item.label == "Debugger") {
                return &item;
            }
        }
        return nullptr;
    };
    screenUpdates(8);
    const int settled = guiFrameCount();
    EXPECT_GT(settled, 1) << "the opening's frames";
    screenUpdates(4);
    EXPECT_EQ(guiFrameCount(), settled) << "no input, no GUI frame";

    const Prism::EditorUi::DrawnItem* tab = debuggerTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_FALSE(tab->open);
    const int tabX = static_cast<int>((tab->x0 + tab->x1) / 2);
    const int tabY = static_cast<int>((tab->y0 + tab->y1) / 2);
    ASSERT_LT(tabX, static_cast<int>(width));
    // On a loaded X server the pointer can lose the window between the warp and the frames that
    // read it; a click that was not seen is sent again, a few times at most.
    for (int attempt = 0; attempt < 3 && !tab->open; attempt++) {
        ASSERT_TRUE(moveMouse(tabX, tabY)) << "the pointer never reached the window";
        pushButton(SDL_BUTTON_LEFT, tabX, tabY);
        screenUpdates(8);
        tab = debuggerTab();
        ASSERT_NE(tab, nullptr);
    }
    EXPECT_TRUE(tab->open) << "the click brought \"Debugger\" to front";
    const int answered = guiFrameCount();
    screenUpdates(4);
    EXPECT_EQ(guiFrameCount(), answered) << "the answer done, no more GUI frames";
}

// With no game running, the game editor's tabs switch in the window itself: "Debugger", then
// "Configuration", then "Debugger" again, each click an SDL event through the application's
// event filter and the frames those of the launcher's screen updates (the idle VI alternates
// between two framebuffers, so each update presents). Which panel is drawn is read back from
// the window: the Debugger panel's first button, blue over the dark window, is there only while
// that panel is on screen.
TEST_F(EndToEndTest, TheGameEditorsTabsSwitchInTheWindowWithNoGameRunning) {
    setenv("JTN_INSPECTOR", "1", 1);
    setUpOverWindow(ColorFormat::Standard);
    if (IsSkipped() || HasFatalFailure()) {
        unsetenv("JTN_INSPECTOR");
        return;
    }
    app->setPlaceholderShown(true);
    testing::internal::CaptureStderr();
    app->updateScreen(); // opens the inspector
    testing::internal::GetCapturedStderr();
    unsetenv("JTN_INSPECTOR");
    ASSERT_NE(app->currentInspector(), nullptr);
    {
        std::lock_guard lock(app->presentQueue->inspectorSlot.mutex);
        ImGui::GetIO().IniFilename = nullptr; // no layout file from this test
        ImGui::SetWindowPos("Game editor", ImVec2(0.0f, 0.0f));
        ImGui::SetWindowSize("Game editor", ImVec2(static_cast<float>(width), static_cast<float>(height)));
    }
    Prism::EditorUi::Recording recording;
    std::vector<Prism::EditorUi::DrawnItem> lastFrame;
    uint32_t origin = colorAddress;
    const auto screenUpdates = [&](int count) {
        for (int i = 0; i < count; i++) {
            const int before = guiFrameCount();
            recording.clear();
            origin ^= 0x40000;
            *core.VI_ORIGIN_REG = origin;
            app->updateScreen();
            if (guiFrameCount() != before) {
                lastFrame = recording.items;
            }
        }
        app->presentQueue->waitForPresentId(app->state->presentId);
    };
    const auto find = [&](Prism::EditorUi::ItemKind kind,
                          const std::string& label) -> const Prism::EditorUi::DrawnItem* {
        for (const Prism::EditorUi::DrawnItem& item : lastFrame) {
            if (item.kind == kind && item.label == label) {
                return &item;
            }
        }
        return nullptr;
    };
    // Moves the pointer onto the tab's header and clicks it at once, as a quick hand does: the
    // motion and the press reach the GUI between the same two frames, with the pointer coming
    // from the tab clicked before.
    const auto openTab = [&](const std::string& label) {
        const Prism::EditorUi::DrawnItem* tab = find(Prism::EditorUi::ItemKind::Tab, label);
        if (tab == nullptr || tab->open) {
            return tab != nullptr;
        }
        const int x = static_cast<int>((tab->x0 + tab->x1) / 2);
        const int y = static_cast<int>((tab->y0 + tab->y1) / 2);
        if (!moveMouse(x, y)) {
            return false;
        }
        pushButton(SDL_BUTTON_LEFT, x, y);
        screenUpdates(8);
        tab = find(Prism::EditorUi::ItemKind::Tab, label);
        return tab != nullptr && tab->open;
    };
    const auto blue = [](uint32_t v) { return (v & 0xFF) > ((v >> 16) & 0xFF) + 40; };
    const auto notBlue = [&](uint32_t v) { return !blue(v); };

    screenUpdates(8);
    ASSERT_TRUE(openTab("Debugger")) << "the first click on \"Debugger\"";
    const Prism::EditorUi::DrawnItem* pause = find(Prism::EditorUi::ItemKind::Button, "Pause (F4)");
    ASSERT_NE(pause, nullptr);
    const int px = static_cast<int>(pause->x0) + 2;
    const int py = static_cast<int>(pause->y0) + 2;
    uint32_t shown = facet_testing::windowPixelWhen(hostWindow, px, py, blue);
    EXPECT_TRUE(blue(shown)) << "the Debugger panel in the window: " << std::hex << shown;

    ASSERT_TRUE(openTab("Configuration")) << "the click away from \"Debugger\"";
    EXPECT_EQ(find(Prism::EditorUi::ItemKind::Button, "Pause (F4)"), nullptr) << "the GUI drew no Debugger panel";
    shown = facet_testing::windowPixelWhen(hostWindow, px, py, notBlue);
    EXPECT_FALSE(blue(shown)) << "the window still shows the Debugger panel: " << std::hex << shown;

    ASSERT_TRUE(openTab("Debugger")) << "the click back";
    shown = facet_testing::windowPixelWhen(hostWindow, px, py, blue);
    EXPECT_TRUE(blue(shown)) << "the Debugger panel in the window again: " << std::hex << shown;

    // As in the running program: the screen updates come from their own thread at the VI's
    // rate while this thread pumps the window's events, and only the window tells the panels apart.
    const Prism::EditorUi::DrawnItem* configuration = find(Prism::EditorUi::ItemKind::Tab, "Configuration");
    const Prism::EditorUi::DrawnItem* debuggerTab = find(Prism::EditorUi::ItemKind::Tab, "Debugger");
    ASSERT_NE(configuration, nullptr);
    ASSERT_NE(debuggerTab, nullptr);
    const auto centre = [](const Prism::EditorUi::DrawnItem& item) {
        return std::pair<int, int>{static_cast<int>((item.x0 + item.x1) / 2),
                                   static_cast<int>((item.y0 + item.y1) / 2)};
    };
    const auto [configurationX, configurationY] = centre(*configuration);
    const auto [debuggerX, debuggerY] = centre(*debuggerTab);
    std::atomic<bool> ticking{true};
    std::thread vi([&] {
        while (ticking) {
            origin ^= 0x40000;
            *core.VI_ORIGIN_REG = origin;
            app->updateScreen();
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    });
    // One click once the pointer is there (a loaded server may take a few tries to put it there),
    // then the window's pixel once it shows what `wanted` accepts, or after ten seconds.
    const auto clickUntil = [&](int x, int y, const std::function<bool(uint32_t)>& wanted) {
        bool there = false;
        for (int attempt = 0; attempt < 3 && !there; attempt++) {
            there = moveMouse(x, y);
        }
        EXPECT_TRUE(there) << "the pointer never reached the tab";
        pushButton(SDL_BUTTON_LEFT, x, y);
        return facet_testing::windowPixelWhen(hostWindow, px, py, wanted, std::chrono::seconds(10));
    };
    shown = clickUntil(configurationX, configurationY, notBlue);
    EXPECT_FALSE(blue(shown)) << "with the program's threads, the click away: " << std::hex << shown;
    shown = clickUntil(debuggerX, debuggerY, blue);
    EXPECT_TRUE(blue(shown)) << "with the program's threads, the click back: " << std::hex << shown;
    shown = clickUntil(configurationX, configurationY, notBlue);
    EXPECT_FALSE(blue(shown)) << "with the program's threads, away again: " << std::hex << shown;
    ticking = false;
    vi.join();
}

TEST_F(EndToEndTest, HighColourWritesTheSameWordsAsStandard) {
    runFrame(ColorFormat::Standard);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const std::vector<uint16_t> standard = colorImage();
    app->end();
    app.reset();
    SDL_DestroyWindow(hostWindow);
    hostWindow = nullptr;
    std::fill(rdram.begin(), rdram.end(), 0);
    miInterrupt = 0;

    runFrame(ColorFormat::High);
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_TRUE(app->usesHDR);
    EXPECT_EQ(pixel(width / 2, height / 2), triangleColor);
    EXPECT_TRUE(colorImage() == standard) << "the two colour depths differ in RDRAM";
}

} // namespace
