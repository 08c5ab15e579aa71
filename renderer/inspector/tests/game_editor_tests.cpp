// The game editor run whole, frame by frame, on a headless GUI context (built fonts, a fixed
// display, no back ends): input goes in through the GUI's IO record as the SDL back end would put
// it, and what the frame drew is read from the widget layer's recording. Dialogs are scripted
// through the shared dialog thread; the texture cache is a fake.
#include "prism/inspector/debugger_panel.h"
#include "prism/inspector/editor_widgets.h"
#include "prism/inspector/file_dialog.h"
#include "prism/inspector/game_editor.h"
#include "prism/inspector/preset_inventory_gui.h"

#include "dialogs/file_dialog.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

namespace Prism {
namespace {

namespace fs = std::filesystem;
using EditorUi::ItemKind;

// Stands in for the real inspector in the slot and also begins and ends the GUI frames. It owns
// the GUI context, so the IO record and the GUI calls of a test are valid just as long as this
// object lives.
class HeadlessInspector final : public InspectorInterface, public EditorFrame {
public:
    explicit HeadlessInspector(const char* layout) {
        // A new context becomes the current one if there is none yet, and GetIO below depends on
        // that. An earlier inspector must therefore be destroyed before the next is made.
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Without a file name the GUI neither reads nor writes a layout file, so one run cannot
        // change the window places of the next.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280.0f, 2400.0f);
        // The GUI needs a time step above zero. A fixed one keeps the frames independent of how
        // fast the test runs.
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        // Asking for the pixels builds the font atlas, which a rendering back end would otherwise
        // do and which NewFrame requires. The pixels themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        // The layout has to be loaded before the first frame, because a window takes its stored
        // place when it first appears.
        ImGui::LoadIniSettingsFromMemory(layout);
    }
    ~HeadlessInspector() override { ImGui::DestroyContext(context); }

    void newFrame() override {
        ImGui::NewFrame();
        // Counted after NewFrame, so the number tells how many frames were really begun.
        frames++;
    }
    void endFrame() override { ImGui::Render(); }
    void setIniPath(const fs::path&) override {}
    bool handleSdlEvent(const SDL_Event&) override { return false; }
    void draw(facet::RenderCommandList*) override {}

    ImGuiContext* context = nullptr;
    int frames = 0;
};

// Answers dialogs from a script; an exhausted script cancels.
class ScriptedDialog final : public dialogs::FileDialog {
public:
    std::optional<fs::path> open_file() override { return std::nullopt; }
    std::optional<fs::path> show(const dialogs::DialogRequest& request) override {
        std::lock_guard lock(mutex);
        // The request is recorded before the answer is looked up, so cancelled dialogs are counted
        // too: two files and a cancel make three requests.
        requests.push_back(request);
        // Once one dialog is shown with the flag down this stays false, so a test can check it a
        // single time at the end.
        flagRaised = flagRaised && Prism::FileDialog::isOpen();
        if (answers.empty()) {
            return std::nullopt;
        }
        fs::path answer = answers.front();
        answers.pop_front();
        // An empty path in the script is a cancel at a chosen point, with further answers still
        // possible after it.
        if (answer.empty()) {
            return std::nullopt;
        }
        return answer;
    }

    std::mutex mutex;
    std::deque<fs::path> answers; // an empty path cancels
    std::vector<dialogs::DialogRequest> requests;
    bool flagRaised = true; // the dialog-open flag was up at every dialog
};

// Answers from fields that the test sets and records the calls that change something. Setters with
// an empty body are accepted without a trace, so a test cannot tell whether they were called.
class FakeTextures final : public EditorTextureCache {
public:
    std::vector<fs::path> packPaths() override { return packs; }
    bool singleDirectory() override { return single; }
    uint32_t hashVersion() override { return version; }
    fs::path packDirectory() override { return directory; }
    uint32_t defaultShift() override { return 1; }
    uint32_t defaultOperation() override { return 1; }
    std::optional<EditorReplacementEntry> findReplacement(uint64_t hash) override {
        // The entry is found under its own hash alone, so a lookup for another texture reports no
        // replacement.
        if (entry && entry->hash == hash) {
            return entry;
        }
        return std::nullopt;
    }
    void loadPacks(const std::vector<fs::path>& paths) override { loads.push_back(paths); }
    void saveDatabase() override { saves++; }
    void removeUnusedEntries() override {}
    void unloadPacks() override {}
    void setDefaultShift(uint32_t) override {}
    void setDefaultOperation(uint32_t) override {}
    void setShift(uint64_t, uint32_t) override {}
    void setOperation(uint64_t, uint32_t) override {}
    void addReplacement(uint64_t hash, const std::string& path, uint32_t shift) override {
        added.push_back({hash, path, 0, shift});
    }
    bool tmemBytes(uint64_t hash, uint64_t, std::vector<uint8_t>& bytes) override {
        // Bytes are handed out for one hash. For another the vector stays untouched and the caller
        // has to go by the return value.
        if (hash != cachedHash) {
            return false;
        }
        bytes = tmem;
        return true;
    }
    Memory memory() override { return {}; }
    uint64_t averageStreamLoadMicroseconds() override { return 0; }
    bool isDumping() override { return dumping; }
    void setDumpFolder(const fs::path& folder) override {
        dumpFolders.push_back(folder);
        // An empty folder means stop, so a cancelled folder dialog passed on as an empty path
        // leaves dumping off.
        dumping = !folder.empty();
    }

