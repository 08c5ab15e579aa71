// The RDP state: colour, depth and texture images, tile descriptors, combiner and other-mode
// words, constant colours with their 16-level stacks, primitive depth, conversion and key
// coefficients, scissor and alignment records. Used only on the display-list thread.
#pragma once

#include "prism/fixed_rect.h"
#include "prism/hle/rdp_types.h"
#include "prism/math_types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Prism {

class State;
struct GBI;
struct DisplayList;
struct TMEMRangeEntry;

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
    std::vector<uint8_t> replayedLoads; // scratch of replayLoads: 1 for each load it copies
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
    alignas(8) uint8_t carryBuffer[256] = {};
    uint8_t commandWordCounts[256] = {}; // 64-bit words of each raw command
    std::vector<const DisplayList*> rawTriangleCommands;
    std::vector<float4> rawTrianglePositions;
    std::vector<float4> rawTriangleColors;
    std::vector<float2> rawTriangleTexcoords;
    std::vector<TMEMRangeEntry*> tileCopyEntries;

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

    // --- TMEM loads (rdp_tmem.cpp) ---
    void loadTile(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    void loadBlock(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t dxt);
    void loadTLUT(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    // With tracking: the framebuffer bookkeeping of a load; without: the copy into tmemData.
    void executeLoadTile(const LoadTile& tile, const ImageDescription& image, bool tracking);
    void executeLoadBlock(const LoadTile& tile, const ImageDescription& image, bool tracking);
    void executeLoadTLUT(const LoadTile& tile, const ImageDescription& image, bool tracking);
    // Replays `count` recorded loads into tmemData in order, leaving TMEM as replaying every one
    // would: a load whose every TMEM word later loads of the run write again is skipped.
    void replayLoads(const LoadOperation* loads, size_t count);
    // Closes the current framebuffer pair when [start, end) reads what it has drawn.
    void checkImageOverlap(uint32_t start, uint32_t end);
    void trackFramebufferLoad(uint32_t word, uint32_t count, uint32_t mask, uint32_t start, uint32_t end,
                              uint32_t width, uint32_t height, bool split, bool computeRegion);
    // True when the texture-image rectangle can be taken from a framebuffer as one tile copy.
    bool checkFramebufferTile(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    // The replacement hash of a tile-load rectangle of `image`: its RDRAM bytes (the part inside
    // RDRAM), then a, b, c and d. Reads nothing else and changes nothing.
    uint64_t textureRectHash(const ImageDescription& image, uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs,
                             uint16_t lrt, uint8_t a, uint8_t b, uint16_t c, uint16_t d) const;
    // Hashes the rectangle of the texture image; true when the cache has a replacement.
    bool checkTextureReplacement(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt, uint8_t a,
                                 uint8_t b, uint16_t c, uint16_t d, uint64_t& hash);

    // --- Scissor, rectangles and screen triangles (rdp_rects.cpp) ---
    void setScissor(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
    void setScissorAligned(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry,
                           const ExtendedAlignment& a);
    void pushScissor();
    void popScissor();
    void fillRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
    void fillRectAligned(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, const ExtendedAlignment& a);
    void texRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t, int16_t dsdx,
                 int16_t dtdy, bool flip);
    void texRectAligned(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t,
                        int16_t dsdx, int16_t dtdy, bool flip, const ExtendedAlignment& a);
    void drawRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, int16_t s, int16_t t, int16_t dsdx, int16_t dtdy,
                  bool flip, const ExtendedAlignment& a);
    // `count` triangles of 3 vertices each: positions (x, y, z, w), texcoords (s, t), colours.
    void drawTriangle(uint32_t count, const float4* positions, const float2* texcoords, const float4* colors,
                      uint8_t tile, uint8_t levelsMinusOne);

    // --- Raw commands (rdp_commands.cpp) ---
    // Writes the RDP command handlers into the record, in 6-bit or display-list numbering.
    static void setupHandlers(GBI& gbi, bool displayListMode);
    // The display-list texture rectangle: s and t in the next command, the steps in the one
    // after; leaves the cursor on the last of the three.
    static void texRectFromList(State* state, DisplayList** cursor, bool flip);
    // Turns one edge-walker triangle into three vertices and draws it; returns the pointer past
    // the command, or `command` unchanged when it is not a triangle or not complete.
    const DisplayList* drawRawTriangle(const DisplayList* command, uint32_t availableWords);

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
    bool copyOrFillMode() const { return (otherModeH & 0x200000u) != 0; }
    uint32_t cycleType() const { return (otherModeH >> 20) & 3u; }

private:
    void mark(uint32_t attribute);
    void buildCommandWordCounts();
};

} // namespace Prism
