// The "Debugger" tab: the control desk of the debugger state, the frame statistics, the VI
// registers and the workload's lists, and the tree of framebuffer pairs, projections and draw
// calls with what each call recorded. Every index taken from the workload is checked before use.
#include "prism/gpu/color_helpers.h"
#include "prism/inspector/combiner_text.h"
#include "prism/inspector/debugger_panel.h"
#include "prism/inspector/editor_widgets.h"
#include "prism/inspector/file_dialog.h"
#include "prism/inspector/game_editor.h"

#include "platform/files.h"

#include <SDL_scancode.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace Prism {
namespace {

using EditorUi::text;
using EditorUi::textLine;

// The index is taken as 64 bits, so callers can pass sums that would wrap in 32 bits. The
// comparison is strict, which makes an empty list reject index 0 as well.
template <typename T> bool has(const std::vector<T>& list, uint64_t index) {
    return index < list.size();
}

// Each line is indented from the current position and brought back right after it is drawn, so
// nesting comes from the line's own level and nothing carries over to the next one.
void indentedLines(const std::vector<DescriptionLine>& lines) {
    for (const DescriptionLine& line : lines) {
        const float width = ImGui::GetStyle().IndentSpacing * static_cast<float>(line.indent);
        // ImGui reads an indent width of zero as "use the default spacing", so a line at level 0
        // must skip both calls or it would move one full step to the right. The same test guards
        // both calls, which keeps them paired.
        if (width > 0.0f) {
            ImGui::Indent(width);
        }
        textLine(line.text);
        if (width > 0.0f) {
            ImGui::Unindent(width);
        }
    }
}

// Prints the matrix as stored, with the first index choosing the printed row and the second the
// column.
void matrixLines(const char* label, const float4x4& m) {
    textLine(label);
    ImGui::Indent();
    for (int r = 0; r < 4; r++) {
        text("%f %f %f %f", m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]);
    }
    ImGui::Unindent();
}

// Prints one matrix group as raw numbers. An index outside the group list prints nothing, so
// callers can draw their label first and leave the space below it empty.
void groupLine(const DrawData& d, uint64_t groupIndex) {
    if (!has(d.transformGroups, groupIndex)) {
        return;
    }
    const MatrixGroup& g = d.transformGroups[groupIndex];
    text("0x%08X (POS %u ROT %u SCA %u SKEW %u PERSP %u VERT %u TC %u TILE %u LOOKAT %u ORDER %u ASPECT %u EDIT %u)",
         g.matrixId, g.position, g.rotation, g.scale, g.skew, g.perspective, g.vertices, g.texcoords, g.tile, g.lookAt,
         g.ordering, g.aspect, g.editable);
}

void nameLine(const char* label, const std::string& name) {
    textLine(label);
    ImGui::SameLine();
    textLine(name);
}

// Shared by the load operations and the texture tiles of a call, so a change here shows in both
// places.
void tileLines(const LoadTile& t) {
    nameLine("Addressing S", textureAddressingName(t.cms));
    nameLine("Addressing T", textureAddressingName(t.cmt));
    text("Mask S %u", t.masks);
    text("Mask T %u", t.maskt);
    text("Shift S %u", t.shifts);
    text("Shift T %u", t.shiftt);
    // Corner coordinates are stored in quarter steps. The raw number comes first and the scaled
    // one in brackets, so a stored 124 reads "124 (31.00)".
    text("Upper left S %u (%0.2f)", t.uls, t.uls * 0.25f);
    text("Upper left T %u (%0.2f)", t.ult, t.ult * 0.25f);
    text("Lower right S %u (%0.2f)", t.lrs, t.lrs * 0.25f);
    text("Lower right T %u (%0.2f)", t.lrt, t.lrt * 0.25f);
    nameLine("Color format:", imageFormatName(t.fmt));
    nameLine("Pixel size:", pixelSizeName(t.siz));
    text("Line %u", t.line);
    text("TMEM %u", t.tmem);
    text("Palette %u", t.palette);
}

// Returns true only if the file opened, took every byte and closed without error. Any failure is
// reported on stderr, with the reason from the open call when there is one.
bool writeBytes(const std::filesystem::path& path, const void* bytes, size_t size) {
    std::string problem;
    std::FILE* file = platform::open_diagnostic_file(path, platform::FileMode::binary, &problem);
    bool written = file != nullptr;
    if (file != nullptr) {
        written = std::fwrite(bytes, 1, size, file) == size;
        // fclose stands first in the expression so that it runs even after a short write; with the
        // operands swapped the file would stay open. Its result counts too, because buffered bytes
        // may not reach the disk until the close.
        written = std::fclose(file) == 0 && written;
    }
    if (!written) {
        std::fprintf(stderr, "Could not write the dump to %s%s%s.\n", platform::path_text(path).c_str(),
                     problem.empty() ? "" : ": ", problem.c_str());
        return false;
    }
    return true;
}

// Tints the calls of one projection. The loop stops at the smaller of the recorded count and the
// list's real length, so the two may differ.
void setHover(Projection& projection) {
    for (uint32_t c = 0; c < projection.drawCallCount && c < projection.drawCalls.size(); c++) {
        projection.drawCalls[c].highlightColor = DebuggerColors::get().hovered;
    }
}

// Tints the calls an S2D command drew; a command whose calls leave the workload tints the part
// inside it.
void setHover(Workload& workload, const S2DCommand& command) {
    // The recorded count and the list's length can differ, so the smaller one is the limit. The
    // projection and call indices below are limited in the same way.
    const uint32_t pairCount = std::min<uint32_t>(workload.fbPairCount, static_cast<uint32_t>(workload.fbPairs.size()));
    if (command.pairIndex >= pairCount) {
        return;
    }
    FramebufferPair& pair = workload.fbPairs[command.pairIndex];
    if (command.projectionIndex >=
        std::min<uint32_t>(pair.projectionCount, static_cast<uint32_t>(pair.projections.size()))) {
        return;
    }
    Projection& projection = pair.projections[command.projectionIndex];
    // The start is widened before the count is added, so a large pair of values cannot wrap round
    // to a small end. With callIndex 5, callCount 10 and 8 calls present, the end is 8 and calls
    // 5, 6 and 7 are tinted. A start at or past the end tints nothing.
    const uint64_t end = std::min<uint64_t>(uint64_t{command.callIndex} + command.callCount,
                                            std::min<uint64_t>(projection.drawCallCount, projection.drawCalls.size()));
    for (uint64_t c = command.callIndex; c < end; c++) {
        projection.drawCalls[c].highlightColor = DebuggerColors::get().hovered;
    }
}

