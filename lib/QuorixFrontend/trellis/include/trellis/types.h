// Small value types of the UI engine: vectors, colours, rectangles, matrices and vertices.
#pragma once

#include <array>
#include <cstdint>

namespace trellis {

struct Vector2f {
    float x = 0.0f;
    float y = 0.0f;
    friend Vector2f operator+(Vector2f a, Vector2f b) { return {a.x + b.x, a.y + b.y}; }
    friend Vector2f operator-(Vector2f a, Vector2f b) { return {a.x - b.x, a.y - b.y}; }
    friend bool operator==(Vector2f, Vector2f) = default;
};

struct Vector2i {
    int x = 0;
    int y = 0;
    friend bool operator==(Vector2i, Vector2i) = default;
};

// An 8-bit RGBA colour, straight (not premultiplied) alpha.
struct Colourb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    friend bool operator==(Colourb, Colourb) = default;
};

// An axis-aligned rectangle in pixels.
struct Rectanglef {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float right() const { return x + width; }
    float bottom() const { return y + height; }
    friend bool operator==(const Rectanglef&, const Rectanglef&) = default;
};

// A 4x4 matrix stored as 16 floats, row-vector convention: a point p maps to p * M, so the
// translation sits in elements 12-14.
struct Matrix4f {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static Matrix4f identity() { return {}; }
    static Matrix4f translate(float x, float y);
    static Matrix4f scale(float x, float y);
    static Matrix4f rotate(float radians);
    // The transform that applies `this` first and then `next`.
    Matrix4f then(const Matrix4f& next) const;
    Vector2f apply(Vector2f p) const;
    const float* data() const { return m.data(); }
    friend bool operator==(const Matrix4f&, const Matrix4f&) = default;
};

// One vertex as the render interface receives it (20 bytes).
struct Vertex {
    Vector2f position;
    Colourb colour;
    Vector2f tex_coord;
};
static_assert(sizeof(Vertex) == 20);

// A texture of the render interface; 0 draws untextured (white).
using TextureHandle = std::uintptr_t;

} // namespace trellis
