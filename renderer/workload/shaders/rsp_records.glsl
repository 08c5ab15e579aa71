// The RSP records the vertex shaders read, laid out as the draw data stores them.
struct RSPViewport {
    float scale[3];
    float translate[3];
};
struct RSPFog {
    float mul;
    float offset;
};
struct RSPLight {
    float posDir[3];
    float col[3];
    float colc[3];
    uint kc;
    uint kl;
    uint kq;
};
struct RSPLookAt {
    float x[3];
    float y[3];
};

vec3 toVec3(float v[3]) {
    return vec3(v[0], v[1], v[2]);
}
