// UI vertex shader: translates the position, multiplies it as a row vector by the row-major
// matrix of the push constants and passes colour and texture coordinate through.
#version 450

layout(push_constant) uniform PushConstants {
    mat4 transform; // rows in memory order read as columns: transform * v is v times the row-major matrix
    vec2 translation;
} pc;

layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec2 inTexCoord;

layout(location = 0) out vec4 outColor;
layout(location = 1) out vec2 outTexCoord;

void main() {
    vec4 position = pc.transform * vec4(inPosition + pc.translation, 0.0, 1.0);
    // Vulkan's clip space has y pointing down where the matrix expects it up.
    position.y = -position.y;
    gl_Position = position;
    outColor = inColor;
    outTexCoord = inTexCoord;
}
