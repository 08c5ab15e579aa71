// The renderer's extended display-list commands: their control through the family no-op, the
// dispatcher and the 52 commands. Extra command words are read only while they lie in RDRAM.
#include "prism/hle/gbi_families.h"

#include "prism/hle/state.h"

#include <cstring>

namespace Prism {

namespace {

using Handler = GBIFunction;

// Decodes extended display-list commands and passes their fields to the state, its rsp or its rdp.
// noOp() handles the control words, among them those that set and clear the extended opcode;
// dispatch() uses the low 24 bits of w0 as an index into this table, which is null until setup()
// has filled it. A handler finds the cursor on its command and moves it only over the extra words,
// leaving the step past the command itself to the caller. When the extra words do not fit in
// memory, it returns with nothing changed.
Handler table[GBIExtended::commandCount] = {};

// Takes the low half with its sign, so 0xFFFC becomes -4; for the high half, callers shift right
// by 16 first.
int16_t s16(uint32_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}

// The command and its `extra` following words, or null when they leave RDRAM.
const DisplayList* words(State* state, DisplayList** cursor, uint32_t extra) {
    // The comparison is strict because the command's own entry counts too: two extra entries need
    // three available.
    return state->wordsAvailable(*cursor) > extra ? *cursor : nullptr;
}

// Only the origins are set; offsets and bounds keep the defaults of the type unless the caller
// fills them.
ExtendedAlignment origins(uint32_t left, uint32_t right) {
    ExtendedAlignment a;
    a.leftOrigin = static_cast<uint16_t>(left);
    a.rightOrigin = static_cast<uint16_t>(right);
    return a;
}

// Numbers 0 and 1 do nothing, but they need entries because the table is ordered by number.
void emptyCommand(State*, DisplayList**) {}
void emptyCommand2(State*, DisplayList**) {}

void texRect(State* state, DisplayList** cursor) {
    const DisplayList* c = words(state, cursor, 2);
    if (c == nullptr)
        return;
    const uint32_t w1 = c[0].w1;
    const bool flip = (w1 >> 7) & 1u;
    // The coordinates are signed halves, so 0xFFF0 arrives as -16 and an edge can lie before its
    // origin.
    state->rdp->texRectAligned(s16(c[1].w0 >> 16), s16(c[1].w0), s16(c[1].w1 >> 16), s16(c[1].w1),
                               static_cast<uint8_t>(w1 & 7), s16(c[2].w0 >> 16), s16(c[2].w0), s16(c[2].w1 >> 16),
                               s16(c[2].w1), flip, origins((w1 >> 3) & 0xFFF, (w1 >> 15) & 0xFFF));
    *cursor += 2;
}

void fillRect(State* state, DisplayList** cursor) {
    const DisplayList* c = words(state, cursor, 1);
    if (c == nullptr)
        return;
    const uint32_t w1 = c[0].w1;
    // The two 12-bit origins lie next to each other in the first entry: 0x00200100 gives left
    // 0x100 and right 0x200.
    state->rdp->fillRectAligned(s16(c[1].w0 >> 16), s16(c[1].w0), s16(c[1].w1 >> 16), s16(c[1].w1),
                                origins(w1 & 0xFFF, (w1 >> 12) & 0xFFF));
    *cursor += 1;
}

void setViewport(State* state, DisplayList** cursor) {
    const DisplayList* c = words(state, cursor, 1);
    if (c == nullptr)
        return;
    // Only the origin and the address come from the command; both offsets are passed as zero.
    state->rsp->setViewportAligned(c[1].w1, static_cast<uint16_t>(c[0].w1 & 0xFFF), 0, 0);
    *cursor += 1;
}

void setScissor(State* state, DisplayList** cursor) {
    const DisplayList* c = words(state, cursor, 1);
    if (c == nullptr)
        return;
    // The two mode bits come first here, so the origins start at bits 2 and 14 and not at 0 and 12
    // as in fillRect().
    const uint32_t w1 = c[0].w1;
    state->rdp->setScissorAligned(static_cast<uint8_t>(w1 & 3), s16(c[1].w0 >> 16), s16(c[1].w0), s16(c[1].w1 >> 16),
                                  s16(c[1].w1), origins((w1 >> 2) & 0xFFF, (w1 >> 14) & 0xFFF));
    *cursor += 1;
}

// Reads the entry after the command, so the caller must have checked with words() that it is
// available.
ExtendedAlignment alignmentWithOffsets(const DisplayList* c) {
    ExtendedAlignment a = origins(c[0].w1 & 0xFFF, (c[0].w1 >> 12) & 0xFFF);
    a.ulxOffset = s16(c[1].w0 >> 16);
    a.ulyOffset = s16(c[1].w0);
    a.lrxOffset = s16(c[1].w1 >> 16);
    a.lryOffset = s16(c[1].w1);
    return a;
}

void setRectAlign(State* state, DisplayList** cursor) {
    const DisplayList* c = words(state, cursor, 1);
    if (c == nullptr)
        return;
    state->rdp->setRectAlign(alignmentWithOffsets(c));
    *cursor += 1;
}

void setViewportAlign(State* state, DisplayList** cursor) {
    const DisplayList* c = words(state, cursor, 1);
    if (c == nullptr)
        return;
    state->rsp->setViewportAlign(static_cast<uint16_t>(c[0].w1 & 0xFFF), s16(c[1].w0 >> 16), s16(c[1].w0));
    *cursor += 1;
}

void setScissorAlign(State* state, DisplayList** cursor) {
    // Needs two extra entries: the first holds the offsets, as in setRectAlign(), the second the
    // bounds.
    const DisplayList* c = words(state, cursor, 2);
    if (c == nullptr)
        return;
    ExtendedAlignment a = alignmentWithOffsets(c);
    // The bounds are unsigned, unlike the offsets: 0xFFFF means 65535 here, not -1.
    a.minX = static_cast<int32_t>(c[2].w0 >> 16);
    a.minY = static_cast<int32_t>(c[2].w0 & 0xFFFF);
    a.maxX = static_cast<int32_t>(c[2].w1 >> 16);
    a.maxY = static_cast<int32_t>(c[2].w1 & 0xFFFF);
    state->rdp->setScissorAlign(a);
    *cursor += 2;
}

void setRefreshRate(State* state, DisplayList** cursor) {
    // The operand lies in the command itself, so no further words have to be checked and the
    // cursor stays.
    state->setRefreshRate(static_cast<uint16_t>((*cursor)->w1));
}
void vertexZTest(State* state, DisplayList** cursor) {
    state->rsp->vertexZTest(static_cast<uint8_t>((*cursor)->w1));
}
void endVertexZTest(State* state, DisplayList**) {
    state->rsp->endVertexZTest();
}

// Shared by the set and edit commands, which have the same layout and differ only in the flag
// passed on.
void matrixGroupCommon(State* state, DisplayList** cursor, bool edit) {
    const DisplayList* c = words(state, cursor, 1);
    if (c == nullptr)
        return;
    const uint32_t v = c[1].w0;
    // Shifts the field down and masks it to its width: with v = 0x6000, field(13, 2) gives 3.
    const auto field = [v](uint32_t shift, uint32_t width) {
        return static_cast<uint8_t>((v >> shift) & ((1u << width) - 1));
    };
    MatrixGroup g;
    g.mode = field(2, 1);
    g.position = field(3, 2);
    g.rotation = field(5, 2);
    g.scale = field(7, 2);
    g.skew = field(9, 2);
    g.perspective = field(11, 2);
    g.vertices = field(13, 2);
    // The fields do not follow bit order: texcoords and lookAt lie at bits 22 and 24, above aspect
    // at 20, and the single editable bit at 19 sits between ordering and aspect.
    g.texcoords = field(22, 2);
    g.tile = field(15, 2);
    g.lookAt = field(24, 2);
    g.ordering = field(17, 2);
    g.aspect = field(20, 2);
    g.editable = field(19, 1);
    // Bits 0 and 1 of the packed word are not part of the group and go along as separate flags;
    // the whole w1 of the command is the first argument.
    state->rsp->matrixGroup(c[0].w1, (v & 1u) != 0, (v & 2u) != 0, g, edit, edit);
    *cursor += 1;
}

void matrixGroup(State* state, DisplayList** cursor) {
    matrixGroupCommon(state, cursor, false);
}
void editMatrixGroup(State* state, DisplayList** cursor) {
    matrixGroupCommon(state, cursor, true);
}

void popMatrixGroup(State* state, DisplayList** cursor) {
    state->rsp->popMatrixGroup(static_cast<uint8_t>((*cursor)->w1), (((*cursor)->w0 >> 8) & 1u) != 0);
}

void setExtendedFlagA(State* state, DisplayList** cursor) {
    state->rdp->setExtendedFlagA(((*cursor)->w1 & 1u) != 0);
}
void setExtendedFlagB(State* state, DisplayList** cursor) {
    state->rdp->setExtendedFlagB(static_cast<uint8_t>((*cursor)->w1 & 3u));
}
void setExtendedFlagC(State* state, DisplayList** cursor) {
    state->rdp->setExtendedFlagC(((*cursor)->w1 & 1u) != 0);
}
void setForceBranch(State* state, DisplayList** cursor) {
    state->rsp->setForceBranch(((*cursor)->w1 & 1u) != 0);
}
void setRenderToRAM(State* state, DisplayList** cursor) {
    // Only bit 0 is used, so a command can pass 0 or 1 but no negative value.
    state->setRenderToRAM(static_cast<int8_t>((*cursor)->w1 & 1u));
}

void vertexVelocity(State* state, DisplayList** cursor) {
    const DisplayList* c = words(state, cursor, 1);
    if (c == nullptr)
        return;
    // The second byte of the command's w1 is passed before the lowest one; the address word goes
    // through unmasked.
    state->rsp->setVertexVelocity(c[1].w1, (c[0].w1 >> 8) & 0xFF, c[0].w1 & 0xFF);
    *cursor += 1;
}

// Defines a handler for a command without operands: it calls one method of state->rsp or
// state->rdp and ignores the cursor.
#define PRISM_STACK_COMMAND(name, object, call)                                                                        \
    void name(State* state, DisplayList**) {                                                                           \
        state->object->call();                                                                                         \
    }
// The second argument must name the object that owns the stack: viewport, other mode, projection
// matrix and geometry mode belong to rsp, while scissor, combiner and colours belong to rdp.
PRISM_STACK_COMMAND(pushViewport, rsp, pushViewport)
PRISM_STACK_COMMAND(popViewport, rsp, popViewport)
PRISM_STACK_COMMAND(pushScissor, rdp, pushScissor)
PRISM_STACK_COMMAND(popScissor, rdp, popScissor)
PRISM_STACK_COMMAND(pushOtherMode, rsp, pushOtherMode)
PRISM_STACK_COMMAND(popOtherMode, rsp, popOtherMode)
PRISM_STACK_COMMAND(pushCombine, rdp, pushCombine)
PRISM_STACK_COMMAND(popCombine, rdp, popCombine)
PRISM_STACK_COMMAND(pushProjectionMatrix, rsp, pushProjectionMatrix)
PRISM_STACK_COMMAND(popProjectionMatrix, rsp, popProjectionMatrix)
PRISM_STACK_COMMAND(pushEnvColor, rdp, pushEnvColor)
PRISM_STACK_COMMAND(popEnvColor, rdp, popEnvColor)
PRISM_STACK_COMMAND(pushBlendColor, rdp, pushBlendColor)
PRISM_STACK_COMMAND(popBlendColor, rdp, popBlendColor)
PRISM_STACK_COMMAND(pushFogColor, rdp, pushFogColor)
PRISM_STACK_COMMAND(popFogColor, rdp, popFogColor)
PRISM_STACK_COMMAND(pushFillColor, rdp, pushFillColor)
PRISM_STACK_COMMAND(popFillColor, rdp, popFillColor)
PRISM_STACK_COMMAND(pushPrimColor, rdp, pushPrimColor)
PRISM_STACK_COMMAND(popPrimColor, rdp, popPrimColor)
PRISM_STACK_COMMAND(pushGeometryMode, rsp, pushGeometryMode)
PRISM_STACK_COMMAND(popGeometryMode, rsp, popGeometryMode)
#undef PRISM_STACK_COMMAND

void setFrameScalar(State* state, DisplayList** cursor) {
    // The low 16 bits are a fraction in 1/1024 steps: 512 gives 0.5, 1024 gives 1.0, and the
    // largest value is just below 64.
    state->setFrameScalar(static_cast<float>((*cursor)->w1 & 0xFFFF) / 1024.0f);
}
void setExtendedAddressing(State* state, DisplayList** cursor) {
    state->setExtendedAddressing(((*cursor)->w1 & 1u) != 0);
}
void setProjectionCorrection(State* state, DisplayList** cursor) {
    state->rsp->setProjectionCorrection((*cursor)->w1);
}
void setViewCorrection(State* state, DisplayList** cursor) {
    state->rsp->setViewCorrection((*cursor)->w1);
}
void setNearClip(State* state, DisplayList** cursor) {
    // The bit is inverted: 1 asks for near clipping and so turns NoN off, 0 turns it on.
    state->rsp->setNoN(((*cursor)->w1 & 1u) == 0);
}

void matrixFloat(State* state, DisplayList** cursor) {
    const DisplayList* c = words(state, cursor, 1);
    if (c == nullptr)
        return;
    // The parameter byte is XORed with rsp's current pushMask, which flips the masked bits: with a
    // mask of 1, a byte of 4 is passed as 5.
    state->rsp->matrixFloat(c[1].w1, static_cast<uint8_t>((c[0].w1 & 0xFF) ^ state->rsp->pushMask));
    *cursor += 1;
}

void vertexOverride(State* state, DisplayList** cursor) {
    const DisplayList* c = words(state, cursor, 1);
    if (c == nullptr)
        return;
    // Bit 0 is the switch and bits 1 to 4 hold a small number: 0x0B gives true and 5.
    state->rsp->setVertexOverride((c[0].w1 & 1u) != 0, static_cast<uint8_t>((c[0].w1 >> 1) & 0xF), c[1].w0, c[1].w1);
    *cursor += 1;
}

void setFramePoint(State* state, DisplayList** cursor) {
    state->setFramePoint(s16((*cursor)->w1 >> 16), s16((*cursor)->w1));
}

void setRectExtension(State* state, DisplayList** cursor) {
    state->rdp->setRectExtension(static_cast<uint8_t>((*cursor)->w1 & 3u));
}

} // namespace

void GBIExtended::setup() {
    // The position is the command number, so texRect is 2 and setRectExtension 51. An entry
    // inserted in the middle would renumber all later commands of existing display lists; new ones
    // belong at the end, together with a larger commandCount.
    const Handler handlers[commandCount] = {
        emptyCommand,
        emptyCommand2,
        texRect,
        fillRect,
        setViewport,
        setScissor,
        setRectAlign,
        setViewportAlign,
        setScissorAlign,
        setRefreshRate,
        vertexZTest,
        endVertexZTest,
        matrixGroup,
        popMatrixGroup,
        setExtendedFlagA,
        setExtendedFlagB,
        setExtendedFlagC,
        setForceBranch,
        setRenderToRAM,
        editMatrixGroup,
        vertexVelocity,
        pushViewport,
        popViewport,
        pushScissor,
        popScissor,
        pushOtherMode,
        popOtherMode,
        pushCombine,
        popCombine,
        pushProjectionMatrix,
        popProjectionMatrix,
        pushEnvColor,
        popEnvColor,
        pushBlendColor,
        popBlendColor,
        pushFogColor,
        popFogColor,
        pushFillColor,
        popFillColor,
        pushPrimColor,
        popPrimColor,
        pushGeometryMode,
        popGeometryMode,
        setFrameScalar,
        setExtendedAddressing,
        setProjectionCorrection,
        setViewCorrection,
        setNearClip,
        matrixFloat,
        vertexOverride,
        setFramePoint,
        setRectExtension,
    };
    std::memcpy(table, handlers, sizeof(table));
}

void GBIExtended::dispatch(State* state, DisplayList** cursor) {
    const uint32_t number = (*cursor)->w0 & 0xFFFFFF;
    // An unknown number is skipped without moving the cursor, since nothing here tells how many
    // extra entries it has.
    if (number < commandCount && table[number] != nullptr) {
        table[number](state, cursor);
    }
}

void GBIExtended::noOp(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    // Without this marker in the low 24 bits the command stays an ordinary no-op.
    if ((c.w0 & 0xFFFFFF) != 0x525464) {
        return;
    }
    // The top four bits of w1 choose the action and the low 28 are its operand: 0x10000064 is
    // action 1 with opcode 0x64.
    const uint32_t a = c.w1 & 0x0FFFFFFF;
    switch (c.w1 >> 28) {
    case 0: {
        // Writes the 32-bit value 1 to the given address, where the guest can read it back as an
        // answer; an address whose four bytes are not in RDRAM is left alone.
        if (uint8_t* p = state->rdramRange(state->rsp->fromSegmentedMasked(a), 4); p != nullptr) {
            const uint32_t one = 1;
            std::memcpy(p, &one, 4);
        }
        break;
    }
    case 1: state->setExtendedOpcode(static_cast<uint8_t>(a & 0xFF)); break;
    case 2: state->clearExtendedOpcode(); break;
    case 3:
        // The return address is taken from the cursor, so it has to be pushed before the cursor is
        // replaced.
        if (!state->pushReturnAddressBounded(*cursor)) {
            break; // the call stack is full: the call is not taken
        }
        *cursor = state->displayListTarget(state->rsp->fromSegmentedMasked(a));
        break;
    // A plain branch: nothing is pushed, so the list does not come back to this point.
    case 4: *cursor = state->displayListTarget(state->rsp->fromSegmentedMasked(a)); break;
    default: break;
    }
}

} // namespace Prism
