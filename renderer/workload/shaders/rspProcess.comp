#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// The console's vertex transformation: world and view-projection transforms, fog, texture
// coordinate generation, lighting and the viewport. Matrices are stored row after row and
// multiply positions from the left as row vectors, so a stored matrix M applied to the row vector
// v is M * v in GLSL. Vertices, indices and records outside their buffers are skipped or read
// as defaults: the draw data comes from the game.
#include "rsp_records.glsl"

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;
layout(push_constant) uniform RSPProcessCB {
    uint vertexStart;
    uint vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
} gConstants;
layout(set = 0, binding = 1) uniform textureBuffer srcPos;
layout(set = 0, binding = 2) uniform textureBuffer srcVel;
layout(set = 0, binding = 3) uniform textureBuffer srcTc;
layout(set = 0, binding = 4) uniform textureBuffer srcTcVel;
layout(set = 0, binding = 5) uniform utextureBuffer srcCol;
layout(set = 0, binding = 6) uniform itextureBuffer srcNorm;
layout(set = 0, binding = 7) uniform utextureBuffer srcViewProjIndices;
layout(set = 0, binding = 8) uniform utextureBuffer srcWorldIndices;
layout(set = 0, binding = 9) uniform utextureBuffer srcFogIndices;
layout(set = 0, binding = 10) uniform utextureBuffer srcLightIndices;
layout(set = 0, binding = 11) uniform utextureBuffer srcLightCounts;
layout(set = 0, binding = 12) uniform utextureBuffer srcLookAtIndices;
layout(set = 0, binding = 13, std430) readonly buffer RspViewportVector { RSPViewport rspViewportVector[]; };
layout(set = 0, binding = 14, std430) readonly buffer RspFogVector { RSPFog rspFogVector[]; };
layout(set = 0, binding = 15, std430) readonly buffer RspLightVector { RSPLight rspLightVector[]; };
layout(set = 0, binding = 16, std430) readonly buffer RspLookAtVector { RSPLookAt rspLookAtVector[]; };
layout(set = 0, binding = 17, std430) readonly buffer ViewProjTransforms { mat4 viewProjTransforms[]; };
layout(set = 0, binding = 18, std430) readonly buffer WorldTransforms { mat4 worldTransforms[]; };
layout(set = 0, binding = 19, std430) buffer DstPos { vec4 dstPos[]; };
layout(set = 0, binding = 20, std430) buffer DstTc { vec2 dstTc[]; };
layout(set = 0, binding = 21, std430) buffer DstCol { vec4 dstCol[]; };

float fetchFloat(textureBuffer b, int i) {
    return i < textureSize(b) ? texelFetch(b, i).r : 0.0;
}
uint fetchUint(utextureBuffer b, int i) {
    return i < textureSize(b) ? texelFetch(b, i).r : 0u;
}
int fetchInt(itextureBuffer b, int i) {
    return i < textureSize(b) ? texelFetch(b, i).r : 0;
}

// The direction d through the upper 3x3 of the world matrix: component r is the stored row r
// times d; normalised when it is not zero.
vec3 worldDirection(mat4 w, vec3 d) {
    vec3 r = vec3(dot(w[0].xyz, d), dot(w[1].xyz, d), dot(w[2].xyz, d));
    float len = length(r);
    return len > 0.0 ? r / len : r;
}

float texgen(float d, bool linear) {
    return linear ? acos(-d) * 325.94931 : (d + 1.0) * 512.0;
}

