#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// Draws the pixels that the RDRAM decode flagged as changed; the others are discarded. DEPTH
// writes the decoded depth instead of the colour.
layout(push_constant) uniform FbChangesDrawCommonCB { uvec2 Resolution; } gConstants;
#ifdef DEPTH
layout(set = 0, binding = 2) uniform texture2D gDepth;
#else
layout(set = 0, binding = 1) uniform texture2D gColor;
#endif
layout(set = 0, binding = 3) uniform utexture2D gBoolean;
layout(location = 0) in vec2 TEXCOORD0;
layout(location = 0) out vec4 PSMainOut;
void main() {
    ivec2 t = ivec2(TEXCOORD0 * vec2(gConstants.Resolution));
    if (texelFetch(gBoolean, t, 0).r == 0u) discard;
#ifdef DEPTH
    gl_FragDepth = texelFetch(gDepth, t, 0).r;
    PSMainOut = vec4(0.0);
#else
    PSMainOut = texelFetch(gColor, t, 0);
#endif
}
