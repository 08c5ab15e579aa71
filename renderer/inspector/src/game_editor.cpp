// The game editor's frame, its "Configuration" tab and the posting of what the tab changed.
#include "prism/inspector/game_editor.h"

#include "prism/inspector/debugger_panel.h"
#include "prism/inspector/editor_widgets.h"

#include <SDL_scancode.h>
#include <imgui.h>

#include <mutex>

namespace Prism {

// Draws one editor frame per inspect() call and posts what the user changed. While holding the
// slot's mutex, inspect() handles the free camera and right-click picking, then draws the popup
// and the tabs; the "Configuration" tab edits the context's configurations in place and returns
// change flags. Once the mutex is released, applyConfigurationChanges() uses those flags to copy
// configurations into the shared state. This variable holds 3 until that tab is first drawn, then
// the color format found there.
int32_t startupColorFormat = 3;

namespace {

using UC = UserConfiguration;

void heading(const char* text) {
    ImGui::NewLine();
    ImGui::Separator();
    EditorUi::textLine(text);
    ImGui::Separator();
}

// The combo index is cast straight to the enum, so the labels must be listed in enumerator order
// starting at 0: the second label always yields E(1). The field is written only when an entry was
// chosen.
template <typename E> bool enumCombo(const char* label, E& field, const std::vector<const char*>& items) {
    int value = static_cast<int>(field);
    if (EditorUi::combo(label, &value, items)) {
        field = static_cast<E>(value);
        return true;
    }
    return false;
}

// The options of "Antialiasing" the device supports, the current one shown selected.
bool antialiasingCombo(GameEditorContext& context, UC& user) {
    static const char* const labels[] = {"None", "MSAA 2X", "MSAA 4X", "MSAA 8X"};
    const int current = static_cast<int>(user.antialiasing);
    const char* preview = current >= 0 && current < 4 ? labels[current] : "";
    bool changed = false;
    // The whole combo is greyed out on devices without sample locations. The matching
    // endDisabled() below runs whether or not the list is open.
    EditorUi::beginDisabled(!context.device.sampleLocations);
    if (EditorUi::beginCombo("Antialiasing", preview)) {
        for (int i = 0; i < 4; i++) {
            const uint32_t samples = UC::sampleCountFromAntialiasing(static_cast<UC::Antialiasing>(i));
            // A single sample needs no device check, so that option stays available. Without the
            // sampleCountSupported callback, it is the only kind offered.
            const bool supported =
                samples == 1 || (context.device.sampleCountSupported && context.device.sampleCountSupported(samples));
            // The short circuit means an unsupported option is not drawn at all, instead of being
            // drawn disabled.
            if (supported && EditorUi::comboItem(labels[i], i == current)) {
                user.antialiasing = static_cast<UC::Antialiasing>(i);
                changed = true;
            }
        }
        EditorUi::endCombo();
    }
    EditorUi::endDisabled();
    return changed;
}

bool inputDouble(const char* label, double& value) {
    // A step of 0.0 makes ImGui leave out the plus and minus buttons.
    return ImGui::InputDouble(label, &value, 0.0, 0.0, "%.6f");
}

// The call-index popup of a right click: hovering an entry tints its call, choosing one selects
// it. Returns whether the "Debugger" tab must come to front.
bool drawCallIndicesPopup(DebuggerState& debugger, Workload& workload) {
    // The hovered call is cleared each frame and set again below only while the mouse is over an
    // entry, so the mark does not linger.
    debugger.hoveredFramebufferPair = 0;
    debugger.hoveredProjection = 0;
    debugger.hoveredCall = 0;
    // ImGui requires EndPopup() only after a successful BeginPopup(), so the closed case returns
    // early. It also drops the picked calls, which have no further use once the popup is gone.
    if (!ImGui::BeginPopup("##popupCallindices")) {
        debugger.callIndices.clear();
        return debugger.openSelection;
    }
    for (const CallIndex& index : debugger.callIndices) {
        // The popup can stay open over several frames while the workload changes. An index picked
        // earlier may no longer exist, and this check protects the nested subscripts below.
        if (!callIndexInWorkload(workload, index)) {
            continue;
        }
        const std::string label = callIndexLabel(workload, index);
        const bool clicked = EditorUi::selectable(label.c_str());
        // Refers to the selectable just drawn, so no other widget may be submitted in between. The
        // color is written into the workload itself.
        if (ImGui::IsItemHovered()) {
            workload.fbPairs[index.framebufferPair].projections[index.projection].drawCalls[index.call].highlightColor =
                DebuggerColors::get().hovered;
            debugger.hoveredFramebufferPair = index.framebufferPair;
            debugger.hoveredProjection = index.projection;
            debugger.hoveredCall = index.call;
        }
        // Choosing a call makes it the selection and resets the load operation and texture tile to
        // -1. The loop then stops, and EndPopup() still runs after it.
        if (clicked) {
            debugger.selectedFramebufferPair = index.framebufferPair;
            debugger.selectedProjection = index.projection;
            debugger.selectedCall = index.call;
            debugger.selectedLoadOperation = -1;
            debugger.selectedTextureTile = -1;
            debugger.openSelection = true;
            ImGui::CloseCurrentPopup();
            break;
        }
    }
    ImGui::EndPopup();
    return debugger.openSelection;
}

} // namespace

// The position is the timer index used by drawRenderTab() for rings, plots and average lines, so
// entries must be reordered together there.
const std::array<const char*, EditorTimers::count> EditorTimers::names = {
    "Present",
    "Renderer (CPU)",
    "Renderer (GPU)",
    "Matching",
    "Workload",
    "Display List (API)",
    "Display List (CPU)",
    "Update Screen (API)",
    "Update Screen (VI Changed)",
    "Update Screen (CPU)",
};

// Needs all three configurations and otherwise returns no changes. Edits take effect in the
// context's own objects at once; the returned flags tell applyConfigurationChanges() what to post.
ConfigurationChanges drawConfigurationTab(GameEditorContext& context) {
    ConfigurationChanges changes;
    if (context.userConfig == nullptr || context.emulatorConfig == nullptr || context.enhancementConfig == nullptr) {
        return changes;
    }
    UC& user = *context.userConfig;
    bool discard = false;
    bool userChanged = false;
    // The widget call is an argument and so runs before the flags are combined, which keeps it
    // drawn in every case. Changing "Resolution Mode" sets both flags, while changing "Filtering"
    // sets only userChanged.
    const auto track = [&](bool changed, bool discards) {
        userChanged |= changed;
        discard |= changed && discards;
    };

    heading("User Configuration (persistent)");
    track(enumCombo("Graphics API", user.graphicsAPI, {"D3D12", "Vulkan", "Metal", "Automatic"}), false);
    // Direct3D 12 is not built on this platform, like Metal.
    if (!UC::isGraphicsAPISupported(user.graphicsAPI) || user.graphicsAPI == UC::GraphicsAPI::D3D12) {
        EditorUi::textLine("This API is not available on this platform!");
    } else if (static_cast<int32_t>(UC::resolveGraphicsAPI(user.graphicsAPI)) != context.graphicsAPI) {
        EditorUi::textLine("You must restart the application for this change to be applied.");
    }
    track(enumCombo("Resolution Mode", user.resolution, {"Original", "Window Integer Scale", "Manual"}), true);
    // Tested after the combo, so the multiplier field appears in the same frame in which "Manual"
    // is chosen.
    if (user.resolution == UC::Resolution::Manual) {
        track(inputDouble("Resolution Multiplier", user.resolutionMultiplier), true);
    }
    // No range is enforced while typing; validate() runs on the user configuration before it is
    // posted.
    track(ImGui::InputInt("Downsample Multiplier", &user.downsampleMultiplier, 1, 100), false);
    track(antialiasingCombo(context, user), false);
    track(enumCombo("Filtering", user.filtering, {"Nearest", "Linear", "Pixel Scaling"}), false);
    track(enumCombo("Aspect Ratio Mode", user.aspectRatio, {"Original", "Expand", "Manual"}), true);
    if (user.aspectRatio == UC::AspectRatio::Manual) {
        track(inputDouble("Aspect Ratio", user.aspectTarget), true);
    }
    track(enumCombo("Extended GBI Aspect Ratio Mode", user.extAspectRatio, {"Original", "Expand", "Manual"}), false);
    if (user.extAspectRatio == UC::AspectRatio::Manual) {
        track(inputDouble("Extended GBI Aspect Ratio", user.extAspectTarget), false);
    }
    track(enumCombo("Upscale 2D Mode", user.upscale2D, {"Original", "Scaled Only", "All"}), false);
    track(enumCombo("Refresh Rate Mode", user.refreshRate, {"Original", "Display", "Manual"}), false);
    if (user.refreshRate == UC::RefreshRate::Manual) {
        track(ImGui::InputInt("Refresh Rate Target", &user.refreshRateTarget, 1, 100), false);
    }
    // Must come before the combo, so that the remembered format is the one from before any edit
    // here. If it was "Standard", choosing "High" shows the restart notice and going back removes
    // it.
    if (startupColorFormat == 3) {
        startupColorFormat = static_cast<int32_t>(user.internalColorFormat);
    }
    track(enumCombo("Color Format", user.internalColorFormat, {"Standard", "High", "Automatic"}), false);
    if (static_cast<int32_t>(user.internalColorFormat) != startupColorFormat) {
        EditorUi::textLine("You must restart the application for this change to be applied.");
    }
    // Handled without track() because the choice is also stored for immediate use. "Enabled" and
    // "Automatic" both store true; only "Disabled" stores false.
    if (enumCombo("Hardware Resolve", user.hardwareResolve, {"Disabled", "Enabled", "Automatic"})) {
        userChanged = true;
        if (context.hardwareResolve != nullptr) {
            context.hardwareResolve->store(user.hardwareResolve != UC::HardwareResolve::Disabled);
        }
    }
    track(EditorUi::checkbox("Three-Point Filtering", &user.threePointFiltering), false);
    track(EditorUi::checkbox("High Performance State", &user.idleWorkActive), false);
    changes.userChanged = userChanged;
    changes.discardFramebuffers = discard;

    EmulatorConfiguration& emulator = *context.emulatorConfig;
    heading("Emulator Configuration (not persistent)");
    EditorUi::textLine("Dither");
    ImGui::Indent();
    // The |= operator always evaluates its right side. With || the checkbox would vanish for a
    // frame once an earlier one had changed.
    changes.emulatorChanged |= EditorUi::checkbox("Post Blend Noise", &emulator.postBlendNoise);
    changes.emulatorChanged |= EditorUi::checkbox("Post Blend Noise Negative", &emulator.postBlendNoiseNegative);
    ImGui::Unindent();
    EditorUi::textLine("Framebuffer");
    ImGui::Indent();
    changes.emulatorChanged |= EditorUi::checkbox("Render to RAM", &emulator.renderToRAM);
    changes.emulatorChanged |= EditorUi::checkbox("Copy with GPU", &emulator.copyWithGPU);
    ImGui::Unindent();

    EnhancementConfiguration& enhancement = *context.enhancementConfig;
    heading("Enhancement Configuration (not persistent)");
    EditorUi::textLine("Framebuffer");
    ImGui::Indent();
    // Edits the context's copy without setting enhancementChanged, so toggling it alone does not
    // trigger a post.
    EditorUi::checkbox("Reinterpretation Fix ULS", &enhancement.reinterpretationFixULS);
    ImGui::Unindent();
    EditorUi::textLine("Presentation");
    ImGui::Indent();
    // The part after "##" is hidden and only makes the identity distinct. The index is stored
    // directly: 0 is "Console", 1 "Skip Buffering" and 2 "Present Early".
    changes.enhancementChanged |= EditorUi::combo("Mode##Presentation", &enhancement.presentationMode,
                                                  {"Console", "Skip Buffering", "Present Early"});
    changes.enhancementChanged |= EditorUi::checkbox("Remove Black Borders", &enhancement.removeBlackBorders);
    ImGui::Unindent();
    EditorUi::textLine("Rect");
    ImGui::Indent();
    changes.enhancementChanged |= EditorUi::checkbox("Fix LR with Scissor", &enhancement.fixRectLR);
    ImGui::Unindent();
    EditorUi::textLine("F3DEX");
    ImGui::Indent();
    EditorUi::checkbox("Force Branch", &enhancement.forceBranch);
    ImGui::Unindent();
    EditorUi::textLine("S2DEX");
    ImGui::Indent();
    EditorUi::checkbox("Fix Bilerp Mismatch", &enhancement.fixBilerpMismatch);
    EditorUi::checkbox("Framebuffer Fast Path", &enhancement.framebufferFastPath);
    ImGui::Unindent();
    EditorUi::textLine("Textures");
    ImGui::Indent();
    changes.enhancementChanged |= EditorUi::checkbox("Scale LOD", &enhancement.scaleLOD);
    ImGui::Unindent();
    return changes;
}

// The caller passes the sample count read before the tab was drawn, since the configuration has
// already been edited by now.
void applyConfigurationChanges(GameEditorContext& context, const ConfigurationChanges& changes,
                               uint32_t previousSampleCount) {
    if (context.userConfig == nullptr) {
        return;
    }
    // Compares counts rather than change flags, so going from 2 to 4 samples triggers the callback
    // while an unrelated edit does not.
    if (context.userConfig->msaaSampleCount() != previousSampleCount && context.updateMultisampling) {
        context.updateMultisampling();
    }
    if (changes.userChanged) {
        if (context.userConfigSavePending != nullptr) {
            *context.userConfigSavePending = true;
        }
        // Must precede the copy, so that the shared state receives the validated values.
        context.userConfig->validate();
        if (context.shared != nullptr) {
            // The configuration and its three flags are written under one lock, so a reader
            // holding the same mutex sees them change together.
            std::lock_guard lock(context.shared->configurationMutex);
            context.shared->userConfig = *context.userConfig;
            context.shared->userConfigChanged = true;
            context.shared->discardFramebuffers = changes.discardFramebuffers;
            context.shared->userConfigApplied = false;
        }
    }
    // The whole structure is copied, so it also carries along edits from checkboxes that set no
    // flag of their own.
    if (context.shared != nullptr && changes.enhancementChanged && context.enhancementConfig != nullptr) {
        std::lock_guard lock(context.shared->configurationMutex);
        context.shared->enhancementConfig = *context.enhancementConfig;
    }
    if (context.shared != nullptr && changes.emulatorChanged && context.emulatorConfig != nullptr) {
        std::lock_guard lock(context.shared->configurationMutex);
        context.shared->emulatorConfig = *context.emulatorConfig;
    }
}

void GameEditor::inspect(Workload& workload) {
    // An unset developerMode callback does not block the editor; a callback that returns false
    // does.
    if (context.slot == nullptr || (context.developerMode && !context.developerMode())) {
        return;
    }
    // Declared outside the locked block so the result survives until the lock is gone. It stays at
    // its defaults when the "Configuration" tab is not the open one.
    ConfigurationChanges changes;
    // Read before the tab can edit the configuration, as the later comparison needs the old count.
    const uint32_t previousSampleCount = context.userConfig != nullptr ? context.userConfig->msaaSampleCount() : 1;
    {
        // Keeps the inspector in place from the cast to endFrame(). Returning early releases it.
        std::unique_lock lock(context.slot->mutex);
        // Gives null when the slot is empty or holds another kind of inspector; then nothing is
        // drawn or posted.
        auto* frame = dynamic_cast<EditorFrame*>(context.slot->inspector.get());
        if (frame == nullptr) {
            return;
        }
        frame->newFrame();
        ImGuiIO& io = ImGui::GetIO();
        // A one-time signal: it turns the free camera off and is cleared here, so the camera can
        // be enabled again afterwards.
        if (context.inspectorOpened != nullptr && *context.inspectorOpened) {
            debugger.freeCamera.freeCameraEnabled = false;
            *context.inspectorOpened = false;
        }
        if (debugger.freeCamera.freeCameraEnabled) {
            FreeCameraInput input;
            input.mouseX = static_cast<int32_t>(io.MousePos.x);
            input.mouseY = static_cast<int32_t>(io.MousePos.y);
            input.displayWidth = static_cast<int32_t>(io.DisplaySize.x);
            input.displayHeight = static_cast<int32_t>(io.DisplaySize.y);
            input.guiWantsMouse = io.WantCaptureMouse;
            input.middleButtonDown = io.MouseDown[ImGuiMouseButton_Middle];
            input.leftControlDown = ImGui::IsKeyDown(SDL_SCANCODE_LCTRL);
            input.leftAltDown = ImGui::IsKeyDown(SDL_SCANCODE_LALT);
            updateFreeCamera(lastMousePosition, debugger.freeCamera, input);
        }
        // A click that ImGui wants for its own windows does not pick calls in the picture behind
        // them.
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Right) && !io.WantCaptureMouse && context.vi != nullptr &&
            context.pictureViewport) {
            float scaleX = 1.0f;
            float scaleY = 1.0f;
            bool removeBlackBorders =
                context.enhancementConfig != nullptr && context.enhancementConfig->removeBlackBorders;
            int32_t downsample = context.userConfig != nullptr ? context.userConfig->downsampleMultiplier : 1;
            if (context.shared != nullptr) {
                // This lock is taken while the slot's mutex is held. Code that needs both must
                // take them in the same order or risk a deadlock.
                std::lock_guard sharedLock(context.shared->configurationMutex);
                scaleX = context.shared->resolutionScale[0];
                scaleY = context.shared->resolutionScale[1];
                // The posted setting replaces the context's value, which serves only when there is
                // no shared state.
                removeBlackBorders = context.shared->enhancementConfig.removeBlackBorders;
            }
            const PictureViewport viewport =
                context.pictureViewport(*context.vi, scaleX, scaleY, downsample, removeBlackBorders);
            const VI::Size size = context.vi->fbSize();
            // Converts the mouse position from window coordinates to a point in the framebuffer,
            // the space in which calls are picked.
            const FramePoint point =
                framePointFromMouse(viewport, scaleX, scaleY, size.width, size.height, io.MousePos.x, io.MousePos.y);
            // ImGui derives a popup's identity from the current window, so opening it here matches
            // the BeginPopup() call below. Both must stay outside the "Game editor" window.
            if (pickDrawCalls(debugger, workload, point.x, point.y)) {
                ImGui::OpenPopup("##popupCallindices");
            }
        }
        // Runs each frame, clicked or not, because it also resets the hover state. It comes before
        // the tabs so that a choice can bring "Debugger" to the front in the same frame.
        const bool debuggerToFront = drawCallIndicesPopup(debugger, workload);

