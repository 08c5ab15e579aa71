// The generated entry text of a specialised raster shader, which binds one key into the raster
// libraries for the compiler of the other shader format; the inspector shows it.
#include "prism/gpu/render_params_key.h"
#include "prism/hle/render_flags.h"
#include "prism/raster/raster_shader.h"

namespace Prism {

namespace {

// Assembles HLSL entry points for one key as plain strings. Each stage gets this header, then a
// `getRenderParams` function that returns the key's values, then a declaration of the library
// function `RasterVS` or `RasterPS` and an entry point that calls it. The shading flag decides
// whether the flat colour travels between the stages, so both stages must branch on it alike for
// their inputs and outputs to match.
const char* const header = "uint select_uint(bool cond, uint val1, uint val2) {\r\n"
                           "    return select(cond, val1, val2);\r\n"
                           "}\r\n"
                           "int select_int(bool cond, int val1, int val2) {\r\n"
                           "    return select(cond, val1, val2);\r\n"
                           "}\r\n"
                           " typedef uint RenderFlags;\r\n"
                           "    struct RenderParams {\r\n"
                           "        uint ccL;\r\n"
                           "        uint ccH;\r\n"
                           "        uint omL;\r\n"
                           "        uint omH;\r\n"
                           "        RenderFlags flags;\r\n"
                           "    };\r\n"
                           "\r\n";

} // namespace

RasterShaderText RasterShader::generateShaderText(const RenderParams& renderParams) {
    const bool smooth = renderParams.flags & RenderFlag::SmoothShade;
    const std::string getter = "RenderParams getRenderParams() {" + renderParamsText(renderParams) + "; return rp; }";
    RasterShaderText text;
    text.vertexShader =
        std::string(header) + getter +
        "void RasterVS(const RenderParams, in float4, in float2, in float4, out float4, out float2, out float4, "
        "out float4);[shader(\"vertex\")]void VSMain(   in float4 iPosition : POSITION,   in float2 iUV : TEXCOORD,"
        "   in float4 iColor : COLOR,   out float4 oPosition : SV_POSITION,   out float2 oUV : TEXCOORD,   out "
        "float4 oSmoothColor : COLOR0";
    // The text so far ends inside the parameter list, and both branches close it. Smooth shading
    // makes the flat colour a local variable, because `RasterVS` has that output parameter either
    // way.
    text.vertexShader += smooth ? ") { float4 oFlatColor;" : ", out float4 oFlatColor : COLOR1) {";
    text.vertexShader += "   RasterVS(getRenderParams(), iPosition, iUV, iColor, oPosition, oUV, oSmoothColor, "
                         "oFlatColor);}";

    text.pixelShader =
        std::string(header) + getter +
        "bool RasterPS(const RenderParams, float4, float2, float4, float4, bool, out float4, out float4);"
        "[shader(\"pixel\")]void PSMain(  in float4 vertexPosition : SV_POSITION, in float2 vertexUV : TEXCOORD, in "
        "float4 vertexSmoothColor : COLOR0";
    // `nointerpolation` keeps the flat colour constant across the triangle instead of blending it
    // between vertices.
    if (!smooth) {
        text.pixelShader += ", nointerpolation in float4 vertexFlatColor : COLOR1";
    }
    // The second target carries the alpha that the SRC1_ALPHA factors of `rasterBlendDesc` read as
    // the blend weight.
    text.pixelShader += ", out float4 pixelColor : SV_TARGET0, out float4 pixelAlpha : SV_TARGET1) {";
    // With no flat input, the smooth colour fills the argument that `RasterPS` still expects.
    if (smooth) {
        text.pixelShader += "float4 vertexFlatColor = vertexSmoothColor;";
    }
    // A false result from `RasterPS` discards the pixel, so neither output is written.
    text.pixelShader += "   float4 resultColor;   float4 resultAlpha;   if (!RasterPS(getRenderParams(), "
                        "vertexPosition, vertexUV, vertexSmoothColor, vertexFlatColor, false, resultColor, "
                        "resultAlpha)) discard;   pixelColor = resultColor;   pixelAlpha = resultAlpha;}";
    return text;
}

} // namespace Prism
