#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_EXT_shader_image_load_formatted : require
// Shows one of the ray-tracing images, chosen by RtParams.visualizationMode (0: diffuse).
#include "raytracing_params.glsl"
layout(set = 0, binding = 25) uniform RtParamsBuffer { RaytracingParams RtParams; };
layout(set = 0, binding = 47) uniform image2D gShadingNormal;
layout(set = 0, binding = 49) uniform image2D gDiffuse;
layout(set = 0, binding = 51) uniform image2D gDirectLightAccum;
layout(set = 0, binding = 52) uniform image2D gIndirectLightAccum;
layout(set = 0, binding = 53) uniform image2D gReflection;
layout(set = 0, binding = 54) uniform image2D gRefraction;
layout(set = 0, binding = 55) uniform image2D gTransparent;
layout(set = 0, binding = 56) uniform image2D gFlow;
layout(set = 0, binding = 65) uniform image2D gFilteredDirectLight;
layout(set = 0, binding = 66) uniform image2D gFilteredIndirectLight;
layout(location = 0) in vec2 TEXCOORD0;
layout(location = 0) out vec4 PSMainOut;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 c;
    switch (RtParams.visualizationMode) {
    case 1: c = imageLoad(gShadingNormal, p) * 0.5 + 0.5; break;
    case 2: c = imageLoad(gDirectLightAccum, p); break;
    case 3: c = imageLoad(gIndirectLightAccum, p); break;
    case 4: c = imageLoad(gReflection, p); break;
    case 5: c = imageLoad(gRefraction, p); break;
    case 6: c = imageLoad(gTransparent, p); break;
    case 7: c = vec4(abs(imageLoad(gFlow, p).xy), 0.0, 1.0); break;
    case 8: c = imageLoad(gFilteredDirectLight, p); break;
    case 9: c = imageLoad(gFilteredIndirectLight, p); break;
    default: c = imageLoad(gDiffuse, p); break;
    }
    PSMainOut = vec4(c.rgb, 1.0);
}
