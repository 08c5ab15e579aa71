// The 2D microcodes S2DEX and S2DEX2: their tables, the object-texture loads, the object render
// mode and the two background commands, which cut a large image into strips that fit TMEM.
#include "prism/hle/gbi_families.h"

#include "prism/hle/state.h"

#include <algorithm>
#include <cstring>

namespace Prism {

namespace {

// The background record, read from RDRAM in the microcode's byte order.
struct Background {
    // Positions and sizes on screen and imageW and imageH count quarters, while imageX, imageY and
    // imageYorig count 1/32 texels. That is why bgRect1Cyc multiplies imageW and imageH by 8
    // before comparing them with the others.
    uint16_t imageX, imageW;
    int16_t frameX;
    uint16_t frameW;
    uint16_t imageY, imageH;
    int16_t frameY;
    uint16_t frameH;
    uint32_t imagePtr;
    uint16_t imageLoad;
    uint8_t imageFmt, imageSiz;
    uint16_t imagePal, imageFlip;
    // In the scaled form these are texels per pixel with 10 fraction bits, so 1024 draws at
    // natural size.
    uint16_t scaleW, scaleH; // tmemW and tmemH in the copy form
    int32_t imageYorig;
};

// Returns false and leaves bg unfilled when the 36 bytes are not all in RDRAM, so callers must
// test the result before reading a field.
bool readBackground(State* state, uint32_t segAddress, Background& bg) {
    const uint8_t* p = state->rdramRange(state->rsp->fromSegmentedMasked(segAddress), 36);
    if (p == nullptr) {
        return false;
    }
    const auto u16 = [p](uint32_t o) {
        uint16_t v;
        // RDRAM is held as 32-bit words in host order, which swaps the halves of each word: imageW
        // at offset 2 is read from offset 0. Whole words need no such correction.
        std::memcpy(&v, p + (o ^ 2u), 2);
        return v;
    };
    const auto u32 = [p](uint32_t o) {
        uint32_t v;
        std::memcpy(&v, p + o, 4);
        return v;
    };
    bg.imageX = u16(0);
    bg.imageW = u16(2);
    bg.frameX = static_cast<int16_t>(u16(4));
    bg.frameW = u16(6);
    bg.imageY = u16(8);
    bg.imageH = u16(10);
    bg.frameY = static_cast<int16_t>(u16(12));
    bg.frameH = u16(14);
    bg.imagePtr = u32(16);
    bg.imageLoad = u16(20);
    // Single bytes are mirrored within their word, so offset 22 is read from 21 and offset 23 from
    // 20.
    bg.imageFmt = p[22 ^ 3];
    bg.imageSiz = p[23 ^ 3];
    bg.imagePal = u16(24);
    bg.imageFlip = u16(26);
    bg.scaleW = u16(28);
    bg.scaleH = u16(30);
    bg.imageYorig = static_cast<int32_t>(u32(32));
    return true;
}

// C++ division rounds toward zero, which would misplace a strip above the image origin. Here -7 /
// 2 gives -3 with a remainder and is lowered to -4. The divisor must not be zero.
int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Keeps the low 16 bits, so a negative coordinate wraps: -4 becomes 65532.
uint16_t u16(int64_t v) {
    return static_cast<uint16_t>(v);
}

constexpr int32_t maxStrips = 4096;

// Whole image as one load and one rectangle when the texture cache holds a replacement for it or
// a framebuffer holds it; false when the strips must be used. Either way the command's draw group
// opens with the whole image's hash; `replacement` is that hash when it is replaced, else 0.
bool tryWholeImage(State* state, const Background& bg, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt,
                   uint64_t& replacement) {
    RDP& rdp = *state->rdp;
    uint64_t hash = 0;
    replacement = 0;
    if (rdp.checkTextureReplacement(7, uls, ult, lrs, lrt, bg.imageSiz, bg.imageFmt, bg.imageLoad, bg.imagePal, hash)) {
        replacement = hash;
        state->beginDrawGroup(hash);
        return true;
    }
    // The framebuffer test decides the return value alone. The draw group is open on both
    // outcomes, so a caller must reach endDrawGroup on each path after this call. For a
    // framebuffer hit, replacement stays 0.
    const bool framebuffer = rdp.checkFramebufferTile(7, uls, ult, lrs, lrt);
    state->beginDrawGroup(hash);
    return framebuffer;
}

// Opens the draw group of a background drawn in strips, with the hash the whole-image route would
// have looked up, so that a replacement made for it applies once that route is taken.
void beginStripGroup(State* state, const Background& bg, const ImageDescription& image, uint16_t uls, uint16_t ult,
                     uint16_t lrs, uint16_t lrt) {
    // The image comes in as a parameter because the scaled background only describes it, without
    // setting it as the RDP's texture image; the copy form passes the one it has just set.
    const uint64_t hash =
        state->rdp->textureRectHash(image, 7, uls, ult, lrs, lrt, bg.imageSiz, bg.imageFmt, bg.imageLoad, bg.imagePal);
    state->beginDrawGroup(hash);
}

// The strip loader of the scaled background.
struct StripLoader {
    State* state;
    uint32_t base;     // the image's RDRAM address
    uint32_t rowStart; // first texel of the drawn columns in the image's first row
    uint32_t xOffset;  // rowStart - base within a row, in bytes
    uint32_t rowBytes;
    uint32_t lineWords;
    uint32_t imageRows;
    uint8_t loadSize;
    uint8_t imageSiz;
    uint32_t address = 0; // the current row's address
    // Rows from address to the image's bottom. The caller sets this and address before the first
    // call of rows, which then keeps the two in step.
    int64_t rowsLeft = 0;

