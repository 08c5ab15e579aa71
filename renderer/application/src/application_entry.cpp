// The entry points the renderer context calls after set-up: graphics tasks, screen updates,
// posted settings, full screen, the sample count, and the developer keys and toggles.
#include "prism/application/application.h"
#include "prism/inspector/file_dialog.h"

#include "prism/application/state_gpu_sync.h"

#include "application_screen_queues.h"
#include "switches.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace Prism {

namespace {

// A register the host did not supply reads as zero.
uint32_t readRegister(const uint32_t* reg) {
    return reg != nullptr ? *reg : 0u;
}

// A failed exchange reloads expected, and the loop negates the fresh value, so a change made by
// another thread in between is flipped, not overwritten.
void flip(std::atomic<bool>& flag) {
    bool expected = flag.load();
    while (!flag.compare_exchange_weak(expected, !expected)) {
    }
}

// The bit is ORed in so that interrupts already pending survive, and the register is written
// before checkInterrupts runs so that the callback finds the bit set.
void raiseInterrupt(const Application::Core& core, uint32_t bit) {
    if (core.MI_INTR_REG != nullptr) {
        *core.MI_INTR_REG |= bit;
    }
    if (core.checkInterrupts != nullptr) {
        core.checkInterrupts();
    }
}

// Whether the GUI answers the event: input and window changes, not the program's own events.
bool guiInput(const SDL_Event& event) {
    switch (event.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_WINDOWEVENT: return true;
    default: return false;
    }
}

// Separate bits, so both can be pending together: 0x20 | 0x01 gives 0x21.
constexpr uint32_t dpInterrupt = 0x20;
constexpr uint32_t spInterrupt = 0x01;

} // namespace

// Takes one snapshot of the video registers. The masks drop bits outside the fields that are used:
// an origin of 0x80123456 becomes 0x123456, and a width of 0x1140 becomes 0x140.
VI Application::readVI(const Core& core) {
    VI vi;
    vi.status = readRegister(core.VI_STATUS_REG);
    vi.origin = readRegister(core.VI_ORIGIN_REG) & 0xFFFFFFu;
    vi.width = readRegister(core.VI_WIDTH_REG) & 0xFFFu;
    vi.intr = readRegister(core.VI_INTR_REG) & 0x3FFu;
    vi.vCurrent = readRegister(core.VI_V_CURRENT_REG) & 0x3FFu;
    vi.burst = readRegister(core.VI_BURST_REG);
    vi.vSync = readRegister(core.VI_V_SYNC_REG) & 0x3FFu;
    vi.hSync = readRegister(core.VI_H_SYNC_REG);
    vi.leap = readRegister(core.VI_LEAP_REG);
    vi.hStart = readRegister(core.VI_H_START_REG);
    vi.vStart = readRegister(core.VI_V_START_REG);
    vi.vBurst = readRegister(core.VI_V_BURST_REG);
    vi.xScale = readRegister(core.VI_X_SCALE_REG);
    vi.yScale = readRegister(core.VI_Y_SCALE_REG);
    return vi;
}

// Handles two kinds of list: with hle set, a display list starting at start; otherwise a raw RDP
// list between start and end. It also finishes a pending save of the configuration.
void Application::processDisplayLists(uint8_t*, uint32_t start, uint32_t end, bool hle) {
    // Lists are read from the State's RDRAM, bounded by the size the application was given.
    if (screenUpdater != nullptr && screenUpdater->paused) {
        // While paused the list is dropped, but its interrupts are still raised, so a game waiting
        // for them does not hang.
        raiseInterrupt(core, dpInterrupt);
        if (hle) {
            raiseInterrupt(core, spInterrupt);
        }
    } else if (state != nullptr && interpreter != nullptr) {
        if (hle) {
            frameTimer.logAndRestart();
            // A null start skips the list, yet the interrupt below is raised all the same, so the
            // game still sees its task end.
            if (DisplayList* first = state->displayListStart(start)) {
                interpreter->processDisplayLists(start, first);
            }
            raiseInterrupt(core, spInterrupt);
        } else if (start < rdramSize) {
            auto* first = reinterpret_cast<DisplayList*>(state->RDRAM + start);
            DisplayList* last = nullptr;
            // An end of zero leaves last null, which hands the interpreter a list without an end.
            // Any other end is clamped to the RDRAM size: with 0x800000 bytes, an end of 0x900000
            // becomes 0x800000. An end at or before start runs nothing.
            if (end != 0) {
                last = reinterpret_cast<DisplayList*>(state->RDRAM + (end < rdramSize ? end : rdramSize));
            }
            if (last == nullptr || last > first) {
                interpreter->processRDPLists(start, first, last);
            }
        }
    }

    // A save waits until userConfigApplied is set again after updateUserConfig cleared it; until
    // then the request stays pending and is tested at the next list. The mutex is held only for
    // reading the flag, not during the save.
    if (saveRequested && sharedResources != nullptr) {
        bool applied = false;
        {
            std::lock_guard lock(sharedResources->shared.configurationMutex);
            applied = sharedResources->shared.userConfigApplied;
        }
        if (applied) {
            saveConfiguration();
            saveRequested = false;
        }
    }
}

