// The F3D family and its relatives (GE007, PD, Wave Race) and F3DEX: tables, constants, the
// task-start callback and their handlers, several of which the other families share.
#include "prism/hle/gbi_families.h"

#include "prism/hle/interpreter.h"
#include "prism/hle/state.h"

#include <algorithm>

namespace Prism {

namespace {

// Saturates instead of wrapping: 0x1FF gives 0xFF, where a plain cast would also give 0xFF but
// 0x100 would turn into 0.
uint8_t u8(uint32_t v) {
    return static_cast<uint8_t>(std::min<uint32_t>(v, 0xFF));
}
// Keeps the low 16 bits and reads them as signed, so 0xFF00 becomes -256 and whatever the caller
// left in the upper half is dropped.
int16_t s16(uint32_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}

// Clearing first removes keys left by an earlier set-up, so the map ends with exactly the keys 0
// to 10. The position of a value in the array is its key, which makes the order of the
// initialisers significant.
void setConstants(GBI& gbi, const uint32_t (&values)[11]) {
    gbi.constants.clear();
    for (uint32_t k = 0; k < 11; k++) {
        gbi.constants[k] = values[k];
    }
}

constexpr uint32_t f3dConstants[11] = {0x0, 0x1, 0x0, 0x2, 0x0, 0x4, 0x2, 0x200, 0x1000, 0x2000, 0x3000};

// A real handler for an opcode that has no effect, as opposed to a null map entry.
void rdpNoOp(State*, DisplayList**) {}

} // namespace

// --- F3D ----------------------------------------------------------------------------------------

void F3D::setup(GBI& gbi) {
    // The base table that F3DGE007, F3DPD, F3DWaveRace and F3DEX start from; each calls this first
    // and then replaces entries. A change here reaches all of them unless they override the same
    // opcode.
    setConstants(gbi, f3dConstants);
    GBIFunction* m = gbi.map;
    m[0x00] = GBIExtended::noOp;
    m[0x01] = matrix;
    m[0x03] = moveMem;
    m[0x04] = vertex;
    m[0x06] = displayList;
    m[0x09] = ignore;
    m[0xB3] = rdpHalf2;
    m[0xB4] = rdpHalf1;
    m[0xB5] = quad;
    m[0xB6] = clearGeometryMode;
    m[0xB7] = setGeometryMode;
    m[0xB8] = endDisplayList;
    m[0xB9] = setOtherModeL;
    m[0xBA] = setOtherModeH;
    m[0xBB] = texture;
    m[0xBC] = moveWord;
    m[0xBD] = popMatrix;
    m[0xBE] = ignore;
    m[0xBF] = triangle1;
    m[0xC0] = rdpNoOp;
    m[0xFD] = setTextureImage;
    m[0xFE] = setDepthImage;
    m[0xFF] = setColorImage;
    gbi.taskStartFunction = resetTask;
    // Written explicitly so that no callback from an earlier set-up of the record survives. F3DEX
    // sets its own after calling this function.
    gbi.ucodeChangeFunction = nullptr;
}

void F3D::resetTask(State* state) {
    state->rsp->setLookAtVectors({0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    state->rsp->setFog(256, 0);
}

// The parameter byte goes to the RSP unchanged here, while F3DEX2::matrix flips bits in it with
// pushMask first.
void F3D::matrix(State* state, DisplayList** cursor) {
    state->rsp->matrix((*cursor)->w1, static_cast<uint8_t>((*cursor)->word0Bits(16, 8)));
}

void F3D::moveMem(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    const uint32_t index = c.word0Bits(16, 8);
    RSP& rsp = *state->rsp;
    if (index == 0x80) {
        rsp.setViewport(c.w1);
    } else if (index == 0x82) {
        rsp.setLookAt(1, c.w1);
    } else if (index == 0x84) {
        rsp.setLookAt(0, c.w1);
    } else if (index >= 0x86 && index <= 0x94 && (index & 1) == 0) {
        // Only even indices from 0x86 to 0x94 reach this branch, giving lights 0 to 7; 0x8A, for
        // example, is (0x8A - 0x86) / 2 = 2. Odd or other unlisted indices do nothing.
        rsp.setLight(static_cast<uint8_t>((index - 0x86) / 2), c.w1);
    } else if (index == 0x9E) {
        // The skip below is bounded by what is left of the list: with two entries available the
        // cursor moves by one, not three, and with none or one it stays put.
        rsp.forceMatrix(c.w1);
        // The three following commands carry the rest of the matrix and are skipped.
        const uint64_t available = state->wordsAvailable(*cursor);
        *cursor += std::min<uint64_t>(3, available > 0 ? available - 1 : 0);
    }
}

// The count is stored less one in four bits, so the field values 0 to 15 load 1 to 16 vertices.
// The low nibble of the same byte is the first destination slot.
void F3D::vertex(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    state->rsp->setVertex(c.w1, c.word0Bits(20, 4) + 1, c.word0Bits(16, 4));
}

void F3D::displayList(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    // Bit 16 clear means a call, which needs a return address; bit 16 set means a plain jump.
    // After a jump nothing is pushed, so the next endDisplayList returns to the caller of the
    // current list. The push must come before the cursor is overwritten, since it records the
    // present position.
    if (c.word0Bits(16, 1) == 0 && !state->pushReturnAddressBounded(*cursor)) {
        return; // the call stack is full: the call is not taken
    }
    *cursor = state->displayListTarget(state->rsp->fromSegmentedMasked(c.w1));
}

void F3D::endDisplayList(State* state, DisplayList** cursor) {
    *cursor = state->popReturnAddress();
}

void F3D::ignore(State*, DisplayList**) {}

// Vertex indices are stored multiplied by 10, so a byte of 30 means vertex 3. The top byte of w1
// is not used.
void F3D::triangle1(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    state->rsp->drawIndexedTri(c.word1Bits(16, 8) / 10, c.word1Bits(8, 8) / 10, c.word1Bits(0, 8) / 10);
}

void F3D::quad(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    const uint32_t a = c.word1Bits(24, 8) / 10, b = c.word1Bits(16, 8) / 10, d3 = c.word1Bits(8, 8) / 10,
                   d = c.word1Bits(0, 8) / 10;
    // The two triangles share the edge from a to d3, and both start at a, which keeps the winding
    // of the quad the same in each half.
    state->rsp->drawIndexedTri(a, b, d3);
    state->rsp->drawIndexedTri(a, d3, d);
}

// Packs up to four triangles with 4-bit indices: two indices of each sit in a byte of w1 and the
// third in a nibble of the low half of w0. With w1 = 0x10 and w0 = 0x2 it draws (0, 1, 2).
void F3D::triangle4(State* state, DisplayList** cursor) {
    uint32_t w0 = (*cursor)->w0;
    uint32_t w1 = (*cursor)->w1;
    // The loop ends as soon as the rest of w1 is zero, so unused trailing slots draw nothing. Both
    // words shift together, 8 and 4 bits, to keep the third index paired with the other two.
    while (w1 != 0) {
        state->rsp->drawIndexedTri(w1 & 0xF, (w1 >> 4) & 0xF, w0 & 0xF);
        w1 >>= 8;
        w0 >>= 4;
    }
}

void F3D::popMatrix(State* state, DisplayList** cursor) {
    // Pops one matrix at most, and only for a zero w1; the F3DEX2 version instead derives a count
    // from w1.
    if ((*cursor)->w1 == 0) {
        state->rsp->popMatrix(1);
    }
}

void F3D::moveWord(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    const uint32_t index = c.word0Bits(0, 8);
    const uint32_t offset = c.word0Bits(8, 16);
    RSP& rsp = *state->rsp;
    switch (index) {
    // The count is encoded as (n + 1) * 32: 0x40 gives 2 - 1 = 1. The mask drops the high bits, so
    // 0x80000040 also gives 1.
    case 2: rsp.setLightCount(static_cast<uint8_t>(((c.w1 >> 5) - 1) & 0xFF)); break;
    // Offsets 0x04, 0x0C, 0x14 and 0x1C select ratios 0, 1, 2 and 3.
    case 4: rsp.setClipRatio((offset - 4) >> 3, s16(c.w1)); break;
    // The offset field starts at bit 8, so reading from bit 10 divides it by four: offset 0x18
    // selects segment 6.
    case 6: rsp.setSegment(c.word0Bits(10, 4), c.w1); break;
    case 8: rsp.setFog(s16(c.w1 >> 16), s16(c.w1)); break;
    // Lights are 32 bytes apart in this layout, so offset 0x20 is light 1; F3DEX2 uses a spacing
    // of 24.
    case 10: rsp.setLightColor(u8(offset >> 5), c.w1); break;
    // Each vertex takes 40 bytes, and the remainder picks the field within it: offset 56 is vertex
    // 1, byte 16.
    case 12: rsp.modifyVertex(static_cast<uint16_t>(offset / 40), static_cast<uint16_t>(offset % 40), c.w1); break;
    default: break;
    }
}

void F3D::texture(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    state->rsp->setTexture(static_cast<uint8_t>(c.word0Bits(8, 3)), static_cast<uint8_t>(c.word0Bits(11, 3)),
                           static_cast<uint8_t>(c.word0Bits(0, 8)), static_cast<uint16_t>(c.word1Bits(16, 16)),
                           static_cast<uint16_t>(c.word1Bits(0, 16)));
}

// Length and shift are taken as stored. F3DEX2 encodes both differently and converts them in
// setOtherModeCommon, so the handlers are not interchangeable.
void F3D::setOtherModeH(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    state->rsp->setOtherModeH(c.word0Bits(0, 8), c.word0Bits(8, 8), c.w1);
}

void F3D::setOtherModeL(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    state->rsp->setOtherModeL(c.word0Bits(0, 8), c.word0Bits(8, 8), c.w1);
}

void F3D::setGeometryMode(State* state, DisplayList** cursor) {
    state->rsp->setGeometryMode((*cursor)->w1);
}
void F3D::clearGeometryMode(State* state, DisplayList** cursor) {
    state->rsp->clearGeometryMode((*cursor)->w1);
}
// Only latches the word. F3DEX::branchZ, F3DZEX2::branchW and F3DEX::loadUCode read it later, so
// this command has to precede them in the list.
void F3D::rdpHalf1(State* state, DisplayList** cursor) {
    state->rdpHalf1 = (*cursor)->w1;
}
void F3D::rdpHalf2(State* state, DisplayList** cursor) {
    state->rdpHalf2 = (*cursor)->w1;
}

// The width is stored less one in 12 bits: 319 stands for 320, and the cast to 16 bits cannot lose
// anything.
void F3D::setColorImage(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    state->rsp->setColorImage(static_cast<uint8_t>(c.word0Bits(21, 3)), static_cast<uint8_t>(c.word0Bits(19, 2)),
                              static_cast<uint16_t>(c.word0Bits(0, 12) + 1), c.w1);
}

void F3D::setDepthImage(State* state, DisplayList** cursor) {
    state->rsp->setDepthImage((*cursor)->w1);
}

void F3D::setTextureImage(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    state->rsp->setTextureImage(static_cast<uint8_t>(c.word0Bits(21, 3)), static_cast<uint8_t>(c.word0Bits(19, 2)),
                                static_cast<uint16_t>(c.word0Bits(0, 12) + 1), c.w1);
}

// --- Relatives of F3D ---------------------------------------------------------------------------

void F3DGE007::setup(GBI& gbi) {
    F3D::setup(gbi);
    gbi.map[0xB1] = F3D::triangle4;
    // Replaces popMatrix from the base table, so this family has moveWord under both 0xBC and
    // 0xBD.
    gbi.map[0xBD] = F3D::moveWord;
}

void F3DPD::setup(GBI& gbi) {
    F3D::setup(gbi);
    gbi.map[0x04] = vertex;
    gbi.map[0x07] = vertexColor;
    gbi.map[0xB1] = F3D::triangle4;
}

// Same field layout as F3D::vertex, but through a separate RSP entry point.
void F3DPD::vertex(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    state->rsp->setVertexPD(c.w1, c.word0Bits(20, 4) + 1, c.word0Bits(16, 4));
}

void F3DPD::vertexColor(State* state, DisplayList** cursor) {
    state->rsp->setVertexColorPD((*cursor)->w1);
}

void F3DWaveRace::setup(GBI& gbi) {
    F3D::setup(gbi);
    // The half-word commands sit one opcode lower than in F3D: 0xB3 and 0xB2 instead of 0xB4 and
    // 0xB3. Clearing 0xB4 keeps the inherited handler from overwriting rdpHalf1.
    gbi.map[0xB4] = nullptr;
    gbi.map[0xB3] = F3D::rdpHalf1;
    gbi.map[0xB2] = F3D::rdpHalf2;
    gbi.map[0x04] = vertex;
    gbi.map[0xBF] = triangle1;
    gbi.map[0xB1] = triangle2;
    gbi.map[0xB5] = quad;
}

// Unlike F3D, the count is stored as it is, in seven bits, and the destination slot is scaled by
// 5, as are the triangle indices of this family: 25 means slot 5.
void F3DWaveRace::vertex(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    state->rsp->setVertex(c.w1, c.word0Bits(9, 7), c.word0Bits(16, 8) / 5);
}

void F3DWaveRace::triangle1(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    state->rsp->drawIndexedTri(c.word1Bits(16, 8) / 5, c.word1Bits(8, 8) / 5, c.word1Bits(0, 8) / 5);
}

void F3DWaveRace::triangle2(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    state->rsp->drawIndexedTri(c.word0Bits(16, 8) / 5, c.word0Bits(8, 8) / 5, c.word0Bits(0, 8) / 5);
    state->rsp->drawIndexedTri(c.word1Bits(16, 8) / 5, c.word1Bits(8, 8) / 5, c.word1Bits(0, 8) / 5);
}

void F3DWaveRace::quad(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    const uint32_t a = c.word1Bits(24, 8) / 5, b = c.word1Bits(16, 8) / 5, d3 = c.word1Bits(8, 8) / 5,
                   d = c.word1Bits(0, 8) / 5;
    state->rsp->drawIndexedTri(a, b, d3);
    state->rsp->drawIndexedTri(a, d3, d);
}

// --- F3DEX --------------------------------------------------------------------------------------

void F3DEX::setup(GBI& gbi) {
    F3D::setup(gbi);
    GBIFunction* m = gbi.map;
    m[0x04] = vertex;
    m[0xAF] = loadUCode;
    m[0xB0] = branchZ;
    m[0xB1] = triangle2;
    m[0xB2] = modifyVertex;
    m[0xB5] = quad;
    m[0xBF] = triangle1;
    gbi.taskStartFunction = F3D::resetTask;
    // F3D leaves this null; here the look-at vectors and fog are reset on a microcode change as
    // well as at task start.
    gbi.ucodeChangeFunction = F3D::resetTask;
}

// The slot is read from bit 17, one above the byte boundary, because it is stored doubled: a byte
// of 0x0A is slot 5. The triangle handlers below use the same encoding.
void F3DEX::vertex(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    state->rsp->setVertex(c.w1, c.word0Bits(10, 6), c.word0Bits(17, 7));
}

void F3DEX::modifyVertex(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    state->rsp->modifyVertex(static_cast<uint16_t>(c.word0Bits(1, 15)), static_cast<uint16_t>(c.word0Bits(16, 8)),
                             c.w1);
}

void F3DEX::triangle1(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    state->rsp->drawIndexedTri(c.word1Bits(17, 7), c.word1Bits(9, 7), c.word1Bits(1, 7));
}

void F3DEX::triangle2(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    state->rsp->drawIndexedTri(c.word0Bits(17, 7), c.word0Bits(9, 7), c.word0Bits(1, 7));
    state->rsp->drawIndexedTri(c.word1Bits(17, 7), c.word1Bits(9, 7), c.word1Bits(1, 7));
}

void F3DEX::quad(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    const uint32_t a = c.word1Bits(25, 7), b = c.word1Bits(17, 7), d3 = c.word1Bits(9, 7), d = c.word1Bits(1, 7);
    state->rsp->drawIndexedTri(a, b, d3);
    state->rsp->drawIndexedTri(a, d3, d);
}

// The branch address comes from the earlier rdpHalf1 command, not from this one. The cursor itself
// is passed on so that the RSP can redirect the list.
void F3DEX::branchZ(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    state->rsp->branchZ(state->rdpHalf1, c.word0Bits(1, 11), c.w1, cursor);
}

void F3DEX::loadUCode(State* state, DisplayList** cursor) {
    // Without an interpreter the command has no effect. Otherwise w1 and the latched rdpHalf1
    // identify the microcode to load.
    if (state->ext.interpreter != nullptr) {
        state->ext.interpreter->loadUCodeGBI((*cursor)->w1, state->rdpHalf1, false);
    }
}

} // namespace Prism
