#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The vertex depth test of a block of draws: when the depth buffer at the tested vertex is not
// farther than the vertex, every index of the block becomes the vertex index (degenerate
// triangles, nothing is drawn); otherwise the block's face indices are copied. A vertex outside
// the depth buffer is treated as visible. Index ranges are cut to their buffers.
layout(local_size_x = 1, local_size_y = 1, local_size_z = 1) in;
layout(push_constant) uniform RSPVertexTestZCB {
    vec2 resolutionScale;
    uint vertexIndex;
    uint srcIndexStart;
    uint dstIndexStart;
    uint indexCount;
} gConstants;
layout(set = 0, binding = 1, std430) readonly buffer ScreenPos { vec4 screenPos[]; };
layout(set = 0, binding = 2, std430) readonly buffer SrcFaceIndices { uint srcFaceIndices[]; };
layout(set = 0, binding = 3, std430) buffer DstFaceIndices { uint dstFaceIndices[]; };
#ifdef MULTISAMPLING
layout(set = 1, binding = 2) uniform texture2DMS gBackgroundDepth;
#else
layout(set = 1, binding = 2) uniform texture2D gBackgroundDepth;
#endif

void main() {
    uint vertex = gConstants.vertexIndex;
    bool hidden = false;
    if (vertex < uint(screenPos.length())) {
        vec4 p = screenPos[vertex];
        vec2 scaled = vec2(p.x * gConstants.resolutionScale.x, p.y * gConstants.resolutionScale.y);
#ifdef MULTISAMPLING
        ivec2 size = textureSize(gBackgroundDepth);
#else
        ivec2 size = textureSize(gBackgroundDepth, 0);
#endif
        if (scaled.x >= 0.0 && scaled.y >= 0.0) {
            uvec2 texel = uvec2(scaled);
            if (texel.x < uint(size.x) && texel.y < uint(size.y)) {
                // Sample 0 of a multisampled depth buffer, else mip level 0.
                float depth = texelFetch(gBackgroundDepth, ivec2(texel), 0).r;
                hidden = depth <= p.z;
            }
        }
    }
    uint dstLength = uint(dstFaceIndices.length());
    uint srcLength = uint(srcFaceIndices.length());
    for (uint k = 0u; k < gConstants.indexCount; k++) {
        uint d = gConstants.dstIndexStart + k;
        if (d >= dstLength) break;
        uint s = gConstants.srcIndexStart + k;
        dstFaceIndices[d] = hidden ? vertex : (s < srcLength ? srcFaceIndices[s] : vertex);
    }
}