    // Points the load tile at a TMEM word. rows moves it about for the wrapped pieces and has to
    // bring it back to 0 for the main load.
    void tile7(uint32_t tmem) const {
        state->rdp->setTile(7, 0, loadSize, static_cast<uint16_t>(lineWords), static_cast<uint16_t>(tmem & 0x1FF), 0, 0,
                            0, 0, 0, 0, 0);
    }

    void load(uint32_t source, int64_t lrs, int64_t lrt) const {
        state->rdp->setTextureImage(0, loadSize, static_cast<uint16_t>(rowBytes / 2), source);
        state->rdp->loadTile(7, 0, 0, u16(lrs), imageSiz == 3 ? 0 : u16(lrt));
    }

    // Loads R rows for drawing plus b rows for the filter below them, treating the image as a
    // ring. W is 1 when the drawn columns run past the right edge. Only R rows are consumed, so
    // the filter row is loaded again as the first row of the next strip.
    void rows(int64_t R, int64_t b, int64_t W) {
        const int64_t l = rowsLeft;
        const int64_t m = R + b;
        // With W set, the row at the bottom needs a split load, since its right part would be read
        // from memory beyond the image. Leaving it out gives d, the rows that one plain load can
        // take.
        const int64_t d = l - W;
        // The last coordinate names the first 16-bit texel of the line's last 64-bit word, in
        // quarters. For 3 words this is 32, texel 8, and the load fetches that whole word.
        const int64_t fullRow = 16 * static_cast<int64_t>(lineWords) - 16;
        // The common case. With 20 rows left, R = 6, b = 1 and W = 0, seven rows are loaded, and
        // address and rowsLeft move by six.
        if (d >= m) {
            load(address, fullRow, 4 * m - 1);
            address += static_cast<uint32_t>(R * rowBytes);
            rowsLeft -= R;
            return;
        }
        if (m > l) {
            // TMEM swaps the halves of each word on odd lines. A load that started on an odd line
            // would get the wrong swap, so it starts one line and one row earlier.
            const int64_t odd = l & 1;
            // The row before the first may lie below address 0, so the subtraction wraps in 24
            // bits and the top byte of base is put back.
            const uint32_t source = odd ? (((rowStart - rowBytes) & 0xFFFFFFu) | (base & 0xFF000000u)) : rowStart;
            tile7(static_cast<uint32_t>(lineWords * (l - odd)));
            load(source, fullRow, 4 * (m - l + odd) - 1);
        }
        // Builds the bottom row from two loads: c words from the drawn column to the row's end,
        // and the remaining words of the line from the start of the image's first row. When d is
        // odd both loads begin a line earlier, and the main load below repairs that line.
        if (W) {
            const int64_t odd2 = d & 1;
            const int64_t e = d - odd2;
            const int64_t c = (static_cast<int64_t>(rowBytes) - xOffset) / 8;
            const int64_t lrt = odd2 ? 7 : 3;
            tile7(static_cast<uint32_t>(lineWords * e + c));
            const uint32_t first = odd2 ? (((base - rowBytes) & 0xFFFFFFu) | (base & 0xFF000000u)) : base;
            load(first, 16 * (lineWords - c) - 16, lrt);
            tile7(static_cast<uint32_t>(lineWords * e));
            load(address + static_cast<uint32_t>((d - odd2) * rowBytes), 16 * c - 16, lrt);
        }
        tile7(0);
        // This must come last, because it overwrites the filler lines left by the loads above.
        // When d is 0, the split load has already supplied the one row before the bottom.
        if (d > 0) {
            load(address, fullRow, 4 * d - 1);
        }
        rowsLeft -= R;
        // Past the bottom, the position continues from the top. With l = 5 and R = 6, address
        // becomes the second row and rowsLeft becomes imageRows - 1.
        if (rowsLeft <= 0) {
            rowsLeft = imageRows + l - R;
            address = rowStart + static_cast<uint32_t>((R - l) * rowBytes);
        } else {
            address += static_cast<uint32_t>(R * rowBytes);
        }
    }
};

void objLoadTxtrCommon(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    RSP& rsp = *state->rsp;
    // The low byte holds the length less one: 0x17 copies 24 bytes, enough for the fields read
    // below, and 0xFF copies none. In that case, or when the range is not in RDRAM, the record
    // already in objBuffer is used again.
    const uint32_t bytes = (c.w0 + 1) & 0xFF;
    if (bytes > 0) {
        const uint32_t source = rsp.fromSegmentedMasked(c.w1) & 0xFFFFF8u;
        if (const uint8_t* p = state->rdramRange(source, bytes); p != nullptr) {
            std::memcpy(rsp.objBuffer, p, bytes);
        }
    }
    const uint8_t* o = rsp.objBuffer;
    const auto u16 = [o](uint32_t off) {
        uint16_t v;
        std::memcpy(&v, o + (off ^ 2u), 2);
        return static_cast<uint32_t>(v);
    };
    const auto u32 = [o](uint32_t off) {
        uint32_t v;
        std::memcpy(&v, o + off, 4);
        return v;
    };
    const uint32_t type = u32(0);
    const uint32_t image = u32(4);
    const uint32_t sid = u16(14);
    const uint32_t flag = u32(16);
    const uint32_t mask = u32(20);
    // sid is a byte offset into the status words, so 4 selects the second.
    const uint32_t index = (sid >> 2) & 0x3F;
    if (index >= 4) {
        return; // the microcode keeps four status words; other sids name none
    }
    const uint32_t status = rsp.objTextureStatus[index];
    // A match means the texture is taken to be in TMEM already, and the load is skipped.
    if ((status & mask) == flag) {
        return;
    }
    // Changes the bits under mask and keeps the others: status 0x21 with mask 0xF and flag 3
    // becomes 0x23.
    rsp.objTextureStatus[index] = (flag & mask) | (status & ~mask);
    rsp.objTextureLoaded = 0x81;
    const uint32_t d = u16(10);
    RDP& rdp = *state->rdp;
    rdp.setTextureImage(0, 2, static_cast<uint16_t>(d + 1), rsp.fromSegmented(image));
    // Sign extension turns one byte of type into a mask for the line width: 0 gives a line of 0,
    // while 0xFC rounds d + 1 down to a multiple of four. With 0xFC and d = 31, the shift by 7
    // puts 8 words in the line field.
    const auto typeMask = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>((type >> 16) & 0xFF)));
    const uint32_t f = (((d + 1) & typeMask) << 7) | u16(8);
    const uint32_t e = ((type << 8) & 0xFF0000u) | f;
    rdp.setTile(7, static_cast<uint8_t>((e >> 21) & 7), static_cast<uint8_t>((e >> 19) & 3),
                static_cast<uint16_t>((e >> 9) & 0x1FF), static_cast<uint16_t>(f & 0x1FF), 0, 0, 0, 0, 0, 0, 0);
    const uint32_t g = u16(12);
    // d * 4 is the last coordinate in quarters, and g is split between two arguments: its top four
    // bits join h and its low twelve form the last one. With d = 31 and g = 0x7C, both are 124.
    const auto h = static_cast<uint16_t>(((d * 4) & 0xFFF) | (g >> 12));
    switch (type & 0x3F) {
    case 0x30: rdp.loadTLUT(7, 0, 0, h, 0); break;
    case 0x34: rdp.loadTile(7, 0, 0, h, static_cast<uint16_t>(g & 0xFFF)); break;
    case 0x33: rdp.loadBlock(7, 0, 0, h, static_cast<uint16_t>(g & 0xFFF)); break;
    default: break;
    }
}

