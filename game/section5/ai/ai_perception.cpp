// 3D play overlay: what a computer participant perceives before it decides. The situation code
// of an actor's action (0..65), the ring quarter of a point, the perception update of the
// current AiRecord (estimates of meters, distance and damage factors whose error narrows as the
// skill grows, the relative-posture bit, and commandFlags bits 4-6), and the estimate itself.
#include "ai_internal.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;
namespace pf = tvn2::play::profile_field;

namespace {

constexpr std::uint8_t with_mode_bits = 0x40;

bool has(std::uint32_t v, std::uint32_t bits) {
    return (v & bits) != 0;
}

// Actions whose code follows from the action id alone: ids first..last give code.
struct Span {
    std::uint16_t first, last;
    std::int8_t code;
};
constexpr Span plain_codes[] = {
    {1, 2, 1},      {138, 138, 1},  {6, 6, 5},      {7, 8, 8},      {26, 26, 8},    {31, 33, 8},    {35, 39, 8},
    {41, 47, 8},    {172, 173, 8},  {9, 9, 14},     {79, 80, 14},   {116, 116, 14}, {11, 11, 29},   {12, 12, 30},
    {17, 17, 33},   {19, 19, 33},   {18, 18, 34},   {20, 20, 34},   {21, 23, 51},   {48, 48, 51},   {24, 24, 21},
    {55, 55, 21},   {27, 28, 48},   {29, 29, 63},   {40, 40, 9},    {106, 106, 9},  {49, 49, 7},    {72, 72, 7},
    {74, 74, 7},    {76, 76, 7},    {78, 78, 7},    {86, 87, 7},    {53, 53, 16},   {54, 54, 18},   {118, 118, 18},
    {56, 56, 17},   {57, 57, 58},   {59, 59, 59},   {63, 63, 22},   {69, 69, 61},   {71, 71, 61},   {77, 77, 61},
    {73, 73, 62},   {75, 75, 62},   {81, 81, 52},   {82, 82, 25},   {84, 84, 13},   {88, 88, 49},   {102, 102, 49},
    {104, 104, 49}, {89, 89, 50},   {103, 103, 50}, {105, 105, 50}, {90, 90, 37},   {91, 91, 38},   {92, 92, 39},
    {94, 94, 39},   {93, 93, 41},   {95, 95, 41},   {96, 96, 40},   {97, 97, 42},   {99, 99, 12},   {101, 101, 12},
    {107, 107, 10}, {108, 108, 15}, {114, 114, 35}, {115, 115, 36}, {119, 119, 54}, {156, 156, 54}, {120, 120, 53},
    {157, 157, 53}, {122, 123, 27}, {126, 129, 27}, {174, 174, 27}, {124, 125, 28}, {130, 134, 26}, {136, 136, 44},
    {137, 137, 45}, {139, 139, 43}, {147, 147, 55}, {153, 153, 56}, {160, 161, 47}, {167, 167, 57}, {169, 169, 60},
    {170, 170, 65}, {171, 171, 64}, {176, 176, 6},  {177, 177, 19},
};

// The code of the action of actor p, seen by the self q; `previous` for action 51.
std::int32_t situation(const std::uint8_t* rdram, SlotView p, SlotView q, std::int32_t previous) {
    const std::uint16_t a = lhu(rdram, p + sf::action);
    const std::uint16_t moves = lhu(rdram, p + sf::move_flags);
    const std::int16_t frame = lh(rdram, p + sf::phase);
    const bool is_self = lh(rdram, p + sf::slot_number) == lh(rdram, q + sf::slot_number);
    if (a == 3 || a == 30) {
        if (!has(moves, 0x20)) {
            return 2;
        }
        if (is_self || !has(moves, 0x08)) {
            return 3;
        }
        return has(moves, 0x40) ? 32 : 31;
    }
    if (a == 4) {
        return has(moves, 0x20) ? 3 : 4;
    }
    if (a == 10) {
        return has(lbu(rdram, p + sf::step_bits), 0x0B) ? 26 : 0;
    }
    if (a == 34) {
        return is_self || frame >= 2 ? 8 : 0;
    }
    if (a == 51) {
        return previous;
    }
    if (a == 52) {
        return frame <= 3 ? 15 : frame <= 6 ? 20 : 0;
    }
    if (a == 83) {
        const auto f = static_cast<std::uint16_t>(frame);
        if (is_self || f == 4 || f == 7 || f == 8) {
            return 11;
        }
        return f <= 3 ? 1 : f == 5 ? 17 : 0;
    }
    if (a == 85) {
        return frame == 2 ? 6 : 0;
    }
    if (a == 121) {
        const bool mode = has(lbu(rdram, current(rdram) + field::command_flags), with_mode_bits);
        return mode && has(lhu(rdram, p + sf::state_flags), 0x10) ? 46 : 0;
    }
    for (const Span& span : plain_codes) {
        if (span.first <= a && a <= span.last) {
            return span.code;
        }
    }
    return 0;
}

float estimate(std::uint8_t* rdram, GuestContext* ctx, float x, float k) {
    set_fpr_f32(ctx, 12, x);
    set_fpr_f32(ctx, 14, k);
    func_8010DC6C(rdram, ctx);
    return fpr_f32(ctx, 0);
}

std::int16_t estimate16(std::uint8_t* rdram, GuestContext* ctx, std::int16_t x, float k) {
    return static_cast<std::int16_t>(trunc_s32(estimate(rdram, ctx, static_cast<float>(x), k)));
}

// The first of the posture bits 0x08, 0x10, 0x20 (and 0x40 when `rows`) set in `flags`, as an
// index; the count of bits tested when none is set.
std::uint32_t posture_index(std::uint16_t flags, std::uint32_t tested) {
    for (std::uint32_t i = 0; i < tested; ++i) {
        if ((flags & (0x08u << i)) != 0) {
            return i;
        }
    }
    return tested;
}

} // namespace

