// AiCommandHandlerTable: the command handlers at their ids (tests/support).
#include "tvn2_testing/ai_command_handlers.h"

#include "tvn2/guest_abi.h"
#include "tvn2/play/ai.h"

#include "quorix/sections.h"

namespace tvn2_testing {

std::span<const CommandHandlerAt> ai_command_handler_table() {
    // Commands 36-41, 43, 45, 46, 47 and 124 are the ids the handlers tell apart; 28, 31-34 and
    // 63 the ids the slot step sets in the situations those handlers serve (13, 38, 6, 3, 7 and
    // 16-18), and 30 the id the situation-13 list handler hands over to on 37. The others are test
    // ids.
    static const CommandHandlerAt rows[] = {
        {36, 0x80114E30u, func_80114E30},  {37, 0x80114E30u, func_80114E30},  {38, 0x80114E30u, func_80114E30},
        {39, 0x80114E30u, func_80114E30},  {40, 0x80114E30u, func_80114E30},  {41, 0x80114E30u, func_80114E30},
        {43, 0x80115894u, func_80115894},  {45, 0x80115894u, func_80115894},  {46, 0x80115E6Cu, func_80115E6C},
        {47, 0x80115E6Cu, func_80115E6C},  {124, 0x8011F4A0u, func_8011F4A0}, {125, 0x8011F4A0u, func_8011F4A0},
        {28, 0x80112FF0u, func_80112FF0},  {30, 0x80113F50u, func_80113F50},  {31, 0x8011437Cu, func_8011437C},
        {32, 0x8011444Cu, func_8011444C},  {33, 0x801145F8u, func_801145F8},  {34, 0x80114758u, func_80114758},
        {96, 0x801155DCu, func_801155DC},  {97, 0x801166E8u, func_801166E8},  {63, 0x80117E10u, func_80117E10},
        {99, 0x8011C1F8u, func_8011C1F8},  {100, 0x8011D064u, func_8011D064}, {101, 0x8011D2D0u, func_8011D2D0},
        {102, 0x8011FB20u, func_8011FB20}, {103, 0x8011FC98u, func_8011FC98}, {104, 0x801207D8u, func_801207D8},
        {105, 0x80120848u, func_80120848}, {106, 0x80120A88u, func_80120A88}, {107, 0x8011D1B8u, func_8011D1B8},
        {108, 0x8011D9B0u, func_8011D9B0},
    };
    return rows;
}

void bind_ai_command_handlers(std::uint8_t* rdram) {
    for (const CommandHandlerAt& h : ai_command_handler_table()) {
        tvn2::sw(rdram, tvn2::play::ai::command_table + 4u * static_cast<std::uint32_t>(h.command), h.vram);
        quorix::add_loaded_function(h.vram, h.fn);
    }
}

} // namespace tvn2_testing
