// The game's section table: ROM address, vram and size of each section, and the translated or
// runtime function at each offset. The tables themselves are generated at build time from the
// section folders (game/sectionN) and game/sections.txt.
#include "tvn2/section_table.h"

#include "tvn2/game_functions.h"

#include "guestos/os_device_routines.h"
#include "guestos/os_thread_routines.h"
#include "quorix/pi.h"

#include <iterator>

namespace tvn2 {
namespace {

#include "section_tables.inc"

static_assert(std::size(sections) == num_sections);

} // namespace

quorix::SectionTableData section_table_data() {
    return {sections, num_sections, num_sections};
}

} // namespace tvn2