        if (ImGui::Begin("Game editor")) {
            if (ImGui::BeginTabBar("##tabs")) {
                if (EditorUi::tabItem("Configuration")) {
                    changes = drawConfigurationTab(context);
                    EditorUi::endTabItem();
                }
                if (EditorUi::tabItem("Textures")) {
                    drawTexturesTab(context);
                    EditorUi::endTabItem();
                }
                if (EditorUi::tabItem("Debugger", debuggerToFront)) {
                    DebuggerPanelOutput output;
                    drawDebuggerPanel(context, debugger, workload, output);
                    // The request is passed on only if a beginNewPreset callback is set.
                    if (output.modRequested && context.beginNewPreset) {
                        context.beginNewPreset(output.modKey);
                    }
                    EditorUi::endTabItem();
                }
                if (EditorUi::tabItem("Render")) {
                    drawRenderTab(context);
                    EditorUi::endTabItem();
                }
                ImGui::EndTabBar();
            }
        }
        // Must be called whatever Begin() returned, unlike EndTabBar() and endTabItem(), which
        // belong to a true result.
        ImGui::End();
        frame->endFrame();
    }
    if (context.paused != nullptr) {
        *context.paused = debugger.paused;
    }
    // The address and the flag are published as a pair, so both targets must be present. A
    // viewFramebuffer of -1 gives false, and 0 or more gives true.
    if (context.viewAddress != nullptr && context.viewFramebuffer != nullptr) {
        *context.viewAddress = debugger.viewAddress;
        *context.viewFramebuffer = debugger.viewFramebuffer >= 0;
    }
    // Called after the block above has released the slot's mutex, so the multisampling callback
    // does not run under it.
    applyConfigurationChanges(context, changes, previousSampleCount);
}

// Copies the view settings by value into the workload, so later edits in the panel reach it only
// through another call.
void GameEditor::copyDebuggerView(Workload& workload) {
    DebuggerView& view = workload.debuggerView;
    view.viewDepthBuffer = debugger.viewDepthBuffer;
    view.viewFramebufferIndex = debugger.viewFramebuffer;
    view.viewAddress = debugger.viewAddress;
    view.viewDrawCall = debugger.viewDrawCall;
    view.interpolationWeight = debugger.interpolationWeight;
    view.freeCamera = debugger.freeCamera;
}

} // namespace Prism
