#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// Reduces the input by an integer factor: each output texel is the mean of its input block.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(push_constant) uniform BoxFilterCB { ivec2 Resolution; ivec2 ResolutionScale; ivec2 Misalignment; } gConstants;
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) writeonly uniform image2D gOutput;
void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (any(greaterThanEqual(p, imageSize(gOutput)))) return;
    ivec2 scale = max(gConstants.ResolutionScale, ivec2(1));
    ivec2 maxCoord = max(gConstants.Resolution - 1, ivec2(0));
    vec4 sum = vec4(0.0);
    for (int j = 0; j < scale.y; j++) {
        for (int i = 0; i < scale.x; i++) {
            ivec2 c = clamp(p * scale + ivec2(i, j) + gConstants.Misalignment, ivec2(0), maxCoord);
            sum += texelFetch(gInput, c, 0);
        }
    }
    imageStore(gOutput, p, sum / float(scale.x * scale.y));
}