// Holds references for the length of one draw and owns nothing. What must survive until the next
// frame lives in DebuggerState, and hover tints are written straight into the workload's draw
// calls.
class Panel {
public:
    Panel(GameEditorContext& context, DebuggerState& debugger, Workload& workload, DebuggerPanelOutput& output)
        : context(context), debugger(debugger), workload(workload), d(workload.drawData), output(output) {}

    void draw();

private:
    void warnings();
    void s2dCommands();
    void lists();
    void pairTree();
    void operations(const std::vector<FramebufferOperation>& list, const char* label);
    void viewportBlock(const Projection& projection);
    void callContents(const FramebufferPair& pair, const Projection& projection, const DrawCall& call);
    void loadOperations(const DrawCall& call);
    void textureTiles(const DrawCall& call);

    GameEditorContext& context;
    DebuggerState& debugger;
    Workload& workload;
    // Short name for workload.drawData, the flat lists into which the draw calls and projections
    // hold indices.
    DrawData& d;
    DebuggerPanelOutput& output;
};

// Draws the whole tab for one frame. The order matters: view settings are changed and clamped
// first, then statistics and tints are computed from them, and the lists and the tree come last
// because they write hover colours over the tints.
void Panel::draw() {
    // Cleared at the start of each draw, so a request lasts for the frame in which the button was
    // pressed. The key in output.modKey belongs to a request only while this flag is true.
    output.modRequested = false;
    // ImGui wants EndChild called whatever BeginChild returns, so the result is not tested. An
    // early return added below would break that pairing.
    ImGui::BeginChild("##debugger");
    const bool pausePressed = EditorUi::button(debugger.paused ? "Resume (F4)" : "Pause (F4)");
    // The button result is stored beforehand, so the button is drawn before the key is looked at.
    // Passing true lets a held F4 count as pressed again at the keyboard repeat rate.
    if (pausePressed || ImGui::IsKeyPressed(SDL_SCANCODE_F4, true)) {
        debugger.paused = !debugger.paused;
    }
    const int32_t pairCount = static_cast<int32_t>(workload.fbPairCount);
    // -1 stands for no chosen framebuffer. With no pairs in the workload both ends of the slider
    // are -1, so that is the one value left.
    ImGui::SliderInt("View Framebuffer", &debugger.viewFramebuffer, -1, pairCount - 1, "%d");
    ImGui::SameLine();
    // The depth view needs a chosen framebuffer, so the checkbox is greyed out while the slider
    // above is at -1.
    EditorUi::beginDisabled(debugger.viewFramebuffer < 0);
    EditorUi::checkbox("View Depth Buffer", &debugger.viewDepthBuffer);
    EditorUi::endDisabled();
    ImGui::SliderInt("View Draw Call", &debugger.viewDrawCall, -1, static_cast<int32_t>(workload.drawCallCount), "%d");
    // ImGui lets a user type a number beyond a slider's ends, and a selection kept from an earlier
    // frame may not fit the present workload. The clamp therefore comes after both sliders and
    // before anything below uses the selection.
    clampViewSelection(debugger, workload);
    ImGui::SliderFloat("Interpolation Weight", &debugger.interpolationWeight, 0.0f, 1.0f, "%.3f");
    EditorUi::checkbox("View Transform Groups", &debugger.viewTransformGroups);
    EditorUi::checkbox("View Native Samplers", &debugger.viewNativeSamplers);
    ImGui::Separator();

    // This has to run before the lists and the tree. They store the hover colour in the same
    // highlightColor fields, and being written later is what lets it win for this frame.
    const FrameStats stats = applyStatisticsAndTints(debugger, workload);
    textLine("Frame stats");
    text("Draw calls: %u", stats.drawCalls);
    text("Triangles: %u", stats.triangles);
    text("Framebuffer Pairs: %u", stats.framebufferPairs);
    text("RDRAM Synchronizations: %u", stats.rdramSynchronizations);
    ImGui::Separator();

    // The old value is read before the checkbox can change it, so the camera is taken from the
    // frame on the switch from off to on. Doing it every frame while enabled would overwrite the
    // user's own camera movement.
    const bool wasEnabled = debugger.freeCamera.freeCameraEnabled;
    if (EditorUi::checkbox("Free Camera Enabled", &debugger.freeCamera.freeCameraEnabled) && !wasEnabled &&
        debugger.freeCamera.freeCameraEnabled) {
        cameraFromFrame(debugger, workload);
    }
    if (EditorUi::collapsingHeader("VI")) {
        ImGui::Indent();
        // There may be no VI state to show; the header then opens on an empty body.
        if (context.vi != nullptr) {
            indentedLines(viRegisterLines(*context.vi));
        }
        ImGui::Unindent();
    }
    warnings();
    s2dCommands();
    lists();
    ImGui::Separator();
    pairTree();
    ImGui::EndChild();
    // A selection request is served once. It is cleared after pairTree because the headers, load
    // operations and tiles all read it there; clearing it earlier would lose the jump, and leaving
    // it set would force the tree open and shut on every frame.
    debugger.openSelection = false;
}

// Drawn ahead of pairTree, so a selection changed by clicking a warning can be followed by the
// tree in the same draw. With no warnings the header is left out altogether.
void Panel::warnings() {
    if (workload.warnings.empty() || !EditorUi::collapsingHeader("Warnings")) {
        return;
    }
    ImGui::Indent();
    for (size_t i = 0; i < workload.warnings.size(); i++) {
        // ImGui derives an item's identity from its label, so two warnings with the same text
        // would clash without the index pushed here.
        ImGui::PushID(static_cast<int>(i));
        if (EditorUi::selectable(workload.warnings[i].text.c_str())) {
            selectWarning(debugger, workload, workload.warnings[i]);
        }
        ImGui::PopID();
    }
    ImGui::Unindent();
}