void main() {
    uint t = gl_GlobalInvocationID.x;
    if (t >= gConstants.vertexCount) return;
    uint u = gConstants.vertexStart + t;
    if (u >= uint(dstPos.length()) || u >= uint(dstTc.length()) || u >= uint(dstCol.length())) return;
    int i = int(u);
    if (3 * i + 2 >= textureSize(srcPos)) return;

    float k = 1.0 - gConstants.curFrameWeight;
    vec3 p = vec3(texelFetch(srcPos, 3 * i).r, texelFetch(srcPos, 3 * i + 1).r, texelFetch(srcPos, 3 * i + 2).r);
    vec3 v = vec3(fetchFloat(srcVel, 3 * i), fetchFloat(srcVel, 3 * i + 1), fetchFloat(srcVel, 3 * i + 2));
    vec2 tc = vec2(fetchFloat(srcTc, 2 * i), fetchFloat(srcTc, 2 * i + 1));
    vec2 tcVel = vec2(fetchFloat(srcTcVel, 2 * i), fetchFloat(srcTcVel, 2 * i + 1));
    uvec4 col = uvec4(fetchUint(srcCol, 4 * i), fetchUint(srcCol, 4 * i + 1), fetchUint(srcCol, 4 * i + 2),
                      fetchUint(srcCol, 4 * i + 3));
    vec3 n = vec3(fetchInt(srcNorm, 4 * i), fetchInt(srcNorm, 4 * i + 1), fetchInt(srcNorm, 4 * i + 2)) / 127.0;

    uint vp = fetchUint(srcViewProjIndices, i);
    uint wi = fetchUint(srcWorldIndices, i);
    mat4 VP = vp < uint(viewProjTransforms.length()) ? viewProjTransforms[vp] : mat4(1.0);
    mat4 W = wi < uint(worldTransforms.length()) ? worldTransforms[wi] : mat4(1.0);

    // Position. A clip w of 0 would divide by zero below.
    vec4 clip = VP * (W * vec4(p - v * k, 1.0));
    float w = clip.w == 0.0 ? 0.000001 : clip.w;

    // Alpha: the fog factor replaces the vertex's own alpha.
    float alpha = float(col.a) / 255.0;
    uint f = fetchUint(srcFogIndices, i);
    if (f > 0u && f - 1u < uint(rspFogVector.length())) {
        float mul = rspFogVector[f - 1u].mul;
        float offset = rspFogVector[f - 1u].offset;
        alpha = clamp((max(clip.z, 0.0) / w * mul + offset) / 255.0, 0.0, 1.0);
    }

    // Texture coordinates, generated from the normal with a look-at record.
    uint a = fetchUint(srcLookAtIndices, i);
    vec2 outTc = tc - tcVel * k;
    if ((a & 1u) != 0u) {
        uint l = a >> 2;
        vec3 lookX = vec3(1.0, 0.0, 0.0);
        vec3 lookY = vec3(0.0, 1.0, 0.0);
        if (l < uint(rspLookAtVector.length())) {
            lookX = toVec3(rspLookAtVector[l].x);
            lookY = toVec3(rspLookAtVector[l].y);
        }
        float dx = clamp(dot(n, worldDirection(W, lookX)), -1.0, 1.0);
        float dy = clamp(dot(n, worldDirection(W, lookY)), -1.0, 1.0);
        bool linear = (a & 2u) != 0u;
        outTc = tc * vec2(texgen(dx, linear), texgen(dy, linear)) / 65536.0;
    }

    // Colour: the ambient light (the last of the vertex's lights) plus the others, capped at 1.
    vec3 rgb = vec3(col.rgb) / 255.0;
    uint m = fetchUint(srcLightCounts, i);
    uint s = fetchUint(srcLightIndices, i);
    uint lightTotal = uint(rspLightVector.length());
    if (m > 0u && s < lightTotal && m <= lightTotal - s) {
        vec3 sum = toVec3(rspLightVector[s + m - 1u].col);
        vec3 q = (W * vec4(p, 1.0)).xyz;
        for (uint j = s; j + 1u < s + m; j++) {
            vec3 lightColor = toVec3(rspLightVector[j].col);
            vec3 posDir = toVec3(rspLightVector[j].posDir);
            uint kc = rspLightVector[j].kc;
            uint kl = rspLightVector[j].kl;
            uint kq = rspLightVector[j].kq;
            if (kc == 0u) {
                sum += lightColor * max(dot(n, worldDirection(W, posDir)), 0.0);
            } else {
                vec3 e = posDir - q;
                float r = sqrt(e.x * e.x + e.y * e.y + 2.0 * e.z * e.z);
                vec3 dir = r == 0.0 ? e : e / r;
                float term = 1.0 / (0.5 + float(kc) / 16.0 + float(kl) * r / 32768.0 + float(kq) * r * r / 524288.0);
                const float divisor = 1.0000009536743164;
                float attenuation = term - divisor * trunc(term / divisor);
                sum += lightColor * clamp(4.0 * dot(n, worldDirection(W, dir)), 0.0, 1.0) * attenuation;
            }
        }
        rgb = min(sum, vec3(1.0));
    }

    // Screen position through the viewport of the view-projection index.
    vec3 scale = vec3(1.0);
    vec3 translate = vec3(0.0);
    if (vp < uint(rspViewportVector.length())) {
        scale = toVec3(rspViewportVector[vp].scale);
        translate = toVec3(rspViewportVector[vp].translate);
    }
    vec3 ndc = vec3(clip.x / w, -clip.y / w, clip.z / w);
    dstPos[u] = vec4(ndc * scale + translate, w);
    dstTc[u] = outTc;
    dstCol[u] = vec4(rgb, alpha);
}