void resetObjectState(State* state) {
    RSP& rsp = *state->rsp;
    rsp.setObjRenderMode(0);
    std::memset(rsp.objBuffer, 0, sizeof(rsp.objBuffer));
    // Clearing the status words makes a later object load with a nonzero masked flag go ahead,
    // instead of trusting what an earlier microcode left in TMEM.
    std::memset(rsp.objTextureStatus, 0, sizeof(rsp.objTextureStatus));
    rsp.objTextureLoaded = 0x80;
}

} // namespace

void S2DEX::setup(GBI& gbi) {
    gbi.constants.clear();
    // The position in this array is the key, so reordering it changes what a key returns.
    const uint32_t values[11] = {0x0, 0x1, 0x0, 0x2, 0x0, 0x4, 0x2, 0x200, 0x1000, 0x2000, 0x3000};
    for (uint32_t k = 0; k < 11; k++) {
        gbi.constants[k] = values[k];
    }
    GBIFunction* m = gbi.map;
    m[0x00] = GBIExtended::noOp;
    m[0x01] = bgRect1Cyc;
    m[0x02] = bgRectCopy;
    m[0xB1] = objRenderMode;
    // Four opcodes share one handler, because the kind of load is taken from the record and not
    // from the opcode.
    for (uint32_t op = 0xC1; op <= 0xC4; op++) {
        m[op] = objLoadTxtr;
    }
    m[0x06] = F3D::displayList;
    m[0xB8] = F3D::endDisplayList;
    m[0xBC] = moveWord;
    m[0xBA] = F3D::setOtherModeH;
    m[0xB9] = F3D::setOtherModeL;
    m[0xE4] = texRect;
    m[0xB4] = F3D::rdpHalf1;
    m[0xB3] = F3D::rdpHalf2;
    m[0xAF] = F3DEX::loadUCode;
    m[0xFF] = F3D::setColorImage;
    m[0xFE] = F3D::setDepthImage;
    m[0xFD] = F3D::setTextureImage;
    gbi.taskStartFunction = resetTask;
    // With no callback here, a change to this microcode inside a task keeps the render mode and
    // the status words.
    gbi.ucodeChangeFunction = nullptr;
}