// Lists the S2D commands and lets each one's texture be inspected. Hovering the main header tints
// the calls of every command, even while it is closed; hovering a single command tints its own
// calls.
void Panel::s2dCommands() {
    if (workload.s2dCommands.empty()) {
        return;
    }
    bool hovered = false;
    const bool open = EditorUi::collapsingHeader("S2D Commands", &hovered);
    if (hovered) {
        for (const S2DCommand& command : workload.s2dCommands) {
            setHover(workload, command);
        }
    }
    if (!open) {
        return;
    }
    ImGui::Indent();
    for (size_t i = 0; i < workload.s2dCommands.size(); i++) {
        const S2DCommand& command = workload.s2dCommands[i];
        ImGui::PushID(static_cast<int>(i));
        char label[32];
        std::snprintf(label, sizeof(label), "Command #%zu", i);
        bool commandHovered = false;
        const bool commandOpen = EditorUi::collapsingHeader(label, &commandHovered);
        if (commandHovered) {
            setHover(workload, command);
        }
        if (commandOpen) {
            ImGui::Indent();
            // A replacement made here takes the automatic shift.
            inspectTextureReplacement(context.textures, command.textureHash, 2);
            ImGui::Unindent();
        }
        ImGui::PopID();
    }
    ImGui::Unindent();
}

// Shows the workload-wide lists that the vertex lines of a call refer to by index, such as fog,
// lights and look-at vectors. The size test comes first in each condition, so a section without
// data draws no header.
void Panel::lists() {
    if (!d.rspFog.empty() && EditorUi::collapsingHeader("Fog")) {
        ImGui::Indent();
        for (size_t i = 0; i < d.rspFog.size(); i++) {
            text("Fog #%zu: Mul %f Offset %f", i, d.rspFog[i].mul, d.rspFog[i].offset);
        }
        ImGui::Unindent();
    }
    if (!d.rspLights.empty() && EditorUi::collapsingHeader("Lights")) {
        ImGui::Indent();
        for (size_t i = 0; i < d.rspLights.size(); i++) {
            const RSPLight& l = d.rspLights[i];
            text("Light #%zu: DirPos %f %f %f COL %f %f %f COLC %f %f %f KC %u KL %u KQ %u", i, l.posDir.x, l.posDir.y,
                 l.posDir.z, l.col.x, l.col.y, l.col.z, l.colc.x, l.colc.y, l.colc.z, l.kc, l.kl, l.kq);
        }
        ImGui::Unindent();
    }
    if (!d.rspLookAt.empty() && EditorUi::collapsingHeader("LookAt")) {
        ImGui::Indent();
        for (size_t i = 0; i < d.rspLookAt.size(); i++) {
            const RSPLookAt& l = d.rspLookAt[i];
            text("LookAt #%zu: X %f %f %f Y %f %f %f", i, l.x.x, l.x.y, l.x.z, l.y.x, l.y.y, l.y.z);
        }
        ImGui::Unindent();
    }
    if (d.modifyPosUints.size() >= 2 && EditorUi::collapsingHeader("Modify")) {
        ImGui::Indent();
        // Entries come in pairs: a packed word, then the raw value. Testing i + 1 keeps a lone
        // last word from being read as half a pair.
        for (size_t i = 0; i + 1 < d.modifyPosUints.size(); i += 2) {
            // The lowest bit tells Z from XY and the remaining bits hold the index. A word of 11
            // is binary 1011, so it shows as "Modify Z" with #5.
            const uint32_t word = d.modifyPosUints[i];
            textLine((word & 1u) != 0 ? "Modify Z" : "Modify XY");
            ImGui::SameLine();
            text("#%u: %u (Raw value)", word >> 1, d.modifyPosUints[i + 1]);
        }
        ImGui::Unindent();
    }
}

// Draws one list of framebuffer operations as nested tree nodes. An empty list draws nothing, not
// even its label.
void Panel::operations(const std::vector<FramebufferOperation>& list, const char* label) {
    if (list.empty() || !EditorUi::treeNode(label, -1, "%s", label)) {
        return;
    }
    ImGui::Indent();
    for (size_t k = 0; k < list.size(); k++) {
        char id[32];
        std::snprintf(id, sizeof(id), "Operation #%zu", k);
        // treePop belongs to an opened node only, so a closed one goes straight to the next
        // operation without reaching the Unindent and treePop at the end of the loop body.
        if (!EditorUi::treeNode(id, -1, "%s", id)) {
            continue;
        }
        ImGui::Indent();
        // Puts the kind of operation on the same row as the node's own label; the fields follow
        // below it.
        ImGui::SameLine();
        const FramebufferOperation& op = list[k];
        // The type decides which member of the operation is read: writeRAM, tileCopy or
        // reinterpret. A type that matches none of them shows as "Unknown" and no member is
        // touched.
        if (op.type == FramebufferOperation::WriteRAM) {
            textLine("WriteChanges");
            text("Address: 0x%08X", op.writeRAM.address);
            text("Tile ID: %llu", static_cast<unsigned long long>(op.writeRAM.poolTextureId));
        } else if (op.type == FramebufferOperation::TileCopy) {
            const TileCopyDescription& t = op.tileCopy.description;
            textLine("CreateTileCopy");
            text("Address (Operation): 0x%08X", t.address);
            text("Tile ID: %llu", static_cast<unsigned long long>(op.tileCopy.id));
            text("Address (Tile): 0x%08X", t.address);
            text("Left: %u", t.left);
            text("Top: %u", t.top);
            text("Right: %u", t.right);
            text("Bottom: %u", t.bottom);
            nameLine("Pixel Size:", pixelSizeName(t.siz));
            nameLine("Pixel Format:", imageFormatName(t.fmt));
        } else if (op.type == FramebufferOperation::Reinterpret) {
            const auto& r = op.reinterpret;
            textLine("ReinterpretTile");
            text("Source Tile ID: %llu", static_cast<unsigned long long>(r.sourceId));
            nameLine("Source Pixel Size:", pixelSizeName(r.sourceSiz));
            nameLine("Source Pixel Format:", imageFormatName(r.sourceFmt));
            text("Destination Tile ID: %llu", static_cast<unsigned long long>(r.destinationId));
            nameLine("Destination Pixel Size:", pixelSizeName(r.destinationSiz));
            nameLine("Destination Pixel Format:", imageFormatName(r.destinationFmt));
            text("UL Scale S: %d", static_cast<int>(r.ulScaleS));
            text("UL Scale T: %d", static_cast<int>(r.ulScaleT));
            text("Texel Shift: %u %u", r.texelShiftS, r.texelShiftT);
            text("Texel Mask: 0x%X 0x%X", r.texelMaskS, r.texelMaskT);
            text("TLUT Hash: 0x%016llx", static_cast<unsigned long long>(r.tlutHash));
        } else {
            textLine("Unknown");
        }
        ImGui::Unindent();
        EditorUi::treePop();
    }
    ImGui::Unindent();
    EditorUi::treePop();
}

