#version 450
// Clears the luminance histogram's words.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(set = 0, binding = 0) buffer LuminanceHistogramBuffer { uint LuminanceHistogram[]; };
void main() {
    uint groups = gl_NumWorkGroups.x * gl_NumWorkGroups.y;
    uint group = gl_WorkGroupID.y * gl_NumWorkGroups.x + gl_WorkGroupID.x;
    uint i = (gl_WorkGroupID.z * groups + group) * 64u + gl_LocalInvocationIndex;
    if (i < uint(LuminanceHistogram.length())) LuminanceHistogram[i] = 0u;
}
