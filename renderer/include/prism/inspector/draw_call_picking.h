// Draw-call picking: the draw calls of a workload that cover one pixel of the game picture,
// nearest first, for the call-index popup; and the labels that name framebuffer pairs,
// projections and calls in the popup and the debugger panel.
#pragma once

#include "prism/inspector/debugger_state.h"

#include <cstdint>
#include <string>

namespace Prism {

struct Workload;

// The game picture's viewport in the window, in window pixels.
struct PictureViewport {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

struct FramePoint {
    float x = 0.0f;
    float y = 0.0f;
};

// Maps a mouse position in the window to frame pixels of a W x H frame shown in `viewport`,
// with the resolution scale's x/y ratio applied to the horizontal axis. A position on the black
// border maps outside the frame.
FramePoint framePointFromMouse(const PictureViewport& viewport, float scaleX, float scaleY, uint32_t frameWidth,
                               uint32_t frameHeight, float mouseX, float mouseY);

// Lists in `callIndices` every draw call of the workload that covers the point, nearest first and
// each once: rectangle calls by their place in the frame (later calls first), triangles by their
// depth interpolated at the point (only depths within 0..1 count). Returns true when anything was
// hit, and the popup is then to be opened; a miss leaves the list as it was. Indices into the
// workload's vertex arrays are checked, so a call whose vertices lie outside them is skipped.
bool pickDrawCalls(DebuggerState& debugger, const Workload& workload, float x, float y);

// True when pair, projection and call all exist in the workload.
bool callIndexInWorkload(const Workload& workload, const CallIndex& index);

// "Framebuffers #<pair>".
std::string framebufferPairLabel(uint32_t pairIndex);
// "<type name> #<projection>", the type name of that projection ("Unknown" when it is none of
// the four, or does not exist).
std::string projectionLabel(const Workload& workload, uint32_t pairIndex, uint32_t projectionIndex);
// "Framebuffers #0 - Perspective #2 - Call #15".
std::string callIndexLabel(const Workload& workload, const CallIndex& index);

} // namespace Prism