    std::vector<fs::path> packs;
    // True stands for a pack loaded as a single directory, the kind whose properties can be
    // edited. The zip test sets it to false.
    bool single = true;
    // Replace works at 5. At 4 it asks for an upgrade of the database first.
    uint32_t version = 5;
    fs::path directory;
    std::optional<EditorReplacementEntry> entry;
    std::vector<std::vector<fs::path>> loads;
    int saves = 0;
    std::vector<EditorReplacementEntry> added;
    uint64_t cachedHash = 0;
    std::vector<uint8_t> tmem;
    bool dumping = false;
    std::vector<fs::path> dumpFolders;
};

// The window covers the 1280 x 2400 display, so the items a test clicks are in view without
// scrolling.
constexpr const char* wholeDisplay = "[Window][Game editor]\nPos=0,0\nSize=1280,2400\n";
// The window takes the last 100 x 100 pixels, from (1180, 2300) to (1280, 2400). The rest of the
// display is left to the picture, so the mouse there is not over the GUI.
constexpr const char* cornerOnly = "[Window][Game editor]\nPos=1180,2300\nSize=100,100\n";

// Wires a real editor to members of the fixture through its context. A test changes a member or
// the GUI's IO record, runs frames and then reads the members and the recording of the last frame.
// The helpers build on each other: pick and openTab use click, and click uses frame.
class GameEditorTest : public ::testing::Test {
protected:
    void SetUp() override { start(wholeDisplay); }
    // The dialog thread stops first, so that it cannot call the scripted dialog while the fixture
    // is taken apart. The editor goes before the inspector, which owns the GUI context.
    void TearDown() override {
        dialogs::stop_dialog_thread();
        dialogs::install_dialog(nullptr);
        editor.reset();
        slot.inspector.reset();
    }

    void start(const char* layout) {
        // A test may call start again for another layout. The old editor and its inspector go
        // first, so that the new inspector's context becomes the current one.
        editor.reset();
        slot.inspector.reset();
        auto headless = std::make_unique<HeadlessInspector>(layout);
        // The slot takes ownership in the next line, so this plain pointer is valid until
        // slot.inspector is reset or replaced.
        gui = headless.get();
        slot.inspector = std::move(headless);
        // Set before the editor is made, so that the restart text does not depend on what an
        // earlier test left in this global.
        startupColorFormat = 3;
        dialogs::install_dialog(&dialog);
        GameEditorContext context;
        context.slot = &slot;
        context.inspectorOpened = &opened;
        context.userConfig = &user;
        context.emulatorConfig = &emulator;
        context.enhancementConfig = &enhancement;
        context.shared = &shared;
        context.userConfigSavePending = &savePending;
        context.graphicsAPI = 1;
        context.hardwareResolve = &hardwareResolve;
        context.textures = &textures;
        context.vi = &vi;
        context.viewAddress = &viewAddress;
        context.viewFramebuffer = &viewFramebuffer;
        // Places the picture at the top left in 1280 x 960 whatever the VI says. A 320 x 240 frame
        // is then scaled by 4, which the picking test counts on.
        context.pictureViewport = [](const VI&, float, float, int32_t, bool) {
            return PictureViewport{0.0f, 0.0f, 1280.0f, 960.0f};
        };
        context.updateMultisampling = [this] {
            multisamplingCalls++;
            // Trying the lock tells whether the slot's mutex is free at the moment of the call. A
            // lock that was obtained is given back at once.
            const bool unlocked = slot.mutex.try_lock();
            if (unlocked) {
                slot.mutex.unlock();
            }
            multisamplingUnlocked = unlocked;
        };
        editor = std::make_unique<GameEditor>(context);
    }

    void frame() {
        // Clearing first means that a lookup finds items of this frame alone. An item that is no
        // longer drawn gives a null pointer and not its old place.
        recording.clear();
        editor->inspect(workload);
    }
    ImGuiIO& io() { return ImGui::GetIO(); }

    // The pointer leads into the recording, so it must be used before the next frame() clears
    // that. Null means that the last frame did not draw such an item.
    const EditorUi::DrawnItem* item(ItemKind kind, const std::string& label) { return recording.find(kind, label); }
    // Moves the mouse onto the item, presses and releases the left button.
    void click(ItemKind kind, const std::string& label) {
        frame();
        frame(); // tabs and new widgets have their place from the second frame on
        const EditorUi::DrawnItem* found = item(kind, label);
        // A failed assertion returns from this helper and not from the test, which goes on with
        // its next line.
        ASSERT_NE(found, nullptr) << label;
        io().MousePos = ImVec2((found->x0 + found->x1) / 2, (found->y0 + found->y1) / 2);
        // The move, the press and the release get a frame each, because the GUI derives hovering
        // and clicks from how the IO record differs between frames. The recording left for the
        // caller is that of the release frame.
        frame();
        io().MouseDown[0] = true;
        frame();
        io().MouseDown[0] = false;
        frame();
    }
    void openTab(const std::string& tab) { click(ItemKind::Tab, tab); }
    // The choices are drawn while the combo is open, so the first click has to come before the
    // second can find its item.
    void pick(ItemKind kind, const std::string& combo, const std::string& choice) {
        click(ItemKind::Combo, combo);
        click(ItemKind::ComboItem, choice);
    }

