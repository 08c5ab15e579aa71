#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// Combines the shading images into one colour: diffuse lit by direct and indirect light, plus
// reflection and refraction, under the transparent layer.
layout(set = 0, binding = 0) uniform sampler gSampler;
layout(set = 0, binding = 2) uniform texture2D gDiffuse;
layout(set = 0, binding = 3) uniform texture2D gDirectLight;
layout(set = 0, binding = 4) uniform texture2D gIndirectLight;
layout(set = 0, binding = 5) uniform texture2D gReflection;
layout(set = 0, binding = 6) uniform texture2D gRefraction;
layout(set = 0, binding = 7) uniform texture2D gTransparent;
layout(location = 0) in vec2 TEXCOORD0;
layout(location = 0) out vec4 PSMainOut;
vec4 Sample(texture2D t) { return textureLod(sampler2D(t, gSampler), TEXCOORD0, 0.0); }
void main() {
    vec4 diffuse = Sample(gDiffuse);
    vec3 light = Sample(gDirectLight).rgb + Sample(gIndirectLight).rgb;
    vec3 color = diffuse.rgb * light + Sample(gReflection).rgb + Sample(gRefraction).rgb;
    vec4 transparent = Sample(gTransparent);
    PSMainOut = vec4(mix(color, transparent.rgb, transparent.a), diffuse.a);
}
