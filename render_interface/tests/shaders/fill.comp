#version 450
// Writes index * multiplier + the specialization constant into each word of the buffer.
layout(local_size_x = 64) in;
layout(constant_id = 0) const uint bias = 0;
layout(set = 0, binding = 0) buffer Output { uint values[]; } outputBuffer;
layout(push_constant) uniform Constants { uint multiplier; uint count; } constants;
void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i < constants.count) {
        outputBuffer.values[i] = i * constants.multiplier + bias;
    }
}
