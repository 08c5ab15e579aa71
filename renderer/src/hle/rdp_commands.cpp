// The RDP's own commands: their word counts, their handlers in raw (6-bit) and display-list
// numbering, and the edge-walker triangle turned into three screen-space vertices.
#include "prism/hle/rdp.h"

#include "prism/hle/gbi.h"
#include "prism/hle/state.h"

#include <algorithm>
#include <cmath>

namespace Prism {

namespace {

// Decodes RDP commands and passes their fields to the RDP setters and draw methods. Each handler
// reads the command under the cursor, and setupHandlers() installs the handlers in a GBI map under
// either raw or display-list opcodes. Most commands fit in one 64-bit command word; texture
// rectangles and raw triangles span several, so they check wordsAvailable() before reading on.
// drawRawTriangle() rebuilds three vertices from edge and slope data and hands them to
// drawTriangle().
int16_t s16(uint32_t v) {
    // Going through uint16_t keeps just the low half, whose top bit becomes the sign: 0xFFFF gives
    // -1.
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}

void noOp(State*, DisplayList**) {}

void fullSync(State* state, DisplayList**) {
    // The DP interrupt tells the guest that the RDP has finished, so it is raised after the sync.
    state->fullSync();
    state->raiseDPInterrupt();
}

void setKeyGB(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    // The second word packs four bytes from the top down: green centre, green scale, blue centre,
    // blue scale.
    state->rdp->setKeyGB(c.word1Bits(24, 8), c.word1Bits(16, 8), c.word0Bits(12, 12), c.word1Bits(8, 8),
                         c.word1Bits(0, 8));
}

void setKeyR(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    state->rdp->setKeyR(c.word1Bits(8, 8), c.word1Bits(0, 8), c.word1Bits(16, 12));
}

void setConvert(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    const auto k = [](uint32_t v) { return static_cast<int32_t>(v); };
    // K2 straddles the two words: its upper four bits are the lowest of w0 and its lower five the
    // highest of w1. With 1 in the first part and 2 in the second, the value is (1 << 5) | 2 = 34.
    state->rdp->setConvert(k(c.word0Bits(13, 9)), k(c.word0Bits(4, 9)),
                           k((c.word0Bits(0, 4) << 5) | c.word1Bits(27, 5)), k(c.word1Bits(18, 9)),
                           k(c.word1Bits(9, 9)), k(c.word1Bits(0, 9)));
}

void setScissor(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    // The upper-left corner is in the first word and the lower-right in the second, the reverse of
    // the rectangle commands.
    state->rdp->setScissor(static_cast<uint8_t>(c.word1Bits(24, 2)), static_cast<int32_t>(c.word0Bits(12, 12)),
                           static_cast<int32_t>(c.word0Bits(0, 12)), static_cast<int32_t>(c.word1Bits(12, 12)),
                           static_cast<int32_t>(c.word1Bits(0, 12)));
}

void setPrimDepth(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    state->rdp->setPrimDepth(static_cast<uint16_t>(c.word1Bits(16, 16)), static_cast<uint16_t>(c.word1Bits(0, 16)));
}

void setOtherMode(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    // The opcode byte is left out of the high word, so raw and display-list forms of the same mode
    // compare equal in RDP::setOtherMode().
    state->rdp->setOtherMode(c.word0Bits(0, 24), c.w1);
}

// The fields shared by the load and tile-size commands.
struct TileRect {
    uint8_t tile;
    // These are raw 12-bit fields, 0..4095. Their meaning is left to the RDP method that receives
    // them.
    uint16_t uls, ult, lrs, lrt;
};

TileRect tileRect(const DisplayList& c) {
    return {static_cast<uint8_t>(c.word1Bits(24, 3)), static_cast<uint16_t>(c.word0Bits(12, 12)),
            static_cast<uint16_t>(c.word0Bits(0, 12)), static_cast<uint16_t>(c.word1Bits(12, 12)),
            static_cast<uint16_t>(c.word1Bits(0, 12))};
}

void loadTLUT(State* state, DisplayList** cursor) {
    const TileRect r = tileRect(**cursor);
    state->rdp->loadTLUT(r.tile, r.uls, r.ult, r.lrs, r.lrt);
}

void setTileSize(State* state, DisplayList** cursor) {
    const TileRect r = tileRect(**cursor);
    state->rdp->setTileSize(r.tile, r.uls, r.ult, r.lrs, r.lrt);
}

void loadBlock(State* state, DisplayList** cursor) {
    const TileRect r = tileRect(**cursor);
    state->rdp->loadBlock(r.tile, r.uls, r.ult, r.lrs, r.lrt);
}

void loadTile(State* state, DisplayList** cursor) {
    const TileRect r = tileRect(**cursor);
    state->rdp->loadTile(r.tile, r.uls, r.ult, r.lrs, r.lrt);
}

void setTile(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    const auto b = [](uint32_t v) { return static_cast<uint8_t>(v); };
    // The T fields come before the S fields in the second word, while the call takes them in
    // pairs: clamp, mask and shift, each T first. Swapping two offsets would compile and silently
    // exchange the axes.
    state->rdp->setTile(b(c.word1Bits(24, 3)), b(c.word0Bits(21, 3)), b(c.word0Bits(19, 2)),
                        static_cast<uint16_t>(c.word0Bits(9, 9)), static_cast<uint16_t>(c.word0Bits(0, 9)),
                        b(c.word1Bits(20, 4)), b(c.word1Bits(18, 2)), b(c.word1Bits(8, 2)), b(c.word1Bits(14, 4)),
                        b(c.word1Bits(4, 4)), b(c.word1Bits(10, 4)), b(c.word1Bits(0, 4)));
}

void fillRect(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    // Here the second word holds the upper-left corner and the first word the lower-right.
    state->rdp->fillRect(static_cast<int32_t>(c.word1Bits(12, 12)), static_cast<int32_t>(c.word1Bits(0, 12)),
                         static_cast<int32_t>(c.word0Bits(12, 12)), static_cast<int32_t>(c.word0Bits(0, 12)));
}

void setFillColor(State* state, DisplayList** cursor) {
    state->rdp->setFillColor((*cursor)->w1);
}
void setFogColor(State* state, DisplayList** cursor) {
    state->rdp->setFogColor((*cursor)->w1);
}
void setBlendColor(State* state, DisplayList** cursor) {
    state->rdp->setBlendColor((*cursor)->w1);
}
void setEnvColor(State* state, DisplayList** cursor) {
    state->rdp->setEnvColor((*cursor)->w1);
}

void setPrimColor(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    state->rdp->setPrimColor(static_cast<uint8_t>(c.word0Bits(0, 8)), static_cast<uint8_t>(c.word0Bits(8, 5)), c.w1);
}

void setCombine(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    // w0 forms the low half and w1 the high half. The opcode byte of w0 stays in bits 24 to 31 of
    // the stored value.
    state->rdp->setCombine(static_cast<uint64_t>(c.w0) | (static_cast<uint64_t>(c.w1) << 32));
}

void setTextureImage(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    // The command stores the width minus one: a field of 319 means 320.
    state->rdp->setTextureImage(static_cast<uint8_t>(c.word0Bits(21, 3)), static_cast<uint8_t>(c.word0Bits(19, 2)),
                                static_cast<uint16_t>(c.word0Bits(0, 12) + 1), c.w1);
}

void setDepthImage(State* state, DisplayList** cursor) {
    state->rdp->setDepthImage((*cursor)->w1);
}

void setColorImage(State* state, DisplayList** cursor) {
    const DisplayList& c = **cursor;
    state->rdp->setColorImage(static_cast<uint8_t>(c.word0Bits(21, 3)), static_cast<uint8_t>(c.word0Bits(19, 2)),
                              static_cast<uint16_t>(c.word0Bits(0, 12) + 1), c.w1);
}

void texRectCommon(State* state, const DisplayList& c, const DisplayList& st, const DisplayList& steps, bool flip) {
    // Takes the corners and tile from c, but only the second words of st and steps. Both the raw
    // and the display-list form are brought into that shape, so the field layout is kept in one
    // place. Texture origins and steps are signed, hence s16().
    state->rdp->texRect(static_cast<int32_t>(c.word1Bits(12, 12)), static_cast<int32_t>(c.word1Bits(0, 12)),
                        static_cast<int32_t>(c.word0Bits(12, 12)), static_cast<int32_t>(c.word0Bits(0, 12)),
                        static_cast<uint8_t>(c.word1Bits(24, 3)), s16(st.word1Bits(16, 16)), s16(st.word1Bits(0, 16)),
                        s16(steps.word1Bits(16, 16)), s16(steps.word1Bits(0, 16)), flip);
}

// Raw form: one two-word command; the second word carries s, t, dsdx and dtdy.
template <bool Flip> void texRectRaw(State* state, DisplayList** cursor) {
    const DisplayList* c = *cursor;
    // The count is in 64-bit commands, so 2 covers c[0] and c[1].
    if (state->wordsAvailable(c) < 2) {
        return;
    }
    const DisplayList& second = c[1];
    // Here s and t lie in the first word, while texRectCommon() looks for them in the second, so
    // they are moved into a temporary command. The steps are already in the second word.
    const DisplayList st{0, (second.word0Bits(16, 16) << 16) | second.word0Bits(0, 16)};
    texRectCommon(state, c[0], st, DisplayList{0, second.w1}, Flip);
}

template <bool Flip> void texRectList(State* state, DisplayList** cursor) {
    RDP::texRectFromList(state, cursor, Flip);
}

void rawTriangle(State* state, DisplayList** cursor) {
    // The cap is applied in 64 bits before the count is narrowed. The longest triangle has 22
    // command words, so 256 never cuts one short.
    const uint32_t available = std::min<uint64_t>(256, state->wordsAvailable(*cursor));
    *cursor = const_cast<DisplayList*>(state->rdp->drawRawTriangle(*cursor, available));
}

// One row serves both numberings: raw opcode 0x24 becomes 0xE4 in a display list.
struct Entry {
    uint8_t op; // 6-bit opcode
    GBIFunction raw;
    GBIFunction list;
};

// Only the two texture rectangles need different handlers, because their operands are laid out
// differently in the two forms. The triangles have no row, as setupHandlers() installs them in raw
// mode only.
const Entry entries[] = {
    {0x24, texRectRaw<false>, texRectList<false>},
    {0x25, texRectRaw<true>, texRectList<true>},
    {0x26, noOp, noOp},
    {0x27, noOp, noOp},
    {0x28, noOp, noOp},
    {0x29, fullSync, fullSync},
    {0x2A, setKeyGB, setKeyGB},
    {0x2B, setKeyR, setKeyR},
    {0x2C, setConvert, setConvert},
    {0x2D, setScissor, setScissor},
    {0x2E, setPrimDepth, setPrimDepth},
    {0x2F, setOtherMode, setOtherMode},
    {0x30, loadTLUT, loadTLUT},
    {0x32, setTileSize, setTileSize},
    {0x33, loadBlock, loadBlock},
    {0x34, loadTile, loadTile},
    {0x35, setTile, setTile},
    {0x36, fillRect, fillRect},
    {0x37, setFillColor, setFillColor},
    {0x38, setFogColor, setFogColor},
    {0x39, setBlendColor, setBlendColor},
    {0x3A, setPrimColor, setPrimColor},
    {0x3B, setEnvColor, setEnvColor},
    {0x3C, setCombine, setCombine},
    {0x3D, setTextureImage, setTextureImage},
    {0x3E, setDepthImage, setDepthImage},
    {0x3F, setColorImage, setColorImage},
};

// A signed s15.16 value joined from the guest halfwords `integer` and `fraction` of a block.
int32_t joined(const uint32_t* block, uint32_t integer, uint32_t fraction) {
    // Guest halfwords are big-endian within a word, so even k is the upper half. An integer half
    // of 1 and a fraction of 0x8000 join to 0x00018000, which is 1.5.
    const auto half = [&](uint32_t k) { return (block[k >> 1] >> ((k & 1) ? 0 : 16)) & 0xFFFFu; };
    return static_cast<int32_t>((half(integer) << 16) | half(fraction));
}

// Value, x slope and edge slope of attribute `i` (0..3) of a shade or texture block.
struct Attribute {
    // Kept as unscaled s15.16 numbers; drawRawTriangle() divides by 65536 after adding up the
    // terms.
    double value, dx, de;
};

Attribute attribute(const uint32_t* block, uint32_t i) {
    // Integer and fraction halves of a number lie eight halfwords apart. The y slopes at halfwords
    // 20 to 23 and 28 to 31 are not read, since stepping along the edge and then along x reaches
    // any point.
    return {static_cast<double>(joined(block, i, 8 + i)), static_cast<double>(joined(block, 4 + i, 12 + i)),
            static_cast<double>(joined(block, 16 + i, 24 + i))};
}

} // namespace

void RDP::buildCommandWordCounts() {
    for (uint32_t op = 0; op < 256; op++) {
        // Only the low six bits count, so 0x24 and 0xE4 get the same length.
        const uint32_t six = op & 0x3F;
        uint8_t words = 1;
        if (six >= 0x08 && six <= 0x0F) {
            // Four words of edges come first, then eight for shade, eight for texture and two for
            // depth, as the low three bits ask. 0x08 has 4 and 0x0F has 4 + 8 + 8 + 2 = 22.
            words = 4 + ((six & 4) ? 8 : 0) + ((six & 2) ? 8 : 0) + ((six & 1) ? 2 : 0);
        } else if (six == 0x24 || six == 0x25) {
            words = 2;
        }
        commandWordCounts[op] = words;
    }
}

void RDP::setupHandlers(GBI& gbi, bool displayListMode) {
    gbi.map[0x00] = noOp;
    for (const Entry& e : entries) {
        if (displayListMode) {
            // Adding 0xC0 moves 0x24..0x3F to 0xE4..0xFF.
            gbi.map[e.op + 0xC0] = e.list;
        } else {
            gbi.map[e.op] = e.raw;
        }
    }
    // In display-list mode slots 0x08 to 0x0F are left as they were.
    if (!displayListMode) {
        for (uint32_t op = 0x08; op <= 0x0F; op++) {
            gbi.map[op] = rawTriangle;
        }
    }
}

void RDP::texRectFromList(State* state, DisplayList** cursor, bool flip) {
    // Reads the rectangle from three consecutive commands and leaves the cursor on the third, so
    // the two operand commands count as consumed. If they do not fit, nothing is drawn and the
    // cursor stays put.
    DisplayList* c = *cursor;
    if (state->wordsAvailable(c) < 3) {
        return; // the half-word commands would lie beyond RDRAM
    }
    texRectCommon(state, c[0], c[1], c[2], flip);
    *cursor = c + 2;
}

const DisplayList* RDP::drawRawTriangle(const DisplayList* command, uint32_t availableWords) {
    rawTriangleCommands.clear();
    const uint32_t w0 = command->w0;
    const uint32_t op = w0 >> 24;
    const uint32_t words = commandWordCounts[op];
    // Bits 27 to 29 must be 001, which limits the low six opcode bits to 0x08..0x0F. For anything
    // else, or a command that runs past the available words, the unchanged pointer reports that
    // nothing was consumed.
    if (((w0 >> 27) & 7u) != 1 || words > availableWords) {
        return command;
    }
    rawTriangleCommands.push_back(command);
    const size_t needed = 3 * rawTriangleCommands.size();
    // The buffers only grow, with half as much again in reserve, so repeated triangles reuse the
    // same storage.
    for (auto* v : {&rawTrianglePositions, &rawTriangleColors}) {
        if (v->size() < needed) {
            v->resize(needed + needed / 2);
        }
    }
    if (rawTriangleTexcoords.size() < needed) {
        rawTriangleTexcoords.resize(needed + needed / 2);
    }

    // Seen as 32-bit words, command n starts at word[2n]. The y values have two fraction bits and
    // the x values and slopes sixteen, hence the divisors 4 and 65536.
    const auto* word = reinterpret_cast<const uint32_t*>(command);
    const auto signedHalf = [](uint32_t v) { return static_cast<double>(static_cast<int16_t>(v & 0xFFFF)); };
    const double yh = signedHalf(word[1]) / 4.0;
    const double ym = signedHalf(word[1] >> 16) / 4.0;
    const double yl = signedHalf(word[0]) / 4.0;
    const double xl = static_cast<int32_t>(word[2]) / 65536.0;
    const double xh = static_cast<int32_t>(word[4]) / 65536.0;
    const double k = static_cast<int32_t>(word[5]) / 65536.0;
    // The start x and the attributes are given at the whole scan line at or above yh, so distances
    // are measured from f. With yh = 10.5, xh = 100 and k = 2, f is 10 and x(yh) is 101.
    const double f = std::floor(yh);
    const auto x = [&](double y) { return k * y + (xh - k * f); };
    // The top and bottom vertices lie on the major edge. The middle one is at ym, where the lower
    // minor edge starts at xl.
    const double px[3] = {x(yh), x(yl), xl};
    const double py[3] = {yh, yl, ym};
    // Edge slopes already follow the major edge, so just the middle vertex needs a step in x, from
    // that edge across to xl.
    const double dx[3] = {0.0, 0.0, xl - x(ym)};
    const double dy[3] = {yh - f, yl - f, ym - f};

    // The optional blocks start after the 8 edge words. next moves past each block that is
    // present, so shade, texture and depth have to be read in this order.
    const uint32_t* next = word + 8;
    float4 colors[3] = {};
    if (op & 4) {
        for (int v = 0; v < 3; v++) {
            float c[4];
            for (uint32_t i = 0; i < 4; i++) {
                const Attribute a = attribute(next, i);
                // The last factor is 1/255, so a channel value of 255.0 becomes 1.0.
                c[i] = static_cast<float>((a.value + a.de * dy[v] + a.dx * dx[v]) / 65536.0) * 0.003921569f;
            }
            colors[v] = {c[0], c[1], c[2], c[3]};
        }
        next += 16;
    }
    float2 texcoords[3] = {};
    float w[3] = {1.0f, 1.0f, 1.0f};
    if (op & 2) {
        const bool perspective = (otherModeH >> 19) & 1u;
        for (int v = 0; v < 3; v++) {
            double stw[3];
            for (uint32_t i = 0; i < 3; i++) {
                const Attribute a = attribute(next, i);
                stw[i] = (a.value + a.de * dy[v] + a.dx * dx[v]) / 65536.0;
            }
            // With perspective on, s and t are divided by the third attribute at each vertex: s =
            // 8192 over 16384 gives 512. Otherwise they are only scaled, so 512 gives 32, and w
            // stays 1.
            if (perspective) {
                w[v] = static_cast<float>(65536000.0 / stw[2]);
                texcoords[v] = {static_cast<float>(stw[0] / stw[2] * 1024.0),
                                static_cast<float>(stw[1] / stw[2] * 1024.0)};
            } else {
                texcoords[v] = {static_cast<float>(stw[0] / 16.0), static_cast<float>(stw[1] / 16.0)};
            }
        }
        next += 16;
    }
    float z[3] = {};
    if (op & 1) {
        // Depth is scaled by 2^-31, so 0x40000000 becomes 0.5.
        const double scale = 1.0 / 2147483648.0;
        const double Z = static_cast<int32_t>(next[0]) * scale;
        const double dzdx = static_cast<int32_t>(next[1]) * scale;
        const double dzde = static_cast<int32_t>(next[2]) * scale;
        for (int v = 0; v < 3; v++) {
            z[v] = static_cast<float>(Z + dzde * dy[v] + dzdx * dx[v]);
        }
    }
    for (int v = 0; v < 3; v++) {
        rawTrianglePositions[v] = {static_cast<float>(px[v]), static_cast<float>(py[v]), z[v], w[v]};
        rawTriangleTexcoords[v] = texcoords[v];
        rawTriangleColors[v] = colors[v];
    }
    // Bits 16 to 18 of the first word name the tile. Bits 19 to 21 hold the level count minus one,
    // which drawTriangle() raises by one.
    drawTriangle(1, rawTrianglePositions.data(), rawTriangleTexcoords.data(), rawTriangleColors.data(),
                 static_cast<uint8_t>((w0 >> 16) & 7u), static_cast<uint8_t>((w0 >> 19) & 7u));
    // Points just past the whole command, including its optional blocks.
    return command + words;
}

} // namespace Prism
