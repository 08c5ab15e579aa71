// Vector and matrix arithmetic of the renderer's math types.
#include "prism/math_types.h"

namespace Prism {

// Only the diagonal is written, so this relies on a default-constructed matrix being all zero.
float4x4 float4x4::identity() {
    float4x4 r;
    for (int i = 0; i < 4; i++) {
        r.m[i][i] = 1.0f;
    }
    return r;
}

// The comparison is exact: negative zero counts as zero, while a NaN entry makes the result false.
bool float4x4::isZero() const {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            if (m[r][c] != 0.0f) {
                return false;
            }
        }
    }
    return true;
}

// Exact comparison without a tolerance. A matrix holding a NaN is not equal even to itself.
bool float4x4::operator==(const float4x4& o) const {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            if (m[r][c] != o.m[r][c]) {
                return false;
            }
        }
    }
    return true;
}

// With row vectors, p * (a * b) applies a first and b second. The result is built in a separate
// matrix, so the target of the assignment may also be an operand.
float4x4 operator*(const float4x4& a, const float4x4& b) {
    float4x4 r;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            float s = 0.0f;
            for (int k = 0; k < 4; k++) {
                s += a.m[i][k] * b.m[k][j];
            }
            r.m[i][j] = s;
        }
    }
    return r;
}

// Treats p as a row, so row 3 of the matrix is added p.w times: w = 1 applies the translation and
// w = 0 leaves it out.
float4 operator*(float4 p, const float4x4& m) {
    float4 r;
    for (int c = 0; c < 4; c++) {
        r[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + p.w * m.m[3][c];
    }
    return r;
}

namespace {

// The adjugate's entries 0, 4, 8 and 12 over the flat element array: the cofactors of the first
// row, which are all the determinant needs.
void firstRowCofactors(const float* m, float* inv) {
    // Element (row, column) is m[4 * row + column], so m[9] is row 2, column 1. Each cofactor uses
    // only rows 1 to 3, and it lands in column 0 because the adjugate is the transposed cofactor
    // matrix.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
}

float expandFirstRow(const float* m, const float* inv) {
    // That transposition is why the element in column c pairs with inv[4 * c].
    return m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
}

// Cofactor expansion over the flat element array; returns the adjugate and the determinant.
void adjugate(const float4x4& mat, float inv[16], float& det) {
    // The flat view relies on the 16 floats lying row after row without gaps.
    const float* m = &mat.m[0][0];
    firstRowCofactors(m, inv);
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];
    // Reuses the four entries filled first, so the determinant costs only four more products.
    det = expandFirstRow(m, inv);
}

} // namespace

float determinant(const float4x4& m) {
    // Only entries 0, 4, 8 and 12 are filled and read; the rest stay uninitialized.
    float cofactors[16];
    firstRowCofactors(&m.m[0][0], cofactors);
    return expandFirstRow(&m.m[0][0], cofactors);
}

// Divides the adjugate by the determinant. For a diagonal of 2, 2, 2, 1 the determinant is 8 and
// adj[0] is 4, giving 0.5. A zero determinant raises nothing but yields infinite or NaN entries,
// so a caller that may hold a singular matrix has to test for that.
float4x4 inverse(const float4x4& m) {
    float adj[16];
    float det;
    adjugate(m, adj, det);
    const float invDet = 1.0f / det;
    float4x4 r;
    for (int i = 0; i < 16; i++) {
        (&r.m[0][0])[i] = adj[i] * invDet;
    }
    return r;
}

} // namespace Prism
