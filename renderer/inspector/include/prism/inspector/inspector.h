// The renderer's developer inspector: a Dear ImGui context with its SDL and Vulkan back ends,
// drawn over the game picture and the UI through the renderer's device and swap chain. The GUI is
// built between newFrame and endFrame on the display-list thread, drawn on the present thread and
// fed input on the window thread; the present queue's inspector slot serialises all three, and the
// inspector's frame lock keeps the draw data whole while a frame is rebuilt. The GUI library's
// context is process-wide, so at most one inspector exists at a time.
#pragma once

#include "prism/inspector/editor_frame.h"
#include "prism/workload/inspector_slot.h"

#include "facet/render_interface.h"

#include <cfloat>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

struct SDL_Window;

namespace Prism {

class Inspector final : public InspectorInterface, public EditorFrame {
public:
    // The graphics API in the renderer's numbering: 0 Direct3D 12, 1 Vulkan; any other value sets
    // up no renderer back end (and so does a Direct3D 12 build, which this platform lacks).
    enum GraphicsAPI : int32_t { D3D12 = 0, Vulkan = 1 };

    // Sets the GUI up over the device and swap chain (neither owned; both outlive the inspector)
    // and, when given, the SDL window. Stops the program when the GUI library's headers and
    // library disagree. A Vulkan set-up failure is printed and leaves the inspector without a
    // renderer back end. Call with the present queue's inspector slot locked.
    Inspector(facet::RenderDevice* device, facet::RenderSwapChain* swapChain, int32_t graphicsAPI, SDL_Window* window);
    // Waits for nothing itself: the present thread releases the slot only after the GPU finished
    // the last present that drew this inspector.
    ~Inspector() override;
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    // The GUI's layout is kept in this file: read before the first frame, written through the
    // crash-safe writer (its folder made first) when the GUI asks for it and when the inspector
    // goes. Only a regular file is read or replaced. Without a call it is "imgui.ini" in the
    // working folder, as the GUI library's default.
    void setIniPath(const std::filesystem::path& path) override;
    // Locks the frame lock until endFrame and starts a GUI frame and a debug-drawing frame.
    void newFrame() override;
    // Finishes the GUI frame into draw data, ends the debug-drawing frame and unlocks.
    void endFrame() override;
    // Records the last finished frame into the list's bound framebuffer; nothing before the
    // first frame or without a renderer back end.
    void draw(facet::RenderCommandList* list) override;
    // Passes the event to the SDL back end; true (consumed) only for mouse events while the GUI
    // wants the mouse and key events while it wants the keyboard.
    bool handleSdlEvent(const SDL_Event& event) override;

    // Frames recorded by draw, for tests.
    uint32_t framesDrawn() const { return drawnFrames; }
    // The result callback of the Vulkan back end: prints every non-zero result.
    static void reportVulkanResult(int32_t result);

private:
    struct VulkanBackend;

    bool setupVulkan();
    void trackPointer(const SDL_Event& event);
    void loadLayout();
    void saveLayout();

    facet::RenderDevice* device;
    facet::RenderSwapChain* swapChain;
    int32_t graphicsAPI;
    SDL_Window* sdlWindow;
    std::mutex frameMutex;
    std::unique_ptr<VulkanBackend> vulkan;
    bool sdlBackend = false;
    uint32_t drawnFrames = 0;
    std::filesystem::path iniPath = "imgui.ini";
    bool layoutLoaded = false;     // by the first frame; the layout is saved at the end only then
    bool layoutSaveFailed = false; // said once
    // The pointer as the window's own mouse events place it. The SDL back end reads the pointer's
    // global position, which SDL's X11 driver answers from a cache it refreshes only now and
    // then; each frame takes the events' position instead.
    bool pointerSeen = false;
    bool pointerInside = false;
    float pointerX = 0.0f;
    float pointerY = 0.0f;
    // A press where the pointer was not in the last frame waits one frame: the GUI takes a click
    // only on the item it saw under the pointer in the frame before, and with the pointer moved
    // and pressed between two frames the click fell on nothing (the tab under it lit up, the old
    // tab stayed open). The frame between shows the pointer at the press with the buttons up.
    uint8_t waitingButton = 0; // the waiting press's button; 0 when none waits
    bool pressDue = false;     // its frame between has begun
    float framePointerX = -FLT_MAX;
    float framePointerY = -FLT_MAX;
};

} // namespace Prism
