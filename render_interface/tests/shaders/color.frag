#version 450
// The colour of the push constants.
layout(push_constant) uniform Constants { vec4 color; } constants;
layout(location = 0) out vec4 outColor;
void main() {
    outColor = constants.color;
}
