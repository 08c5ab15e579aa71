#version 450
// Stores a fixed average luminance.
layout(local_size_x = 1, local_size_y = 1, local_size_z = 1) in;
layout(push_constant) uniform HistogramSetCB { float luminanceValue; } gConstants;
layout(set = 0, binding = 1, r32f) writeonly uniform image2D LuminanceOutput;
void main() { imageStore(LuminanceOutput, ivec2(0), vec4(gConstants.luminanceValue)); }
