#version 450
#extension GL_GOOGLE_include_directive : require
// Post-blend noise: NOISE_MODE 0 adds, 1 and 2 are drawn with reverse-subtract blending (1 with
// 0 gives noise centred on 0; 2 alone only darkens). Alpha is 0, so the target keeps its alpha.
#include "raster_interface.glsl"
#include "dither.glsl"
#include "raster_random.glsl"

layout(location = 0) out vec4 pixelColor;

void main() {
    uvec2 p = uvec2(floor(gl_FragCoord.xy));
    // Frame, draw and pixel are combined so that none of them zeroes the seed.
    uint r = rasterRand(FrParams.frameCount + gConstants.renderIndex * 0x9E3779B9u, (p.y << 16) ^ p.x);
    float s = FrParams.ditherNoiseStrength;
    vec3 n;
    r = r * 1664525u + 1013904223u;
    n.r = float(r & 0xFFFFFFu) / 16777216.0;
    r = r * 1664525u + 1013904223u;
    n.g = float(r & 0xFFFFFFu) / 16777216.0;
    r = r * 1664525u + 1013904223u;
    n.b = float(r & 0xFFFFFFu) / 16777216.0;
#if NOISE_MODE == 0
    vec3 c = max(n * (7.0 / 255.0) * s - (3.5 / 255.0) * s, vec3(0.0));
#elif NOISE_MODE == 1
    vec3 c = max((3.5 / 255.0) * s - n * (7.0 / 255.0) * s, vec3(0.0));
#else
    vec3 c = max((1.0 - n) * (7.0 / 255.0) * s, vec3(0.0));
#endif
    pixelColor = vec4(c, 0.0);
}