    InspectorSlot slot;
    HeadlessInspector* gui = nullptr;
    UserConfiguration user;
    EmulatorConfiguration emulator;
    EnhancementConfiguration enhancement;
    SharedResources shared;
    bool savePending = false;
    bool opened = false;
    uint32_t viewAddress = 0;
    bool viewFramebuffer = false;
    std::atomic<bool> hardwareResolve{true};
    FakeTextures textures;
    ScriptedDialog dialog;
    VI vi;
    Workload workload;
    EditorUi::Recording recording;
    std::unique_ptr<GameEditor> editor;
    int multisamplingCalls = 0;
    bool multisamplingUnlocked = false;
};

// --- Configuration ------------------------------------------------------------------------------

TEST_F(GameEditorTest, ResolutionChangesDiscardFramebuffersAndFilteringDoesNot) {
    struct Case {
        const char* combo;
        const char* choice;
        bool discard;
    } cases[] = {{"Filtering", "Linear", false}, {"Resolution Mode", "Manual", true}};
    for (const Case& c : cases) {
        shared.userConfigChanged = false;
        // Starts as the opposite of the expected value. For Filtering it begins true and must come
        // back false, which shows that the change assigns the flag in both directions.
        shared.discardFramebuffers = !c.discard;
        pick(ItemKind::Combo, c.combo, c.choice);
        EXPECT_TRUE(shared.userConfigChanged) << c.combo;
        EXPECT_EQ(shared.discardFramebuffers, c.discard) << c.combo;
        EXPECT_EQ(shared.userConfig, user) << c.combo;
        EXPECT_TRUE(savePending);
    }
    EXPECT_EQ(user.filtering, UserConfiguration::Filtering::Linear);
    EXPECT_EQ(user.resolution, UserConfiguration::Resolution::Manual);
}

TEST_F(GameEditorTest, ForceBranchWaitsForAFlaggedEnhancementChange) {
    // The checkbox changes the editor's own configuration at once, but the shared copy stays
    // behind until another enhancement control reports a change.
    click(ItemKind::Checkbox, "Force Branch");
    EXPECT_TRUE(enhancement.forceBranch);
    EXPECT_FALSE(shared.enhancementConfig.forceBranch) << "the unflagged checkbox posts nothing";
    click(ItemKind::Checkbox, "Scale LOD");
    // Scale LOD posts the whole enhancement configuration, so the earlier Force Branch travels
    // along with it.
    EXPECT_TRUE(shared.enhancementConfig.forceBranch);
    EXPECT_TRUE(shared.enhancementConfig.scaleLOD);
    EXPECT_FALSE(shared.userConfigChanged);
}

TEST_F(GameEditorTest, UnavailableApisShowTheirTextAndMetalBecomesAutomatic) {
    pick(ItemKind::Combo, "Graphics API", "D3D12");
    EXPECT_TRUE(recording.hasText("This API is not available on this platform!"));
    click(ItemKind::Combo, "Graphics API");
    frame();
    const EditorUi::DrawnItem* metal = item(ItemKind::ComboItem, "Metal");
    ASSERT_NE(metal, nullptr);
    io().MousePos = ImVec2((metal->x0 + metal->x1) / 2, (metal->y0 + metal->y1) / 2);
    frame();
    io().MouseDown[0] = true;
    frame();
    io().MouseDown[0] = false;
    frame(); // Metal is picked in this frame and validated after it
    // The recording shows the frame in which Metal was still chosen, while the configuration is
    // read after the validation that followed. That is why the text and the Automatic value appear
    // together here, and the text is gone one frame later.
    EXPECT_TRUE(recording.hasText("This API is not available on this platform!"));
    EXPECT_EQ(user.graphicsAPI, UserConfiguration::GraphicsAPI::Automatic);
    EXPECT_EQ(shared.userConfig.graphicsAPI, UserConfiguration::GraphicsAPI::Automatic);
    frame();
    EXPECT_FALSE(recording.hasText("This API is not available on this platform!"));
    EXPECT_FALSE(recording.hasText("You must restart the application for this change to be applied."))
        << "Automatic resolves to Vulkan, the API in use";
}

TEST_F(GameEditorTest, ANewSampleCountRebuildsMultisamplingAfterTheMutexIsReleased) {
    start(wholeDisplay);
    // The device supports every count, and custom sample locations.
    GameEditorContext context = editor->context;
    // The fixture's context names no device features, so a copy is changed and given to a new
    // editor.
    context.device.sampleLocations = true;
    context.device.sampleCountSupported = [](uint32_t) { return true; };
    editor = std::make_unique<GameEditor>(context);
    pick(ItemKind::Combo, "Antialiasing", "MSAA 4X");
    EXPECT_EQ(user.antialiasing, UserConfiguration::Antialiasing::MSAA4X);
    EXPECT_EQ(multisamplingCalls, 1);
    // The callback found the slot's mutex free, so the rebuild can take that mutex itself.
    EXPECT_TRUE(multisamplingUnlocked);
    EXPECT_TRUE(shared.userConfigChanged);
}

TEST_F(GameEditorTest, AntialiasingIsGreyedWithoutSampleLocations) {
    frame();
    const EditorUi::DrawnItem* combo = item(ItemKind::Combo, "Antialiasing");
    ASSERT_NE(combo, nullptr);
    // The context from start never sets sampleLocations, so the combo is drawn but cannot be used.
    EXPECT_TRUE(combo->disabled);
}

TEST_F(GameEditorTest, SettingColorFormatBackRemovesTheRestartText) {
    const std::string restart = "You must restart the application for this change to be applied.";
    pick(ItemKind::Combo, "Color Format", "High");
    EXPECT_TRUE(recording.hasText(restart));
    // Going back to the value of the start removes the text, so it depends on the difference from
    // the start and not on whether the combo was touched.
    pick(ItemKind::Combo, "Color Format", "Automatic");
    EXPECT_FALSE(recording.hasText(restart));
}

TEST_F(GameEditorTest, HardwareResolveReachesTheShaderLibraryAtOnce) {
    pick(ItemKind::Combo, "Hardware Resolve", "Disabled");
    // The flag is an atomic outside the configuration. It follows the combo within the same click,
    // without going through the shared copy.
    EXPECT_FALSE(hardwareResolve.load());
    pick(ItemKind::Combo, "Hardware Resolve", "Automatic");
    EXPECT_TRUE(hardwareResolve.load());
}

TEST_F(GameEditorTest, AClosedInspectorReturnsBeforeAnyGuiCall) {
    // The slot is emptied but the inspector stays alive in this variable, so the GUI context still
    // exists and its frame count can be read.
    std::unique_ptr<InspectorInterface> kept = std::move(slot.inspector);
    const int frameCount = ImGui::GetFrameCount();
    frame();
    EXPECT_EQ(ImGui::GetFrameCount(), frameCount);
    EXPECT_TRUE(recording.items.empty());
    // Handed back so that TearDown destroys the editor before the context. Left in the local
    // variable, the inspector would go first.
    slot.inspector = std::move(kept);
}

// --- Textures and Render ------------------------------------------------------------------------

TEST_F(GameEditorTest, LoadPacksCollectsUntilCancelledAndLoadsOnce) {
    openTab("Textures");
    // Two files and then a cancel: the editor keeps asking after each file, and the cancel ends
    // the collection.
    dialog.answers = {"/packs/A.prz", "/packs/B.prz", ""};
    click(ItemKind::Button, "Load packs");
    // Both files arrive in one load, not in one load per dialog.
    ASSERT_EQ(textures.loads.size(), 1u);
    EXPECT_EQ(textures.loads[0], (std::vector<fs::path>{"/packs/A.prz", "/packs/B.prz"}));
    ASSERT_EQ(dialog.requests.size(), 3u);
    ASSERT_EQ(dialog.requests[0].filters.size(), 1u);
    EXPECT_EQ(dialog.requests[0].filters[0].name, "PRZ Files");
    // The single extension prz becomes a lower-case and an upper-case pattern.
    EXPECT_EQ(dialog.requests[0].filters[0].patterns, (std::vector<std::string>{"*.prz", "*.PRZ"}));
    EXPECT_TRUE(dialog.flagRaised);
    EXPECT_FALSE(Prism::FileDialog::isOpen());

    dialog.answers = {""};
    click(ItemKind::Button, "Load packs");
    EXPECT_EQ(textures.loads.size(), 1u) << "a first cancel loads nothing";
}

TEST_F(GameEditorTest, ACancelledDumpFolderLeavesDumpingOffAndEmptiesTheHashes) {
    openTab("Textures");
    dialog.answers = {""};
    click(ItemKind::Button, "Start dumping textures");
    // The cancel still reaches the cache once, with an empty path, so the call itself is expected
    // and not its absence.
    ASSERT_EQ(textures.dumpFolders.size(), 1u);
    EXPECT_TRUE(textures.dumpFolders[0].empty());
    EXPECT_FALSE(textures.dumping);
    EXPECT_EQ(dialog.requests.at(0).kind, dialogs::DialogKind::Folder);
}

TEST_F(GameEditorTest, AZipPackGreysTheCombosAndCannotBeSaved) {
    textures.packs = {"/packs/A.prz"};
    // A pack is loaded but not as a single directory, which is how the editor sees a zip pack.
    textures.single = false;
    openTab("Textures");
    ASSERT_NE(item(ItemKind::Combo, "Default Shift"), nullptr);
    EXPECT_TRUE(item(ItemKind::Combo, "Default Shift")->disabled);
    EXPECT_TRUE(item(ItemKind::Combo, "Default Operation")->disabled);
    EXPECT_TRUE(recording.hasText("Properties can only be edited when loading a texture pack as a single directory."));
    EXPECT_EQ(item(ItemKind::Button, "Remove unused entries"), nullptr);
    EXPECT_NE(item(ItemKind::Button, "Unload textures"), nullptr);
    EXPECT_TRUE(item(ItemKind::Button, "Save directory")->disabled);
    // The click lands on a greyed button. The greying has to block the action too, not just change
    // the look.
    click(ItemKind::Button, "Save directory");
    EXPECT_EQ(textures.saves, 0) << "only a folder pack has a database to save";

    // With no pack the combos and the unload button are not drawn at all, while the save button
    // stays and is greyed.
    textures.packs.clear();
    frame();
    EXPECT_EQ(item(ItemKind::Combo, "Default Shift"), nullptr);
    EXPECT_EQ(item(ItemKind::Button, "Unload textures"), nullptr);
    EXPECT_TRUE(item(ItemKind::Button, "Save directory")->disabled) << "no pack at all";
}

TEST_F(GameEditorTest, RenderTabShowsInfiniteRatesAndNoRhiRateWithoutDisplayTiming) {
    ProfilingTimer empty(120);
    GameEditorContext context = editor->context;
    // Each ring points at the same timer without samples, so the averages shown are 0.
    context.timers.rings.fill(&empty);
    editor = std::make_unique<GameEditor>(context);
    openTab("Render");
    // An average of 0 ms gives a rate of one divided by zero, which is printed as inf.
    EXPECT_TRUE(recording.hasText("Average Present (OS): 0.000000ms (inf FPS)"));
    EXPECT_TRUE(recording.hasText("Graphics API: Vulkan"));
    // The RHI line is left out when no display timing is given, while the OS line is still there.
    EXPECT_EQ(recording.findPrefix(ItemKind::Text, "Display Refresh Rate (RHI)"), nullptr);
    EXPECT_NE(recording.findPrefix(ItemKind::Text, "Display Refresh Rate (OS)"), nullptr);
}

// --- Debugger panel -----------------------------------------------------------------------------

// Two pairs; pair 1 has one perspective projection whose calls 0 to 2 are rectangles' neighbours.
void addCalls(Workload& w, uint32_t pairs, uint32_t projectionType, uint32_t calls) {
    w.fbPairs.resize(pairs);
    w.fbPairCount = pairs;
    w.drawCallCount = 0;
    for (uint32_t p = 0; p < pairs; p++) {
        FramebufferPair& pair = w.fbPairs[p];
        pair.projections.resize(1);
        pair.projectionCount = 1;
        pair.projections[0].type = static_cast<int32_t>(projectionType);
        pair.projections[0].drawCalls.resize(calls);
        pair.projections[0].drawCallCount = calls;
        // Each pair gets the same number of calls, so two pairs of three calls make a
        // drawCallCount of 6.
        w.drawCallCount += calls;
    }
}

TEST_F(GameEditorTest, PauseButtonAndF4InOneFrameFlipOnce) {
    addCalls(workload, 1, Projection::Rectangle, 1);
    openTab("Debugger");
    const EditorUi::DrawnItem* pause = item(ItemKind::Button, "Pause (F4)");
    ASSERT_NE(pause, nullptr);
    io().MousePos = ImVec2((pause->x0 + pause->x1) / 2, (pause->y0 + pause->y1) / 2);
    frame();
    io().MouseDown[0] = true;
    frame();
    // The button fires on release, so the key goes down in this same frame and both ask for a
    // flip. Flipping twice would end unpaused.
    io().MouseDown[0] = false;
    io().KeysDown[SDL_SCANCODE_F4] = true;
    frame();
    io().KeysDown[SDL_SCANCODE_F4] = false;
    EXPECT_TRUE(editor->debugger.paused);
    frame();
    EXPECT_NE(item(ItemKind::Button, "Resume (F4)"), nullptr);
    // The frame before saw the key up, so this counts as a new press. A key held down across both
    // frames would not.
    io().KeysDown[SDL_SCANCODE_F4] = true;
    frame();
    io().KeysDown[SDL_SCANCODE_F4] = false;
    EXPECT_FALSE(editor->debugger.paused);
}

// The viewed pair's colour (or depth) address reaches the screen update after the frame, and
// switching the view off clears the flag.
TEST_F(GameEditorTest, ViewedFramebufferIsHandedToThePresentAfterTheFrame) {
    addCalls(workload, 2, Projection::Rectangle, 1);
    workload.fbPairs[0].colorImage.address = 0x1000;
    workload.fbPairs[1].colorImage.address = 0x2000;
    workload.fbPairs[1].depthAddress = 0x3000;
    openTab("Debugger");
    // Pair 1 is viewed, so its colour address 0x2000 is expected first and its depth address
    // 0x3000 once the depth buffer is chosen.
    editor->debugger.viewFramebuffer = 1;
    frame();
    EXPECT_TRUE(viewFramebuffer);
    EXPECT_EQ(viewAddress, 0x2000u);
    editor->debugger.viewDepthBuffer = true;
    frame();
    EXPECT_EQ(viewAddress, 0x3000u);
    // -1 means that no pair is viewed. The flag must go down again, or the present would keep
    // showing the old address.
    editor->debugger.viewFramebuffer = -1;
    frame();
    EXPECT_FALSE(viewFramebuffer);
}

TEST_F(GameEditorTest, OpenSelectionOpensExactlyThePathToTheCall) {
    addCalls(workload, 2, Projection::Rectangle, 3);
    openTab("Debugger");
    // The selection is written directly into the state, and openSelection then asks the panel to
    // open the headers that lead to it.
    editor->debugger.selectedFramebufferPair = 1;
    editor->debugger.selectedProjection = 0;
    editor->debugger.selectedCall = 2;
    editor->debugger.openSelection = true;
    frame();
    frame(); // headers forced open last frame show their contents now
    EXPECT_FALSE(editor->debugger.openSelection) << "the panel clears the request";
    // A header that was not drawn counts as closed. Both pairs have a Rectangle #0, but the one in
    // pair 0 stays hidden under its closed header.
    const auto open = [&](const std::string& label) {
        for (const EditorUi::DrawnItem& i : recording.items) {
            if (i.kind == ItemKind::Header && i.label == label) {
                return i.open;
            }
        }
        return false;
    };
    EXPECT_FALSE(open("Framebuffers #0"));
    EXPECT_TRUE(open("Framebuffers #1"));
    EXPECT_TRUE(open("Rectangle #0"));
    int openCalls = 0;
    for (const EditorUi::DrawnItem& i : recording.items) {
        // rfind from position 0 matches at the very start, so this is a test for the prefix.
        if (i.kind == ItemKind::Header && i.label.rfind("Call #", 0) == 0 && i.open) {
            openCalls++;
            EXPECT_EQ(i.label, "Call #2");
        }
    }
    EXPECT_EQ(openCalls, 1);
    // This text belongs to the contents of a call, so finding it shows that the open header really
    // drew what is under it.
    EXPECT_TRUE(recording.hasText("Dsdx: 0 (0.000000)"));
}

TEST_F(GameEditorTest, CallContentsPrintStepsAndDumpTmem) {
    addCalls(workload, 1, Projection::Rectangle, 1);
    DrawCall& call = workload.fbPairs[0].projections[0].drawCalls[0];
    // The 16-bit value is sign-extended to -1, which prints as 4294967295 when unsigned. As a step
    // it counts in 1/1024, and -1 / 1024 is -0.000977.
    call.rectDsdx = 0xFFFF; // -1
    call.tileIndex = 0;
    call.tileCount = 1;
    workload.drawData.callTiles.resize(1);
    workload.drawData.callTiles[0].hash = 0x1F;
    // The same hash as the call's tile, so the fake cache has bytes for it to dump.
    textures.cachedHash = 0x1F;
    textures.tmem = {1, 2, 3, 250};
    editor->debugger.openSelection = true;
    openTab("Debugger");
    // Opening the tab has already drawn the panel, which clears the request, so it is raised again
    // for the frames below.
    editor->debugger.openSelection = true;
    frame();
    frame();
    EXPECT_TRUE(recording.hasText("Dsdx: 4294967295 (-0.000977)"));
    click(ItemKind::TreeNode, "Texture tile #0:");
    EXPECT_TRUE(recording.hasText("Hash: 0x000000000000001f"));
    ASSERT_NE(item(ItemKind::Button, "Copy hash"), nullptr);
    click(ItemKind::Button, "Copy hash");
    // The clipboard gets the 16 hex digits without the 0x that the panel shows in front of them.
    EXPECT_STREQ(ImGui::GetClipboardText(), "000000000000001f");

    const fs::path folder = fs::temp_directory_path() / "game_editor_tests_tmem";
    fs::create_directories(folder);
    dialog.answers = {folder / "tile.bin"};
    click(ItemKind::Button, "Dump TMEM");
    std::ifstream dumped(folder / "tile.bin", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(dumped)), std::istreambuf_iterator<char>());
    // The file holds the raw bytes and nothing else. 250 needs the cast because a char may be
    // signed.
    EXPECT_EQ(bytes, (std::vector<char>{1, 2, 3, static_cast<char>(250)}));
    EXPECT_EQ(dialog.requests.back().kind, dialogs::DialogKind::SaveFile);
    EXPECT_EQ(dialog.requests.back().filters.at(0).patterns, (std::vector<std::string>{"*.bin", "*.BIN"}));

