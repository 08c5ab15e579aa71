#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// Draws the VI picture from the top-left videoResolution texels of the input; pixels at or
// beyond its right or bottom edge are black. PIXEL_SCALING keeps source pixels sharp.
layout(push_constant) uniform VideoInterfaceCB { vec2 videoResolution; vec2 textureResolution; float gamma; } gConstants;
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform sampler gSampler;
layout(location = 0) in vec2 TEXCOORD0;
layout(location = 0) out vec4 PSMainOut;
void main() {
    vec2 m = gConstants.videoResolution / gConstants.textureResolution;
#ifdef PIXEL_SCALING
    vec2 q = TEXCOORD0 * gConstants.videoResolution;
    vec2 c = floor(q + 0.5);
    q = clamp((q - c) / fwidth(q) + c, c - 0.5, c + 0.5);
    vec2 p = q / gConstants.textureResolution;
#else
    vec2 p = TEXCOORD0 * m;
#endif
    vec2 h = 0.5 / gConstants.textureResolution;
    vec4 color = textureLod(sampler2D(gInput, gSampler), clamp(p, h, m - h), 0.0);
    color = pow(color, vec4(gConstants.gamma));
    color.rgb *= max(1.0 - step(m.x, p.x) - step(m.y, p.y), 0.0);
    PSMainOut = vec4(color.rgb, 1.0);
}
