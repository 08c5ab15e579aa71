// The fake table of the routines the menu system's core (sub-overlay B) reaches through the
// function lookup before their own translation lands: the node drawers and the set-up, screen and
// command steps of the menu's other parts (those that answer a result code answer -1, nothing),
// the later menu work (post-match step, member pages, menu start) and the section-2 routines still
// being built (save areas, camera path, pair texts, list tables, the screen-state dispatcher and its
// music). The menus' layers, group drawer, panel and text builders are called directly and have no
// row. Each row states its contract as the menu core relies on it; tests script answers and read the
// calls through TableFakes. Used by the menu tests and the front-end end to end; the dispatcher's
// own callees are in menu_command_fakes.h, installed on top.
#pragma once

#include "tvn2_testing/fake_table.h"

#include <span>

namespace tvn2_testing {

// Every fake, in ascending vram.
std::span<const FakeRow> menu_fake_table();

} // namespace tvn2_testing
