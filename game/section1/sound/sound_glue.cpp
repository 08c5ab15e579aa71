// Main segment: the sound glue between the game and its sound driver. The start-up loads the five
// sound data blocks from ROM, starts the audio manager and registers the banks; the rest sets the
// master volume, keeps the one music handle and its volume, and passes sound-effect calls on.
#include "tvn2/sound_glue.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"

#include <cstdint>

using namespace tvn2;

namespace {

namespace ac = audio_config;

std::uint32_t sext16(std::uint32_t v) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(v)));
}

void load_block(std::uint8_t* rdram, GuestContext* ctx, const SoundDataBlock& b) {
    const std::uint32_t block = call(rdram, ctx, func_80000898, b.size);
    sw(rdram, b.pointer_word, block);
    call(rdram, ctx, func_80000660, b.rom, block, b.size);
}

// Starts a sound with five arguments, the fifth at sp+16 of the call.
std::uint32_t start_sound_with(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t id, std::uint32_t volume,
                               std::uint32_t pan, std::uint32_t a3, std::uint32_t fifth) {
    StackFrame frame(ctx, 0x20);
    set_stack_arg(rdram, ctx, 4, fifth);
    return call(rdram, ctx, func_80023C44, id, volume, pan, a3);
}

} // namespace

// Sound start-up: loads the five blocks, starts the audio manager with the configuration record,
// sets the master volume to 127 and the first group volume to 0x63FF, and registers the banks.
void func_80003720(std::uint8_t* rdram, GuestContext* ctx) {
    for (const SoundDataBlock& b : {sound_block_s1, sound_block_s2, sound_block_s3, sound_block_s4, sound_block_s5}) {
        load_block(rdram, ctx, b);
    }
    const std::uint32_t s1 = lw(rdram, sound_block_s1.pointer_word);
    const std::uint32_t s2 = lw(rdram, sound_block_s2.pointer_word);
    const std::uint32_t s3 = lw(rdram, sound_block_s3.pointer_word);
    const std::uint32_t s4 = lw(rdram, sound_block_s4.pointer_word);
    const std::uint32_t s5 = lw(rdram, sound_block_s5.pointer_word);

    StackFrame frame(ctx, 0x68);
    const std::uint32_t record = frame.at(0x18);
    const std::uint32_t scheduler = call(rdram, ctx, func_80000654);
    const std::uint32_t words[ac::size / 4] = {
        0,                      // +0x00
        24,                     // +0x04: 28 channels
        scheduler,              // +0x08
        80,                     // +0x0C
        ac::audio_heap_start,   // +0x10
        ac::audio_heap_size,    // +0x14
        s1,                     // +0x18
        sound_bank_s1_data_rom, // +0x1C
        s3,                     // +0x20
        64,                     // +0x24: the table's smallest entry count
        256,                    // +0x28
        28800,                  // +0x2C: output rate in Hz
        2048,                   // +0x30
        1,                      // +0x34
        256,                    // +0x38
        384,                    // +0x3C
        0,                      // +0x40
    };
    for (std::uint32_t i = 0; i < ac::size / 4; ++i) {
        sw(rdram, record + 4 * i, words[i]);
    }
    call(rdram, ctx, func_80023690, record);
    call(rdram, ctx, func_80003BD4, 127);
    call(rdram, ctx, func_80023918, 1, 0x63FF);
    call(rdram, ctx, func_80024208, s2, sound_bank_s2_data_rom);
    call(rdram, ctx, func_80024480, s3, s2);
    call(rdram, ctx, func_800243D0, s5);
    call(rdram, ctx, func_80024208, s4, sound_bank_s4_data_rom);
    call(rdram, ctx, func_80024480, s5, s4);
}

// Starts sound a0 at volume 128 and pan 128; v0 = its SoundHandle.
void func_80003944(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    set_result32(ctx, call(rdram, ctx, func_80023BC4, reg32(ctx->r4)));
}

// Starts sound a0 with volume a1, pan a2 and the parameters a3 and sp+16, all signed 16-bit;
// v0 = its SoundHandle.
void func_80003964(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t id = sext16(reg32(ctx->r4));
    const std::uint32_t volume = sext16(reg32(ctx->r5));
    const std::uint32_t pan = sext16(reg32(ctx->r6));
    const std::uint32_t a3 = sext16(reg32(ctx->r7));
    const std::uint32_t fifth = sext16(arg(rdram, ctx, 4));
    set_result32(ctx, start_sound_with(rdram, ctx, id, volume, pan, a3, fifth));
}

