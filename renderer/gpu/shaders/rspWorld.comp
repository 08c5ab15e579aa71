#version 450
#extension GL_EXT_samplerless_texture_functions : require
// World-space positions, normals and per-vertex motion: each vertex is moved back by its
// position delta to the frame's weight and transformed by its interpolated world matrix.
// Matrices are stored row after row and multiply positions from the left as row vectors.
// Vertices and matrix indices outside their buffers are skipped.
layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;
layout(push_constant) uniform RSPWorldCB {
    uint vertexStart;
    uint vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
} gConstants;
layout(set = 0, binding = 1) uniform textureBuffer srcPos;
layout(set = 0, binding = 2) uniform textureBuffer srcVel;
layout(set = 0, binding = 3) uniform itextureBuffer srcNorm;
layout(set = 0, binding = 4) uniform utextureBuffer srcIndices;
layout(set = 0, binding = 5, std430) readonly buffer WorldMats { mat4 worldMats[]; };
layout(set = 0, binding = 6, std430) readonly buffer InvTWorldMats { mat4 invTWorldMats[]; };
layout(set = 0, binding = 7, std430) readonly buffer PrevWorldMats { mat4 prevWorldMats[]; };
layout(set = 0, binding = 8, std430) buffer DstPos { vec4 dstPos[]; };
layout(set = 0, binding = 9, std430) buffer DstNorm { vec4 dstNorm[]; };
layout(set = 0, binding = 10, std430) buffer DstVel { vec4 dstVel[]; };

vec3 fetch3(textureBuffer b, int i) {
    return vec3(texelFetch(b, 3 * i).r, texelFetch(b, 3 * i + 1).r, texelFetch(b, 3 * i + 2).r);
}

void main() {
    uint t = gl_GlobalInvocationID.x;
    if (t >= gConstants.vertexCount) return;
    uint u = gConstants.vertexStart + t;
    if (u >= uint(dstPos.length()) || u >= uint(dstNorm.length()) || u >= uint(dstVel.length())) return;
    int i = int(u);
    if (3 * i + 2 >= textureSize(srcPos) || 3 * i + 2 >= textureSize(srcVel) || 4 * i + 2 >= textureSize(srcNorm) ||
        i >= textureSize(srcIndices)) {
        return;
    }
    uint m = texelFetch(srcIndices, i).r;
    if (m >= uint(worldMats.length()) || m >= uint(invTWorldMats.length()) || m >= uint(prevWorldMats.length())) {
        return;
    }
    // A stored row is a GLSL column, so M * v is the row vector v times the stored matrix.
    vec3 p = fetch3(srcPos, i);
    vec3 v = fetch3(srcVel, i);
    vec4 position = worldMats[m] * vec4(p - v * (1.0 - gConstants.curFrameWeight), 1.0);
    vec4 previous = prevWorldMats[m] * vec4(p - v * (1.0 - gConstants.prevFrameWeight), 1.0);
    ivec3 n = ivec3(texelFetch(srcNorm, 4 * i).r, texelFetch(srcNorm, 4 * i + 1).r, texelFetch(srcNorm, 4 * i + 2).r);
    vec4 normal = vec4(0.0, 0.0, 0.0, 1.0);
    if (any(notEqual(n, ivec3(0)))) {
        normal = vec4(normalize((invTWorldMats[m] * vec4(vec3(n), 0.0)).xyz), 1.0);
    }
    dstPos[u] = position;
    dstNorm[u] = normal;
    dstVel[u] = position - previous;
}
