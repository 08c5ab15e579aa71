#version 450
// Turns the luminance histogram into an average luminance that adapts over time.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(push_constant) uniform HistogramAverageCB {
    uint pixelCount;
    float minLuminance;
    float luminanceRange;
    float timeDelta;
    float tau;
} gConstants;
layout(set = 0, binding = 1) readonly buffer LuminanceHistogramBuffer { uint LuminanceHistogram[]; };
layout(set = 0, binding = 2, r32f) uniform image2D LuminanceOutput;
shared float HistogramShared[64];
void main() {
    uint i = gl_LocalInvocationIndex;
    uint count = i < uint(LuminanceHistogram.length()) ? LuminanceHistogram[i] : 0u;
    HistogramShared[i] = float(count) * float(i);
    barrier();
    for (uint step = 32u; step > 0u; step >>= 1) {
        if (i < step) HistogramShared[i] += HistogramShared[i + step];
        barrier();
    }
    if (i == 0u) {
        float black = float(count);
        float denominator = max(float(gConstants.pixelCount) - black, 1.0);
        float target = ((HistogramShared[0] / denominator) - 1.0) / 62.0 * gConstants.luminanceRange + gConstants.minLuminance;
        float current = imageLoad(LuminanceOutput, ivec2(0)).r;
        if (isinf(current) || isnan(current)) current = 1.0;
        float adapted = current + (target - current) * (1.0 - exp(-gConstants.timeDelta * gConstants.tau));
        imageStore(LuminanceOutput, ivec2(0), vec4(max(adapted, 0.000001)));
    }
}
