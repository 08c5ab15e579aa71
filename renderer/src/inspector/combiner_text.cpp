// Combiner formulas, blender analysis and the other-mode and geometry-mode descriptions.
#include "prism/inspector/combiner_text.h"

#include <algorithm>
#include <cstdio>

namespace Prism {
namespace {

// Extracts count bits starting at lo: bits(0x300000, 20, 2) is 3. The count must stay below 32,
// because shifting by the full width is undefined; the fields here need at most 5.
uint32_t bits(uint32_t w, uint32_t lo, uint32_t count) {
    return (w >> lo) & ((1u << count) - 1u);
}

// The format string must take exactly one integer. Output beyond 127 characters is cut off.
std::string format(const char* fmt, unsigned value) {
    char buf[128];
    std::snprintf(buf, sizeof(buf), fmt, value);
    return buf;
}

std::string named(const char* label, const char* name) {
    return std::string(label) + " " + name;
}

// Which input index a colour field value names.
uint32_t colorIndexA(uint32_t v) {
    // The four colour inputs share values 0 to 5 but differ above them, so each has its own
    // mapping into the name table of colorCombinerInputName. For A, 6 is one, 7 is noise, and 8 to
    // 15 are all zero.
    return v <= 5 ? v : v == 6 ? 19 : v == 7 ? 16 : 20;
}
uint32_t colorIndexB(uint32_t v) {
    // Here 6 is the key center and 7 is K4; the rest are zero.
    return v <= 5 ? v : v == 6 ? 6 : v == 7 ? 17 : 20;
}
uint32_t colorIndexC(uint32_t v) {
    // Values 8 to 15 are the alpha inputs and LOD fractions, ending with K5, which lies apart from
    // them at index 18. Only this input has a 5-bit field; its values from 16 up mean zero.
    static const uint32_t high[8] = {9, 10, 11, 12, 13, 14, 15, 18};
    if (v <= 5)
        return v;
    if (v == 6)
        return 7;
    if (v == 7)
        return 8;
    if (v <= 15)
        return high[v - 8];
    return 20;
}
uint32_t colorIndexD(uint32_t v) {
    // A 3-bit field, so 6 is one and 7 is the only value that falls through to zero.
    return v <= 5 ? v : v == 6 ? 19 : 20;
}

// Alpha inputs A, B and D share one table. C needs its own because its values 0 and 6 are LOD
// fractions instead of the combined alpha and one. The fields are 3 bits wide, so they index these
// tables of eight without a range check.
const char* const alphaNamesABD[8] = {"A_COMBINED", "A_TEXEL0",      "A_TEXEL1", "A_PRIMITIVE",
                                      "A_SHADE",    "A_ENVIRONMENT", "A_ONE",    "A_ZERO"};
const char* const alphaNamesC[8] = {"A_LOD_FRACTION", "A_TEXEL0",      "A_TEXEL1",        "A_PRIMITIVE",
                                    "A_SHADE",        "A_ENVIRONMENT", "A_PRIM_LOD_FRAC", "A_ZERO"};
// Names for the blender's 2-bit selectors. P and M choose colors from the same list, while A and B
// choose weights from different ones.
const char* const blenderPM[4] = {"CC_OR_BLENDER", "FRAMEBUFFER_COLOR", "BLEND_COLOR", "FOG_COLOR"};
const char* const blenderA[4] = {"CC_ALPHA", "FOG_ALPHA", "SHADE_ALPHA", "ZERO"};
const char* const blenderB[4] = {"ONE_MINUS_A", "FRAMEBUFFER_ALPHA", "ONE", "ZERO"};

// Holds the raw field values of one combiner cycle, before any mapping to names, because the
// formula prints both.
struct Fields {
    uint32_t a, b, c, d;
};

// The fields of a cycle are spread over both combine words and are not adjacent: A and C come from
// the first word, B and D from the second. Any nonzero cycle selects the second one.
Fields colorFields(uint32_t w0, uint32_t w1, uint32_t cycle) {
    if (cycle == 0) {
        return {bits(w0, 20, 4), bits(w1, 28, 4), bits(w0, 15, 5), bits(w1, 15, 3)};
    }
    return {bits(w0, 5, 4), bits(w1, 24, 4), bits(w0, 0, 5), bits(w1, 6, 3)};
}

Fields alphaFields(uint32_t w0, uint32_t w1, uint32_t cycle) {
    if (cycle == 0) {
        return {bits(w0, 12, 3), bits(w1, 12, 3), bits(w0, 9, 3), bits(w1, 9, 3)};
    }
    // In the second cycle all four alpha fields sit in the second word, unlike the first cycle,
    // which takes A and C from the first word.
    return {bits(w1, 21, 3), bits(w1, 3, 3), bits(w1, 18, 3), bits(w1, 0, 3)};
}

// Writes (A - B) * C + D with the raw value after each name, for example "(C_TEXEL0(1) -
// C_ZERO(8)) * C_SHADE(4) + C_ZERO(7)". The numbers matter because several raw values can share
// the name C_ZERO.
std::string formula(const char* a, uint32_t av, const char* b, uint32_t bv, const char* c, uint32_t cv, const char* d,
                    uint32_t dv) {
    return "(" + std::string(a) + "(" + std::to_string(av) + ") - " + b + "(" + std::to_string(bv) + ")) * " + c + "(" +
           std::to_string(cv) + ") + " + d + "(" + std::to_string(dv) + ")";
}

} // namespace

// The order of this table is what the colorIndex functions above return, so an entry that moves
// must be changed there too. An index past the end yields a fixed text instead of reading outside
// the table.
const char* colorCombinerInputName(uint32_t index) {
    static const char* const names[21] = {"C_COMBINED",
                                          "C_TEXEL0",
                                          "C_TEXEL1",
                                          "C_PRIMITIVE",
                                          "C_SHADE",
                                          "C_ENVIRONMENT",
                                          "C_KEY_CENTER",
                                          "C_KEY_SCALE",
                                          "C_COMBINED_ALPHA",
                                          "C_TEXEL0_ALPHA",
                                          "C_TEXEL1_ALPHA",
                                          "C_PRIMITIVE_ALPHA",
                                          "C_SHADE_ALPHA",
                                          "C_ENV_ALPHA",
                                          "C_LOD_FRACTION",
                                          "C_PRIM_LOD_FRAC",
                                          "C_NOISE",
                                          "C_K4",
                                          "C_K5",
                                          "C_ONE",
                                          "C_ZERO"};
    return index < 21 ? names[index] : "C_UNKNOWN";
}

// Decodes the raw fields of a cycle, then maps each through the function for its own position: the
// same raw 7 is noise for A, K4 for B, combined alpha for C and zero for D.
std::string colorCombinerText(uint32_t combineL, uint32_t combineH, uint32_t cycle) {
    const Fields f = colorFields(combineL, combineH, cycle);
    return formula(colorCombinerInputName(colorIndexA(f.a)), f.a, colorCombinerInputName(colorIndexB(f.b)), f.b,
                   colorCombinerInputName(colorIndexC(f.c)), f.c, colorCombinerInputName(colorIndexD(f.d)), f.d);
}

std::string alphaCombinerText(uint32_t combineL, uint32_t combineH, uint32_t cycle) {
    const Fields f = alphaFields(combineL, combineH, cycle);
    return formula(alphaNamesABD[f.a], f.a, alphaNamesABD[f.b], f.b, alphaNamesC[f.c], f.c, alphaNamesABD[f.d], f.d);
}

// Returns a string literal; a value that matches no listed attribute gives "Unknown".
const char* drawAttributeName(DrawAttribute attribute) {
    switch (attribute) {
    case DrawAttribute::Zero: return "Zero";
    case DrawAttribute::UID: return "UID";
    case DrawAttribute::Tris: return "Tris";
    case DrawAttribute::Scissor: return "Scissor";
    case DrawAttribute::Combine: return "Combine";
    case DrawAttribute::Texture: return "Texture";
    case DrawAttribute::OtherMode: return "OtherMode";
    case DrawAttribute::GeometryMode: return "GeometryMode";
    case DrawAttribute::PrimColor: return "PrimColor";
    case DrawAttribute::EnvColor: return "EnvColor";
    case DrawAttribute::FogColor: return "FogColor";
    case DrawAttribute::FillColor: return "FillColor";
    case DrawAttribute::BlendColor: return "BlendColor";
    case DrawAttribute::Lights: return "Lights";
    case DrawAttribute::Extended: return "Extended";
    default: return "Unknown";
    }
}

// Returns a string by value because the fallback text is built on the spot. Value 1 has no name in
// this list and prints as "Unknown (1)".
std::string imageFormatName(uint32_t fmt) {
    switch (fmt) {
    case 0: return "G_IM_FMT_RGBA";
    case 2: return "G_IM_FMT_CI";
    case 3: return "G_IM_FMT_IA";
    case 4: return "G_IM_FMT_I";
    default: return format("Unknown (%d)", fmt);
    }
}

std::string pixelSizeName(uint32_t siz) {
    static const char* const names[4] = {"G_IM_SIZ_4b", "G_IM_SIZ_8b", "G_IM_SIZ_16b", "G_IM_SIZ_32b"};
    return siz < 4 ? names[siz] : format("Unknown (%d)", siz);
}

// The two bits combine: 1 mirrors, 2 clamps and 3 does both, so 3 is a valid setting with its own
// text.
std::string textureAddressingName(uint32_t cm) {
    static const char* const names[4] = {"G_TX_WRAP", "G_TX_MIRROR", "G_TX_CLAMP", "G_TX_MIRROR | G_TX_CLAMP"};
    return cm < 4 ? names[cm] : format("Unknown (%d)", cm);
}

// Works out which blender cycles take effect and whether they can be emulated simply. When no
// cycle is computed, as in copy and fill mode, simpleEmulation and approximation keep the defaults
// of the result type.
BlenderAnalysis analyzeBlender(uint32_t otherModeL, uint32_t otherModeH) {
    BlenderAnalysis r;
    const uint32_t cycleType = bits(otherModeH, 20, 2);
    r.cyclesUsed = cycleType == 0 ? 1 : cycleType == 1 ? 2 : 0;
    const bool forceBlender = bits(otherModeL, 14, 1) != 0;
    // Without force blend the last cycle does not blend: two-cycle mode computes one, one-cycle
    // mode none. The test for zero keeps the unsigned subtraction from wrapping in copy and fill
    // mode.
    r.cyclesComputed = forceBlender ? r.cyclesUsed : (r.cyclesUsed > 0 ? r.cyclesUsed - 1 : 0);
    r.cycles[0] = {bits(otherModeL, 30, 2), bits(otherModeL, 26, 2), bits(otherModeL, 22, 2), bits(otherModeL, 18, 2)};
    // The second cycle's selectors lie two bits below those of the first. Both cycles are decoded
    // even if unused, so that they can be listed, but the flags below are set for computed cycles
    // alone.
    r.cycles[1] = {bits(otherModeL, 28, 2), bits(otherModeL, 24, 2), bits(otherModeL, 20, 2), bits(otherModeL, 16, 2)};
    for (uint32_t c = 0; c < r.cyclesComputed; c++) {
        BlenderCycle& k = r.cycles[c];
        // The blend returns one input unchanged in three cases: P and M are the same color with
        // weights A and 1 - A, B is zero so that P * A / A is P, or A is zero so that M is left.
        k.passthrough = (k.p == k.m && k.b == 0) || k.b == 3 || k.a == 3;
        // With B = 1 - A the weights add up to one and the sum stays in range. Any other B can
        // push it beyond, unless the cycle passes an input through.
        k.numeratorCanOverflow = !k.passthrough && k.b != 0;
        k.usesFramebufferColor = k.p == 1 || k.m == 1;
    }
    const BlenderCycle& c0 = r.cycles[0];
    const BlenderCycle& c1 = r.cycles[1];
    if (r.cyclesComputed == 1) {
        // A single cycle is simple unless it both reads the framebuffer color and can overflow.
        r.simpleEmulation = !(c0.usesFramebufferColor && c0.numeratorCanOverflow);
    } else if (r.cyclesComputed == 2) {
        r.simpleEmulation =
            !((c0.usesFramebufferColor && !c0.passthrough) || (c1.usesFramebufferColor && c1.numeratorCanOverflow));
    }
    // An approximation is considered only if both cycles blend towards the framebuffer color with
    // weight 1 - A. Kind 1 needs P = 0 and A = 0 in both. Kind 2 accepts any A, provided that the
    // second cycle's P is the first one's output and the first one's P is not the framebuffer.
    if (!r.simpleEmulation && r.cyclesComputed >= 2 && c0.m == 1 && c1.m == 1 && c0.b == 0 && c1.b == 0) {
        if (c0.a == 0 && c1.a == 0 && c0.p == 0 && c1.p == 0) {
            r.approximation = 1;
        } else if (c1.p == 0 && c0.p != 1) {
            r.approximation = 2;
        }
    }
    return r;
}

// Needs the high word as well, because the cycle type there decides how many blender cycles are
// computed. An indent of 1 marks the lines that belong to the cycle heading above them.
std::vector<DescriptionLine> otherModeLowLines(uint32_t L, uint32_t H) {
    static const char* const alphaCompare[4] = {"G_AC_NONE", "G_AC_THRESHOLD", "UNKNOWN", "G_AC_DITHER"};
    static const char* const coverage[4] = {"CVG_DST_CLAMP", "CVG_DST_WRAP", "CVG_DST_FULL", "CVG_DST_SAVE"};
    static const char* const zMode[4] = {"ZMODE_OPA", "ZMODE_INTER", "ZMODE_XLU", "ZMODE_DEC"};
    std::vector<DescriptionLine> out;
    const auto line = [&](uint32_t indent, std::string text) { out.push_back({indent, std::move(text)}); };
    line(0, named("Alpha compare:", alphaCompare[bits(L, 0, 2)]));
    line(0, named("Coverage destination:", coverage[bits(L, 8, 2)]));
    line(0, format("Coverage multiply alpha: %d", bits(L, 12, 1)));
    line(0, format("Alpha coverage select: %d", bits(L, 13, 1)));
    line(0, format("Color on coverage: %d", bits(L, 7, 1)));
    line(0, format("Anti-aliasing enabled: %d", bits(L, 3, 1)));
    line(0, named("Z source:", bits(L, 2, 1) ? "G_ZS_PRIM" : "G_ZS_PIXEL"));
    line(0, format("Z compare: %d", bits(L, 4, 1)));
    line(0, format("Z update: %d", bits(L, 5, 1)));
    line(0, named("Z mode:", zMode[bits(L, 10, 2)]));
    line(0, format("Force blender: %d", bits(L, 14, 1)));
    const BlenderAnalysis blender = analyzeBlender(L, H);
    line(0, format("Blender cycles used: %d", blender.cyclesUsed));
    line(0, format("Blender cycles computed: %d", blender.cyclesComputed));
    line(0, format("Blender simple emulation: %d", blender.simpleEmulation ? 1 : 0));
    if (!blender.simpleEmulation) {
        line(0, format("Blender approximation: %d", blender.approximation));
    }
    // Both cycles are listed whether or not they are computed; the counts printed above tell which
    // ones take effect.
    for (uint32_t c = 0; c < 2; c++) {
        const BlenderCycle& k = blender.cycles[c];
        line(0, format("Cycle #%d:", c));
        line(1, std::string("P: ") + blenderPM[k.p]);
        line(1, std::string("M: ") + blenderPM[k.m]);
        line(1, std::string("A: ") + blenderA[k.a]);
        line(1, std::string("B: ") + blenderB[k.b]);
        std::string color = std::string("Color = (") + blenderPM[k.p] + " * " + blenderA[k.a] + " + " + blenderPM[k.m] +
                            " * " + blenderB[k.b] + ")";
        // Only the last computed cycle shows the division by A + B; an earlier one shows the bare
        // sum. If no cycle is computed, neither formula gets a divisor.
        if (blender.cyclesComputed > 0 && c == blender.cyclesComputed - 1) {
            color += std::string(" / (") + blenderA[k.a] + " + " + blenderB[k.b] + ")";
        }
        line(1, color);
        // These flags explain why the simple path was refused, so they are left out when it
        // applies.
        if (!blender.simpleEmulation) {
            line(1, format("Passthrough: %d", k.passthrough ? 1 : 0));
            line(1, format("Numerator can overflow: %d", k.numeratorCanOverflow ? 1 : 0));
            line(1, format("Uses framebuffer color: %d", k.usesFramebufferColor ? 1 : 0));
        }
    }
    return out;
}

std::vector<DescriptionLine> otherModeHighLines(uint32_t H) {
    // One row for a 2-bit field: its label, its lowest bit and a name for each of the four values.
    // Every row needs all four names, since the lookup does not check for a missing one.
    struct Field {
        const char* label;
        uint32_t lo;
        const char* names[4];
    };
    static const Field fields[] = {
        {"Cycle type:", 20, {"G_CYC_1CYCLE", "G_CYC_2CYCLE", "G_CYC_COPY", "G_CYC_FILL"}},
        {"Texture filtering:", 12, {"G_TF_POINT", "Unknown", "G_TF_BILERP", "G_TF_AVERAGE"}},
        {"Texture detail:", 17, {"G_TD_CLAMP", "G_TD_SHARPEN", "G_TD_DETAIL", "G_TD_SHARPEN | G_TD_DETAIL"}},
        {"Texture LUT:", 14, {"G_TT_NONE", "Unknown", "G_TT_RGBA16", "G_TT_IA16"}},
        {"Alpha Dither:", 4, {"G_AD_PATTERN", "G_AD_NOTPATTERN", "G_AD_NOISE", "G_AD_DISABLE"}},
        {"RGB Dither:", 6, {"G_CD_MAGICSQ", "G_CD_BAYER", "G_CD_NOISE", "G_CD_DISABLE"}},
    };
    std::vector<DescriptionLine> out;
    for (const Field& f : fields) {
        // With H = 0x100000, bits 20 and 21 read 1, so the first row prints "Cycle type:
        // G_CYC_2CYCLE". The lines come out in table order, followed by the three single-bit
        // settings.
        out.push_back({0, named(f.label, f.names[bits(H, f.lo, 2)])});
    }
    out.push_back({0, std::string("Combiner key: ") + (bits(H, 8, 1) ? "G_CK_KEY" : "G_CK_NONE")});
    out.push_back({0, std::string("Texture LOD: ") + (bits(H, 16, 1) ? "G_TL_LOD" : "G_TL_TILE")});
    out.push_back({0, std::string("Texture perspective: ") + (bits(H, 19, 1) ? "G_TP_PERSP" : "G_TP_NONE")});
    return out;
}

// The caller supplies the cull and smooth-shading masks, while the other flags are read at fixed
// bits. The cull flags are printed in place, not shifted down: mask 0x3000 on a mode with 0x2000
// set prints 8192. Smooth shading is reduced to 0 or 1.
std::vector<DescriptionLine> geometryModeLines(uint32_t G, uint32_t cullMask, uint32_t smoothShadingMask) {
    return {
        {0, format("Lighting: %d", bits(G, 17, 1))},
        {0, format("Point lighting: %d", bits(G, 22, 1))},
        {0, format("Texture gen: %d", bits(G, 18, 1))},
        {0, format("Texture gen linear: %d", bits(G, 19, 1))},
        {0, format("Fog: %d", bits(G, 16, 1))},
        {0, format("Cull flags: %u", G & cullMask)},
        {0, format("Shading: %u", bits(G, 2, 1))},
        {0, format("Shading smooth: %u", (G & smoothShadingMask) != 0 ? 1u : 0u)},
    };
}

} // namespace Prism
