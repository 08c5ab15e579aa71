// AiCommandHandlerTable, the one command table of the computer-opponent tests, the headless
// computer match and the synthetic cartridge: each built command handler at the command ids that
// it tells apart or its callers set, and, where only the command table (game data) would say, at
// a free id that no other handler's callers expect. Binding writes the ids into the command table
// at 0x80152E20 and puts each handler in the function map at its own vram. The action handlers'
// table (HandlerAt, action_harness.h) has the same shape: an id, a vram and the function.
#pragma once

#include "tvn2/game_functions.h"

#include <cstdint>
#include <span>

namespace tvn2_testing {

// Whether a row's id is one the handler tells apart or its callers set (named), or a free id.
enum class CommandId { named, free };

struct CommandHandlerAt {
    std::int32_t command;
    std::uint32_t vram;
    NativeFunction fn;
    CommandId id;
};

enum class CommandIds { all, named_only };

// The command handlers built so far, at their ids.
std::span<const CommandHandlerAt> ai_command_handler_table();
// Writes the rows of the table (every row, or those at named ids) into the command table and the
// function map; other ids keep what the command table held.
void bind_ai_command_handlers(std::uint8_t* rdram, CommandIds ids = CommandIds::all);

} // namespace tvn2_testing
