#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// Post-processes the input: exposure from the average luminance, tone mapping from RtParams.
#include "raytracing_params.glsl"
layout(set = 0, binding = 0) uniform RtParamsBuffer { RaytracingParams RtParams; };
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform texture2D gFlow;
layout(set = 0, binding = 3) uniform texture2D gLumaAvg;
layout(set = 0, binding = 4) uniform sampler gSampler;
layout(location = 0) in vec2 TEXCOORD0;
layout(location = 0) out vec4 PSMainOut;
void main() {
    vec4 color = textureLod(sampler2D(gInput, gSampler), TEXCOORD0, 0.0);
    float average = max(texelFetch(gLumaAvg, ivec2(0), 0).r, 0.000001);
    vec3 exposed = color.rgb * RtParams.tonemapExposure / average;
    vec3 mapped = exposed / (1.0 + exposed / max(RtParams.tonemapWhite * RtParams.tonemapWhite, 0.000001));
    PSMainOut = vec4(max(mapped - RtParams.tonemapBlack, 0.0), color.a);
}
