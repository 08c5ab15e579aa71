// The RSP state of a 3D microcode at the level of display-list commands: segments, matrix and
// viewport stacks, lights, look-at, fog and texture state, the 256 vertex slots, the mode stacks
// and matrix groups. Vertex loads and triangles write the draw data of the current workload;
// the GPU does the per-vertex work. Used only on the display-list thread. Every read of RDRAM is
// bounded to the RDRAM the State was given: a command whose data lies outside is ignored.
#pragma once

#include "prism/hle/gbi.h"
#include "prism/hle/rsp_records.h"
#include "prism/math_types.h"
#include "prism/transform.h"

#include <bitset>
#include <cstdint>

namespace Prism {

class State;

class RSP {
public:
    static constexpr int modelStackSize = 32;
    static constexpr int projectionStackSize = 16;
    static constexpr int viewportStackSize = 16;
    static constexpr int modeStackSize = 16;
    static constexpr int groupStackSize = 256;
    static constexpr int vertexSlots = 256;
    static constexpr int lightSlots = 8;
    static constexpr uint32_t maxLightCount = lightSlots - 1; // the ambient record follows them

    struct OtherMode {
        uint32_t L = 0;
        uint32_t H = 0;
    };

    struct GroupStack {
        MatrixGroup entries[groupStackSize];
        int32_t size = 1;
        bool changed = false;
        int32_t workloadIndex = 0;
        const MatrixGroup& top() const { return entries[size - 1]; }
    };

    State* state;

    float4x4 modelMatrixStack[modelStackSize];
    uint32_t modelMatrixSegmentedAddressStack[modelStackSize] = {};
    uint32_t modelMatrixPhysicalAddressStack[modelStackSize] = {};
    int32_t modelMatrixStackSize = 1;
    float4x4 splitViewMatrixStack[projectionStackSize];
    float4x4 splitProjMatrixStack[projectionStackSize];
    float4x4 projMatrixStack[projectionStackSize];
    float4x4 invProjMatrixStack[projectionStackSize];
    uint32_t projectionMatrixSegmentedAddressStack[projectionStackSize] = {};
    uint32_t projectionMatrixPhysicalAddressStack[projectionStackSize] = {};
    int32_t projectionMatrixStackSize = 1;
    uint16_t curViewProjIndex = 0;
    uint16_t curWorldIndex = 0;
    uint16_t curFogIndex = 0;
    uint16_t curLightIndex = 0;
    uint16_t curLookAtIndex = 0;
    uint8_t curLightCount = 0;
    bool projectionChanged = false;
    bool projectionInverseValid = false;
    bool viewportChanged = false;
    float4x4 modelViewProjMatrix;
    bool modelViewProjChanged = false;
    bool modelViewProjInserted = false;
    int32_t projectionIndex = -1;
    RSPViewport viewportStack[viewportStackSize];
    uint16_t viewportOriginStack[viewportStackSize] = {};
    int32_t viewportStackDepth = 1;
    int16_t clipRatios[4] = {1, 1, -1, -1};
    Vertex vertices[vertexSlots];
    uint32_t vertexIndices[vertexSlots] = {};
    std::bitset<vertexSlots> usedVertexBits;

    uint8_t lights[lightSlots][16] = {}; // guest light records in host word order
    uint32_t lightCount = 0;
    int32_t workloadFogIndex = 0;
    int32_t workloadLightIndex = 0;
    int32_t workloadLightCount = 0;
    int32_t workloadLookAtIndex = 0;
    uint32_t vertexColorPDAddress = 0;
    bool fogChanged = true;
    bool lightsChanged = false;
    bool lookAtChanged = true;
    float3 lookAt[2];
    uint8_t textureTile = 0;
    uint8_t textureLevels = 0;
    uint8_t textureOn = 0;
    uint16_t textureScaleS = 0;
    uint16_t textureScaleT = 0;
    float fogMul = 0.0f;
    float fogOffset = 0.0f;
    uint32_t overrideTableAddress[2] = {};
    uint32_t overrideBaseAddress[2] = {};
    bool overrideEnabled[2] = {};
    bool forceBranch = false;

    OtherMode otherModeStack[modeStackSize];
    int32_t otherModeStackSize = 1;
    uint32_t geometryModeStack[modeStackSize] = {};
    int32_t geometryModeStackSize = 1;
    uint32_t objRenderMode = 0;
    uint8_t objBuffer[256] = {};       // the last object-texture record, in host word order
    uint32_t objTextureStatus[4] = {}; // loaded-texture status words, indexed by sid / 4
    uint8_t objTextureLoaded = 0;

    uint8_t NoN = 0;
    uint32_t cullBothMask = 0;
    uint32_t cullFrontMask = 0;
    uint32_t projMask = 0;
    uint32_t loadMask = 0;
    uint32_t pushMask = 0;
    uint32_t shadingSmoothMask = 0;
    uint32_t pointLighting = 0;

    uint32_t segments[16] = {};
    uint16_t viewportOrigin = 0x800;
    int16_t viewportOffsetX = 0;
    int16_t viewportOffsetY = 0;
    uint8_t vertexTestZMode = 0;
    uint32_t vertexTestVertex = 0;
    GroupStack modelViewGroupStack;
    GroupStack projectionGroupStack;

    float4x4 viewCorrection;
    float4x4 projCorrection;
    float4x4 worldCorrection;
    Rows3x4 worldCorrectionRows;
    float4x4 invViewCorrection;
    float4x4 invProjCorrection;
    float4x4 invWorldCorrection;
    Rows3x4 invWorldCorrectionRows;

