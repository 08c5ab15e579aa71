// AiCommandHandlerTable: the command handlers at their ids (tests/support).
#include "tvn2_cartridge_data/ai_command_handlers.h"

#include "tvn2/guest_abi.h"
#include "tvn2/play/ai.h"

#include "quorix/sections.h"

namespace tvn2_testing {

namespace {
constexpr CommandId named = CommandId::named, free = CommandId::free;
} // namespace

std::span<const CommandHandlerAt> ai_command_handler_table() {
    // A free id is one at which no handler's callers expect a handler of their own: the id of a
    // handler that tells no command ids apart and that no caller names.
    //
    // The decision handler and the opponent-gated handlers: 8, 10 and 11 run the situation-15 handler,
    // 19, 20 and 21 the situation-3 one; both tell their ids apart.
    //
    // Strikes, presses, hand-overs, frame-timed responses and the situation-13 cycle: 4 and 5
    // are the edge walk's two commands, 14, 16 and 26 the ids the handlers tell apart, 118-122 the
    // listed strike's; 6, 15, 17, 61, 62, 64-66, 69-72, 75-77 and 128 are free ids.
    //
    // Button lists, chances, line-ups, reactions, waits and returns: commands 36-41, 43, 45, 46,
    // 47 and 124 are the ids the handlers tell apart; 28, 31-34 and 63 the ids the slot step sets
    // in the situations those handlers serve (13, 38, 6, 3, 7 and 16-18), and 30 the id the
    // situation-13 list handler hands over to on 37. 96, 97, 99-106, 125, 129 and 131 are free ids.
    //
    // Movement windows, timed reactions, single presses, walks, the partner touch, situation 25,
    // the run-in and the ring side: 59 and 60, 73 and 74 are the ids the handlers tell apart;
    // 9, 12, 18, 22, 29, 35, 42, 44, 48-53, 55-58, 78-82 and 126 are free ids (18, 52, 53, 56, 57 and
    // 78 for the six whose old ids belong to the opponent-gated handlers). The approach takes 50,
    // the command the deciders set to close in on an opponent that is far off (the far-range
    // deciders set 50 beyond their far distance and 58 nearer). The close attack chooser sets 51
    // or 35 for a near participant: the A press that grapples and follows it (8010DF54) takes 51,
    // and the retreat walk (80116FE0) takes 62. The B press that starts a strike
    // and follows it (8010F9D8) takes 35, the other command that chooser sets for a near
    // participant, so that two that have closed in strike; the B press that waits for a reach
    // of the slot's own record (80118A88) takes 65.
    //
    // Corners, C-left sequences, strike angles, ring axes, run-ins, the outward turn and ring runs:
    // 67 and 68, 83-91, 92-95, 98 and 107-110 are the ids the handlers tell apart;
    // 3, 7, 13, 27, 54, 111-117, 123, 127, 130 and 133-135 are free ids.
    static const CommandHandlerAt rows[] = {
        {8, 0x8010F740u, func_8010F740, named},   {10, 0x8010F740u, func_8010F740, named},
        {11, 0x8010F740u, func_8010F740, named},  {19, 0x801114F4u, func_801114F4, named},
        {20, 0x801114F4u, func_801114F4, named},  {21, 0x801114F4u, func_801114F4, named},

        {4, 0x8010E7A8u, func_8010E7A8, named},   {5, 0x8010E7A8u, func_8010E7A8, named},
        {14, 0x801100D8u, func_801100D8, named},  {16, 0x801104E4u, func_801104E4, named},
        {26, 0x80111C80u, func_80111C80, named},  {118, 0x8011EBA4u, func_8011EBA4, named},
        {119, 0x8011EBA4u, func_8011EBA4, named}, {120, 0x8011EBA4u, func_8011EBA4, named},
        {121, 0x8011EBA4u, func_8011EBA4, named}, {122, 0x8011EBA4u, func_8011EBA4, named},
        {15, 0x8010E4F0u, func_8010E4F0, free},   {61, 0x8010FBF8u, func_8010FBF8, free},
        {62, 0x80116FE0u, func_80116FE0, free},   {64, 0x8010F0A8u, func_8010F0A8, free},
        {65, 0x80118A88u, func_80118A88, free},   {66, 0x801119A4u, func_801119A4, free},
        {6, 0x8010F68Cu, func_8010F68C, free},    {128, 0x80111794u, func_80111794, free},
        {70, 0x8010E108u, func_8010E108, free},   {71, 0x801118C4u, func_801118C4, free},
        {72, 0x80111B74u, func_80111B74, free},   {17, 0x8011EEE4u, func_8011EEE4, free},
        {69, 0x80110CF4u, func_80110CF4, free},   {75, 0x8011E540u, func_8011E540, free},
        {76, 0x8011E9A8u, func_8011E9A8, free},   {77, 0x80111FE0u, func_80111FE0, free},

        {36, 0x80114E30u, func_80114E30, named},  {37, 0x80114E30u, func_80114E30, named},
        {38, 0x80114E30u, func_80114E30, named},  {39, 0x80114E30u, func_80114E30, named},
        {40, 0x80114E30u, func_80114E30, named},  {41, 0x80114E30u, func_80114E30, named},
        {43, 0x80115894u, func_80115894, named},  {45, 0x80115894u, func_80115894, named},
        {46, 0x80115E6Cu, func_80115E6C, named},  {47, 0x80115E6Cu, func_80115E6C, named},
        {124, 0x8011F4A0u, func_8011F4A0, named}, {125, 0x8011F4A0u, func_8011F4A0, free},
        {28, 0x80112FF0u, func_80112FF0, named},  {30, 0x80113F50u, func_80113F50, named},
        {31, 0x8011437Cu, func_8011437C, named},  {32, 0x8011444Cu, func_8011444C, named},
        {33, 0x801145F8u, func_801145F8, named},  {34, 0x80114758u, func_80114758, named},
        {96, 0x801155DCu, func_801155DC, free},   {97, 0x801166E8u, func_801166E8, free},
        {63, 0x80117E10u, func_80117E10, named},  {99, 0x8011C1F8u, func_8011C1F8, free},
        {100, 0x8011D064u, func_8011D064, free},  {101, 0x8011D2D0u, func_8011D2D0, free},
        {102, 0x8011FB20u, func_8011FB20, free},  {103, 0x8011FC98u, func_8011FC98, free},
        {104, 0x801207D8u, func_801207D8, free},  {105, 0x80120848u, func_80120848, free},
        {106, 0x80120A88u, func_80120A88, free},  {129, 0x8011D1B8u, func_8011D1B8, free},
        {131, 0x8011D9B0u, func_8011D9B0, free},

        {59, 0x8011789Cu, func_8011789C, named},  {60, 0x8011789Cu, func_8011789C, named},
        {73, 0x801196D0u, func_801196D0, named},  {74, 0x801196D0u, func_801196D0, named},
        {18, 0x80114BF4u, func_80114BF4, free},   {9, 0x8011683Cu, func_8011683C, free},
        {52, 0x80116498u, func_80116498, free},   {53, 0x80116410u, func_80116410, free},
        {12, 0x80116B5Cu, func_80116B5C, free},   {56, 0x80116CC4u, func_80116CC4, free},
        {57, 0x8011718Cu, func_8011718C, free},   {78, 0x80117288u, func_80117288, free},
        {22, 0x80117D84u, func_80117D84, free},   {29, 0x801185F4u, func_801185F4, free},
        {35, 0x8010F9D8u, func_8010F9D8, free},   {42, 0x8011AA28u, func_8011AA28, free},
        {44, 0x8011ABE4u, func_8011ABE4, free},   {48, 0x8011AD50u, func_8011AD50, free},
        {49, 0x80116DD0u, func_80116DD0, free},   {50, 0x801176C0u, func_801176C0, free},
        {51, 0x8010DF54u, func_8010DF54, free},   {55, 0x80118BC8u, func_80118BC8, free},
        {58, 0x8011A758u, func_8011A758, free},   {79, 0x8011ADCCu, func_8011ADCC, free},
        {80, 0x80118D60u, func_80118D60, free},   {81, 0x8011806Cu, func_8011806C, free},
        {82, 0x80117A6Cu, func_80117A6C, free},   {126, 0x801190F4u, func_801190F4, free},

        {67, 0x80118824u, func_80118824, named},  {68, 0x80118824u, func_80118824, named},
        {83, 0x8011AFBCu, func_8011AFBC, named},  {84, 0x8011AFBCu, func_8011AFBC, named},
        {85, 0x8011AFBCu, func_8011AFBC, named},  {86, 0x8011AFBCu, func_8011AFBC, named},
        {87, 0x8011B278u, func_8011B278, named},  {88, 0x8011B278u, func_8011B278, named},
        {89, 0x8011B278u, func_8011B278, named},  {90, 0x8011B278u, func_8011B278, named},
        {91, 0x8011B278u, func_8011B278, named},  {92, 0x8011B79Cu, func_8011B79C, named},
        {93, 0x8011B79Cu, func_8011B79C, named},  {94, 0x8011B79Cu, func_8011B79C, named},
        {95, 0x8011B79Cu, func_8011B79C, named},  {98, 0x8011BE14u, func_8011BE14, named},
        {107, 0x8011D4E4u, func_8011D4E4, named}, {108, 0x8011D4E4u, func_8011D4E4, named},
        {109, 0x8011D4E4u, func_8011D4E4, named}, {110, 0x8011D4E4u, func_8011D4E4, named},
        {116, 0x801186F4u, func_801186F4, free},  {117, 0x80119C78u, func_80119C78, free},
        {133, 0x8011A23Cu, func_8011A23C, free},  {134, 0x8011BE14u, func_8011BE14, free},
        {13, 0x8011BC18u, func_8011BC18, free},   {27, 0x8011C9A4u, func_8011C9A4, free},
        {123, 0x8011DBB0u, func_8011DBB0, free},  {130, 0x8011DDF4u, func_8011DDF4, free},
        {135, 0x8011E044u, func_8011E044, free},  {127, 0x8011E3D8u, func_8011E3D8, free},
        {54, 0x8011C324u, func_8011C324, free},   {7, 0x8011C64Cu, func_8011C64C, free},
        {111, 0x8011FEDCu, func_8011FEDC, free},  {112, 0x80120C38u, func_80120C38, free},
        {3, 0x8011CD84u, func_8011CD84, free},    {113, 0x8011F538u, func_8011F538, free},
        {114, 0x8011F78Cu, func_8011F78C, free},  {115, 0x801203C4u, func_801203C4, free},
    };
    return rows;
}

void bind_ai_command_handlers(std::uint8_t* rdram, CommandIds ids) {
    for (const CommandHandlerAt& h : ai_command_handler_table()) {
        if (ids == CommandIds::named_only && h.id != CommandId::named) {
            continue;
        }
        tvn2::sw(rdram, tvn2::play::ai::command_table + 4u * static_cast<std::uint32_t>(h.command), h.vram);
        quorix::add_loaded_function(h.vram, h.fn);
    }
}

} // namespace tvn2_testing