    // A dump that cannot be written names its path.
    dialog.answers = {folder / "missing" / "tile.bin"};
    // The folder "missing" does not exist, so the file cannot be created. The message goes to
    // stderr, which is captured around the click.
    testing::internal::CaptureStderr();
    click(ItemKind::Button, "Dump TMEM");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find((folder / "missing" / "tile.bin").string()), std::string::npos) << errors;
    fs::remove_all(folder);
}

TEST_F(GameEditorTest, ReplaceAsksForAFolderPackOfANewDatabase) {
    addCalls(workload, 1, Projection::Rectangle, 1);
    DrawCall& call = workload.fbPairs[0].projections[0].drawCalls[0];
    call.tileCount = 1;
    workload.drawData.callTiles.resize(1);
    workload.drawData.callTiles[0].hash = 0x1F;
    const fs::path pack = fs::temp_directory_path() / "game_editor_tests_pack";
    fs::create_directories(pack / "sub");
    // The path written to the database is taken relative to this directory, so the chosen file has
    // to lie below it.
    textures.directory = pack;
    openTab("Debugger");
    editor->debugger.openSelection = true;
    frame();
    frame();
    click(ItemKind::TreeNode, "Texture tile #0:");

    textures.version = 4;
    click(ItemKind::Button, "Replace");
    EXPECT_TRUE(recording.hasText("The texture database must be upgraded before being able to do manual replacements "
                                  "(use the texture hasher tool)."));
    // The version is checked before the dialog is asked for, so nobody picks a file in vain.
    EXPECT_TRUE(dialog.requests.empty());
    click(ItemKind::Button, "Close");

    textures.version = 5;
    dialog.answers = {pack / "sub" / "a.png"};
    click(ItemKind::Button, "Replace");
    ASSERT_EQ(dialog.requests.size(), 1u);
    EXPECT_EQ(dialog.requests[0].filters.at(0).name, "Image Files");
    ASSERT_EQ(textures.added.size(), 1u);
    // The pack directory is cut off, and the subfolder stays in the name.
    EXPECT_EQ(textures.added[0].path, "sub/a.png");
    EXPECT_EQ(textures.added[0].shift, 0u) << "an unfiltered call hints no shift";

    // Next to the pack directory and not in it, so no relative name inside the pack exists for
    // this file.
    dialog.answers = {pack.parent_path() / "elsewhere.png"};
    click(ItemKind::Button, "Replace");
    frame();
    EXPECT_TRUE(recording.hasText("The texture must be relative to the current texture pack's directory."));
    EXPECT_EQ(textures.added.size(), 1u) << "a file outside the pack is refused";
    fs::remove_all(pack);
}

