#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// Copies texels: the texel at TEXCOORD0 x uvScale + uvScroll. With SAMPLES the input is
// multisampled and the average of its samples is written (the resolve).
layout(push_constant) uniform TextureCopyCB { vec2 uvScroll; vec2 uvScale; } gConstants;
#ifdef SAMPLES
layout(set = 0, binding = 1) uniform texture2DMS gInput;
#else
layout(set = 0, binding = 1) uniform texture2D gInput;
#endif
layout(location = 0) in vec2 TEXCOORD0;
layout(location = 0) out vec4 PSMainOut;
void main() {
    ivec2 texel = ivec2(TEXCOORD0 * gConstants.uvScale + gConstants.uvScroll);
#ifdef SAMPLES
    vec4 sum = vec4(0.0);
    for (int i = 0; i < SAMPLES; i++) sum += texelFetch(gInput, texel, i);
    PSMainOut = sum / float(SAMPLES);
#else
    PSMainOut = texelFetch(gInput, texel, 0);
#endif
}