void S2DEX2::setup(GBI& gbi) {
    gbi.constants.clear();
    const uint32_t values[11] = {0x0, 0x4, 0x0, 0x2, 0x0, 0x1, 0x0, 0x200000, 0x200, 0x400, 0x600};
    for (uint32_t k = 0; k < 11; k++) {
        gbi.constants[k] = values[k];
    }
    GBIFunction* m = gbi.map;
    m[0xE0] = GBIExtended::noOp;
    // The background and object commands are shared with S2DEX: they read the operand words and
    // the records, whose layout is the same, and never look at the opcode.
    m[0x09] = S2DEX::bgRect1Cyc;
    m[0x0A] = S2DEX::bgRectCopy;
    m[0x0B] = S2DEX::objRenderMode;
    for (uint32_t op = 0x05; op <= 0x08; op++) {
        m[op] = S2DEX::objLoadTxtr;
    }
    m[0xDE] = F3D::displayList;
    m[0xDF] = F3D::endDisplayList;
    m[0xDB] = moveWord;
    m[0xE3] = F3DEX2::setOtherModeH;
    m[0xE2] = F3DEX2::setOtherModeL;
    m[0xEF] = F3DEX2::setOtherMode;
    m[0xE4] = texRect;
    m[0xE1] = F3D::rdpHalf1;
    m[0xF1] = F3D::rdpHalf2;
    m[0xDD] = F3DEX::loadUCode;
    m[0xFF] = F3D::setColorImage;
    m[0xFE] = F3D::setDepthImage;
    m[0xFD] = F3D::setTextureImage;
    gbi.taskStartFunction = resetTask;
    gbi.ucodeChangeFunction = resetUCode;
}

void S2DEX::resetTask(State* state) {
    // Unlike the S2DEX2 reset, this leaves the object buffer and the status words as the previous
    // task left them.
    state->rsp->setObjRenderMode(0);
}
void S2DEX2::resetTask(State* state) {
    resetObjectState(state);
}
void S2DEX2::resetUCode(State* state) {
    resetObjectState(state);
}