    explicit RSP(State* state);
    RSP(const RSP&) = delete;
    RSP& operator=(const RSP&) = delete;

    void reset();
    void resetExtended();

    // --- Addressing ---
    uint32_t fromSegmented(uint32_t segAddress) const;
    uint32_t fromSegmentedMasked(uint32_t segAddress) const;
    void setSegment(uint32_t index, uint32_t address);

    // --- Matrices and viewports ---
    void matrix(uint32_t segAddress, uint8_t params);
    void matrixFloat(uint32_t segAddress, uint8_t params);
    void applyMatrix(const float4x4& m, uint32_t segAddress, uint8_t params);
    void popMatrix(uint32_t count);
    void pushProjectionMatrix();
    void popProjectionMatrix();
    void insertMatrix(int32_t offset, uint32_t value);
    void forceMatrix(uint32_t segAddress);
    void computeModelViewProjection();
    void setModelViewProjChanged(bool changed) { modelViewProjChanged = changed; }
    void setViewCorrection(uint32_t segAddress);
    void setProjectionCorrection(uint32_t segAddress);
    void setViewport(uint32_t segAddress);
    void setViewportAligned(uint32_t segAddress, uint16_t origin, int16_t offsetX, int16_t offsetY);
    void setViewportAlign(uint16_t origin, int16_t offsetX, int16_t offsetY);
    void pushViewport();
    void popViewport();
    // Indices outside 0..3 are refused.
    void setClipRatio(uint32_t index, int16_t value);
    void setClipRatios(int16_t value);

    // --- Vertices, lights, fog, texture ---
    void setVertex(uint32_t segAddress, uint32_t count, uint32_t dstIndex);
    void setVertexPD(uint32_t segAddress, uint32_t count, uint32_t dstIndex);
    void setVertexColorPD(uint32_t segAddress);
    void setVertexVelocity(uint32_t segAddress, uint32_t count, uint32_t dstIndex);
    // The shared pipeline of the three loads over slots [start, end) loaded from `address`.
    void setVertexCommon(uint32_t address, uint32_t start, uint32_t end, uint32_t stride, bool zeroVelocities);
    // Kinds other than 0 (positions) and 1 (velocities) are refused.
    void setVertexOverride(bool enabled, uint8_t kind, uint32_t tableAddress, uint32_t baseAddress);
    void addCurrentProjection(int32_t type);
    void modifyVertex(uint16_t slot, uint16_t attributeOffset, uint32_t value);
    void branchZ(uint32_t branchSegAddress, uint32_t slot, uint32_t z, DisplayList** cursor);
    void branchW(uint32_t branchSegAddress, uint32_t slot, uint32_t w, DisplayList** cursor);
    // Indices above 7 are refused.
    void setLight(uint8_t index, uint32_t segAddress);
    void setLightColor(uint8_t index, uint32_t color);
    // Counts above 7 are clamped to 7: the table holds seven lights and the ambient record.
    void setLightCount(uint8_t count);
    void setLookAt(uint8_t index, uint32_t segAddress);
    void setLookAtVectors(float3 x, float3 y);
    void setFog(int16_t mul, int16_t offset);
    void setTexture(uint8_t tile, uint8_t level, uint8_t on, uint16_t scaleS, uint16_t scaleT);

    // --- Triangles and modes ---
    void drawIndexedTri(uint32_t a, uint32_t b, uint32_t c) { drawIndexedTriRaw(a, b, c, false); }
    void drawIndexedTriRaw(uint32_t a, uint32_t b, uint32_t c, bool raw);
    void vertexZTest(uint8_t slot);
    void endVertexZTest();
    void setGeometryMode(uint32_t bits);
    void clearGeometryMode(uint32_t bits);
    void modifyGeometryMode(uint32_t keepMask, uint32_t setBits);
    void pushGeometryMode();
    void popGeometryMode();
    void setOtherMode(uint32_t high, uint32_t low);
    void setOtherModeL(uint32_t length, uint32_t shift, uint32_t data);
    void setOtherModeH(uint32_t length, uint32_t shift, uint32_t data);
    void pushOtherMode();
    void popOtherMode();
    void setObjRenderMode(uint32_t mode);
    void setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t segAddress);
    void setDepthImage(uint32_t segAddress);
    void setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t segAddress);
    void setGBI(const GBI& gbi);
    void setNoN(bool noN);
    void matrixGroup(uint32_t id, bool push, bool projection, const MatrixGroup& fields, bool edit1, bool edit2);
    void popMatrixGroup(uint8_t count, bool projection);
    void setForceBranch(bool force) { forceBranch = force; }

    uint32_t geometryMode() const { return geometryModeStack[geometryModeStackSize - 1]; }
    const OtherMode& otherMode() const { return otherModeStack[otherModeStackSize - 1]; }
    const RSPViewport& viewport() const { return viewportStack[viewportStackDepth - 1]; }
    // Projection type of the current split projection: 1 perspective, 2 orthographic.
    int32_t currentProjectionType() const;

    // Guest bytes of a light record (k = guest byte offset 0..15).
    uint8_t lightByte(uint32_t index, uint32_t k) const { return lights[index][k ^ 3]; }
    int16_t lightHalf(uint32_t index, uint32_t k) const;

private:
    void markDrawAttribute(uint32_t attribute);
    void sendOtherModeToRDP();
    void branch(uint32_t branchSegAddress, DisplayList** cursor);
    void correctionChanged();
    void applyOverride(uint32_t kind, uint32_t address, uint32_t firstVertex, uint32_t count, uint32_t stride);
};

} // namespace Prism