TEST_F(GameEditorTest, S2DCommandsTintTheirCallsAndOpenTheirTexturePanel) {
    addCalls(workload, 2, Projection::Rectangle, 4);
    // Calls 1 and 2 of pair 1; a command of no pair; one that runs past its projection's calls.
    workload.s2dCommands = {{1, 0, 1, 2, 0x2A}, {7, 0, 0, 1, 0x3B}, {0, 0, 3, 9, 0x4C}};
    const uint32_t h = DebuggerColors::get().hovered;
    const auto tints = [&](uint32_t pair) {
        std::vector<uint32_t> colors;
        for (const DrawCall& call : workload.fbPairs[pair].projections[0].drawCalls) {
            colors.push_back(call.highlightColor);
        }
        return colors;
    };
    const auto hover = [&](const std::string& label) {
        const EditorUi::DrawnItem* header = item(ItemKind::Header, label);
        ASSERT_NE(header, nullptr) << label;
        io().MousePos = ImVec2((header->x0 + header->x1) / 2, (header->y0 + header->y1) / 2);
        // Two frames run after the move, so the tints that are read belong to a header that was
        // already under the mouse one frame earlier.
        frame();
        frame();
    };
    openTab("Debugger");
    hover("S2D Commands");
    // Hovering the parent header tints the calls of the whole list. The command with 9 calls stops
    // at the end of its projection and tints call 3.
    EXPECT_EQ(tints(0), (std::vector<uint32_t>{0, 0, 0, h}));
    EXPECT_EQ(tints(1), (std::vector<uint32_t>{0, h, h, 0}));

    click(ItemKind::Header, "S2D Commands");
    hover("Command #0");
    EXPECT_EQ(tints(0), (std::vector<uint32_t>{0, 0, 0, 0})) << "only the hovered command's calls";
    EXPECT_EQ(tints(1), (std::vector<uint32_t>{0, h, h, 0}));

    click(ItemKind::Header, "Command #0");
    EXPECT_TRUE(recording.hasText("Hash: 0x000000000000002a"));
    const fs::path pack = fs::temp_directory_path() / "game_editor_tests_s2d";
    // This directory is never created. The relative name comes from the paths alone, so no file
    // has to exist.
    textures.directory = pack;
    dialog.answers = {pack / "bg.png"};
    click(ItemKind::Button, "Replace");
    ASSERT_EQ(textures.added.size(), 1u);
    EXPECT_EQ(textures.added[0].hash, 0x2Au);
    EXPECT_EQ(textures.added[0].path, "bg.png");
    EXPECT_EQ(textures.added[0].shift, 2u) << "an S2D texture hints the automatic shift";

    // An empty list removes the header itself, not just the commands under it.
    workload.s2dCommands.clear();
    frame();
    EXPECT_EQ(item(ItemKind::Header, "S2D Commands"), nullptr);
}

