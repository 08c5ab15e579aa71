// RDP state setters, stacks and the framebuffer-pair check.
#include "prism/hle/rdp.h"

#include "prism/hle/state.h"

#include <algorithm>
#include <cmath>

namespace Prism {

namespace {

// Holds the RDP's register state. Setters write the current entry of small per-attribute stacks
// and mark the attribute through the shared State, so later draws can tell what changed. A stack's
// depth starts at 1 and its current entry sits at depth - 1. The colour and depth image setters
// only raise flags, and checkFramebufferPair() has to run before a draw to turn those flags into a
// new framebuffer pair. extendTileTexcoords() widens the texel bounds of the tiles used by the
// current draw call.
float4 colorFromWord(uint32_t c) {
    // Red is in the top byte and alpha in the lowest, so 0xFF000080 becomes (1, 0, 0, 0.502).
    return {static_cast<float>((c >> 24) & 0xFF) / 255.0f, static_cast<float>((c >> 16) & 0xFF) / 255.0f,
            static_cast<float>((c >> 8) & 0xFF) / 255.0f, static_cast<float>(c & 0xFF) / 255.0f};
}

// Duplicates the current level, so the value in effect stays the same and the callers have nothing
// to mark. A push on a full stack is dropped. depth must be at least 1, because the copy reads
// depth - 1.
template <typename T> void pushLevel(T* stack, int32_t& depth) {
    if (depth < RDP::stackSize) {
        stack[depth] = stack[depth - 1];
        depth++;
    }
}

} // namespace

RDP::RDP(State* state_) : state(state_) {
    for (auto& s : scissorStack) {
        s.reset();
    }
    // drawRawTriangle() takes command lengths from this table. It does not depend on register
    // state, so reset() need not rebuild it.
    buildCommandWordCounts();
    reset();
}

void RDP::mark(uint32_t attribute) {
    state->markDrawAttribute(attribute);
}

void RDP::reset() {
    // Depth 1 means one live level. Higher levels may keep old values, but a push overwrites them
    // before they can become current.
    combineDepth = envColorDepth = primColorDepth = primDepthDepth = 1;
    blendColorDepth = fogColorDepth = fillColorDepth = scissorDepth = 1;
    envColorStack[0] = {};
    primColorStack[0] = {};
    primLODStack[0] = {};
    primDepthStack[0] = {};
    fogColorStack[0] = {};
    blendColorStack[0] = {};
    fillColorStack[0] = 0;
    otherModeL = 0;
    otherModeH = 0;
    combineStack[0] = 0;
    std::fill(std::begin(convertK), std::end(convertK), 0);
    keyCenter = {};
    keyScale = {};
    carryHeld = 0;
    carryMissing = 0;
    // Coordinates are in quarter pixels, so 8192 stands for 2048 pixels.
    scissorStack[0] = FixedRect(0, 0, 8192, 8192);
    scissorModeStack[0] = 0;
    resetAlignment();
}

void RDP::resetAlignment() {
    rectAlign = ExtendedAlignment();
    scissorAlign = ExtendedAlignment();
    // noOrigin makes movedFromOrigin() return its input unchanged. Only level 0 is written, which
    // is the current level when reset() calls this.
    scissorLeftOrigins[0] = noOrigin;
    scissorRightOrigins[0] = noOrigin;
    extendedFlags = 0;
    rectExtension = 0;
}

uint32_t RDP::maskAddress(uint32_t address) const {
    // With extended addressing, 0x81000000 becomes 0x01000000; without it, the 24-bit mask gives
    // 0. An address with the top bit clear gets the 24-bit mask in both modes.
    if (state->extendedAddressing && (address & 0x80000000u)) {
        return address & 0x7FFFFFFFu;
    }
    return address & 0x00FFFFFFu;
}

void RDP::setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    const uint32_t masked = maskAddress(address);
    // The masked address is compared, so two spellings of the same location do not count as a
    // change. Once raised, the flag stays up until checkFramebufferPair(), even if the old image
    // is set again before a draw.
    if (colorImage.fmt == fmt && colorImage.siz == siz && colorImage.width == width && colorImage.address == masked) {
        return;
    }
    colorImage = {masked, fmt, siz, width};
    colorImageChanged = true;
}