// Shows the viewport and matrices that a projection refers to by its single transformIndex. Each
// list is checked on its own, so a list that is too short removes its own part and leaves the
// others.
void Panel::viewportBlock(const Projection& projection) {
    // Going through uint32_t first turns a negative index into a very large one, for example -1
    // into 4294967295, which then fails the has() tests instead of needing a test of its own.
    const uint64_t t = static_cast<uint32_t>(projection.transformIndex);
    if (has(d.rspViewports, t) && has(d.viewportClipRatios, t)) {
        const RSPViewport& v = d.rspViewports[t];
        const std::array<int16_t, 4>& r = d.viewportClipRatios[t];
        // Each edge is the centre minus clip ratio times scale, turned into quarter steps and
        // rounded. With translate 160, scale 160 and ratios 1 and -1, x0 is 0 and x1 is 320 * 4 =
        // 1280.
        const long x0 = std::lround((v.translate.x - r[0] * v.scale.x) * 4.0f);
        const long y0 = std::lround((v.translate.y - r[1] * v.scale.y) * 4.0f);
        const long x1 = std::lround((v.translate.x - r[2] * v.scale.x) * 4.0f);
        const long y1 = std::lround((v.translate.y - r[3] * v.scale.y) * 4.0f);
        ImGui::Separator();
        text("Viewport Scale: %f %f %f", v.scale.x, v.scale.y, v.scale.z);
        text("Viewport Translate: %f %f %f", v.translate.x, v.translate.y, v.translate.z);
        text("Viewport Clip Ratios: %d %d %d %d", r[0], r[1], r[2], r[3]);
        // The signs of ratio and scale decide which edge is the smaller one, so the corners are
        // sorted here to print the rectangle as left, top, right, bottom.
        text("Viewport Rect: %ld %ld %ld %ld", std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
        ImGui::Separator();
    }
    textLine("Matrix group:");
    ImGui::Indent();
    if (has(d.viewProjGroupIndices, t)) {
        groupLine(d, d.viewProjGroupIndices[t]);
    }
    ImGui::Unindent();
    if (has(d.viewTransforms, t)) {
        matrixLines("View (estimate):", d.viewTransforms[t]);
    }
    ImGui::Separator();
    if (has(d.projTransforms, t)) {
        matrixLines("Projection (estimate):", d.projTransforms[t]);
    }
    ImGui::Separator();
    if (has(d.viewProjTransforms, t)) {
        matrixLines("Merged projection (RSP):", d.viewProjTransforms[t]);
    }
    ImGui::Separator();
    ImGui::Separator();
}

// Draws pairs, projections and calls as nested headers and passes hover and selection down from
// each level to the next. Call details are built only for open headers, while hover tints reach
// closed ones as well.
void Panel::pairTree() {
    const uint32_t pairCount = std::min<uint32_t>(workload.fbPairCount, static_cast<uint32_t>(workload.fbPairs.size()));
    for (uint32_t g = 0; g < pairCount; g++) {
        FramebufferPair& pair = workload.fbPairs[g];
        ImGui::PushID(static_cast<int>(g));
        // True only while a selection request is pending. The projection and call tests below
        // build on it, so at most one path through the tree matches, and without a request none
        // does.
        const bool selectedPair = debugger.openSelection && g == debugger.selectedFramebufferPair;
        bool pairHovered = false;
        const std::string pairLabel = framebufferPairLabel(g);
        // The last argument is 1 for the selected header, 0 for the others during a request and -1
        // when there is none. A jump thus closes the other branches, and on ordinary frames the
        // user's own opening and closing stands. All levels of the tree follow this pattern.
        const bool open = EditorUi::collapsingHeader(pairLabel.c_str(), &pairHovered,
                                                     debugger.openSelection ? (selectedPair ? 1 : 0) : -1);
        // Worked out before the open test because both branches need it: the open one to draw the
        // projections, the closed one to tint them.
        const uint32_t projectionCount =
            std::min<uint32_t>(pair.projectionCount, static_cast<uint32_t>(pair.projections.size()));
        if (open) {
            ImGui::Indent();
            text("Display List Address: 0x%08X", pair.displayListAddress);
            text("Display List Counter: %llu", static_cast<unsigned long long>(pair.displayListCounter));
            textLine("Flush Reason:");
            ImGui::SameLine();
            textLine(flushReasonText(pair.flushReason));
            ImGui::Separator();
            textLine("Color:");
            ImGui::Indent();
            text("Address: %u / 0x%X", pair.colorImage.address, pair.colorImage.address);
            nameLine("Color format:", imageFormatName(pair.colorImage.fmt));
            nameLine("Pixel size:", pixelSizeName(pair.colorImage.siz));
            text("Width: %u", pair.colorImage.width);
            ImGui::Unindent();
            textLine("Depth:");
            ImGui::Indent();
            text("Address: %u / 0x%X", pair.depthAddress, pair.depthAddress);
            text("Read: %d", pair.usesDepthRead);
            text("Write: %d", pair.usesDepthWrite);
            ImGui::Unindent();
            text("Draw Color Area: %d %d %d %d", pair.drawColorRect.ulx, pair.drawColorRect.uly, pair.drawColorRect.lrx,
                 pair.drawColorRect.lry);
            text("Draw Depth Area: %d %d %d %d", pair.drawDepthRect.ulx, pair.drawDepthRect.uly, pair.drawDepthRect.lrx,
                 pair.drawDepthRect.lry);
            ImGui::Unindent();
            ImGui::Separator();
            // The start and end lists get separate IDs, so opening an operation in one leaves the
            // node with the same number in the other alone.
            ImGui::PushID(0);
            operations(pair.startOperations, "Framebuffer Operations(Start)");
            ImGui::PopID();
            ImGui::PushID(1);
            operations(pair.endOperations, "Framebuffer Operations(End)");
            ImGui::PopID();
            ImGui::Indent();
            for (uint32_t j = 0; j < projectionCount; j++) {
                Projection& projection = pair.projections[j];
                ImGui::PushID(static_cast<int>(j));
                const bool selectedProjection = selectedPair && j == debugger.selectedProjection;
                bool hovered = false;
                const std::string label = projectionLabel(workload, g, j);
                const bool projectionOpen = EditorUi::collapsingHeader(
                    label.c_str(), &hovered, debugger.openSelection ? (selectedProjection ? 1 : 0) : -1);
                // A hovered pair counts as hovering each of its projections, and through the test
                // further down each of their calls.
                const bool projectionHovered = pairHovered || hovered;
                if (projectionOpen) {
                    ImGui::Indent();
                    text("Scissor: %d %d %d %d", projection.scissor.ulx, projection.scissor.uly, projection.scissor.lrx,
                         projection.scissor.lry);
                    ImGui::Separator();
                    // Rectangle projections have no viewport or matrices to show, so the block is
                    // limited to transformed ones.
                    if (projection.isTransformed()) {
                        viewportBlock(projection);
                    }
                    const uint32_t callCount = std::min<uint32_t>(projection.drawCallCount,
                                                                  static_cast<uint32_t>(projection.drawCalls.size()));
                    for (uint32_t i = 0; i < callCount; i++) {
                        DrawCall& call = projection.drawCalls[i];
                        ImGui::PushID(static_cast<int>(i));
                        const bool selectedCall = selectedProjection && i == debugger.selectedCall;
                        bool callHovered = false;
                        char callLabel[32];
                        std::snprintf(callLabel, sizeof(callLabel), "Call #%u", i);
                        const bool callOpen = EditorUi::collapsingHeader(
                            callLabel, &callHovered, debugger.openSelection ? (selectedCall ? 1 : 0) : -1);
                        // Scrolls so that the selected call's header lands at the top.
                        // selectedCall contains the pending request, so this happens on the frame
                        // of the jump and leaves the user free to scroll afterwards.
                        if (selectedCall) {
                            ImGui::SetScrollHereY(0.0f);
                        }
                        // In an open projection the calls are tinted one by one here, since a call
                        // can be hovered by itself. The closed cases further down tint whole
                        // projections through setHover instead.
                        if (projectionHovered || callHovered) {
                            call.highlightColor = DebuggerColors::get().hovered;
                        }
                        if (callOpen) {
                            ImGui::Indent();
                            callContents(pair, projection, call);
                            ImGui::Unindent();
                        }
                        ImGui::PopID();
                    }
                    ImGui::Unindent();
                } else if (projectionHovered) {
                    setHover(projection);
                }
                ImGui::PopID();
            }
            ImGui::Unindent();
        } else if (pairHovered) {
            // The pair is closed, so its projection headers are not drawn and cannot pass the
            // hover on; their calls are tinted directly.
            for (uint32_t j = 0; j < projectionCount; j++) {
                setHover(pair.projections[j]);
            }
        }
        ImGui::PopID();
    }
}

// Shows everything recorded for one call, following its indices into the workload's lists. The
// pair is needed for the pixel size of its colour image, which decides how the fill colour is
// read, and the projection for the choice between rectangle, indexed and raw vertex data.
void Panel::callContents(const FramebufferPair& pair, const Projection& projection, const DrawCall& call) {
    if (EditorUi::button("Create draw call mod")) {
        output.modKey = modKeyFromCall(call, workload);
        output.modRequested = true;
    }
    if (call.drawStatus.isAnyChanged()) {
        textLine("Draw Attributes Changed");
        ImGui::Indent();
        // Attributes are tested by number, 0 to 27 inclusive. One added to DrawAttribute beyond
        // that range stays off this list until the bound is raised.
        for (uint32_t a = 0; a <= 27; a++) {
            if (call.drawStatus.isChanged(a)) {
                textLine(drawAttributeName(static_cast<DrawAttribute>(a)));
            }
        }
        ImGui::Unindent();
    }
    if (projection.type == Projection::Rectangle) {
        ImGui::Separator();
        text("Rect: %d %d %d %d (%0.2f %0.2f %0.2f %0.2f)", call.rect.ulx, call.rect.uly, call.rect.lrx, call.rect.lry,
             call.rect.ulx * 0.25f, call.rect.uly * 0.25f, call.rect.lrx * 0.25f, call.rect.lry * 0.25f);
        // The cast to 16 bits comes before the widening so that the sign survives. A stored 0xFC00
        // becomes -1024 and shows as -1.000000 after the division by 1024; without the cast it
        // would read as 63.
        const int32_t dsdx = static_cast<int16_t>(call.rectDsdx);
        const int32_t dtdy = static_cast<int16_t>(call.rectDtdy);
        text("Dsdx: %u (%0.6f)", static_cast<uint32_t>(dsdx), dsdx / 1024.0f);
        text("Dtdy: %u (%0.6f)", static_cast<uint32_t>(dtdy), dtdy / 1024.0f);
    }
    ImGui::Separator();
    text("Triangle count: %u", call.triangleCount);
    // A number of vertices, not an end index: two triangles give 6. The 64-bit multiplication
    // keeps huge counts from wrapping, and the sums with the start indices below become 64-bit as
    // well.
    const uint64_t vertexEnd = uint64_t{3} * call.triangleCount;
    if (projection.isTransformed()) {
        text("Face Indices Start: %u", call.faceIndicesStart);
        if (EditorUi::treeNode("Vertex contents", -1, "Vertex contents")) {
            // Transformed calls are indexed, so m walks the face indices and the vertex number is
            // read from there. The walk ends at the call's last index or at the end of the list,
            // whichever comes first.
            for (uint64_t m = call.faceIndicesStart; m < call.faceIndicesStart + vertexEnd && has(d.faceIndices, m);
                 m++) {
                const uint32_t v = d.faceIndices[m];
                // A vertex is spread over many lists, and all of them must reach it before its
                // line is printed. Vertex 4 needs 15 position floats, 10 texture floats and 20
                // colour bytes. One that does not fit is skipped and the walk goes on, because the
                // next index may point lower.
                if (!has(d.worldIndices, v) || d.posFloats.size() < 3ull * v + 3 || d.tcFloats.size() < 2ull * v + 2 ||
                    d.normColBytes.size() < 4ull * v + 4 || !has(d.viewProjIndices, v) || !has(d.fogIndices, v) ||
                    !has(d.lightIndices, v) || !has(d.lightCounts, v) || !has(d.lookAtIndices, v) ||
                    !has(d.posTransformed, v) || !has(d.posScreen, v)) {
                    continue;
                }
                const float4& tf = d.posTransformed[v];
                const float4& sc = d.posScreen[v];
                text("#%u: INDEX %u POS %0.2f %0.2f %0.2f TC %0.2f %0.2f NORM/COL %u %u %u %u VIEWPROJ %u WORLD %u FOG "
                     "%u "
                     "LIGHT %u/%u LOOKAT %u POS_TF %0.2f %0.2f %0.2f %0.2f POS_SCR %0.2f %0.2f %0.4f",
                     static_cast<uint32_t>(m), v, d.posFloats[3 * v], d.posFloats[3 * v + 1], d.posFloats[3 * v + 2],
                     d.tcFloats[2 * v], d.tcFloats[2 * v + 1], d.normColBytes[4 * v], d.normColBytes[4 * v + 1],
                     d.normColBytes[4 * v + 2], d.normColBytes[4 * v + 3], d.viewProjIndices[v], d.worldIndices[v],
                     d.fogIndices[v], d.lightIndices[v], d.lightCounts[v], d.lookAtIndices[v], tf.x, tf.y, tf.z, tf.w,
                     sc.x, sc.y, sc.z);
            }
            EditorUi::treePop();
        }
        if (EditorUi::treeNode("Min/Max model matrix", -1, "Min/Max model matrix: %u/%u", call.minWorldMatrix,
                               call.maxWorldMatrix)) {
            // Prints the addresses, group and transform of one world matrix. It runs for the two
            // ends of the call's range; matrices between them are not listed, and a call with one
            // matrix shows it twice.
            const auto matrixBlock = [&](const char* which, uint32_t index) {
                if (has(d.worldSegmentedAddresses, index)) {
                    text("%s matrix segmented address: 0x%08X", which, d.worldSegmentedAddresses[index]);
                }
                if (has(d.worldPhysicalAddresses, index)) {
                    text("%s matrix physical address: 0x%08X", which, d.worldPhysicalAddresses[index]);
                }
                text("%s matrix group:", which);
                ImGui::Indent();
                if (has(d.worldGroupIndices, index)) {
                    groupLine(d, d.worldGroupIndices[index]);
                }
                ImGui::Unindent();
                if (has(d.worldTransforms, index)) {
                    const std::string label = std::string(which) + " matrix:";
                    matrixLines(label.c_str(), d.worldTransforms[index]);
                }
            };
            matrixBlock("Min", call.minWorldMatrix);
            matrixBlock("Max", call.maxWorldMatrix);
            EditorUi::treePop();
        }
        ImGui::Separator();
    } else if (EditorUi::treeNode("Triangle contents", -1, "Triangle contents")) {
        // Other calls carry their vertices directly, so m itself is the position in the lists,
        // with four position, two texture and four colour floats for each vertex.
        for (uint64_t m = call.rawVertexStart; m < call.rawVertexStart + vertexEnd; m++) {
            // Leaves the loop instead of skipping the vertex: m only grows, so once a list is too
            // short it stays too short. For m = 2 the lists must hold 12, 6 and 12 floats.
            if (d.triPosFloats.size() < 4 * m + 4 || d.triTcFloats.size() < 2 * m + 2 ||
                d.triColFloats.size() < 4 * m + 4) {
                break;
            }
            text("#%u: POS %0.3f %0.3f %0.3f %0.3f TC %0.3f %0.3f COL %0.3f %0.3f %0.3f %0.3f",
                 static_cast<uint32_t>(m), d.triPosFloats[4 * m], d.triPosFloats[4 * m + 1], d.triPosFloats[4 * m + 2],
                 d.triPosFloats[4 * m + 3], d.triTcFloats[2 * m], d.triTcFloats[2 * m + 1], d.triColFloats[4 * m],
                 d.triColFloats[4 * m + 1], d.triColFloats[4 * m + 2], d.triColFloats[4 * m + 3]);
        }
        EditorUi::treePop();
    }
    loadOperations(call);
    textureTiles(call);

    if (EditorUi::treeNode("Combine", -1, "Combine: %u %u", call.ccL, call.ccH)) {
        for (uint32_t cycle = 0; cycle < 2; cycle++) {
            text("Cycle #%u:", cycle);
            ImGui::Indent();
            text("Color: %s", colorCombinerText(call.ccL, call.ccH, cycle).c_str());
            text("Alpha: %s", alphaCombinerText(call.ccL, call.ccH, cycle).c_str());
            ImGui::Unindent();
        }
        EditorUi::treePop();
    }
    if (EditorUi::treeNode("Other mode low", -1, "Other mode low: %u", call.omL)) {
        indentedLines(otherModeLowLines(call.omL, call.omH));
        EditorUi::treePop();
    }
    if (EditorUi::treeNode("Other mode high", -1, "Other mode high: %u", call.omH)) {
        indentedLines(otherModeHighLines(call.omH));
        EditorUi::treePop();
    }
    if (EditorUi::treeNode("Geometry mode", -1, "Geometry mode: %u", call.geometryMode)) {
        indentedLines(geometryModeLines(call.geometryMode, call.cullBothMask, call.shadingSmoothMask));
        EditorUi::treePop();
    }
    const RDPParams& p = call.rdpParams;
    text("Prim color: %f %f %f %f", p.primColor.x, p.primColor.y, p.primColor.z, p.primColor.w);
    text("Prim LOD (Frac/Min): %f %f", p.primLOD.x, p.primLOD.y);
    text("Prim depth (Z/DZ): %f %f", p.primDepth.x, p.primDepth.y);
    text("Env color: %f %f %f %f", p.envColor.x, p.envColor.y, p.envColor.z, p.envColor.w);
    text("Fog color: %f %f %f %f", p.fogColor.x, p.fogColor.y, p.fogColor.z, p.fogColor.w);
    // The fill colour is one raw word whose meaning depends on the colour image. Pixel size 3
    // reads all 32 bits as one colour; otherwise the low 16 bits are read as a 16-bit colour, so
    // 0x0001FFFF is taken as 0xFFFF.
    const float4 fill = pair.colorImage.siz == 3 ? rgba32ToFloat4(call.fillColor)
                                                 : rgba16ToFloat4(static_cast<uint16_t>(call.fillColor & 0xFFFFu));
    text("Fill color: %f %f %f %f", fill.x, fill.y, fill.z, fill.w);
    text("Blend color: %f %f %f %f", p.blendColor.x, p.blendColor.y, p.blendColor.z, p.blendColor.w);
    text("Convert K: %d %d %d %d %d %d", p.convertK[0], p.convertK[1], p.convertK[2], p.convertK[3], p.convertK[4],
         p.convertK[5]);
    text("Key center: %f %f %f", p.keyCenter.x, p.keyCenter.y, p.keyCenter.z);
    text("Key scale: %f %f %f", p.keyScale.x, p.keyScale.y, p.keyScale.z);
    text("Scissor: %d %d %d %d", call.scissor.ulx, call.scissor.uly, call.scissor.lrx, call.scissor.lry);
    text("Scissor Mode: %u", call.scissorMode);

    // Both button results are stored first so that both buttons are drawn every frame. Calling
    // them inside the condition would skip the second one whenever the first was pressed.
    const bool dumpPixel = EditorUi::button("Dump Pixel Shader");
    const bool dumpVertex = EditorUi::button("Dump Vertex Shader");
    if ((dumpPixel || dumpVertex) && context.shaderText) {
        std::string vertexSource;
        std::string pixelSource;
        // The sources are fetched before the file dialog opens, so a shader without text never
        // asks the user for a name. An empty path means that no file was chosen, and nothing is
        // written.
        if (context.shaderText(call.renderParams, vertexSource, pixelSource)) {
            const std::filesystem::path path = FileDialog::getSaveFilename({FileFilter("HLSL", "hlsl")});
            if (!path.empty()) {
                const std::string& source = dumpPixel ? pixelSource : vertexSource;
                writeBytes(path, source.data(), source.size());
            }
        }
    }
}

// Lists the texture loads that belong to the call, a run of loadCount entries starting at
// loadIndex in the workload's shared list. The run ends early if it leaves that list.
void Panel::loadOperations(const DrawCall& call) {
    for (uint32_t m = 0; m < call.loadCount; m++) {
        const uint64_t index = uint64_t{call.loadIndex} + m;
        if (!has(d.loadOperations, index)) {
            break;
        }
        ImGui::PushID(static_cast<int>(m));
        // The selection holds a position in the shared list, not a number within the call, so the
        // full index is compared. As signed numbers, a negative selection matches no entry.
        const bool selected = static_cast<int64_t>(index) == debugger.selectedLoadOperation;
        // Requested after the call's own scroll and therefore replaces it: a selected load ends up
        // in view instead of the header of the call around it.
        if (debugger.openSelection && selected) {
            ImGui::SetScrollHereY(0.0f);
        }
        if (EditorUi::treeNode("Load operation", debugger.openSelection ? (selected ? 1 : 0) : -1,
                               "Load operation #%d:", static_cast<int>(m))) {
            const LoadOperation& op = d.loadOperations[index];
            ImGui::Indent();
            textLine("Texture");
            ImGui::Indent();
            text("Address: 0x%08X", op.texture.address);
            nameLine("Color format:", imageFormatName(op.texture.fmt));
            nameLine("Pixel size:", pixelSizeName(op.texture.siz));
            text("Width: %u", op.texture.width);
            ImGui::Unindent();
            textLine("Tile");
            ImGui::Indent();
            tileLines(op.tile);
            ImGui::Unindent();
            textLine("Operation");
            ImGui::Indent();
            textLine("Type:");
            const auto& o = op.operation;
            // Tile and TLUT loads use the four corner fields in the same way, so they share one
            // branch and differ in the printed name.
            if (op.type == LoadOperation::Tile || op.type == LoadOperation::TLUT) {
                ImGui::SameLine();
                textLine(op.type == LoadOperation::Tile ? "Tile" : "TLUT");
                text("Tile #%u", o.tile);
                text("Upper left S %u (%0.2f)", o.uls, o.uls * 0.25f);
                text("Upper left T %u (%0.2f)", o.ult, o.ult * 0.25f);
                text("Lower right S %u (%0.2f)", o.lrs, o.lrs * 0.25f);
                text("Lower right T %u (%0.2f)", o.lrt, o.lrt * 0.25f);
            } else if (op.type == LoadOperation::Block) {
                ImGui::SameLine();
                textLine("Block");
                text("Tile #%u", o.tile);
                text("Upper left S %u (%0.2f)", o.uls, o.uls * 0.25f);
                text("Upper left T %u (%0.2f)", o.ult, o.ult * 0.25f);
                text("Lower right S %u (%0.2f)", o.lrs, o.lrs * 0.25f);
                // For a block load this field holds DXT instead of a lower right T, so it is
                // printed raw, without the quarter-step value.
                text("DXT %u", o.lrt);
            }
            ImGui::Unindent();
            ImGui::Unindent();
            EditorUi::treePop();
        }
        ImGui::PopID();
    }
}

// Lists the tiles the call samples from, a run in the shared callTiles list handled like the load
// operations above. Each tile also offers its tile copy or a texture replacement, and a dump of
// its TMEM bytes.
void Panel::textureTiles(const DrawCall& call) {
    for (uint32_t k = 0; k < call.tileCount; k++) {
        const uint64_t t = uint64_t{call.tileIndex} + k;
        if (!has(d.callTiles, t)) {
            break;
        }
        ImGui::PushID(static_cast<int>(k));
        const bool selected = static_cast<int64_t>(t) == debugger.selectedTextureTile;
        if (debugger.openSelection && selected) {
            ImGui::SetScrollHereY(0.0f);
        }
        if (EditorUi::treeNode("Texture tile", debugger.openSelection ? (selected ? 1 : 0) : -1,
                               "Texture tile #%d:", static_cast<int>(k))) {
            const DrawCallTile& tile = d.callTiles[t];
            ImGui::Indent();
            tileLines(tile.tile);
            text("Sample Width %u", tile.sampleWidth);
            text("Sample Height %u", tile.sampleHeight);
            // A range whose maximum lies below its minimum on either axis holds no coordinates, so
            // both lines are left out.
            if (tile.maxTexcoordX >= tile.minTexcoordX && tile.maxTexcoordY >= tile.minTexcoordY) {
                text("Min Texcoord: %d %d", tile.minTexcoordX, tile.minTexcoordY);
                text("Max Texcoord: %d %d", tile.maxTexcoordX, tile.maxTexcoordY);
            }
            if (tile.tileCopyUsed != 0) {
                EditorTileCopy copy;
                // The order of the tests matters: the callback must exist, then the lookup must
                // succeed and fill the copy, and only then is the node drawn, since its label
                // already prints copy.id.
                if (context.tileCopy && context.tileCopy(tile.hash, copy) &&
                    EditorUi::treeNode("Tile Copy", -1, "Tile Copy ID %llu",
                                       static_cast<unsigned long long>(copy.id))) {
                    text("Address %u / 0x%X", copy.address, copy.address);
                    text("Left %u", copy.left);
                    text("Top %u", copy.top);
                    text("Width %u", copy.width);
                    text("Height %u", copy.height);
                    EditorUi::treePop();
                }
            } else {
                // Two 2-bit fields of the high mode word decide this: bits 12 and 13 must not be
                // zero, and bits 20 and 21 must not equal 2. 0x2000 counts as filtered and passes
                // 2, the automatic shift, while 0x202000 does not and passes 0.
                const bool filtered = ((call.omH >> 12) & 3u) != 0 && ((call.omH >> 20) & 3u) != 2;
                inspectTextureReplacement(context.textures, tile.hash, filtered ? 2u : 0u);
            }
            // The button stands first in the condition so that it is drawn even without a texture
            // store; pressing it then does nothing.
            if (EditorUi::button("Dump TMEM") && context.textures != nullptr) {
                std::vector<uint8_t> bytes;
                // The bytes are looked up by tile hash and the workload's frame counter. The
                // dialog opens only after they were found, so a failed lookup ends without asking
                // for a file name.
                if (context.textures->tmemBytes(tile.hash, workload.frameCounter, bytes)) {
                    const std::filesystem::path path = FileDialog::getSaveFilename({FileFilter("BIN Files", "bin")});
                    if (!path.empty()) {
                        writeBytes(path, bytes.data(), bytes.size());
                    }
                }
            }
            ImGui::Unindent();
            EditorUi::treePop();
        }
        ImGui::PopID();
    }
}

} // namespace

