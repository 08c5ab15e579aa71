#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// Counts the input's texels in 64 luminance bins (bin 0: black).
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(push_constant) uniform LuminanceHistogramCB {
    uint inputWidth;
    uint inputHeight;
    float minLuminance;
    float oneOverLuminanceRange;
} gConstants;
layout(set = 0, binding = 1) uniform texture2D HDRTexture;
layout(set = 0, binding = 2) buffer LuminanceHistogramBuffer { uint LuminanceHistogram[]; };
shared uint HistogramShared[64];
void main() {
    uint i = gl_LocalInvocationIndex;
    HistogramShared[i] = 0u;
    barrier();
    uvec2 p = gl_GlobalInvocationID.xy;
    if (p.x < gConstants.inputWidth && p.y < gConstants.inputHeight) {
        vec3 rgb = texelFetch(HDRTexture, ivec2(p), 0).rgb;
        float l = dot(rgb, vec3(0.2127, 0.7152, 0.0722));
        uint bin = 0u;
        if (l >= 0.000001) {
            bin = 1u + uint(62.0 * clamp((l - gConstants.minLuminance) * gConstants.oneOverLuminanceRange, 0.0, 1.0));
        }
        atomicAdd(HistogramShared[bin], 1u);
    }
    barrier();
    if (i < uint(LuminanceHistogram.length())) atomicAdd(LuminanceHistogram[i], HistogramShared[i]);
}
