// The record the inspector's debugging tools share (the debugger panel, draw-call picking and its
// popup, the free camera), and the free camera's drag update.
// Matrices are row-major on row vectors: p' = p x M, translation in the last row.
#pragma once

#include "prism/math_types.h"

#include <cstdint>
#include <vector>

namespace Prism {

// The free camera: copied as one block into every workload the State closes, whose workload
// thread then draws the frame's perspective projections through it instead of the game's.
struct FreeCameraBlock {
    bool freeCameraEnabled = false;
    uint32_t reserved = 0;                      // travels with the block
    float4x4 cameraView = float4x4::identity(); // world to view
    float4x4 cameraInverseView;                 // the camera's placement in the world
    float4x4 cameraProjection;
    float cameraNear = 1.0f;
    float cameraFar = 1000.0f;
    float cameraFov = 0.75f; // vertical, radians
};

struct CallIndex {
    uint32_t framebufferPair = 0;
    uint32_t projection = 0;
    uint32_t call = 0;

    bool operator==(const CallIndex& o) const {
        return framebufferPair == o.framebufferPair && projection == o.projection && call == o.call;
    }
};

struct DebuggerState {
    int32_t selectedLoadOperation = -1;
    int32_t selectedTextureTile = -1;
    uint32_t selectedFramebufferPair = 0;
    uint32_t selectedProjection = 0;
    uint32_t selectedCall = 0;
    uint32_t hoveredFramebufferPair = 0;
    uint32_t hoveredProjection = 0;
    uint32_t hoveredCall = 0;
    bool openSelection = false;         // open the selection in the panel, "Debugger" to front
    std::vector<CallIndex> callIndices; // entries of the call-index popup
    bool paused = false;
    bool viewDepthBuffer = false;
    int32_t viewFramebuffer = -1;
    uint32_t viewAddress = 0;
    int32_t viewDrawCall = -1;
    float interpolationWeight = 1.0f;
    FreeCameraBlock freeCamera;
    bool viewTransformGroups = false;
    bool viewNativeSamplers = false;
};

// The mouse position of the previous free-camera update; the last two words stay 0.
struct MousePosition {
    int32_t x = 0;
    int32_t y = 0;
    int32_t reserved[2] = {};
};

// What the GUI reports of the mouse and the modifier keys in this frame.
struct FreeCameraInput {
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    int32_t displayWidth = 0;
    int32_t displayHeight = 0;
    bool guiWantsMouse = false;
    bool middleButtonDown = false;
    bool leftControlDown = false; // dolly
    bool leftAltDown = false;     // turn
};

// One update of the free camera, once a GUI frame while it is enabled: a middle-button drag pans
// (no modifier), dollies (Left Control, also with Left Alt) or turns (Left Alt) the camera by the
// drag's share of the display. The last mouse position follows the mouse in every call, so a drag
// never starts with a jump. A turn is skipped while the camera block or its result cannot be
// inverted (before the panel first fills the block).
void updateFreeCamera(MousePosition& lastMousePosition, FreeCameraBlock& camera, const FreeCameraInput& input);

} // namespace Prism