void Application::updateScreen() {
    // The switch is looked at once, and not before presentQueue exists: toggleInspector returns
    // early without a queue, so checking sooner would use up the one attempt.
    if (presentQueue != nullptr && !inspectorChecked) {
        inspectorChecked = true;
        if (platform::switch_set(ApplicationSwitches::inspector)) {
            // Forced for this run only: the saved configuration keeps the user's own choice.
            developerModeForced = true;
            toggleInspector(0);
            std::fprintf(stderr, "[jtn][inspector] auto-opened (developer mode forced)\n");
        }
    }
    if (appWindow != nullptr) {
        appWindow->installSdlEventFilter();
    }
    screenTimer.logAndRestart();
    if (screenUpdater != nullptr) {
        // Kept in a member because the game editor's context holds a pointer to editorVI.
        editorVI = readVI(core);
        // While paused the replay runs the editor itself.
        if (screenUpdater->placeholderShown && !screenUpdater->paused) {
            answerInspectorInput();
        }
        // False marks the regular update; the presentEarly callback built in setupGpu passes true.
        screenUpdater->updateScreen(editorVI, false);
    }
}

// Pays off one owed inspector frame per screen update. The loop takes one from the counter without
// going below zero, and owed keeps the value from before: a count of 3 is stored as 2 and inspect
// runs, while a count of 0 changes nothing.
void Application::answerInspectorInput() {
    uint32_t owed = inspectorFramesOwed.load();
    while (owed > 0 && !inspectorFramesOwed.compare_exchange_weak(owed, owed - 1)) {
    }
    if (owed > 0 && state != nullptr) {
        state->inspect();
    }
}

// Lets updateScreen draw the inspector frames owed to input when no game is running to produce
// them.
void Application::setPlaceholderShown(bool shown) {
    if (screenUpdater != nullptr) {
        screenUpdater->placeholderShown = shown;
    }
}

// The number is the key's distance from F1: 0 opens or closes the inspector, 1 flips
// ubershader-only drawing, 2 flips the RDRAM view and 3 the texture cache debug flag. Other values
// do nothing.
void Application::toggleInspector(uint32_t which) {
    switch (which) {
    case 0: {
        if (!developerModeEnabled()) {
            std::fprintf(stdout, "Inspector is not available: developer mode is not enabled in the configuration.\n");
            std::fflush(stdout);
            return;
        }
        if (presentQueue == nullptr) {
            return; // nowhere to draw it yet
        }
        InspectorSlot& slot = presentQueue->inspectorSlot;
        // Held through both creation and destruction, because the presenter is given this same
        // slot. A caller must not already hold the mutex.
        std::lock_guard lock(slot.mutex);
        std::unique_ptr<InspectorInterface>& inspector = slot.inspector;
        if (inspector != nullptr) {
            inspector.reset();
        } else if (inspectorFactory) {
            inspector = inspectorFactory(device.get(), swapChain.get(), resolvedGraphicsAPI,
                                         appWindow != nullptr ? appWindow->eventWindow() : nullptr);
            if (inspector != nullptr) {
                if (!userPaths.isEmpty()) {
                    inspector->setIniPath(userPaths.imguiPath);
                }
                inspectorOpened = true;
                inspectorFramesOwed = inspectorInputFrames; // its first frames, with no game running
            }
        }
        break;
    }
    case 1:
        if (workloadQueue != nullptr) {
            flip(workloadQueue->ubershadersOnly);
        }
        break;
    case 2:
        if (presentQueue != nullptr) {
            flip(presentQueue->showRDRAM);
        }
        break;
    case 3: textureCacheDebugToggle = !textureCacheDebugToggle; break;
    default: break;
    }
}

// Posts a copy of the settings under the configuration mutex. Clearing userConfigApplied is what
// makes a requested save in processDisplayLists wait. Before setupGpu has made the shared
// resources this does nothing; postConfiguration sends the settings later.
void Application::updateUserConfig(bool discardFramebuffers) {
    if (sharedResources == nullptr) {
        return;
    }
    SharedResources& shared = sharedResources->shared;
    std::lock_guard lock(shared.configurationMutex);
    shared.userConfig = userConfig;
    shared.userConfigChanged = true;
    shared.discardFramebuffers = discardFramebuffers;
    shared.userConfigApplied = false;
}

// Copies only the values; no changed or applied flag is raised for them.
void Application::updateEnhancementConfig() {
    if (sharedResources == nullptr) {
        return;
    }
    SharedResources& shared = sharedResources->shared;
    std::lock_guard lock(shared.configurationMutex);
    shared.enhancementConfig = enhancementConfig;
}

