#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// Writes the 16-bit depth word of each depth texel as an RGBA 5551 colour. With SAMPLES the
// input is multisampled and the smallest depth of the texel's samples is taken.
#include "fb_common.glsl"
#ifdef SAMPLES
layout(set = 0, binding = 1) uniform texture2DMS gInput;
#else
layout(set = 0, binding = 1) uniform texture2D gInput;
#endif
layout(location = 0) out vec4 PSMainOut;
void main() {
    ivec2 texel = ivec2(gl_FragCoord.xy);
#ifdef SAMPLES
    float depth = 1.0;
    for (int i = 0; i < SAMPLES; i++) depth = min(depth, texelFetch(gInput, texel, i).r);
#else
    float depth = texelFetch(gInput, texel, 0).r;
#endif
    uint w = FloatToDepth16(depth);
    PSMainOut = RGBA16ToFloat4(w);
}
