#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The game's changes to vertices after they were loaded: each modification is two words, the
// vertex index times two plus one for depth, and the raw value. Depth is a 16.16 value; x and y
// are the two signed halves of the value in quarter pixels. Modifications of vertices outside the
// buffer are ignored.
layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;
layout(push_constant) uniform RSPModifyCB {
    uint modifyCount;
} gConstants;
layout(set = 0, binding = 1) uniform utextureBuffer srcModifyPos;
layout(set = 0, binding = 2, std430) buffer ScreenPos { vec4 screenPos[]; };

void main() {
    uint j = gl_GlobalInvocationID.x;
    if (j >= gConstants.modifyCount) return;
    int e = int(2u * j);
    if (e + 1 >= textureSize(srcModifyPos)) return;
    uint w0 = texelFetch(srcModifyPos, e).r;
    uint w1 = texelFetch(srcModifyPos, e + 1).r;
    uint vertex = w0 >> 1;
    if (vertex >= uint(screenPos.length())) return;
    if ((w0 & 1u) != 0u) {
        screenPos[vertex].z = float(w1) / 65536.0;
    } else {
        screenPos[vertex].x = float(int(w1) >> 16) / 4.0;
        screenPos[vertex].y = float(int(w1 << 16) >> 16) / 4.0;
    }
}
