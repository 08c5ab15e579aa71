#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// Zeroes the changed-pixel counter before a diff pass.
layout(local_size_x = 1, local_size_y = 1, local_size_z = 1) in;
layout(set = 0, binding = 0) buffer OutputCount { uint gOutputCount[]; };
void main() { gOutputCount[0] = 0u; }