// v0 = the situation code of actor a0 as the self a1 sees it (a2: the previous code, which
// action 51 keeps). +0x62 bit 0x40 gives 24 and bit 0x20 23, whatever the action.
void func_8010D030(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    std::int32_t code = situation(rdram, p, SlotView{reg32(ctx->r5)}, static_cast<std::int32_t>(reg32(ctx->r6)));
    const std::uint16_t h = lhu(rdram, p + sf::handler_flags);
    if (has(h, 0x40)) {
        code = 24;
    } else if (has(h, 0x20)) {
        code = 23;
    }
    set_result32(ctx, static_cast<std::uint32_t>(code));
}

// v0 = the ring quarter 0-3 of actor a0's joint point +0xC8: x > 0 and z > 0 is 0, then 1, 2, 3
// around the origin; a point on an axis counts on its non-positive side.
void func_8010D6B4(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    const float x = lwf(rdram, p + sf::reference_point), z = lwf(rdram, p + sf::reference_point[2]);
    std::uint32_t q = 0;
    if (x > 0.0f) {
        q = z > 0.0f ? 0 : 1;
    } else {
        q = z > 0.0f ? 3 : 2;
    }
    set_result32(ctx, q);
}

// The perception update of the current AiRecord for AiSelfActor against AiOpponentActor: the
// estimates (one draw each, in field order), the damage factors, the opponent's state value,
// the relative-posture bit and commandFlags bits 4-6.
void func_8010D714(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = current(rdram);
    const SlotView s = self(rdram), o = opponent(rdram);
    sh(rdram, r + field::perceived_self_value26,
       static_cast<std::uint16_t>(estimate16(rdram, ctx, lh(rdram, s + sf::meter1), 0.1f)));
    sh(rdram, r + field::perceived_self_meter,
       static_cast<std::uint16_t>(estimate16(rdram, ctx, lh(rdram, s + sf::meter2), 0.1f)));
    sh(rdram, r + field::perceived_opponent_value26,
       static_cast<std::uint16_t>(estimate16(rdram, ctx, lh(rdram, o + sf::meter1), 0.3f)));
    sh(rdram, r + field::perceived_opponent_meter,
       static_cast<std::uint16_t>(estimate16(rdram, ctx, lh(rdram, o + sf::meter2), 0.2f)));
    swf(rdram, r + field::perceived_distance, estimate(rdram, ctx, lwf(rdram, r + field::distance), 0.2f));
    for (std::uint32_t i = 0; i < sf::factor_count; ++i) {
        swf(rdram, r + field::perceived_factors + 4 * i, estimate(rdram, ctx, lwf(rdram, s + sf::factors[i]), 0.1f));
    }
    std::int16_t state = 0;
    switch (lhu(rdram, o + sf::action)) {
    case 24:
    case 52:
    case 53:
    case 55: state = estimate16(rdram, ctx, lh(rdram, o + sf::press_counter), 0.3f); break;
    case 49: state = 60; break;
    default: break;
    }
    sh(rdram, r + field::opponent_state_value, static_cast<std::uint16_t>(state));

    std::uint16_t reaction = 0;
    const std::uint32_t row = posture_index(lhu(rdram, s + sf::state_flags), 4);
    if (row < 4) {
        reaction = static_cast<std::uint16_t>(1u << (4 * row + posture_index(lhu(rdram, o + sf::state_flags), 3)));
    }
    sh(rdram, r + field::reaction_flags, reaction);

    std::uint8_t flags = lbu(rdram, r + field::command_flags) & 0x8Fu;
    const std::uint32_t own_style = lw(rdram, slot_profile(rdram, s) + pf::style_flags);
    const std::uint32_t their_style = lw(rdram, slot_profile(rdram, o) + pf::style_flags);
    if (has(own_style, 0x2000) && (has(their_style, 0x2000) || has(lbu(rdram, s + sf::meter_state), 0x04))) {
        flags |= 0x10;
    }
    const std::uint32_t type = lw(rdram, match_rule_word), rules = lw(rdram, match_mode_word);
    if (has(type, 0x200) && !has(rules, 0x40) && !has(lbu(rdram, s + sf::control), 0x08)) {
        flags |= 0x20;
    }
    if (has(type, 0x400) && has(rules, 0x400)) {
        flags |= 0x40;
    }
    sb(rdram, r + field::command_flags, flags);
}

// f0 = the estimate of x (f12) with fraction k (f14): the error bound a = (C2 - skill * C1) * x,
// at most k * x, and one draw r give x + C1 * a * r - C3 * a; a negative estimate is 0.0.
void func_8010DC6C(std::uint8_t* rdram, GuestContext* ctx) {
    const float x = fpr_f32(ctx, 12), k = fpr_f32(ctx, 14);
    const double c1 = ldf(rdram, estimate_scale);
    const auto skill = static_cast<std::int32_t>(lw(rdram, current(rdram) + field::skill));
    float a = static_cast<float>(ldf(rdram, estimate_base) - static_cast<double>(skill) * c1) * x;
    if (a > k * x) {
        a = k * x;
    }
    const std::int32_t r = draw(rdram, ctx);
    auto e = static_cast<float>(static_cast<double>(x) + c1 * static_cast<double>(a) * static_cast<double>(r) -
                                ldf(rdram, estimate_centre) * static_cast<double>(a));
    if (e < 0.0f) {
        e = 0.0f;
    }
    set_fpr_f32(ctx, 0, e);
}
