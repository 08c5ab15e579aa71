// The command vocabularies of the microcode families: each family's set-up writes its handler
// table and constants into its GBI record; the handlers cut fields out of the command words and
// call the RSP, the RDP or the State. Handlers shared by several families are declared once.
#pragma once

#include "prism/hle/gbi.h"

namespace Prism {

#define PRISM_GBI_HANDLER(name) void name(State* state, DisplayList** cursor)

namespace F3D {
void setup(GBI& gbi);
void resetTask(State* state);
PRISM_GBI_HANDLER(matrix);
PRISM_GBI_HANDLER(moveMem);
PRISM_GBI_HANDLER(vertex);
PRISM_GBI_HANDLER(displayList);
PRISM_GBI_HANDLER(endDisplayList);
PRISM_GBI_HANDLER(ignore);
PRISM_GBI_HANDLER(triangle1);
PRISM_GBI_HANDLER(quad);
PRISM_GBI_HANDLER(triangle4);
PRISM_GBI_HANDLER(popMatrix);
PRISM_GBI_HANDLER(moveWord);
PRISM_GBI_HANDLER(texture);
PRISM_GBI_HANDLER(setOtherModeH);
PRISM_GBI_HANDLER(setOtherModeL);
PRISM_GBI_HANDLER(setGeometryMode);
PRISM_GBI_HANDLER(clearGeometryMode);
PRISM_GBI_HANDLER(rdpHalf1);
PRISM_GBI_HANDLER(rdpHalf2);
PRISM_GBI_HANDLER(setColorImage);
PRISM_GBI_HANDLER(setDepthImage);
PRISM_GBI_HANDLER(setTextureImage);
} // namespace F3D

namespace F3DGE007 {
void setup(GBI& gbi);
}

namespace F3DPD {
void setup(GBI& gbi);
PRISM_GBI_HANDLER(vertex);
PRISM_GBI_HANDLER(vertexColor);
} // namespace F3DPD

namespace F3DWaveRace {
void setup(GBI& gbi);
PRISM_GBI_HANDLER(vertex);
PRISM_GBI_HANDLER(triangle1);
PRISM_GBI_HANDLER(triangle2);
PRISM_GBI_HANDLER(quad);
} // namespace F3DWaveRace

namespace F3DEX {
void setup(GBI& gbi);
PRISM_GBI_HANDLER(vertex);
PRISM_GBI_HANDLER(modifyVertex);
PRISM_GBI_HANDLER(triangle1);
PRISM_GBI_HANDLER(triangle2);
PRISM_GBI_HANDLER(quad);
PRISM_GBI_HANDLER(branchZ);
PRISM_GBI_HANDLER(loadUCode);
} // namespace F3DEX

namespace F3DEX2 {
void setup(GBI& gbi);
void resetTask(State* state);
PRISM_GBI_HANDLER(vertex);
PRISM_GBI_HANDLER(triangle1);
PRISM_GBI_HANDLER(triangle2);
PRISM_GBI_HANDLER(quad);
PRISM_GBI_HANDLER(special1);
PRISM_GBI_HANDLER(texture);
PRISM_GBI_HANDLER(popMatrix);
PRISM_GBI_HANDLER(geometryMode);
PRISM_GBI_HANDLER(matrix);
PRISM_GBI_HANDLER(moveWord);
PRISM_GBI_HANDLER(moveMem);
PRISM_GBI_HANDLER(setOtherModeL);
PRISM_GBI_HANDLER(setOtherModeH);
PRISM_GBI_HANDLER(setOtherMode);
} // namespace F3DEX2

namespace F3DZEX2 {
void setup(GBI& gbi);
PRISM_GBI_HANDLER(branchW);
} // namespace F3DZEX2

namespace L3DEX2 {
void setup(GBI& gbi);
}

namespace S2DEX {
void setup(GBI& gbi);
void resetTask(State* state);
PRISM_GBI_HANDLER(bgRect1Cyc);
PRISM_GBI_HANDLER(bgRectCopy);
PRISM_GBI_HANDLER(objRenderMode);
PRISM_GBI_HANDLER(objLoadTxtr);
PRISM_GBI_HANDLER(moveWord);
PRISM_GBI_HANDLER(texRect);
} // namespace S2DEX

namespace S2DEX2 {
void setup(GBI& gbi);
void resetTask(State* state);
void resetUCode(State* state);
PRISM_GBI_HANDLER(moveWord);
PRISM_GBI_HANDLER(texRect);
} // namespace S2DEX2

namespace GBIExtended {
constexpr uint32_t commandCount = 52;
// Fills the process-wide table of the extended commands.
void setup();
PRISM_GBI_HANDLER(noOp);
PRISM_GBI_HANDLER(dispatch);
} // namespace GBIExtended

#undef PRISM_GBI_HANDLER

} // namespace Prism
