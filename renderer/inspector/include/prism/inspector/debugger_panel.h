// The debugger panel's work that needs no GUI: the frame statistics with the draw-call tints, the
// selection a warning names, the free camera taken from a projection, the clamps of the view
// selection, and the VI register lines.
#pragma once

#include "prism/gpu/vi.h"
#include "prism/hle/workload.h"
#include "prism/inspector/combiner_text.h"
#include "prism/inspector/debugger_state.h"

#include <cstdint>
#include <vector>

namespace Prism {

// The tints of the debugger, packed from their RGBA floats.
struct DebuggerColors {
    uint32_t hovered;
    uint32_t neutral;
    uint32_t noNativeTile;
    uint32_t someNativeTiles;
    uint32_t allNativeTiles;

    static const DebuggerColors& get();
};

struct FrameStats {
    uint32_t drawCalls = 0;
    uint32_t triangles = 0;
    uint32_t framebufferPairs = 0;
    uint32_t rdramSynchronizations = 0;
};

// Counts the frame and rewrites every draw call's tint for the current tint mode ("View Native
// Samplers" wins over "View Transform Groups"); the call hovered in the call-index popup keeps its
// tint. Also sets `viewAddress` from the viewed pair. Indices into the workload's arrays are
// checked: a call whose tiles or group lie outside them counts as having none.
FrameStats applyStatisticsAndTints(DebuggerState& debugger, Workload& workload);

// Keeps the view selection inside the workload after it shrank: `viewFramebuffer` at most the
// last pair, `viewDrawCall` at most the draw-call count.
void clampViewSelection(DebuggerState& debugger, const Workload& workload);

// Selects what a clicked warning names; returns whether `openSelection` was set.
bool selectWarning(DebuggerState& debugger, const Workload& workload, const WorkloadWarning& warning);

// Sets the free camera from projection j of pair p (view, inverse view, projection, planes and
// field of view) and returns the field of view. A projection that does not exist, or whose
// transform lies outside the workload's lists, changes nothing and gives 0.
float cameraFromProjection(DebuggerState& debugger, const Workload& workload, uint32_t pairIndex,
                           uint32_t projectionIndex);

// When "Free Camera Enabled" is switched on: each pair's first perspective projection sets the
// camera, the last such pair deciding.
void cameraFromFrame(DebuggerState& debugger, const Workload& workload);

// The lines of the "VI" header.
std::vector<DescriptionLine> viRegisterLines(const VI& vi);

} // namespace Prism
