#version 450
#extension GL_GOOGLE_include_directive : require
// RasterVS: places the processed vertices of a draw on the screen. SMOOTH drops the flat-colour
// output; SPECIALIZED reads the render parameters from specialisation constants.
#include "raster_interface.glsl"

layout(location = 0) in vec4 iPosition;
layout(location = 1) in vec2 iUV;
layout(location = 2) in vec4 iColor;

layout(location = 0) out vec2 oUV;
layout(location = 1) out vec4 oSmoothColor;
#ifndef SMOOTH
layout(location = 2) flat out vec4 oFlatColor;
#endif

void main() {
    RenderParams rp = getRenderParams();
    vec4 p = iPosition;
    vec4 pos = p;
    if (!flagSet(rp, 0u)) {
        vec2 half_ = FbParams.resolution * 0.5;
        pos = vec4((p.x - half_.x) / half_.x * p.w, (p.y - half_.y) / (-half_.y) * p.w, p.z * p.w, p.w);
    }
    pos.x = pos.x * gConstants.screenScale.x + gConstants.screenOffset.x * pos.w;
    pos.y = pos.y * gConstants.screenScale.y + gConstants.screenOffset.y * pos.w;
    if (cycleType(rp) != CycleCopy && ((rp.omL >> 2) & 1u) != 0u) {
        RenderIndices indices = getRenderIndices();
        pos.z = instanceRDPParams[indices.instanceIndex].primDepth.x * pos.w;
    }
    pos.y = -pos.y;
    gl_Position = pos;
    oUV = iUV;
    oSmoothColor = iColor;
#ifndef SMOOTH
    oFlatColor = iColor;
#endif
}
