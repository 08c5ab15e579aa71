#version 450
// Smoothed per-vertex normals: each vertex sums the normals of the triangles from indexStart
// (indexCount indices) that use it, weighted by their area, and stores the normalised sum.
// Indices outside the position buffer are skipped.
layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;
layout(push_constant) uniform RSPSmoothNormalCB {
    uint indexStart;
    uint indexCount;
} gConstants;
layout(set = 0, binding = 1, std430) readonly buffer SrcWorldPos { vec4 srcWorldPos[]; };
layout(set = 0, binding = 2, std430) readonly buffer SrcCol { uint srcCol[]; };
layout(set = 0, binding = 3, std430) readonly buffer SrcFaceIndices { uint srcFaceIndices[]; };
layout(set = 0, binding = 4, std430) buffer DstWorldNorm { vec4 dstWorldNorm[]; };

void main() {
    uint vertex = gl_GlobalInvocationID.x;
    uint positions = uint(srcWorldPos.length());
    if (vertex >= uint(dstWorldNorm.length()) || vertex >= positions) return;
    uint indices = uint(srcFaceIndices.length());
    vec3 sum = vec3(0.0);
    for (uint k = 0u; k + 2u < gConstants.indexCount; k += 3u) {
        uint f = gConstants.indexStart + k;
        if (f + 2u >= indices) break;
        uint a = srcFaceIndices[f];
        uint b = srcFaceIndices[f + 1u];
        uint c = srcFaceIndices[f + 2u];
        if ((a != vertex && b != vertex && c != vertex) || a >= positions || b >= positions || c >= positions) {
            continue;
        }
        vec3 pa = srcWorldPos[a].xyz;
        sum += cross(srcWorldPos[b].xyz - pa, srcWorldPos[c].xyz - pa);
    }
    float len = length(sum);
    dstWorldNorm[vertex] = vec4(len > 0.0 ? sum / len : vec3(0.0), 1.0);
}