void RDP::setDepthImage(uint32_t address) {
    const uint32_t masked = maskAddress(address);
    if (masked != depthAddress) {
        depthAddress = masked;
        depthImageChanged = true;
    }
}

void RDP::setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address) {
    texture = {maskAddress(address), fmt, siz, width};
    mark(static_cast<uint32_t>(DrawAttribute::Texture));
}

void RDP::setCombine(uint64_t value) {
    // Setting the same value again marks nothing, so it does not count as a state change for the
    // next draw.
    if (combineStack[combineDepth - 1] != value) {
        combineStack[combineDepth - 1] = value;
        mark(static_cast<uint32_t>(DrawAttribute::Combine));
    }
}

void RDP::setTile(uint8_t tile, uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmem, uint8_t palette, uint8_t cmt,
                  uint8_t cms, uint8_t maskt, uint8_t masks, uint8_t shiftt, uint8_t shifts) {
    // The mask keeps the index in 0..7. The texel bounds in the same entry are left alone;
    // setTileSize() writes those.
    LoadTile& t = tiles[tile & 7];
    t.fmt = fmt;
    t.siz = siz;
    t.line = line;
    t.tmem = tmem;
    t.palette = palette;
    t.cmt = cmt;
    t.cms = cms;
    t.maskt = maskt;
    t.masks = masks;
    t.shiftt = shiftt;
    t.shifts = shifts;
    mark(static_cast<uint32_t>(DrawAttribute::Texture));
}

void RDP::setTileSize(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    LoadTile& t = tiles[tile & 7];
    t.uls = uls;
    t.ult = ult;
    t.lrs = lrs;
    t.lrt = lrt;
    mark(static_cast<uint32_t>(DrawAttribute::Texture));
}

void RDP::setTileReplacementHash(uint8_t tile, uint64_t hash) {
    tileReplacementHashes[tile & 7] = hash;
    mark(static_cast<uint32_t>(DrawAttribute::Texture));
}

void RDP::clearTileReplacementHash(uint8_t tile) {
    // A hash of 0 stands for no replacement.
    setTileReplacementHash(tile, 0);
}

void RDP::setOtherMode(uint32_t high, uint32_t low) {
    if (otherModeH != high || otherModeL != low) {
        // Both words are stored whole and tested at draw time: bit 19 of the high word selects
        // perspective in drawRawTriangle(), and bit 0x20 of the low word decides whether a draw
        // widens the depth rectangle.
        otherModeH = high;
        otherModeL = low;
        mark(static_cast<uint32_t>(DrawAttribute::OtherMode));
    }
}

void RDP::setEnvColor(uint32_t color) {
    envColorStack[envColorDepth - 1] = colorFromWord(color);
    mark(static_cast<uint32_t>(DrawAttribute::EnvColor));
}

void RDP::setPrimColor(uint8_t lodFrac, uint8_t lodMin, uint32_t color) {
    float4& lod = primLODStack[primColorDepth - 1];
    // The divisors are powers of two, so a lodFrac of 128 gives 0.5 and a lodMin of 31 gives
    // 0.96875.
    lod.x = static_cast<float>(lodFrac) / 256.0f;
    lod.y = static_cast<float>(lodMin) / 32.0f;
    primColorStack[primColorDepth - 1] = colorFromWord(color);
    mark(static_cast<uint32_t>(DrawAttribute::PrimColor));
}

void RDP::setBlendColor(uint32_t color) {
    blendColorStack[blendColorDepth - 1] = colorFromWord(color);
    mark(static_cast<uint32_t>(DrawAttribute::BlendColor));
}

