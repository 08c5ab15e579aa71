// The F3DEX2 family with its relatives F3DZEX2 and L3DEX2: tables, constants, the task-start
// callback and the handlers whose fields moved from F3D.
#include "prism/hle/gbi_families.h"

#include "prism/hle/interpreter.h"
#include "prism/hle/state.h"

#include <algorithm>
#include <cstdio>

namespace Prism {

namespace {

int16_t s16(uint32_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}
uint8_t u8(uint32_t v) {
    return static_cast<uint8_t>(std::min<uint32_t>(v, 0xFF));
}

// Unimplemented-movemem occurrences by index, for the life of the process.
int32_t unimplementedMoveMem[256] = {};

// The stored length is one less than the real one, and the position counts from the top of the
// word, whereas the RSP setters take a shift from the bottom. A length byte of 1 and a position
// byte of 10 give length 2 and shift 32 - 10 - 2 = 20.
void setOtherModeCommon(State* state, DisplayList** cursor, bool high) {
    const DisplayList& c = **cursor;
    const uint32_t length = c.word0Bits(0, 8) + 1;
    const uint32_t s = c.word0Bits(8, 8);
    // The subtraction is unsigned, so a field that reaches or passes the bottom of the word is
    // given shift 0 instead of a wrapped value.
    const uint32_t shift = s + length >= 32 ? 0 : 32 - s - length;
    if (high) {
        state->rsp->setOtherModeH(length, shift, c.w1);
    } else {
        state->rsp->setOtherModeL(length, shift, c.w1);
    }
}

} // namespace

void F3DEX2::setup(GBI& gbi) {
    // This table is built without F3D::setup, because nearly all opcodes moved. An opcode not
    // assigned below keeps whatever entry the record held before the call.
    gbi.constants.clear();
    const uint32_t values[11] = {0x0, 0x4, 0x0, 0x2, 0x0, 0x1, 0x0, 0x200000, 0x200, 0x400, 0x600};
    for (uint32_t k = 0; k < 11; k++) {
        gbi.constants[k] = values[k];
    }
    GBIFunction* m = gbi.map;
    m[0x01] = vertex;
    m[0x02] = F3DEX::modifyVertex;
    m[0x03] = F3D::ignore;
    m[0x04] = F3DEX::branchZ;
    m[0x05] = triangle1;
    m[0x06] = triangle2;
    m[0x07] = quad;
    m[0x08] = F3D::ignore;
    m[0xD5] = special1;
    m[0xD6] = F3D::ignore;
    m[0xD7] = texture;
    m[0xD8] = popMatrix;
    m[0xD9] = geometryMode;
    m[0xDA] = matrix;
    m[0xDB] = moveWord;
    m[0xDC] = moveMem;
    m[0xDD] = F3DEX::loadUCode;
    m[0xDE] = F3D::displayList;
    m[0xDF] = F3D::endDisplayList;
    m[0xE0] = GBIExtended::noOp;
    m[0xE1] = F3D::rdpHalf1;
    m[0xE2] = setOtherModeL;
    m[0xE3] = setOtherModeH;
    m[0xEF] = setOtherMode;
    m[0xF1] = F3D::rdpHalf2;
    m[0xFD] = F3D::setTextureImage;
    m[0xFE] = F3D::setDepthImage;
    m[0xFF] = F3D::setColorImage;
    gbi.taskStartFunction = resetTask;
    gbi.ucodeChangeFunction = resetTask;
}

// Sets clip ratios only; unlike F3D::resetTask it touches neither the look-at vectors nor the fog,
// and it also runs on a microcode change.
void F3DEX2::resetTask(State* state) {
    state->rsp->setClipRatios(2);
}

void F3DEX2::vertex(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    const uint32_t count = c.word0Bits(12, 8);
    // The command holds the end of the range, doubled, not its start. With a count of 4 and an end
    // of 36 the vertices go to slots 32 to 35.
    state->rsp->setVertex(c.w1, count, c.word0Bits(1, 7) - count);
}

// The indices are in w0, whereas F3DEX::triangle1 reads them from w1; the doubled 7-bit encoding
// is the same.
void F3DEX2::triangle1(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    state->rsp->drawIndexedTri(c.word0Bits(17, 7), c.word0Bits(9, 7), c.word0Bits(1, 7));
}

void F3DEX2::triangle2(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    state->rsp->drawIndexedTri(c.word0Bits(17, 7), c.word0Bits(9, 7), c.word0Bits(1, 7));
    state->rsp->drawIndexedTri(c.word1Bits(17, 7), c.word1Bits(9, 7), c.word1Bits(1, 7));
}

void F3DEX2::quad(State* state, DisplayList** cursor) {
    // The command already spells out both triangles in full, so no splitting is needed as in
    // F3DEX::quad.
    triangle2(state, cursor);
}

void F3DEX2::special1(State* state, DisplayList** cursor) {
    const Interpreter* interpreter = state->ext.interpreter;
    // Acts only for a microcode whose record has flagH set. GBIManager::getGBIForUCode rewrites
    // that flag on each successful match, so the result follows the current microcode, not the
    // family.
    if ((*cursor)->word0Bits(0, 8) == 1 && interpreter != nullptr && interpreter->currentGBI != nullptr &&
        interpreter->currentGBI->flagH) {
        state->rsp->computeModelViewProjection();
    }
}

void F3DEX2::texture(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    state->rsp->setTexture(static_cast<uint8_t>(c.word0Bits(8, 3)), static_cast<uint8_t>(c.word0Bits(11, 3)),
                           static_cast<uint8_t>(c.word0Bits(1, 7)), static_cast<uint16_t>(c.word1Bits(16, 16)),
                           static_cast<uint16_t>(c.word1Bits(0, 16)));
}

void F3DEX2::popMatrix(State* state, DisplayList** cursor) {
    // The amount is in bytes and a matrix takes 64, so 0x80 pops two.
    state->rsp->popMatrix((*cursor)->w1 >> 6);
}

void F3DEX2::geometryMode(State* state, DisplayList** cursor) {
    // One command carries both masks, 24 bits in w0 and 32 in w1, replacing the separate set and
    // clear opcodes of F3D.
    state->rsp->modifyGeometryMode((*cursor)->word0Bits(0, 24), (*cursor)->w1);
}

void F3DEX2::matrix(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    // The exclusive or inverts the bits selected by pushMask before the parameters reach the
    // shared RSP function, which F3D::matrix calls with the raw byte.
    state->rsp->matrix(c.w1, static_cast<uint8_t>(c.word0Bits(0, 8) ^ state->rsp->pushMask));
}

void F3DEX2::moveWord(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    const uint32_t offset = c.word0Bits(0, 16);
    RSP& rsp = *state->rsp;
    // Index and offset trade places compared with F3D::moveWord: the index is in bits 16 to 23 and
    // the offset in the low 16 bits.
    switch (c.word0Bits(16, 8)) {
    case 0: rsp.insertMatrix(static_cast<int32_t>(offset), c.w1); break;
    // Lights are 24 bytes each, and the count has no bias: 72 means three lights. Values above 255
    // saturate.
    case 2: rsp.setLightCount(u8(c.w1 / 24)); break;
    case 4: rsp.setClipRatio((offset - 4) >> 3, s16(c.w1)); break;
    case 6: rsp.setSegment(c.word0Bits(2, 4), c.w1); break;
    case 8: rsp.setFog(s16(c.w1 >> 16), s16(c.w1)); break;
    case 10: rsp.setLightColor(u8(offset / 24), c.w1); break;
    // The flag is inverted on the way: a zero w1 reports the combined matrix as changed, a
    // non-zero one as not changed.
    case 12: rsp.setModelViewProjChanged(c.w1 == 0); break;
    default: break;
    }
}

void F3DEX2::moveMem(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    const uint32_t index = c.word0Bits(0, 8);
    const uint32_t offset = c.word0Bits(8, 8);
    RSP& rsp = *state->rsp;
    switch (index) {
    case 14: rsp.forceMatrix(c.w1); break;
    case 10: {
        // The offset is stored in units of 8 bytes, and the mask limits it to one byte. Entries
        // are 24 bytes long, the first two being look-at vectors: offset 3 is byte 24, look-at 1,
        // and offset 6 is byte 48, slot 2, light 0.
        const uint32_t byteOffset = (offset * 8) & 0xFF;
        const uint32_t slot = byteOffset / 24;
        if (byteOffset < 48) {
            rsp.setLookAt(static_cast<uint8_t>(slot), c.w1);
        } else {
            rsp.setLight(static_cast<uint8_t>(slot - 2), c.w1);
        }
        break;
    }
    case 8: rsp.setViewport(c.w1); break;
    default: {
        const int32_t old = unimplementedMoveMem[index];
        // The counter stops at INT32_MAX, since a signed overflow would be undefined behaviour.
        const int32_t n = old == INT32_MAX ? old : old + 1;
        unimplementedMoveMem[index] = n;
        // Logs the first 16 occurrences of an index and then each 256th, so a command repeated
        // every frame does not flood the output.
        if (old < 16 || n % 256 == 0) {
            std::fprintf(stderr, "[jtn2k][movemem] UNIMPLEMENTED index=0x%02X ofs=0x%02X w1=0x%08X n=%d\n", index,
                         offset, c.w1, n);
        }
        break;
    }
    }
}

void F3DEX2::setOtherModeL(State* state, DisplayList** cursor) {
    setOtherModeCommon(state, cursor, false);
}
void F3DEX2::setOtherModeH(State* state, DisplayList** cursor) {
    setOtherModeCommon(state, cursor, true);
}

void F3DEX2::setOtherMode(State* state, DisplayList** cursor) {
    // Replaces both mode words at once, so no length or shift is involved.
    state->rsp->setOtherMode((*cursor)->word0Bits(0, 24), (*cursor)->w1);
}

void F3DZEX2::setup(GBI& gbi) {
    F3DEX2::setup(gbi);
    // Has to follow F3DEX2::setup, which puts F3DEX::branchZ under this opcode.
    gbi.map[0x04] = branchW;
}

void F3DZEX2::branchW(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    // Depends on an earlier 0xE1 command for the target address, as branchZ does, but reads a
    // 7-bit vertex index.
    state->rsp->branchW(state->rdpHalf1, c.word0Bits(1, 7), c.w1, cursor);
}

void L3DEX2::setup(GBI& gbi) {
    F3DEX2::setup(gbi);
    gbi.map[0x08] = F3D::ignore; // lines are not drawn
}

} // namespace Prism
