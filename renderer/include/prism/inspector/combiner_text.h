// Readable text for a draw call's raw RDP state words: colour and alpha combiner formulas of both
// cycles, the other-mode words with an analysis of how the blender can be emulated, the geometry
// mode, image format names and the draw attribute names. Pure functions of the words; names are
// the graphics interface's names of the values.
#pragma once

#include "prism/hle/draw_call.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Prism {

// Index 0..20 of the colour combiner's inputs; any other index is "C_UNKNOWN".
const char* colorCombinerInputName(uint32_t index);
// "(A(a) - B(b)) * C(c) + D(d)" for cycle 0 or 1 of the combine words.
std::string colorCombinerText(uint32_t combineL, uint32_t combineH, uint32_t cycle);
std::string alphaCombinerText(uint32_t combineL, uint32_t combineH, uint32_t cycle);

const char* drawAttributeName(DrawAttribute attribute);

// Image names; a value without a name gives "Unknown (<value>)".
std::string imageFormatName(uint32_t fmt);
std::string pixelSizeName(uint32_t siz);
std::string textureAddressingName(uint32_t cm);

struct BlenderCycle {
    uint32_t p = 0, a = 0, m = 0, b = 0;
    bool passthrough = false;
    bool numeratorCanOverflow = false;
    bool usesFramebufferColor = false;
};

struct BlenderAnalysis {
    uint32_t cyclesUsed = 0;
    uint32_t cyclesComputed = 0;
    bool simpleEmulation = true;
    uint32_t approximation = 0;
    BlenderCycle cycles[2];
};

BlenderAnalysis analyzeBlender(uint32_t otherModeL, uint32_t otherModeH);

// One line of a state description; `indent` is the tree depth below the node's header.
struct DescriptionLine {
    uint32_t indent = 0;
    std::string text;
};

// The lines under the nodes "Other mode low: %u", "Other mode high: %u" and "Geometry mode: %u".
std::vector<DescriptionLine> otherModeLowLines(uint32_t otherModeL, uint32_t otherModeH);
std::vector<DescriptionLine> otherModeHighLines(uint32_t otherModeH);
std::vector<DescriptionLine> geometryModeLines(uint32_t geometryMode, uint32_t cullMask, uint32_t smoothShadingMask);

} // namespace Prism
