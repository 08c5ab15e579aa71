// The per-pixel random value of the raster shaders: the framebuffer shaders' TEA cipher and key
// (dither.glsl), with its rounds marked for unrolling so specialised modules stay loop-free.
#extension GL_EXT_control_flow_attributes : require

uint rasterRand(uint val0, uint val1) {
    uint v0 = val0;
    uint v1 = val1;
    uint s0 = 0u;
    [[unroll]] for (uint n = 0u; n < 16u; n++) {
        s0 += 0x9E3779B9u;
        v0 += ((v1 << 4) + DitherKey0) ^ (v1 + s0) ^ ((v1 >> 5) + DitherKey1);
        v1 += ((v0 << 4) + DitherKey2) ^ (v0 + s0) ^ ((v0 >> 5) + DitherKey3);
    }
    return v0;
}
