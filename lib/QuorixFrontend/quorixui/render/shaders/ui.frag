// UI pixel shader: the texture sample times the vertex colour.
#version 450

layout(set = 0, binding = 1) uniform sampler linearSampler;
layout(set = 1, binding = 2) uniform texture2D uiTexture;

layout(location = 0) in vec4 inColor;
layout(location = 1) in vec2 inTexCoord;

layout(location = 0) out vec4 outColor;

void main() {
    outColor = texture(sampler2D(uiTexture, linearSampler), inTexCoord) * inColor;
}
