// 3D play overlay: the scene of one match. Set-up starts the frame system and the animation
// loader, places the camera at its opening view, builds the arena, effect and overlay objects,
// creates each participant's actor at the ring's centre, makes the fade rectangle and sets up
// the HUD, the name panel and the sound banks; teardown releases all of it in its own order.
// Model placement puts a participant's model on its ParticipantPoint.
//
// The engine's actor, arena, effect and overlay services are called directly.
#include "../play_math.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/models.h"
#include "tvn2/play/camera_record.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/screen.h"
#include "tvn2/sound_effects.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::camera;

namespace {

void put6(std::uint8_t* rdram, std::uint32_t at, const float (&v)[6]) {
    for (std::uint32_t j = 0; j < 6; ++j) {
        swf(rdram, at + 4 * j, v[j]);
    }
}

} // namespace

// Scene and camera set-up of one match, before its first frame.
void func_800EFC10(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x40);
    sh(rdram, tvn2::greyscale_flag, lbu(rdram, tvn2::frontend::stage::variant_byte) == 1 ? 1 : 0);
    call(rdram, ctx, func_800014D0, 480);
    call(rdram, ctx, func_800032E0, view_records, view_records + 8);
    call(rdram, ctx, func_800118F4);
    std::int16_t count = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        count = static_cast<std::int16_t>(count + (lh(rdram, match::selection_ids + 2 * i) >= 0 ? 1 : 0));
    }
    sh(rdram, participant_count, static_cast<std::uint16_t>(count));
    put6(rdram, record + field::last_eye, {0.0f, 400.0f, 500.0f, 0.0f, 150.0f, 0.0f});
    call(rdram, ctx, func_800F045C, record + field::last_eye);
    for (std::uint32_t v = 0; v < 2; ++v) {
        set_stack_arg(rdram, ctx, 4, lw(rdram, record + field::target));
        set_stack_arg(rdram, ctx, 5, lw(rdram, record + field::target + 4));
        set_stack_arg(rdram, ctx, 6, lw(rdram, record + field::target + 8));
        call(rdram, ctx, func_8000DF88, view_records + 8 * v, lw(rdram, record + field::eye),
             lw(rdram, record + field::eye + 4), lw(rdram, record + field::eye + 8));
    }
    call(rdram, ctx, func_8000E5B0, record + field::light, bits_of(0.0f), bits_of(400.0f), bits_of(0.0f));
    call(rdram, ctx, func_8000E5FC);
    swf(rdram, record + field::roll, 0.0f);
    sh(rdram, request, 0);
    sh(rdram, record + field::track, 0xFFFFu);
    put6(rdram, record + field::smooth_eye, {0.0f, 400.0f, 400.0f, 0.0f, 0.0f, 0.0f});
    put6(rdram, record + field::goal_eye, {0.0f, 400.0f, 400.0f, 0.0f, 0.0f, 0.0f});
    swf(rdram, record + field::zoom, 16.0f);
    call(rdram, ctx, func_8001FFCC);
    call(rdram, ctx, func_8001CAD0, static_cast<std::uint32_t>(static_cast<std::int32_t>(count)),
         lbu(rdram, match_type_byte));
    call(rdram, ctx, func_8002122C);
    call(rdram, ctx, func_800205CC);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::int16_t e = lh(rdram, match::selection_ids + 2 * i);
        std::uint32_t c = 1;
        if (e <= 0) {
            sh(rdram, character_words + 2 * i, 0);
        } else {
            c = static_cast<std::uint16_t>(e);
            const std::uint32_t w = lw(rdram, slot_variants + 4 * i);
            sh(rdram, character_words + 2 * i, (w & 0x8000u) != 0 ? 0 : static_cast<std::uint16_t>(w));
        }
        for (std::uint32_t k = 0; k < 5; ++k) {
            sw(rdram, point(i) + 4 * k, 0);
        }
        call(rdram, ctx, func_80014730, i, c,
             static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, character_words + 2 * i))));
        call(rdram, ctx, func_800F03E4, actor_record(i), point(i));
        call(rdram, ctx, func_80002568, actor_record(i));
        call(rdram, ctx, func_80014A40, i, bits_of(90.0f), bits_of(0.0f));
        sb(rdram, tvn2::sfx::rumble_variant + i, 0);
        if (e < 0) {
            call(rdram, ctx, func_800159A8, i, 0);
        }
    }
    set_stack_arg(rdram, ctx, 4, 0);
    call(rdram, ctx, func_80001800, fade_rectangle, 5, 0, 0);
    sh(rdram, fade_level, 255);
    set_stack_arg(rdram, ctx, 4, lbu(rdram, fade_level + 1));
    call(rdram, ctx, func_8000FCC8, fade_rectangle, 255, 255, 255);
    call(rdram, ctx, func_80002568, fade_rectangle);
    call(rdram, ctx, func_800171DC);
    call(rdram, ctx, func_800EAA28, lbu(rdram, participant_count + 1));
    call(rdram, ctx, func_800E8AAC);
    call(rdram, ctx, func_80016B54);
    call(rdram, ctx, func_80016DC4);
}

// Scene teardown after the match.
void func_800F032C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80003374);
    for (std::uint32_t i = 0; i < 4; ++i) {
        call(rdram, ctx, func_80014AAC, i);
        sb(rdram, tvn2::sfx::rumble_variant + i, 0);
    }
    call(rdram, ctx, func_800218AC);
    call(rdram, ctx, func_8000FE60, fade_rectangle);
    call(rdram, ctx, func_80017244);
    call(rdram, ctx, func_8001D408);
    call(rdram, ctx, func_800204FC);
    call(rdram, ctx, func_80011AA8);
    call(rdram, ctx, func_800EC85C);
    call(rdram, ctx, func_800E8CAC);
    call(rdram, ctx, func_80016C2C);
    call(rdram, ctx, func_80016FCC);
    sh(rdram, tvn2::greyscale_flag, 0);
}

// Model placement (a0 ActorRecord, a1 ParticipantPoint): the point's height is the ring floor's
// 90.0 on the ring square, else 0.0; the model is turned to the point's heading and moved onto it.
void func_800F03E4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t actor = reg32(ctx->r4);
    const std::uint32_t p = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    set_fpr_f32(ctx, 12, lwf(rdram, p));
    set_fpr_f32(ctx, 14, lwf(rdram, p + 8));
    func_80014C70(rdram, ctx);
    swf(rdram, p + 4, (reg32(ctx->r2) & 0xFFFFu) != 0 ? 90.0f : 0.0f);
    call(rdram, ctx, func_80010CE4, actor + 28, lw(rdram, p + 0x0C));
    call(rdram, ctx, func_80010CD4, actor + 28, lw(rdram, p), lw(rdram, p + 4), lw(rdram, p + 8));
}
