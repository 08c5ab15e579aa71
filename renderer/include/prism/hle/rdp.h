// The RDP state: colour, depth and texture images, tile descriptors, combiner and other-mode
// words, constant colours with their 16-level stacks, primitive depth, conversion and key
// coefficients, scissor and alignment records. Used only on the display-list thread.
#pragma once

#include "prism/fixed_rect.h"
#include "prism/hle/rdp_types.h"
#include "prism/math_types.h"

#include <cstdint>

namespace Prism {

class State;
struct GBI;

class RDP {
public:
    static constexpr int stackSize = 16;
    static constexpr uint16_t noOrigin = ExtendedAlignment::noOrigin;

    uint8_t tmemData[4096] = {};
    ImageDescription texture;
    LoadTile tiles[8];
    uint64_t tileReplacementHashes[8] = {};
    ImageDescription colorImage;
    bool colorImageChanged = false;
    uint32_t depthAddress = 0;
    bool depthImageChanged = false;
    ExtendedAlignment rectAlign;
    ExtendedAlignment scissorAlign;
    uint8_t rectExtension = 0;
    uint16_t scissorLeftOrigins[stackSize] = {};
    uint16_t scissorRightOrigins[stackSize] = {};
    uint32_t extendedFlags = 0;
    LoadOperation tmemLoadOperations[512];
    const GBI* rdpGBI = nullptr;
    State* state = nullptr;
    uint32_t otherModeL = 0;
    uint32_t otherModeH = 0;
    uint64_t combineStack[stackSize] = {};
    float4 envColorStack[stackSize];
    float4 primColorStack[stackSize];
    float4 blendColorStack[stackSize];
    float4 fogColorStack[stackSize];
    float4 primLODStack[stackSize];
    float4 primDepthStack[stackSize];
    uint32_t fillColorStack[stackSize] = {};
    FixedRect scissorStack[stackSize];
    uint8_t scissorModeStack[stackSize] = {};
    int32_t combineDepth = 1;
    int32_t envColorDepth = 1;
    int32_t primColorDepth = 1;
    int32_t primDepthDepth = 1;
    int32_t blendColorDepth = 1;
    int32_t fogColorDepth = 1;
    int32_t fillColorDepth = 1;
    int32_t scissorDepth = 1;
    int32_t convertK[6] = {};
    float4 keyCenter;
    float4 keyScale;
    uint32_t carryHeld = 0;
    uint32_t carryMissing = 0;
    uint8_t carryBuffer[256] = {};

    explicit RDP(State* state);

    void setGBI(const GBI* gbi) { rdpGBI = gbi; }
    void reset();
    // Alignment records, scissor origins of level 1, extended flags and rectangle extension.
    void resetAlignment();

    // The address masked to the RDRAM address space: 31 bits for an extended address, 24 else.
    uint32_t maskAddress(uint32_t address) const;

    void setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);
    void setDepthImage(uint32_t address);
    void setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);
    void setCombine(uint64_t value);
    void setTile(uint8_t tile, uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmem, uint8_t palette, uint8_t cmt,
                 uint8_t cms, uint8_t maskt, uint8_t masks, uint8_t shiftt, uint8_t shifts);
    void setTileSize(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    void setTileReplacementHash(uint8_t tile, uint64_t hash);
    void clearTileReplacementHash(uint8_t tile);
    void setOtherMode(uint32_t high, uint32_t low);
    void setEnvColor(uint32_t color);
    void setPrimColor(uint8_t lodFrac, uint8_t lodMin, uint32_t color);
    void setBlendColor(uint32_t color);
    void setFogColor(uint32_t color);
    void setFillColor(uint32_t value);
    void setPrimDepth(uint16_t z, uint16_t dz);
    void setConvert(int32_t k0, int32_t k1, int32_t k2, int32_t k3, int32_t k4, int32_t k5);
    void setKeyR(uint32_t center, uint32_t scale, uint32_t width);
    void setKeyGB(uint32_t centerG, uint32_t scaleG, uint32_t widthG, uint32_t centerB, uint32_t scaleB);
    void pushCombine();
    void popCombine();
    void pushEnvColor();
    void popEnvColor();
    void pushPrimColor();
    void popPrimColor();
    void pushBlendColor();
    void popBlendColor();
    void pushFogColor();
    void popFogColor();
    void pushFillColor();
    void popFillColor();
    void setRectAlign(const ExtendedAlignment& a) { rectAlign = a; }
    void setScissorAlign(const ExtendedAlignment& a) { scissorAlign = a; }
    void setRectExtension(uint8_t value) { rectExtension = value; }
    void setExtendedFlagA(bool value);
    void setExtendedFlagB(uint8_t value);
    void setExtendedFlagC(bool value);
    // x moved by the colour image's width x origin / 256 for origins below 2048.
    int32_t movedFromOrigin(int32_t x, uint16_t origin) const;
    // Closes the current framebuffer pair and opens a new one when an image changed.
    void checkFramebufferPair();
    // Widens the texture-coordinate bounds of the collected draw call's tiles.
    void extendTileTexcoords(float s, float t);

    // Current entries of the stacks.
    uint64_t currentCombine() const { return combineStack[combineDepth - 1]; }
    const float4& currentEnvColor() const { return envColorStack[envColorDepth - 1]; }
    const float4& currentPrimColor() const { return primColorStack[primColorDepth - 1]; }
    const float4& currentPrimLOD() const { return primLODStack[primColorDepth - 1]; }
    const float4& currentPrimDepth() const { return primDepthStack[primDepthDepth - 1]; }
    const float4& currentBlendColor() const { return blendColorStack[blendColorDepth - 1]; }
    const float4& currentFogColor() const { return fogColorStack[fogColorDepth - 1]; }
    uint32_t currentFillColor() const { return fillColorStack[fillColorDepth - 1]; }
    const FixedRect& currentScissor() const { return scissorStack[scissorDepth - 1]; }
    uint8_t currentScissorMode() const { return scissorModeStack[scissorDepth - 1]; }

private:
    void mark(uint32_t attribute);
};

} // namespace Prism
