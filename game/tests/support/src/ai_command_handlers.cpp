// AiCommandHandlerTable: the command handlers at their ids (tests/support).
#include "tvn2_testing/ai_command_handlers.h"

#include "tvn2/guest_abi.h"
#include "tvn2/play/ai.h"

#include "quorix/sections.h"

namespace tvn2_testing {

std::span<const CommandHandlerAt> ai_command_handler_table() {
    // Strikes, presses, hand-overs, frame-timed responses and the situation-13 cycle: 4 and 5
    // are the edge walk's two commands, 14, 16 and 26 the ids the handlers tell apart, 118-122 the
    // listed strike's; 60-62 and 64-77 are test ids.
    //
    // Button lists, chances, line-ups, reactions, waits and returns: commands 36-41, 43, 45, 46,
    // 47 and 124 are the ids the handlers tell apart; 28, 31-34 and 63 the ids the slot step sets
    // in the situations those handlers serve (13, 38, 6, 3, 7 and 16-18), and 30 the id the
    // situation-13 list handler hands over to on 37. 96, 97 and 99-108 are test ids.
    static const CommandHandlerAt rows[] = {
        {4, 0x8010E7A8u, func_8010E7A8},   {5, 0x8010E7A8u, func_8010E7A8},   {14, 0x801100D8u, func_801100D8},
        {16, 0x801104E4u, func_801104E4},  {26, 0x80111C80u, func_80111C80},  {118, 0x8011EBA4u, func_8011EBA4},
        {119, 0x8011EBA4u, func_8011EBA4}, {120, 0x8011EBA4u, func_8011EBA4}, {121, 0x8011EBA4u, func_8011EBA4},
        {122, 0x8011EBA4u, func_8011EBA4}, {60, 0x8010E4F0u, func_8010E4F0},  {61, 0x8010FBF8u, func_8010FBF8},
        {62, 0x8010DF54u, func_8010DF54},  {64, 0x8010F0A8u, func_8010F0A8},  {65, 0x8010F9D8u, func_8010F9D8},
        {66, 0x801119A4u, func_801119A4},  {67, 0x8010F68Cu, func_8010F68C},  {68, 0x80111794u, func_80111794},
        {70, 0x8010E108u, func_8010E108},  {71, 0x801118C4u, func_801118C4},  {72, 0x80111B74u, func_80111B74},
        {73, 0x8011EEE4u, func_8011EEE4},  {74, 0x80110CF4u, func_80110CF4},  {75, 0x8011E540u, func_8011E540},
        {76, 0x8011E9A8u, func_8011E9A8},  {77, 0x80111FE0u, func_80111FE0},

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
