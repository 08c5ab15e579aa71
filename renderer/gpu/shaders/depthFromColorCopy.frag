#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// Reads each colour texel as an RGBA 5551 word and writes the depth that word encodes. With
// SAMPLES the input is multisampled and the smallest resulting depth is written.
#include "fb_common.glsl"
layout(push_constant) uniform RenderTargetCopyCB { uint usesHDR; } gConstants;
#ifdef SAMPLES
layout(set = 0, binding = 1) uniform texture2DMS gInput;
#else
layout(set = 0, binding = 1) uniform texture2D gInput;
#endif
layout(location = 0) out vec4 PSMainOut;
float ConvertTexel(vec4 c) { return Depth16ToFloat(Float4ToRGBA16(c, 0u, gConstants.usesHDR != 0u)); }
void main() {
    ivec2 texel = ivec2(gl_FragCoord.xy);
#ifdef SAMPLES
    float depth = 1.0;
    for (int i = 0; i < SAMPLES; i++) depth = min(depth, ConvertTexel(texelFetch(gInput, texel, i)));
#else
    float depth = ConvertTexel(texelFetch(gInput, texel, 0));
#endif
    gl_FragDepth = depth;
    PSMainOut = vec4(0.0);
}
