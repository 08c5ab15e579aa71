// The inspector's GUI context, platform back end, frame cycle and input.
#include "prism/inspector/inspector.h"

#include "prism/inspector/debug_draw.h"

#include "inspector_vulkan.h"

#include "platform/files.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

#include <cfloat>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace Prism {

Inspector::Inspector(facet::RenderDevice* device, facet::RenderSwapChain* swapChain, int32_t graphicsAPI,
                     SDL_Window* window)
    : device(device), swapChain(swapChain), graphicsAPI(graphicsAPI), sdlWindow(window) {
    // Headers and library of one version and layout, or the library stops the program.
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // The layout file is read and written here: the library's own opens would wait on a named
    // pipe in its place for good and cut the file short on a full disk.
    ImGui::GetIO().IniFilename = nullptr;
    // No plot library is built, so its context has nothing to hold.
    ImGui::StyleColorsDark();
    if (sdlWindow != nullptr) {
        sdlBackend = ImGui_ImplSDL2_InitForVulkan(sdlWindow);
    }
    if (graphicsAPI == Vulkan) {
        vulkan = std::make_unique<VulkanBackend>();
        if (!vulkan->setup(device, swapChain)) {
            vulkan.reset();
        }
    }
}

Inspector::~Inspector() {
    vulkan.reset();
    if (sdlBackend) {
        ImGui_ImplSDL2_Shutdown();
    }
    if (layoutLoaded) {
        saveLayout();
    }
    ImGui::DestroyContext();
}

void Inspector::setIniPath(const std::filesystem::path& path) {
    iniPath = path;
}

void Inspector::loadLayout() {
    if (iniPath.empty()) {
        return;
    }
    std::ifstream in = platform::open_input_file_with_backup(iniPath, std::ios::binary);
    if (!in.is_open()) {
        return; // none yet, or something other than a file in its place
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ImGui::LoadIniSettingsFromMemory(text.data(), text.size());
}

void Inspector::saveLayout() {
    if (iniPath.empty()) {
        return;
    }
    std::size_t size = 0;
    const char* text = ImGui::SaveIniSettingsToMemory(&size);
    std::error_code ec;
    if (iniPath.has_parent_path()) {
        std::filesystem::create_directories(iniPath.parent_path(), ec);
    }
    bool written = false;
    {
        platform::OutputFile out = platform::open_output_file_with_backup(iniPath, std::ios::binary);
        if (out.is_open()) {
            out.write(text, static_cast<std::streamsize>(size));
            out.flush();
            written = out.good();
            out.close();
            written = written && !out.fail();
        }
    }
    if (written && platform::finalize_output_file_with_backup(iniPath)) {
        return;
    }
    platform::discard_output_file(iniPath);
    if (!layoutSaveFailed) {
        layoutSaveFailed = true;
        const std::string kind = platform::obstacle_kind(iniPath);
        std::fprintf(stderr, "The inspector's layout could not be saved to \"%s\"%s.\n",
                     platform::path_text(iniPath).c_str(),
                     kind.empty() ? "" : (" (" + kind + " is in its place)").c_str());
    }
}

void Inspector::newFrame() {
    frameMutex.lock();
    ImGuiIO& io = ImGui::GetIO();
    if (sdlBackend) {
        bool holdButtons = false;
        if (waitingButton != 0 && pressDue) {
            // The back end takes only the button from a press; the pointer is set below.
            SDL_Event press{};
            press.button.type = SDL_MOUSEBUTTONDOWN;
            press.button.button = waitingButton;
            press.button.state = SDL_PRESSED;
            ImGui_ImplSDL2_ProcessEvent(&press);
            waitingButton = 0;
        } else if (waitingButton != 0) {
            pressDue = true;
            holdButtons = true;
        }
        ImGui_ImplSDL2_NewFrame();
        if (pointerSeen) {
            io.MousePos = pointerInside ? ImVec2(pointerX, pointerY) : ImVec2(-FLT_MAX, -FLT_MAX);
        }
        if (holdButtons) {
            for (bool& down : io.MouseDown) {
                down = false;
            }
        }
        framePointerX = io.MousePos.x;
        framePointerY = io.MousePos.y;
    } else {
        // Without a platform back end the picture's size and a steady clock stand in.
        io.DisplaySize = ImVec2(static_cast<float>(swapChain != nullptr ? swapChain->getWidth() : 0),
                                static_cast<float>(swapChain != nullptr ? swapChain->getHeight() : 0));
        io.DeltaTime = 1.0f / 60.0f;
    }
    if (vulkan != nullptr) {
        vulkan->newFrame();
    } else if (!io.Fonts->IsBuilt()) {
        // No renderer back end builds the font atlas; the frame still needs one.
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    if (!layoutLoaded) {
        loadLayout(); // where the library would, before its first frame
        layoutLoaded = true;
    }
    ImGui::NewFrame();
    if (io.WantSaveIniSettings) {
        saveLayout();
        io.WantSaveIniSettings = false;
    }
    currentDebugDrawContext->newFrame();
}

void Inspector::endFrame() {
    ImGui::Render();
    currentDebugDrawContext->endFrame();
    frameMutex.unlock();
}

void Inspector::draw(facet::RenderCommandList* list) {
    std::lock_guard lock(frameMutex);
    ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr || vulkan == nullptr || list == nullptr) {
        return;
    }
    if (vulkan->record(data, list)) {
        drawnFrames++;
    }
}

bool Inspector::handleSdlEvent(const SDL_Event& event) {
    if (!sdlBackend) {
        return false; // without an SDL window there is no back end to take the event
    }
    trackPointer(event);
    bool processed = false;
    if (event.type == SDL_MOUSEBUTTONDOWN && waitingButton == 0 && event.button.button != 0 &&
        (static_cast<float>(event.button.x) != framePointerX || static_cast<float>(event.button.y) != framePointerY)) {
        waitingButton = event.button.button;
        pressDue = false;
        processed = true;
    } else {
        processed = ImGui_ImplSDL2_ProcessEvent(&event);
    }
    // This back end reads the mouse position and releases by polling, so it calls motion and
    // button-up events unprocessed: they still belong to the GUI when it has the mouse.
    if (event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONUP) {
        processed = true;
    }
    if (!processed) {
        return false;
    }
    const ImGuiIO& io = ImGui::GetIO();
    switch (event.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: return io.WantCaptureMouse;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return io.WantCaptureKeyboard;
    default: return false;
    }
}

void Inspector::trackPointer(const SDL_Event& event) {
    const uint32_t windowId = sdlWindow != nullptr ? SDL_GetWindowID(sdlWindow) : 0;
    const auto place = [&](uint32_t eventWindow, int32_t x, int32_t y) {
        if (eventWindow == windowId) {
            pointerSeen = pointerInside = true;
            pointerX = static_cast<float>(x);
            pointerY = static_cast<float>(y);
        }
    };
    if (event.type == SDL_MOUSEMOTION) {
        place(event.motion.windowID, event.motion.x, event.motion.y);
    } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
        place(event.button.windowID, event.button.x, event.button.y);
    } else if (event.type == SDL_WINDOWEVENT && event.window.windowID == windowId &&
               event.window.event == SDL_WINDOWEVENT_LEAVE) {
        pointerInside = false;
    }
}

void Inspector::reportVulkanResult(int32_t result) {
    if (result != 0) {
        std::fprintf(stderr, "ImGui Vulkan Backend failed with error code 0x%X.\n", static_cast<unsigned>(result));
    }
}

} // namespace Prism