// Builds the key that a draw call mod is matched by, from the call's tile hashes and its combiner,
// other mode and geometry mode words. It reads the workload but changes nothing.
DrawCallKey modKeyFromCall(const DrawCall& call, const Workload& workload) {
    DrawCallKey key;
    const std::vector<DrawCallTile>& tiles = workload.drawData.callTiles;
    // The key has a fixed number of hash slots, so tiles beyond hashSlots do not take part in it.
    for (uint32_t k = 0; k < call.tileCount && k < DrawCallKey::hashSlots; k++) {
        const uint64_t t = uint64_t{call.tileIndex} + k;
        // Slots go by the tile's place in the call and gaps are not closed up: with hashes A, 0
        // and B, slots 0 and 2 are filled and slot 1 keeps its default. The same goes for a tile
        // outside the list.
        if (t < tiles.size() && tiles[t].hash != 0) {
            key.tmemHashes[k] = tiles[t].hash;
        }
    }
    key.combineL = call.ccL;
    key.combineH = call.ccH;
    key.otherModeL = call.omL;
    key.otherModeH = call.omH;
    key.geometryMode = call.geometryMode;
    return key;
}

// Entry point for the tab, to be called inside an ImGui frame. The workload is not const because
// hovering writes highlight colours into its draw calls, and the debugger state takes the user's
// changes. After the call, output says whether a mod was asked for.
void drawDebuggerPanel(GameEditorContext& context, DebuggerState& debugger, Workload& workload,
                       DebuggerPanelOutput& output) {
    // The panel is a temporary that lives for this one statement, so the references it holds
    // cannot outlast the caller's objects.
    Panel(context, debugger, workload, output).draw();
}

} // namespace Prism