void S2DEX::objRenderMode(State* state, DisplayList** cursor) {
    // bgRect1Cyc later reads bit 0x08 of this mode to decide whether strips carry an extra row for
    // filtering.
    state->rsp->setObjRenderMode((*cursor)->w1);
}
void S2DEX::objLoadTxtr(State* state, DisplayList** cursor) {
    objLoadTxtrCommon(state, cursor);
}

void S2DEX::moveWord(State* state, DisplayList** cursor) {
    // Index 8 is dropped and others go to the shared handler. The index sits in the low byte here
    // and in bits 16 to 23 in S2DEX2.
    if ((*cursor)->word0Bits(0, 8) != 8) {
        F3D::moveWord(state, cursor);
    }
}

void S2DEX2::moveWord(State* state, DisplayList** cursor) {
    if ((*cursor)->word0Bits(16, 8) != 8) {
        F3DEX2::moveWord(state, cursor);
    }
}

namespace {

void texRectIfFollowed(State* state, DisplayList** cursor, uint32_t halfOpcode) {
    // The rectangle's remaining operands are in the commands that follow, so without the expected
    // half command this one is passed over. The count is tested first to keep the look at the next
    // command inside RDRAM.
    if (state->wordsAvailable(*cursor) >= 2 && ((*cursor)[1].w0 >> 24) == halfOpcode) {
        RDP::texRectFromList(state, cursor, false);
    }
}

} // namespace

void S2DEX::texRect(State* state, DisplayList** cursor) {
    texRectIfFollowed(state, cursor, 0xB4);
}
void S2DEX2::texRect(State* state, DisplayList** cursor) {
    texRectIfFollowed(state, cursor, 0xE1);
}

void S2DEX::bgRectCopy(State* state, DisplayList** cursor) {
    Background bg;
    if (!readBackground(state, (*cursor)->w1, bg) || bg.imageSiz > 3) {
        return;
    }
    RDP& rdp = *state->rdp;
    const uint32_t shift = bg.imageSiz + 2u - (bg.imageSiz == 3 ? 1u : 0u);
    const auto line = static_cast<uint16_t>(bg.imageW >> shift);
    state->rsp->setTextureImage(bg.imageFmt, bg.imageSiz, static_cast<uint16_t>(bg.imageW >> 2), bg.imagePtr);
    const auto palette = static_cast<uint8_t>(bg.imagePal & 0xFF);
    rdp.setTile(7, bg.imageFmt, bg.imageSiz, line, 0, palette, 0, 0, 0, 0, 0, 0);
    rdp.setTile(0, bg.imageFmt, bg.imageSiz, line, 0, palette, 0, 0, 0, 0, 0, 0);
    // Coordinates are inclusive quarters: an imageW of 1280 gives 1276, texel 319.
    const uint16_t w = u16(bg.imageW - 4);
    const uint16_t h = u16(bg.imageH - 4);
    const int32_t fx = bg.frameX, fy = bg.frameY;
    if (!state->enhancementConfig().framebufferFastPath) {
        beginStripGroup(state, bg, rdp.texture, 0, 0, w, h);
    } else {
        uint64_t replacement = 0;
        if (tryWholeImage(state, bg, 0, 0, w, h, replacement)) {
            // The hash is tied to tile 0 for this one rectangle and cleared straight after, so
            // later draws with the tile do not pick up the replacement.
            rdp.setTileReplacementHash(0, replacement);
            rdp.setTileSize(0, 0, 0, w, h);
            rdp.loadTile(7, 0, 0, w, h);
            // In copy mode the RDP writes four pixels per step, so s advances by 4096, which is
            // 4.0, and the right and bottom edges are inclusive.
            rdp.texRect(fx, fy, fx + bg.frameW - 4, fy + bg.frameH - 4, 0, 0, 0, 4096, 1024, false);
            rdp.clearTileReplacementHash(0);
            state->endDrawGroup();
            return;
        }
    }
    // scaleH is the strip height in quarter rows here. A colour-indexed image gets half of it,
    // since the palette takes the upper half of TMEM: 24 becomes 12, three rows.
    const int32_t stripH = bg.imageFmt == 2 ? bg.scaleH / 2 : bg.scaleH;
    if (stripH < 4) {
        state->endDrawGroup();
        return; // a strip of less than one row: nothing can be drawn
    }
    // No image in RDRAM needs more strips; the bound keeps a bad record from flooding the frame.
    const int32_t count = std::min<int32_t>(bg.imageH / stripH, maxStrips);
    // One size serves all strips, because each is loaded at TMEM 0 and drawn from t = 0.
    rdp.setTileSize(0, 0, 0, w, u16(stripH - 4));
    for (int32_t i = 0; i < count; i++) {
        const int32_t l = stripH * i;
        // With stripH = 24, strip 1 loads coordinates 24 to 44, rows 6 to 11, and is drawn 24
        // quarters below the frame's top.
        rdp.loadTile(7, 0, u16(l), w, u16(stripH + l - 4));
        rdp.texRect(fx, fy + l, fx + bg.frameW - 4, fy + l + stripH - 4, 0, 0, 0, 4096, 1024, false);
    }
    state->endDrawGroup();
}

