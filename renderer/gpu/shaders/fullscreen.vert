#version 450
// One triangle that covers the whole target, made from the vertex index alone. TEXCOORD0 runs
// from (0, 0) at the top-left corner to (1, 1) at the bottom-right corner of the target.
layout(location = 0) out vec2 TEXCOORD0;
void main() {
    float u = (gl_VertexIndex == 2) ? 2.0 : 0.0;
    float v = (gl_VertexIndex == 1) ? 2.0 : 0.0;
    TEXCOORD0 = vec2(u, v);
    // Vulkan clip space has y pointing down.
    gl_Position = vec4(u * 2.0 - 1.0, v * 2.0 - 1.0, 1.0, 1.0);
}
