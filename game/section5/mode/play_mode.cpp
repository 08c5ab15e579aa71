// 3D play overlay: the mode as the game thread sees it. The entry runs the match body again
// while the pause menu asks for a restart; the body sets the match up, runs its frame loop
// (controllers, match flow, fades, pause screen, end countdown and pause keys, 3D step, music)
// and tears it down. A headless run (MatchRuleWord bit 0x80000) runs only the match flow.
//
// The match flow is reached through the function lookup, and so for now are the scene set-up and
// teardown (their tests need a whole synthetic scene); the engine's scene 2D resources, the 3D step
// and the participant track are called directly. Guest words (the restart flag, pads, rule and
// state words) are only tested bit by bit; the frame loop ends only on the leave bit the match
// flow or the end countdown sets.
#include "tvn2/play/play_mode.h"
#include "tvn2/controllers.h"
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/screen.h"

#include "quorix/sections.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::mode;

namespace {

struct Loop {
    std::int32_t music = 0;
    std::int32_t default_music = 0;
    std::int16_t end_countdown = 0;
    std::int16_t pausing_player = 0;
    std::int16_t last_screen_result = 0;
    std::int32_t leave = 0;
    std::int32_t fade_in_running = 1;
    std::int16_t music_delay = music_delay_frames;
    std::int16_t music_started = 0;
    std::int16_t release_on_exit = 0;
};

std::uint32_t via(std::uint32_t vram, std::uint8_t* rdram, GuestContext* ctx, std::uint32_t a0 = 0) {
    return call(rdram, ctx, get_function(vram), a0);
}

bool headless(const std::uint8_t* rdram) {
    return (lw(rdram, match_rule_word) & headless_rule) != 0;
}

bool leave_bit_set(const std::uint8_t* rdram) {
    return (lhu(rdram, match_state_flags) & leave_bit) != 0;
}

std::uint16_t pressed(const std::uint8_t* rdram, std::uint32_t pad) {
    return lhu(rdram, tvn2::controllers::pad_state_of(pad) + tvn2::controllers::pad::pressed);
}

void music_request(std::uint8_t* rdram, GuestContext* ctx, std::int32_t track, std::int32_t rate, std::int32_t volume) {
    call(rdram, ctx, func_800164FC, static_cast<std::uint32_t>(static_cast<std::int16_t>(track)),
         static_cast<std::uint32_t>(rate), static_cast<std::uint32_t>(volume));
}

void set_up(std::uint8_t* rdram, GuestContext* ctx, Loop& l) {
    l.default_music = lbu(rdram, default_music);
    music_request(rdram, ctx, 0, 2, 0);
    call(rdram, ctx, func_80023D5C, 3, 2);
    call(rdram, ctx, func_80003C98, static_cast<std::uint32_t>(static_cast<std::int8_t>(lbu(rdram, volume_byte))));
    for (int k = 0; k < 4; ++k) {
        call(rdram, ctx, func_80003390);
    }
    call(rdram, ctx, func_80004BB4, 0);
    call(rdram, ctx, func_800049E8, 15);
    via(mode::routine::match_setup, rdram, ctx);
    call(rdram, ctx, func_80017EF4, 0);
    via(mode::routine::scene_setup, rdram, ctx);
    call(rdram, ctx, func_800E7D20);
    call(rdram, ctx, func_80003390);
}

void match_step(std::uint8_t* rdram, GuestContext* ctx, Loop& l) {
    if (headless(rdram)) {
        if (leave_bit_set(rdram)) {
            l.leave = 1;
        } else if (l.leave == 0) {
            via(mode::routine::match_step, rdram, ctx);
        }
        return;
    }
    if (l.fade_in_running != 0) {
        l.fade_in_running = static_cast<std::int32_t>(call(rdram, ctx, func_800F3978, 255, 255, 255));
    }
    if (leave_bit_set(rdram) && call(rdram, ctx, func_800F38D4, 255, 255, 255) == 0) {
        l.leave = 1;
    } else if (l.leave == 0) {
        via(mode::routine::match_step, rdram, ctx);
    }
}

void pause_step(std::uint8_t* rdram, GuestContext* ctx, Loop& l) {
    const auto r = static_cast<std::int16_t>(
        call(rdram, ctx, func_800E8078, static_cast<std::uint32_t>(static_cast<std::int32_t>(l.pausing_player))));
    l.last_screen_result = r;
    if (r == 2) {
        l.pausing_player = 0;
    } else if (r > 2) {
        if (r == 3) {
            sw(rdram, restart_flag, 1);
        } else if (r == 5) {
            l.release_on_exit = 1;
        }
        l.end_countdown = end_countdown_frames;
        l.pausing_player = 0;
    }
}

void countdown_and_keys(std::uint8_t* rdram, GuestContext* ctx, Loop& l) {
    if (l.end_countdown != 0) {
        if (l.end_countdown > 1) {
            --l.end_countdown;
        } else {
            l.music = 0;
            l.default_music = 0;
            sh(rdram, match_state_flags, static_cast<std::uint16_t>(lhu(rdram, match_state_flags) | leave_bit));
            call(rdram, ctx, func_80023D5C, 1, 60);
        }
        return;
    }
    if (headless(rdram)) {
        return;
    }
    if (l.pausing_player != 0) {
        if ((pressed(rdram, static_cast<std::uint32_t>(l.pausing_player - 1)) & unpause_mask) != 0) {
            l.pausing_player = 0;
        }
        return;
    }
    if (l.fade_in_running != 0 || leave_bit_set(rdram) || lh(rdram, pause_lock_flag) != 0) {
        return;
    }
    if ((lw(rdram, match_rule_word) & demonstration_rule) != 0) {
        for (std::uint32_t pad = 0; pad < 4; ++pad) {
            if ((pressed(rdram, pad) & demonstration_mask) != 0) {
                l.end_countdown = demonstration_countdown;
            }
        }
        return;
    }
    for (std::uint32_t pad = 0; pad < 4; ++pad) {
        if ((pressed(rdram, pad) & start_button) != 0) {
            l.pausing_player = static_cast<std::int16_t>(pad + 1);
        }
    }
}

void music_control(std::uint8_t* rdram, GuestContext* ctx, Loop& l) {
    if (l.music_started == 0) {
        if (lh(rdram, pause_lock_flag) == 0) {
            l.music_started = 1;
            l.music = l.default_music;
        }
        return;
    }
    if (lh(rdram, match_decided_flag) == 0) {
        l.music = static_cast<std::int32_t>(call(rdram, ctx, func_800F051C));
        if (l.music < 0) {
            l.music = l.default_music;
        }
    } else {
        if (lh(rdram, tvn2::event_sound_switch) != 0 && call(rdram, ctx, func_80142BA0) != 0) {
            sh(rdram, tvn2::event_sound_switch, 0);
        }
        if (l.end_countdown != 0 || l.release_on_exit != 0) {
            l.music = 0;
        } else if (l.music_delay > 0) {
            --l.music_delay;
        } else {
            call(rdram, ctx, func_800E8A08);
            l.music = static_cast<std::int16_t>(reg32(ctx->r2));
        }
    }
    music_request(rdram, ctx, l.music, 8, -128);
}

void tear_down(std::uint8_t* rdram, GuestContext* ctx, const Loop& l) {
    if (!headless(rdram)) {
        if (l.release_on_exit != 0) {
            via(mode::routine::record_result, rdram, ctx);
        } else if (l.end_countdown != 0) {
            sw(rdram, match::result_flags, 0);
        }
        call(rdram, ctx, func_80004BB4, 1);
        call(rdram, ctx, func_80004628, 0);
        call(rdram, ctx, func_8001600C, 0);
        if (static_cast<std::int16_t>(l.music) < lasting_track) {
            music_request(rdram, ctx, 0, 0, 0);
            call(rdram, ctx, func_80023D5C, 3, 2);
            call(rdram, ctx, func_80003390);
            call(rdram, ctx, func_80003390);
        }
        call(rdram, ctx, func_80003390);
        call(rdram, ctx, func_80003390);
    }
    call(rdram, ctx, func_800E7FFC);
    via(mode::routine::scene_teardown, rdram, ctx);
    call(rdram, ctx, func_80018158);
}

} // namespace