void S2DEX::bgRect1Cyc(State* state, DisplayList** cursor) {
    Background bg;
    if (!readBackground(state, (*cursor)->w1, bg) || bg.imageSiz > 3) {
        return;
    }
    // A background without rows or columns cannot be walked.
    if (bg.imageW == 0 || bg.imageH < 4) {
        return;
    }
    RDP& rdp = *state->rdp;
    RSP& rsp = *state->rsp;
    // The scales are divisors below, so zero is replaced by 1.
    const int64_t sw = bg.scaleW != 0 ? bg.scaleW : 1;
    const int64_t sh = bg.scaleH != 0 ? bg.scaleH : 1;
    const bool flip = (bg.imageFlip & 1) != 0;
    const int64_t frameW = bg.frameW, frameH = bg.frameH;
    const int64_t imageW = bg.imageW, imageH = bg.imageH;
    // The frame is trimmed to what the scaled image covers. With imageW = 1280 and sw = 2048 the
    // image covers 640, taken down to 636, so a frame of 1280 loses 644.
    const int64_t exW = std::max<int64_t>(0, frameW - ((((imageW << 10) / sw) - 1) & ~int64_t{3}));
    const int64_t exH = std::max<int64_t>(0, frameH - ((((imageH << 10) / sh) - 1) & ~int64_t{3}));
    const int64_t fw = frameW - exW, fh = frameH - exH;
    const int64_t fx = bg.frameX + (flip ? exW : 0);
    const int64_t frameY = bg.frameY;

    const FixedRect& sc = rdp.currentScissor();
    // Quarter pixels cut off by the scissor on each side. The left and top cuts also move the
    // starting texel, so the visible part still shows the right texels.
    const int64_t cl = std::max<int64_t>(0, sc.ulx - fx);
    const int64_t ct = std::max<int64_t>(0, sc.uly - frameY);
    const int64_t cr = std::max<int64_t>(0, fx + fw - sc.lrx);
    const int64_t cb = std::max<int64_t>(0, frameY + fh - sc.lry);
    const int64_t dw = static_cast<int16_t>(fw - cl - cr);
    const int64_t dh = static_cast<int16_t>(fh - ct - cb);
    if (dw < 1 || dh < 1) {
        return;
    }
    int64_t b = 0;
    if (rsp.objRenderMode & 0x08u) {
        // The fix drops the extra row when the texture filter is not bilinear, as no row below is
        // then sampled.
        b = (state->enhancementConfig().fixBilerpMismatch && (rdp.otherModeH & 0x3000u) != 0x2000u) ? 0 : 1;
    }

    const int64_t imageW8 = imageW * 8, imageH8 = imageH * 8;
    // Quarter pixels times a 10-bit fraction, shifted by 7, gives 1/32 texels: a cut of 40 at
    // scale 1024 skips 320, ten texels. In a flipped image the screen's right edge shows the first
    // columns, so the right cut counts.
    int64_t x0 = bg.imageX + (((flip ? cr : cl) * sw) >> 7);
    int64_t y0 = static_cast<uint16_t>(bg.imageY + ((ct * sh) >> 7));
    int64_t yo = bg.imageYorig;
    // Running past the right edge continues one row lower for each image width. yo moves along
    // with y0, here and below, so their difference, which fixes the strip boundaries, stays the
    // same.
    if (x0 >= imageW8) {
        const int64_t k = x0 / imageW8;
        x0 -= k * imageW8;
        y0 += 32 * k;
        yo += 32 * k;
    }
    if (y0 >= imageH8) {
        const int64_t k = y0 / imageH8;
        y0 -= k * imageH8;
        yo -= k * imageH8;
    }
    const int64_t left = fx + cl, right = left + dw, top = frameY + ct;
    const bool wrap = x0 + (((dw * sw) >> 7) & 0xFFFF) + 32 * b >= imageW8;

    // One 64-bit TMEM word measured in 1/32 texels: 128 for 16-bit texels, four to a word.
    const int64_t unit = 512 >> bg.imageSiz;
    int64_t need, words;
    if (bg.imageSiz == 3) {
        words = 480;
        need = 10240;
    } else {
        need = std::min(imageW8, 32 * b + ((frameW * sw) >> 7));
        words = bg.imageFmt == 2 ? 256 : 512;
    }
    // Rounded up, plus one word because the first texel may lie inside a word. A 16-bit image 320
    // texels wide needs 81 words, so 512 words hold 6 lines, or 5 when one is kept for the filter.
    const int64_t lineWords = (need + unit - 1) / unit + 1;
    const int64_t lines = words / lineWords - b;
    // Screen lines covered by one strip, with 10 fraction bits: 5 rows at scale 1024 give 5120.
    const int64_t step = (lines << 20) / sh;
    if (lines <= 0 || step <= 0) {
        return; // a strip of no rows would never advance
    }
    // Strips are counted from imageYorig, so seams stay on the same image rows while the image
    // scrolls. With step = 5120 and y0 twelve rows past yo, pos is 12288, k is 2 and r is 2048:
    // drawing starts two lines into strip 2.
    const int64_t pos = floorDiv((y0 - yo) * 32, sh) * 1024;
    const int64_t k = floorDiv(pos, step);
    const int64_t r = pos - ((k * step) & ~int64_t{0x3FF});
    const int64_t rowsIn = ((r >> 10) * sh) >> 10;
    const int64_t tFrac = (((r >> 10) * sh) >> 5) & 0x1F;
    const int64_t imageRows = imageH / 4;
    int64_t startRow = (yo >> 5) + k * lines + rowsIn;
    if (startRow < 0) {
        startRow += imageRows;
    } else if (startRow >= imageRows) {
        startRow -= imageRows;
    }

    const uint32_t base = rsp.fromSegmented(bg.imagePtr);
    const auto rowWords = static_cast<uint32_t>((imageW8 / unit) & 0x1FFF);
    const uint32_t rowBytes = 8 * rowWords;
    // Loads start on whole words, and s carries the rest. For x0 = 330 and 16-bit texels, that is
    // 16 bytes and s = 74.
    const auto xOffset = static_cast<uint32_t>(8 * ((x0 / unit) & 0x1FFF));
    const uint32_t rowStart = base + xOffset;
    const int64_t sInImage = x0 & (unit - 1);
    // A flipped image starts at a negative s and counts up towards zero; the mirroring set on tile
    // 0 turns this into reading the columns backwards.
    const int64_t s = flip ? -(((dw * sw) >> 7) + sInImage) : sInImage;
    const uint8_t loadSize = bg.imageSiz == 3 ? 3 : 2;
    const auto palette = static_cast<uint8_t>(bg.imagePal & 0xFF);
    rdp.setTile(7, 0, loadSize, u16(lineWords), 0, 0, 0, 0, 0, 0, 0, 0);
    rdp.setTile(0, bg.imageFmt, bg.imageSiz, u16(lineWords), 0, palette, 1, 1, 15, 15, 0, 0);

    StripLoader loader{state,
                       base,
                       rowStart,
                       xOffset,
                       rowBytes,
                       static_cast<uint32_t>(lineWords),
                       static_cast<uint32_t>(imageRows),
                       loadSize,
                       bg.imageSiz};
    loader.address = rowStart + static_cast<uint32_t>(startRow * rowBytes);

    const auto rect = [&](int64_t y, int64_t n, int64_t t) {
        rdp.texRect(static_cast<int32_t>(left), static_cast<int32_t>(4 * y), static_cast<int32_t>(right),
                    static_cast<int32_t>(4 * (y + n)), 0, static_cast<int16_t>(s), static_cast<int16_t>(t),
                    static_cast<int16_t>(sw), static_cast<int16_t>(sh), false);
    };

    const uint16_t uls = u16(s), ult = u16(tFrac), lrs = u16(imageW + s), lrt = u16(imageH + tFrac);
    if (!state->enhancementConfig().framebufferFastPath) {
        const ImageDescription whole{rdp.maskAddress(loader.address), 0, loadSize, static_cast<uint16_t>(rowWords * 4)};
        beginStripGroup(state, bg, whole, uls, ult, lrs, lrt);
    } else {
        rdp.setTextureImage(0, loadSize, static_cast<uint16_t>(rowWords * 4), loader.address);
        rdp.setTileSize(0, uls, ult, lrs, lrt);
        uint64_t replacement = 0;
        if (tryWholeImage(state, bg, uls, ult, lrs, lrt, replacement)) {
            rdp.setTileReplacementHash(0, replacement);
            rdp.loadTile(7, uls, ult, lrs, lrt);
            // The strips start on whole lines, so the single rectangle is aligned the same way.
            const int64_t alignedTop = top & ~int64_t{3};
            rdp.texRect(static_cast<int32_t>(left), static_cast<int32_t>(alignedTop), static_cast<int32_t>(right),
                        static_cast<int32_t>(alignedTop + dh), 0, static_cast<int16_t>(s), static_cast<int16_t>(tFrac),
                        static_cast<int16_t>(sw), static_cast<int16_t>(sh), false);
            rdp.clearTileReplacementHash(0);
            state->endDrawGroup();
            return;
        }
    }

    // Undoes the size set for the whole-image attempt, since strips are addressed from the origin
    // of TMEM.
    rdp.setTileSize(0, 0, 0, 0, 0);
    loader.rowsLeft = imageRows - startRow;
    int64_t L = dh >> 2;
    int64_t y = top >> 2;
    if (L == 0) {
        state->endDrawGroup();
        return;
    }
    const int64_t acc0 = ((k * step) & 0x3FF) + step;
    // The first strip has only the lines left after the start position: 5120 - 2048 is 3072, three
    // lines.
    int64_t acc = acc0 - r;
    const int64_t W = wrap ? 1 : 0;
    bool done = false;
    {
        int64_t n = static_cast<int16_t>(acc >> 10);
        if (n > 0) {
            const int64_t after = L - n;
            int64_t rows = lines - rowsIn;
            if (after < 0) {
                // The last strip loads only the rows it shows, plus one for rounding. With 3 lines
                // left of a 5-line strip at scale 1024, that is 5 - 2 + 1 = 4.
                rows = std::min(lines, rows + ((after * sh) >> 10) + 1);
                n = L;
            }
            loader.rows(rows, b, W);
            rect(y, n, tFrac);
            y += n;
            if (after < 1) {
                done = true;
            } else {
                L = after;
                acc = acc0 & 0x3FF;
            }
        } else {
            // A strongly shrunk strip may cover no screen line. Its rows are skipped without a
            // load, but the position still moves and wraps at the bottom.
            loader.rowsLeft -= lines - rowsIn;
            if (loader.rowsLeft < 1) {
                loader.address = rowStart - static_cast<uint32_t>(loader.rowsLeft * rowBytes);
                loader.rowsLeft += imageRows;
            } else {
                loader.address = rowStart + static_cast<uint32_t>((startRow + lines - rowsIn) * rowBytes);
            }
        }
    }
    // The 16-bit strip height can wrap; the bound keeps such a background from spinning.
    for (uint32_t guard = 0; !done && L > 0 && guard < 0x10000; guard++) {
        // The fraction carries from strip to strip, so heights vary without drift: a step of 7489
        // starting from zero gives 7, 7, 7 and then 8 lines.
        acc += step;
        int64_t n = static_cast<int16_t>(acc >> 10);
        if (n > 0) {
            const int64_t after = L - n;
            int64_t rows = lines;
            if (after < 0) {
                rows = std::min(lines, ((after * sh) >> 10) + lines + 1);
                n = L;
            }
            acc &= 0x3FF;
            loader.rows(rows, b, W);
            // Later strips start at their first row, so t is 0; the starting fraction belongs to
            // the first strip alone.
            rect(y, n, 0);
            y += n;
            L = after;
        } else {
            loader.rowsLeft -= lines;
            if (loader.rowsLeft < 1) {
                loader.address = rowStart - static_cast<uint32_t>(loader.rowsLeft * rowBytes);
                loader.rowsLeft += imageRows;
            } else {
                loader.address += static_cast<uint32_t>(lines * rowBytes);
            }
        }
    }
    state->endDrawGroup();
}

} // namespace Prism
