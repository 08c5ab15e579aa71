// Dither values of the console's patterns and the per-pixel random value, shared by every shader
// that dithers. The TEA key below is fixed for the whole program.
const uint DitherKey0 = 0xA341316Cu;
const uint DitherKey1 = 0xC8013EA4u;
const uint DitherKey2 = 0xAD90777Du;
const uint DitherKey3 = 0x7E95761Eu;

// First word of 16 TEA cycles over (val0, val1).
uint initRand(uint val0, uint val1) {
    uint v0 = val0;
    uint v1 = val1;
    uint s0 = 0u;
    for (uint n = 0u; n < 16u; n++) {
        s0 += 0x9E3779B9u;
        v0 += ((v1 << 4) + DitherKey0) ^ (v1 + s0) ^ ((v1 >> 5) + DitherKey1);
        v1 += ((v0 << 4) + DitherKey2) ^ (v0 + s0) ^ ((v0 >> 5) + DitherKey3);
    }
    return v0;
}

const uint DitherPatternMagicSquare[16] = uint[](0u, 6u, 1u, 7u, 4u, 2u, 5u, 3u, 3u, 5u, 2u, 4u, 7u, 1u, 6u, 0u);
const uint DitherPatternBayer[16] = uint[](0u, 4u, 1u, 5u, 4u, 0u, 5u, 1u, 3u, 7u, 2u, 6u, 7u, 3u, 6u, 2u);

uint DitherPatternIndex(uvec2 p) { return (p.y & 3u) * 4u + (p.x & 3u); }

// 0 magic square, 1 Bayer, 2 noise (low bits of `randomValue`), anything else no dither.
uint DitherPatternValue(uint pattern, uvec2 p, uint randomValue) {
    if (pattern == 0u) return DitherPatternMagicSquare[DitherPatternIndex(p)];
    if (pattern == 1u) return DitherPatternBayer[DitherPatternIndex(p)];
    if (pattern == 2u) return randomValue & 7u;
    return 0u;
}

// The dither value of `pattern` at `p`. The random value, 16 TEA cycles over (seed, index), is
// made only for the noise pattern, the one that reads it.
uint DitherValueAt(uint pattern, uvec2 p, uint seed, uint index) {
    return DitherPatternValue(pattern, p, pattern == 2u ? initRand(seed, index) : 0u);
}
