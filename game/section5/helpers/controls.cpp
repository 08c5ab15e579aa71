// 3D play overlay: control records. The input histories of a slot's ActorControl, the
// translation of physical buttons into command bits through the slot's button configuration
// (front-end data from the save image) and the overlay's CommandBitTable, the hold and release
// analysis of A and B, and the direction codes of a button word's direction bits 0x0F00.
#include "tvn2/frontend_save.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/helper_data.h"

#include <array>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace cf = tvn2::play::control_field;

namespace {

// The button bit of each physical button number 0-8 (A, B, L, R, C-up, C-down, C-left,
// C-right, Z).
constexpr std::array<std::uint16_t, 9> physical_buttons{0x8000, 0x4000, 0x0020, 0x0010, 0x0008,
                                                        0x0004, 0x0002, 0x0001, 0x2000};
constexpr std::uint16_t passed_through = 0x1FC0; // Start, the directions and bits 6-7
constexpr std::uint16_t a_or_b = 0xC000;
constexpr std::uint16_t directions = 0x0F00;

RecordAt<ActorControl> control_of(const GuestContext* ctx) {
    return actor_control(reg32(ctx->r4));
}

std::uint16_t held_entry(const std::uint8_t* rdram, RecordAt<ActorControl> r, std::uint32_t k) {
    return lhu(rdram, r + cf::held_history[k]);
}

std::uint32_t direction_bits(const GuestContext* ctx) {
    return reg32(ctx->r4) & directions;
}

} // namespace

// Translates the button word at a1 into slot a0's command bits: each of the eight command
// positions takes the bit of the physical button its configuration byte names (a button named
// twice counts for the lower position); any other pressed button gives CommandBitTable entry 8
// once. A configuration byte above 8 names no button.
void func_80143D30(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4), word = reg32(ctx->r5);
    const std::uint32_t configuration = tvn2::fesave::control_layout_records + button_configuration_size * slot;
    std::uint16_t w = lhu(rdram, word);
    std::uint16_t result = w & passed_through;
    std::uint16_t used = 0;
    for (std::uint32_t i = 0; i < 8; ++i) {
        const std::uint8_t b = lbu(rdram, configuration + i);
        const std::uint16_t mask = b < physical_buttons.size() ? physical_buttons[b] : 0;
        used |= mask;
        if ((w & mask) != 0) {
            result |= lhu(rdram, command_bit_table + 2u * i);
            w &= static_cast<std::uint16_t>(~mask);
        }
    }
    if ((w & ~(used | passed_through) & 0xFFFFu) != 0) {
        result |= lhu(rdram, command_bit_table + 2u * 8u);
    }
    sh(rdram, word, result);
}

// Shifts slot a0's held and pressed histories by one (entry 9 is dropped), puts this frame's
// +0x28 and +0x2A in front and refreshes +0x32, +0x34 and +0x36.
void func_80143E38(std::uint8_t* rdram, GuestContext* ctx) {
    const RecordAt<ActorControl> r = control_of(ctx);
    for (std::uint32_t k = cf::history_length - 1; k-- > 0;) {
        sh(rdram, r + cf::held_history[k + 1], lhu(rdram, r + cf::held_history[k]));
        sh(rdram, r + cf::pressed_history[k + 1], lhu(rdram, r + cf::pressed_history[k]));
    }
    sh(rdram, r + cf::held_history, lhu(rdram, r + cf::held));
    sh(rdram, r + cf::pressed_history, lhu(rdram, r + cf::pressed));
    sh(rdram, r + cf::held_previous, lhu(rdram, r + cf::held_history[1]));
    sh(rdram, r + cf::held_recent,
       static_cast<std::uint16_t>(lhu(rdram, r + cf::held_history) | lhu(rdram, r + cf::held_history[1])));
    sh(rdram, r + cf::pressed_recent,
       static_cast<std::uint16_t>(lhu(rdram, r + cf::pressed_history) | lhu(rdram, r + cf::pressed_history[1])));
}

// Forgets the previous frame's input of slot a0: entry 1 of both histories becomes 0.
void func_80143EB0(std::uint8_t* rdram, GuestContext* ctx) {
    const RecordAt<ActorControl> r = control_of(ctx);
    sh(rdram, r + cf::held_history[1], 0);
    sh(rdram, r + cf::pressed_history[1], 0);
}

// Hold and release analysis of slot a0 into the status byte at a1 (also v0): 0x01 A or B held in
// all eight newest entries (0x10 more with both held now), 0x02 released; then 0x04 A, 0x08 B and
// 0x20 a direction in the entry examined (the held word, or the newest earlier one with A or B).
void func_80143ED8(std::uint8_t* rdram, GuestContext* ctx) {
    const RecordAt<ActorControl> r = control_of(ctx);
    const std::uint32_t out = reg32(ctx->r5);
    const std::uint16_t held = lhu(rdram, r + cf::held);
    std::uint8_t status = 0;
    bool examine = false;
    std::uint16_t entry = 0;
    if ((held & a_or_b) != 0) {
        examine = true;
        for (std::uint32_t k = 0; k < 8; ++k) {
            if ((held_entry(rdram, r, k) & a_or_b) == 0) {
                examine = false;
                break;
            }
        }
        if (examine) {
            status = (held & a_or_b) == a_or_b ? 0x11 : 0x01;
            entry = held;
        }
    } else {
        status = 0x02;
        for (std::uint32_t k = 1; k < cf::history_length; ++k) {
            if ((held_entry(rdram, r, k) & a_or_b) != 0) {
                entry = held_entry(rdram, r, k);
                examine = true;
                break;
            }
        }
    }
    if (examine) {
        if ((entry & 0x8000u) != 0) {
            status |= 0x04;
        }
        if ((entry & 0x4000u) != 0) {
            status |= 0x08;
        }
        if ((entry & directions) != 0) {
            status |= 0x20;
        }
    }
    sb(rdram, out, status);
    set_result32(ctx, status);
}

// v0 = the 4-direction code of the button word a0: up 0, right 1, down 2, left 3 in that
// priority; -1 without a direction.
void func_80144304(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    const std::uint32_t d = direction_bits(ctx);
    std::int32_t code = -1;
    if ((d & 0x0800u) != 0) {
        code = 0;
    } else if ((d & 0x0100u) != 0) {
        code = 1;
    } else if ((d & 0x0400u) != 0) {
        code = 2;
    } else if ((d & 0x0200u) != 0) {
        code = 3;
    }
    set_result32(ctx, static_cast<std::uint32_t>(code));
}

// v0 = the 8-direction code 1-8 of the button word a0 (up 1, clockwise to up-left 8); 0 for no
// direction or any other combination.
void func_80144340(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    std::uint32_t code = 0;
    switch (direction_bits(ctx)) {
    case 0x0800: code = 1; break;
    case 0x0900: code = 2; break;
    case 0x0100: code = 3; break;
    case 0x0500: code = 4; break;
    case 0x0400: code = 5; break;
    case 0x0600: code = 6; break;
    case 0x0200: code = 7; break;
    case 0x0A00: code = 8; break;
    default: break;
    }
    set_result32(ctx, code);
}

// v0 = the diagonal index of the button word a0: up-right 0, down-right 1, down-left 2,
// up-left 3; -1 otherwise.
void func_801443C8(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    std::int32_t index = -1;
    switch (direction_bits(ctx)) {
    case 0x0900: index = 0; break;
    case 0x0500: index = 1; break;
    case 0x0600: index = 2; break;
    case 0x0A00: index = 3; break;
    default: break;
    }
    set_result32(ctx, static_cast<std::uint32_t>(index));
}