// Mode entry: runs the match body, again while it leaves ModeRestartFlag set.
void func_800E6AF0_s5(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    do {
        sw(rdram, restart_flag, 0);
        call(rdram, ctx, func_800E6B20);
    } while (lw(rdram, restart_flag) != 0);
}

// One match: set-up, the frame loop until the leave flag, teardown.
void func_800E6B20(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x48);
    Loop l;
    set_up(rdram, ctx, l);
    do {
        call(rdram, ctx, func_80004628, 0);
        if (l.last_screen_result == 0) {
            match_step(rdram, ctx, l);
        }
        if (!headless(rdram)) {
            pause_step(rdram, ctx, l);
        }
        countdown_and_keys(rdram, ctx, l);
        if (headless(rdram)) {
            call(rdram, ctx, func_8001600C, 0);
        } else {
            call(rdram, ctx, func_800F0054,
                 static_cast<std::uint32_t>(static_cast<std::int32_t>(l.last_screen_result)));
            music_control(rdram, ctx, l);
        }
    } while (l.leave == 0);
    tear_down(rdram, ctx, l);
}

// The result music: v0 = track 22-31 of the highest winning slot's participant, else 18.
void func_800E8A08(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    const std::uint32_t result = lw(rdram, match::result_flags);
    std::int32_t s = -1;
    for (std::int32_t i = 3; i >= 0; --i) {
        if ((result & (1u << i)) != 0) {
            s = i;
            break;
        }
    }
    std::int32_t track = result_music_default;
    if (s >= 0) {
        const auto v = static_cast<std::int16_t>(call(rdram, ctx, func_800140CC, static_cast<std::uint32_t>(s)));
        if (v > 0) {
            const std::uint32_t t =
                call(rdram, ctx, func_80009F44, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
            if (((t - 22u) & 0xFFFFu) < 10u) {
                track = static_cast<std::int32_t>(t);
            }
        }
    }
    set_result32(ctx, track);
}

// Empty routine called by the match flow.
void func_800E8AA4(std::uint8_t* rdram, GuestContext* ctx) {
    (void)rdram;
    (void)ctx;
}