// Sets the driver's flag word: 1 when a0 is 0, else 0.
void func_800039D4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_800263F4, reg32(ctx->r4) == 0 ? 1u : 0u);
}

// v0 = 1 when a channel still plays SoundHandle a0, else 0.
void func_800039F4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    const auto playing = static_cast<std::int32_t>(call(rdram, ctx, func_80023F5C, reg32(ctx->r4)));
    set_result32(ctx, playing > 0 ? 1u : 0u);
}

// Music start by sequence id a0: stops the current music, starts the sequence and keeps its
// handle at volume 128. v0 = the music handle; a0 = 0 only returns it.
void func_80003A14(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t sequence = reg32(ctx->r4);
    if (sequence != 0) {
        StackFrame frame(ctx, 0x18);
        call(rdram, ctx, func_80003A64, 0);
        sw(rdram, music_handle_word, call(rdram, ctx, func_80023944, sequence));
        sw(rdram, music_volume_word, 128);
    }
    set_result32(ctx, lw(rdram, music_handle_word));
}

// Music stop with a fade of a0 frames when a handle is known; the handle word keeps its value.
void func_80003A64(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t handle = lw(rdram, music_handle_word);
    if (handle != 0) {
        StackFrame frame(ctx, 0x18);
        call(rdram, ctx, func_80023EA8, handle, reg32(ctx->r4));
    }
}

// Music start by sound id a0 from the music bank S5, after stopping the current music.
void func_80003A94(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t id = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80003A64, 0);
    call(rdram, ctx, func_80024468, lw(rdram, sound_block_s5.pointer_word));
    sw(rdram, music_handle_word, call(rdram, ctx, func_80023BC4, id));
}

// Music start with parameters (a0 id, a1 volume, a2 and a3 signed 16-bit, sp+16 word) from the
// music bank S5, after stopping the current music; the music volume becomes a1.
void func_80003AE8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t id = reg32(ctx->r4);
    const std::uint32_t volume = reg32(ctx->r5);
    const std::uint32_t a2 = sext16(reg32(ctx->r6));
    const std::uint32_t a3 = sext16(reg32(ctx->r7));
    const std::uint32_t fifth = arg(rdram, ctx, 4);
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80003A64, 0);
    call(rdram, ctx, func_80024468, lw(rdram, sound_block_s5.pointer_word));
    sw(rdram, music_handle_word, start_sound_with(rdram, ctx, id, volume, a2, a3, fifth));
    sw(rdram, music_volume_word, volume);
}

// v0 = 1 while a channel plays the music handle; otherwise the handle is forgotten and v0 = 0.
void func_80003B9C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    const auto playing = static_cast<std::int32_t>(call(rdram, ctx, func_80023F5C, lw(rdram, music_handle_word)));
    if (playing > 0) {
        set_result32(ctx, 1);
        return;
    }
    sw(rdram, music_handle_word, 0);
    set_result32(ctx, 0);
}

// Master volume a0 (signed byte): a negative value changes nothing; otherwise the volume word
// (v << 8, or-ed with 0xFF when not 0) is stored and set as the driver's second group volume.
void func_80003BD4(std::uint8_t* rdram, GuestContext* ctx) {
    const auto v = static_cast<std::int8_t>(reg32(ctx->r4));
    if (v < 0) {
        return;
    }
    std::uint32_t w = static_cast<std::uint32_t>(v) << 8;
    if (w != 0) {
        w |= 0xFFu;
    }
    sh(rdram, master_volume_word, static_cast<std::uint16_t>(w));
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80023918, 2, w);
}

// v0 = the last master volume set: the volume word's high byte, sign-extended.
void func_80003C20(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, static_cast<std::uint32_t>(
                          static_cast<std::int32_t>(static_cast<std::int8_t>(lbu(rdram, master_volume_word)))));
}

// Music volume a0 (s16), clamped to 0..256: when it differs from the current one it is stored
// and applied to the music handle (whatever the handle).
void func_80003C34(std::uint8_t* rdram, GuestContext* ctx) {
    std::int32_t v = static_cast<std::int16_t>(reg32(ctx->r4));
    if (v < 0) {
        v = 0;
    } else if (v > 256) {
        v = 256;
    }
    if (static_cast<std::int32_t>(lw(rdram, music_volume_word)) == v) {
        return;
    }
    sw(rdram, music_volume_word, static_cast<std::uint32_t>(v));
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80023FB4, lw(rdram, music_handle_word), static_cast<std::uint32_t>(v));
}

// Does nothing.
void func_80003C98(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}

// v0 = 99.
void func_80003CA0(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    set_result32(ctx, 99);
}
