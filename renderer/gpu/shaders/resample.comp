#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// Resamples the input into the output through the layout's sampler; BICUBIC weights a 4 x 4
// neighbourhood with a cubic B-spline.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
#ifdef BICUBIC
layout(push_constant) uniform BicubicCB { uvec2 InputResolution; uvec2 OutputResolution; } gConstants;
#else
layout(push_constant) uniform TextureCB { uvec2 TextureSize; vec2 TexelSize; } gConstants;
#endif
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) writeonly uniform image2D gOutput;
layout(set = 0, binding = 3) uniform sampler gSampler;
float Cubic(float x) {
    x = abs(x);
    if (x < 1.0) return (4.0 - 6.0 * x * x + 3.0 * x * x * x) / 6.0;
    if (x < 2.0) return (2.0 - x) * (2.0 - x) * (2.0 - x) / 6.0;
    return 0.0;
}
void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    ivec2 outSize = imageSize(gOutput);
    if (any(greaterThanEqual(p, outSize))) return;
#ifdef BICUBIC
    vec2 inSize = vec2(max(gConstants.InputResolution, uvec2(1)));
    vec2 position = (vec2(p) + 0.5) * inSize / vec2(max(gConstants.OutputResolution, uvec2(1))) - 0.5;
    vec2 base = floor(position);
    vec4 sum = vec4(0.0);
    float weights = 0.0;
    for (int j = -1; j <= 2; j++) {
        for (int i = -1; i <= 2; i++) {
            float w = Cubic(position.x - (base.x + float(i))) * Cubic(position.y - (base.y + float(j)));
            sum += w * textureLod(sampler2D(gInput, gSampler), (base + vec2(i, j) + 0.5) / inSize, 0.0);
            weights += w;
        }
    }
    imageStore(gOutput, p, sum / max(weights, 0.000001));
#else
    vec2 uv = (vec2(p) + 0.5) * gConstants.TexelSize;
    imageStore(gOutput, p, textureLod(sampler2D(gInput, gSampler), uv, 0.0));
#endif
}