void RDP::setFogColor(uint32_t color) {
    fogColorStack[fogColorDepth - 1] = colorFromWord(color);
    mark(static_cast<uint32_t>(DrawAttribute::FogColor));
}

void RDP::setFillColor(uint32_t value) {
    fillColorStack[fillColorDepth - 1] = value;
    mark(static_cast<uint32_t>(DrawAttribute::FillColor));
}

void RDP::setPrimDepth(uint16_t z, uint16_t dz) {
    float4& d = primDepthStack[primDepthDepth - 1];
    // The top bit of z is dropped and the factor is 1/32767, so 0x7FFF maps to 1.0. dz uses all 16
    // bits with a factor of 1/65535.
    d.x = static_cast<float>(z & 0x7FFF) * 3.0518509e-05f;
    d.y = static_cast<float>(dz) * 1.5259022e-05f;
    mark(static_cast<uint32_t>(DrawAttribute::PrimDepth));
}

void RDP::setConvert(int32_t k0, int32_t k1, int32_t k2, int32_t k3, int32_t k4, int32_t k5) {
    convertK[0] = k0;
    convertK[1] = k1;
    convertK[2] = k2;
    convertK[3] = k3;
    convertK[4] = k4;
    convertK[5] = k5;
    mark(static_cast<uint32_t>(DrawAttribute::Convert));
}

void RDP::setKeyR(uint32_t center, uint32_t scale, uint32_t) {
    keyCenter.x = static_cast<float>(center) / 255.0f;
    keyScale.x = static_cast<float>(scale) / 255.0f;
    mark(static_cast<uint32_t>(DrawAttribute::Key));
}

void RDP::setKeyGB(uint32_t centerG, uint32_t scaleG, uint32_t, uint32_t centerB, uint32_t scaleB) {
    keyCenter.y = static_cast<float>(centerG) / 255.0f;
    keyCenter.z = static_cast<float>(centerB) / 255.0f;
    keyScale.y = static_cast<float>(scaleG) / 255.0f;
    keyScale.z = static_cast<float>(scaleB) / 255.0f;
    mark(static_cast<uint32_t>(DrawAttribute::Key));
}

void RDP::pushCombine() {
    pushLevel(combineStack, combineDepth);
}
void RDP::pushEnvColor() {
    pushLevel(envColorStack, envColorDepth);
}
void RDP::pushBlendColor() {
    pushLevel(blendColorStack, blendColorDepth);
}
void RDP::pushFogColor() {
    pushLevel(fogColorStack, fogColorDepth);
}
void RDP::pushFillColor() {
    pushLevel(fillColorStack, fillColorDepth);
}

// Colour and LOD share primColorDepth, so both are copied before the depth moves. pushLevel()
// handles just one stack per depth.
void RDP::pushPrimColor() {
    if (primColorDepth < stackSize) {
        primColorStack[primColorDepth] = primColorStack[primColorDepth - 1];
        primLODStack[primColorDepth] = primLODStack[primColorDepth - 1];
        primColorDepth++;
    }
}

namespace {

// Stops at depth 1, so the depth - 1 index used by the setters stays valid. Returns true only if a
// level was removed, which is when the callers mark their attribute.
bool popLevel(int32_t& depth) {
    if (depth > 1) {
        depth--;
        return true;
    }
    return false;
}

} // namespace

void RDP::popCombine() {
    if (popLevel(combineDepth))
        mark(static_cast<uint32_t>(DrawAttribute::Combine));
}
void RDP::popEnvColor() {
    if (popLevel(envColorDepth))
        mark(static_cast<uint32_t>(DrawAttribute::EnvColor));
}
void RDP::popPrimColor() {
    if (popLevel(primColorDepth))
        mark(static_cast<uint32_t>(DrawAttribute::PrimColor));
}
void RDP::popBlendColor() {
    if (popLevel(blendColorDepth))
        mark(static_cast<uint32_t>(DrawAttribute::BlendColor));
}
void RDP::popFogColor() {
    if (popLevel(fogColorDepth))
        mark(static_cast<uint32_t>(DrawAttribute::FogColor));
}
void RDP::popFillColor() {
    if (popLevel(fillColorDepth))
        mark(static_cast<uint32_t>(DrawAttribute::FillColor));
}

