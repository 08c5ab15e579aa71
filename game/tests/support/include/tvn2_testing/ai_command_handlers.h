// AiCommandHandlerTable, the synthetic command table of the computer-opponent tests: each command
// handler at the command ids that its callers set, and at a test id where the command table (game
// data) alone would say. Binding writes the ids into the command table at 0x80152E20 and puts
// each handler in the function map at its own vram.
#pragma once

#include "tvn2/game_functions.h"

#include <cstdint>
#include <span>

namespace tvn2_testing {

// Whether a row's id is one the handler's callers set (named) or one the tests chose (test).
enum class CommandId { named, test };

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