void Application::setFullScreen(bool enable) {
    if (appWindow != nullptr) {
        appWindow->setFullScreen(enable);
    }
}

// Waits for the newest workload and present ids first, then for the lock of each queue. None of
// the pointers is tested, so it may run only once setupGpu has created the queues.
void Application::waitForQueuesIdle() {
    workloadQueue->waitForWorkloadId(state->workloadIdCounter);
    presentQueue->waitForPresentId(state->presentId);
    workloadQueue->waitForWorkloadLock();
    presentQueue->waitForPresentLock();
}

// Rebuilds everything that depends on the sample settings. The order matters: the queues go idle,
// pending shader compilation is dropped, and only then are the shaders and targets replaced, so no
// thread is left using an object being destroyed.
void Application::updateMultisampling() {
    if (device == nullptr || state == nullptr || !device->getCapabilities().sampleLocations) {
        return;
    }
    waitForQueuesIdle();
    rasterShaderCache->discardPendingAndWait();
    rasterShaderCache->resetShaders();

    // Rendering always uses one sample; the records are rebuilt for the settings all the same.
    multisampling = Multisampling{};
    shaderLibrary->setupMultisamplingShaders(renderInterface.get(), device.get(), multisampling.toRender());
    rasterShaderCache->setup(device.get(), renderInterface->getCapabilities().shaderFormat, shaderLibrary.get(),
                             multisampling);
    {
        SharedResources& shared = sharedResources->shared;
        // Both mutexes are held together, the framebuffer list first. The backend discards its
        // targets before destroyAll frees what they may refer to.
        std::lock_guard listLock(shared.framebufferListMutex);
        std::lock_guard targetLock(shared.renderTargetMutex);
        workloadBackend->discardTargets();
        sharedResources->storageCache.reset();
        sharedResources->renderTargetManager.destroyAll();
        sharedResources->renderTargetManager.setMultisampling(multisampling);
    }
    // The State's own targets live outside SharedResources, so the two mutexes above do not cover
    // them.
    stateGpu->storageCache.reset();
    stateGpu->renderTargets.destroyAll();
    stateGpu->renderTargets.setMultisampling(multisampling);
    // Ubershader pipelines are rebuilt by the cache's setup; waiting here means that drawing
    // resumes with them ready.
    if (RasterShaderUber* uber = rasterShaderCache->getUberShader()) {
        uber->waitForPipelineCreation();
    }
}

bool Application::developerModeEnabled() {
    return userConfig.developerMode || developerModeForced;
}

InspectorInterface* Application::currentInspector() {
    if (presentQueue == nullptr) {
        return nullptr;
    }
    std::lock_guard lock(presentQueue->inspectorSlot.mutex);
    return presentQueue->inspectorSlot.inspector.get();
}

bool Application::sdlEventFilter(const SDL_Event& event) {
    // A file dialog blocks the display-list thread under the slot's mutex: leave the mutex alone.
    if (developerModeEnabled() && presentQueue != nullptr && state != nullptr && !FileDialog::isOpen()) {
        InspectorSlot& slot = presentQueue->inspectorSlot;
        // The guard ends with this block, before the key handling below, because toggleInspector
        // locks the same mutex for F1.
        std::lock_guard lock(slot.mutex);
        if (slot.inspector != nullptr) {
            // The GUI answers in the frames after the event, and a click or a new window takes
            // several; without a game running the screen updates build them.
            if (guiInput(event)) {
                inspectorFramesOwed = inspectorInputFrames;
            }
            if (slot.inspector->handleSdlEvent(event)) {
                return true;
            }
        }
    }
    if (event.type != SDL_KEYDOWN) {
        return false;
    }
    const SDL_Scancode scancode = event.key.keysym.scancode;
    // The four function keys have consecutive scancodes, so F3 gives 2. They count as handled even
    // when F1 is ignored because of an open dialog.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F4) {
        // The inspector toggle takes the slot's mutex, which an open dialog's frame holds.
        if (scancode != SDL_SCANCODE_F1 || !FileDialog::isOpen()) {
            toggleInspector(static_cast<uint32_t>(scancode - SDL_SCANCODE_F1));
        }
        return true;
    }
    return false;
}

// The same keys arriving as Win32 messages: a key-down with wParam 0x72 gives 0x72 - 0x70 = 2, the
// RDRAM view.
bool Application::windowMessageFilter(uint32_t message, uint64_t wParam, int64_t) {
    constexpr uint32_t keyDown = 0x100;
    constexpr uint64_t keyF1 = 0x70;
    constexpr uint64_t keyF4 = 0x73;
    if (message == keyDown && wParam >= keyF1 && wParam <= keyF4) {
        toggleInspector(static_cast<uint32_t>(wParam - keyF1));
        return true;
    }
    return false;
}

} // namespace Prism