void RDP::setExtendedFlagA(bool value) {
    extendedFlags = (extendedFlags & ~1u) | (value ? 1u : 0u);
    mark(static_cast<uint32_t>(DrawAttribute::ExtendedFlags));
}

void RDP::setExtendedFlagB(uint8_t value) {
    // Flag B takes bits 1 and 2, between A in bit 0 and C in bit 3. A value of 3 sets 6; higher
    // bits of the value are cut off.
    extendedFlags = (extendedFlags & ~6u) | ((static_cast<uint32_t>(value) & 3u) << 1);
    mark(static_cast<uint32_t>(DrawAttribute::ExtendedFlags));
}

void RDP::setExtendedFlagC(bool value) {
    extendedFlags = (extendedFlags & ~8u) | (value ? 8u : 0u);
    mark(static_cast<uint32_t>(DrawAttribute::ExtendedFlags));
}

int32_t RDP::movedFromOrigin(int32_t x, uint16_t origin) const {
    if (origin >= noOrigin) {
        return x;
    }
    // The result is in quarter pixels: with an image 320 wide, an origin of 512 adds 320 * 512 /
    // 256 = 640, which is 160 pixels.
    return x + static_cast<int32_t>((static_cast<uint32_t>(colorImage.width) * origin) / 256u);
}

void RDP::checkFramebufferPair() {
    if (!colorImageChanged && !depthImageChanged) {
        return;
    }
    // Pending draws belong to the old images, so they are flushed before the old pair is submitted
    // and the new one is added.
    state->flush();
    state->submitFramebufferPair(4 - (colorImageChanged ? 1 : 0));
    state->currentWorkload().addFramebufferPair(colorImage.address, colorImage.fmt, colorImage.siz, colorImage.width,
                                                depthAddress);
    // Cleared so that further draws to the same images stay in this pair.
    colorImageChanged = false;
    depthImageChanged = false;
    mark(static_cast<uint32_t>(DrawAttribute::FramebufferPair));
}

void RDP::extendTileTexcoords(float s, float t) {
    const DrawCall& call = state->drawCall;
    if (call.tileCount == 0) {
        return;
    }
    auto& tiles = state->currentWorkload().drawData.callTiles;
    const auto truncated = [](float v) {
        // 2147483520 is the largest float below 2^31; clamping to it keeps the conversion to
        // int32_t defined.
        return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0f, 2147483520.0f));
    };
    const auto ceiled = [](float v) {
        return static_cast<int32_t>(std::clamp(std::ceil(v), -2147483648.0f, 2147483520.0f));
    };
    // std::clamp passes NaN through, and converting NaN to an integer is undefined, so such a
    // point widens nothing.
    if (std::isnan(s) || std::isnan(t)) {
        return;
    }
    const int32_t sLow = truncated(s), tLow = truncated(t), sHigh = ceiled(s), tHigh = ceiled(t);
    for (uint32_t i = 0; i < call.tileCount; i++) {
        // The 64-bit sum cannot wrap, so the check against the vector's size holds for large tile
        // indices too.
        const uint64_t index = static_cast<uint64_t>(call.tileIndex) + i;
        if (index >= tiles.size()) {
            break;
        }
        DrawCallTile& tile = tiles[index];
        // Low bounds use the truncated value and high bounds the ceiling, so s = 3.25 widens the
        // range to take in 3 and 4.
        tile.minTexcoordX = std::min(tile.minTexcoordX, sLow);
        tile.minTexcoordY = std::min(tile.minTexcoordY, tLow);
        tile.maxTexcoordX = std::max(tile.maxTexcoordX, sHigh);
        tile.maxTexcoordY = std::max(tile.maxTexcoordY, tHigh);
    }
}

} // namespace Prism