TEST(PackRelativePath, OnlyPathsInsideThePack) {
    const fs::path pack = "/packs/mine";
    EXPECT_EQ(packRelativePath(pack, "/packs/mine/sub/a.png"), fs::path("sub/a.png"));
    EXPECT_EQ(packRelativePath(pack, "/packs/mine/a.png"), fs::path("a.png"));
    EXPECT_TRUE(packRelativePath(pack, "/packs/other/a.png").empty());
    // The dots are resolved before the comparison: this path is /packs/other/a.png, although its
    // text begins with the pack's.
    EXPECT_TRUE(packRelativePath(pack, "/packs/mine/../other/a.png").empty());
    // The pack directory itself is not a file inside it, so the answer is empty as well.
    EXPECT_TRUE(packRelativePath(pack, "/packs/mine").empty());
    // Either answer is accepted for a relative path, as long as it does not climb out of the pack.
    // The empty case is tested first, since an empty path has no first part to read.
    EXPECT_TRUE(packRelativePath(pack, "relative/a.png").empty() ||
                packRelativePath(pack, "relative/a.png").begin()->string() != "..");
}

TEST(ModKey, KeepsTileCopyHashesAndLeavesEmptySlotsZero) {
    Workload w;
    w.drawData.callTiles.resize(3);
    w.drawData.callTiles[0].hash = 0xAA;
    w.drawData.callTiles[1].hash = 0;
    w.drawData.callTiles[2].hash = 0xCC;
    // A tile made by a tile copy keeps its hash in the key like the others.
    w.drawData.callTiles[2].tileCopyUsed = 1;
    DrawCall call;
    call.tileIndex = 0;
    call.tileCount = 3;
    call.ccL = 1;
    call.ccH = 2;
    call.omL = 3;
    call.omH = 4;
    call.geometryMode = 5;
    const DrawCallKey key = modKeyFromCall(call, w);
    EXPECT_EQ(key.tmemHashes[0], 0xAAu);
    EXPECT_EQ(key.tmemHashes[1], 0u);
    EXPECT_EQ(key.tmemHashes[2], 0xCCu);
    // The call has three tiles, so slot 3 is never filled and has to be zero. A leftover value
    // there would make equal calls give different keys.
    EXPECT_EQ(key.tmemHashes[3], 0u);
    EXPECT_EQ(key.combineL, 1u);
    EXPECT_EQ(key.geometryMode, 5u);
}

