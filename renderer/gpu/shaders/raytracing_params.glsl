// The RtParams constant buffer of the ray-tracing bindings.
struct RaytracingParams {
    mat4 view; mat4 viewI; mat4 projection; mat4 projectionI; mat4 viewProj; mat4 prevViewProj;
    vec4 cameraU; vec4 cameraV; vec4 cameraW; vec4 viewport; vec4 resolution;
    vec4 ambientBaseColor; vec4 ambientNoGIColor; vec4 eyeLightDiffuseColor; vec4 eyeLightSpecularColor;
    vec2 pixelJitter;
    float fovRadians; float nearDist; float farDist; float giDiffuseStrength; float giBackgroundStrength;
    float motionBlurStrength; float tonemapExposure; float tonemapWhite; float tonemapBlack;
    uint diSamples; uint giSamples; uint diReproject; uint giReproject; uint binaryLockMask; uint maxLights;
    uint motionBlurSamples; uint lightsCount; uint interleavedRastersCount;
    int visualizationMode;
};