// --- Picking and the free camera through the frame ----------------------------------------------

TEST_F(GameEditorTest, ARightClickOnTheTriangleListsItAndChoosingItOpensTheDebugger) {
    start(cornerOnly);
    vi.status = 0x3;
    // The H range from 108 to 748 is 640 wide, and the xScale of 0x200 / 0x400 halves it to these
    // 320 pixels.
    vi.width = 320;
    vi.hStart = 0x006C02EC;
    vi.vStart = 0x002501FF;
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    addCalls(workload, 1, Projection::Triangle, 16);
    // The other 15 calls have no triangles, so call 15 is the one that can be hit. Its high index
    // also shows that the pick returns the right call and not simply the first.
    workload.fbPairs[0].projections[0].drawCalls[15].triangleCount = 1;
    workload.fbPairs[0].projections[0].drawCalls[15].rawVertexStart = 0;
    // One triangle around frame pixel (160, 120) at depth 0.5.
    workload.drawData.triPosFloats = {100, 60, 0.5f, 1, 220, 60, 0.5f, 1, 160, 200, 0.5f, 1};
    // Divided by the scale of 4 this is (160, 120). At y = 120 the triangle reaches from about x =
    // 126 to x = 194, so the point is inside.
    io().MousePos = ImVec2(640.0f, 480.0f); // the frame's centre in a 1280 x 960 picture
    frame();
    // Button 1 is the right one. It gets a frame down and a frame up, after a frame in which the
    // mouse was already in place.
    io().MouseDown[1] = true;
    frame();
    io().MouseDown[1] = false;
    frame();
    const std::string label = "Framebuffers #0 - Triangle #0 - Call #15";
    ASSERT_NE(item(ItemKind::Selectable, label), nullptr);
    click(ItemKind::Selectable, label);
    // The choice asks for the Debugger tab, so one more frame runs before the tab and the closed
    // popup are checked.
    frame();
    EXPECT_EQ(editor->debugger.selectedCall, 15u);
    const EditorUi::DrawnItem* tab = item(ItemKind::Tab, "Debugger");
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->open) << "the Debugger tab came to front";
    EXPECT_EQ(item(ItemKind::Selectable, label), nullptr) << "the popup closed";
}

TEST_F(GameEditorTest, TheFreeCameraFollowsAMiddleDragOutsideTheWindowOnly) {
    start(cornerOnly);
    FreeCameraBlock& camera = editor->debugger.freeCamera;
    camera.freeCameraEnabled = true;
    camera.cameraInverseView = float4x4::identity();
    io().MousePos = ImVec2(0.0f, 100.0f);
    // This frame stores the starting position with the button up. The drag below is measured from
    // it: 1280 pixels, the full width.
    frame();
    io().MouseDown[2] = true;
    io().KeysDown[SDL_SCANCODE_LCTRL] = true;
    io().MousePos = ImVec2(1280.0f, 100.0f); // a full-width drag with Left Control: a dolly
    frame();
    EXPECT_NEAR(camera.cameraView[3][2], 199.8f, 1e-3f);
    // A drag that starts over the window belongs to the GUI: nothing moves, the position follows.
    io().MouseDown[2] = false;
    // Inside the corner window, which begins at (1180, 2300). A frame with the button up comes
    // first, so the press that follows starts a new drag over the window.
    io().MousePos = ImVec2(1200.0f, 2350.0f);
    frame();
    io().MouseDown[2] = true;
    frame();
    io().MousePos = ImVec2(1250.0f, 2390.0f);
    frame();
    EXPECT_TRUE(io().WantCaptureMouse);
    // The same value as after the first drag, so the second one did not reach the camera.
    EXPECT_NEAR(camera.cameraView[3][2], 199.8f, 1e-3f);
    // The position is followed even while the GUI has the mouse. Otherwise the next drag over the
    // picture would begin with a jump from an old place.
    EXPECT_EQ(editor->lastMousePosition.x, 1250);
    EXPECT_EQ(editor->lastMousePosition.y, 2390);
    io().MouseDown[2] = false;
    io().KeysDown[SDL_SCANCODE_LCTRL] = false;
}

TEST_F(GameEditorTest, OpeningTheInspectorSwitchesTheFreeCameraOff) {
    editor->debugger.freeCamera.freeCameraEnabled = true;
    // The flag is a one-time signal: the editor acts on it in the next frame and lowers it, so the
    // free camera can be switched on again afterwards.
    opened = true;
    frame();
    EXPECT_FALSE(editor->debugger.freeCamera.freeCameraEnabled);
    EXPECT_FALSE(opened);
}

// --- Presets ------------------------------------------------------------------------------------

TEST(PresetInventoryGui, StartingAPresetOpensAndFocusesTheCollapsedLibraryWindow) {
    // No fixture and no stored layout here: the GUI context lives as long as this variable, and
    // the windows start at their default places.
    HeadlessInspector gui("");
    PresetInventory inventory;
    const auto frame = [&](const std::function<void()>& body) {
        gui.newFrame();
        body();
        gui.endFrame();
    };
    bool collapsed = false;
    bool focused = false;
    // Collapsed and focused are asked between Begin and End, since they refer to the window being
    // built. End follows even when the window is collapsed, as the GUI requires.
    const auto windows = [&] {
        ImGui::Begin(inventory.windowTitle);
        collapsed = ImGui::IsWindowCollapsed();
        focused = ImGui::IsWindowFocused();
        ImGui::End();
        ImGui::Begin("Other"); // made last, so it takes the focus
        ImGui::End();
    };
    frame([&] {
        // Applies to the next Begin alone, which is that of the library window, so the window
        // "Other" stays open.
        ImGui::SetNextWindowCollapsed(true);
        windows();
    });
    frame(windows);
    EXPECT_TRUE(collapsed);
    EXPECT_FALSE(focused);
    frame([&] {
        windows();
        // Called after both windows were drawn, so the values read in this frame are still the old
        // ones. The effect is checked in the frame after it.
        beginNewPresetInGui(inventory, DrawCallKey());
    });
    EXPECT_TRUE(inventory.newPresetRequested);
    frame(windows);
    EXPECT_FALSE(collapsed);
    EXPECT_TRUE(focused);
}

} // namespace
} // namespace Prism
