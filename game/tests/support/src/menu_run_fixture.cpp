// The display-list interpreter of the menus' end-to-end tests and the static lists their frames
// call (menu_run_fixture.h).
#include "support/menu_run_fixture.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/menu_display.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/text.h"

#include "quorix_testing/guest_memory_fixture.h"

#include "guestos/guest_memory.h"

#include "prism/hle/gbi.h"
#include "prism/hle/gbi_manager.h"
#include "prism/hle/workload.h"

#include <xxhash.h>

#include <bitset>

namespace tvn2_test {

namespace {

namespace dr = tvn2::menu::drawers;
namespace md = tvn2::menu::display;
namespace fe = tvn2::frontend;

// The interpreter's F3DEX2 handlers, observed: the slots each G_VTX loads, a G_QUAD counted with
// the triangles it added and the slots it names, and a command with no handler recorded instead
// of being skipped silently.
Prism::GBIFunction quad_handler = nullptr;
// identify saves the interpreter's own handlers in these pointers, and the observers forward to
// them. Being shared by the whole file, they and the run state below serve one interpretation at a
// time.
Prism::GBIFunction vertex_handler = nullptr;
// Set only for the duration of interpret; the observers write through it without a null test.
TaskRun* running = nullptr;
// Accumulates over a whole run: a slot stays marked once any G_VTX has loaded it, and interpret
// clears the set.
std::bitset<128> loaded_slots;

// The count is in bits 12 to 19 and the low byte holds twice the end slot: 0x01004008 loads four
// vertices ending before slot 4, so slots 0 to 3 are marked. A count larger than the end starts at
// slot 0 instead of wrapping below it.
void observed_vertex(Prism::State* state, Prism::DisplayList** cursor) {
    const std::uint32_t w0 = (*cursor)->w0;
    const std::uint32_t n = (w0 >> 12) & 0xFFu;
    const std::uint32_t end = (w0 & 0xFFu) / 2;
    for (std::uint32_t s = end >= n ? end - n : 0; s < end && s < loaded_slots.size(); ++s) {
        loaded_slots.set(s);
    }
    vertex_handler(state, cursor);
}

void observed_quad(Prism::State* state, Prism::DisplayList** cursor) {
    const std::size_t before = state->currentWorkload().drawData.faceIndices.size();
    quad_handler(state, cursor);
    const std::size_t after = state->currentWorkload().drawData.faceIndices.size();
    ++running->quads;
    // Two triangles add six indices, so any other growth means the handler did not draw the quad
    // as a pair.
    if (after - before != 6) {
        ++running->quads_not_two;
    }
    const Prism::DisplayList& c = **cursor;
    // Each word names three slots in 7-bit fields: 0x07000206 names 0, 1 and 3. The break counts a
    // quad once, however many of its slots are unloaded.
    for (const std::uint32_t shift : {17u, 9u, 1u}) {
        if (!loaded_slots.test(c.word0Bits(shift, 7)) || !loaded_slots.test(c.word1Bits(shift, 7))) {
            ++running->quads_unloaded;
            break;
        }
    }
}
void unknown_command(Prism::State*, Prism::DisplayList** cursor) {
    running->unknown.insert(static_cast<std::uint8_t>((*cursor)->w0 >> 24));
}

} // namespace

// Reads one list without following its calls. It stops after G_ENDDL or a branching G_DL, which
// are both included, since control does not come back from them; a calling G_DL does not stop it.
// An address outside guest memory or 4096 commands also end the reading.
std::vector<DlCommand> own_commands(const std::uint8_t* rdram, std::uint32_t list) {
    std::vector<DlCommand> out;
    for (std::uint32_t k = 0; k < 4096; ++k) {
        const std::uint32_t a = list + 8 * k;
        if (!guestos::guest_range_ok(guestos::sign_extend_addr(a), 8)) {
            break;
        }
        const DlCommand c{guestos::load_u32(rdram, guestos::sign_extend_addr(a)),
                          guestos::load_u32(rdram, guestos::sign_extend_addr(a + 4))};
        out.push_back(c);
        if (c.opcode() == 0xDF || (c.opcode() == 0xDE && (c.w0 & 0x00FF0000u) != 0)) {
            break;
        }
    }
    return out;
}

// Every list reached from `list` through G_DL calls and branches inside RDRAM, in call order.
void reach(const std::uint8_t* rdram, std::uint32_t physical, int depth, std::vector<CalledList>& out) {
    // The depth limit ends recursion through lists that call each other in a circle. A list
    // reached twice is recorded twice.
    if (depth > 10 || physical >= rdram_bytes || out.size() > 4096) {
        return;
    }
    CalledList l{physical, own_commands(rdram, physical | guestos::rdram_base_vram)};
    // The loop needs its own copy: l is moved away, and the recursive calls can reallocate out,
    // which would invalidate a reference into it.
    const std::vector<DlCommand> commands = l.commands;
    out.push_back(std::move(l));
    for (const DlCommand& c : commands) {
        // Only targets with a zero top byte are followed, as these can be used directly as
        // physical addresses.
        if (c.opcode() == 0xDE && (c.w1 >> 24) == 0) {
            reach(rdram, c.w1, depth + 1, out);
        }
    }
}

ListInterpreter::ListInterpreter() : state_(quorix_testing::test_rdram(), rdram_bytes, nullptr, nullptr) {}

ListInterpreter::~ListInterpreter() = default;

// The microcode must already be in RDRAM, because identify hashes it there. Observation state is
// prepared before any command is processed, and running is dropped only after the final sync, so
// handlers called up to then still have a run to write to.
void ListInterpreter::interpret(std::uint32_t text, std::uint32_t data, std::uint32_t start, TaskRun& run) {
    identify(text, data);
    if (interpreter_ == nullptr || interpreter_->currentGBI == nullptr) {
        return;
    }
    running = &run;
    loaded_slots.reset();
    state_.rsp->reset();
    interpreter_->loadUCodeGBI(text, data, true);
    if (Prism::DisplayList* first = state_.displayListStart(start)) {
        interpreter_->processDisplayLists(start, first);
    }
    state_.fullSync();
    running = nullptr;
}

// Works once per object: interpreter_ is set before the microcode is checked, so later calls
// return early even after a failure. That also keeps the handlers from being wrapped twice, which
// would make an observer save itself and call itself without end.
void ListInterpreter::identify(std::uint32_t ucode, std::uint32_t ucode_data) {
    if (interpreter_ != nullptr) {
        return;
    }
    const std::uint8_t* rdram = quorix_testing::test_rdram();
    // Removes the segment bits and aligns to eight bytes: 0x80123456 becomes 0x123450, an offset
    // usable in RDRAM.
    const std::uint32_t text = ucode & 0xFFFFF8u;
    const std::uint32_t data = ucode_data & 0xFFFFF8u;
    Prism::GBIDatabase db = Prism::GBIDatabase::builtIn();
    // The database recognises microcode by hash, so the hashes of the bytes now in RDRAM are
    // registered under an F3DEX2 name before the interpreter is built from it.
    const bool known = db.addRow(Prism::GBIDatabase::Table::Text, text_length, XXH3_64bits(rdram + text, text_length),
                                 {"F3DEX2.fifo 2.07"}) &&
                       db.addRow(Prism::GBIDatabase::Table::Data, data_length, XXH3_64bits(rdram + data, data_length),
                                 {"F3DEX2.fifo 2.07"});
    EXPECT_TRUE(known);
    interpreter_ = std::make_unique<Prism::Interpreter>(std::move(db));
    interpreter_->setup(&state_);
    interpreter_->loadUCodeGBI(text, data, true);
    Prism::GBI* gbi = interpreter_->currentGBI;
    if (gbi == nullptr || gbi->ucode != static_cast<std::uint32_t>(Prism::UCodeFamily::F3DEX2)) {
        ADD_FAILURE() << "the task's microcode was not taken for F3DEX2";
        return;
    }
    quad_handler = gbi->map[0x07];
    gbi->map[0x07] = observed_quad;
    vertex_handler = gbi->map[0x01];
    gbi->map[0x01] = observed_vertex;
    // Runs after the two observers are in place and fills only the empty entries, so every opcode
    // with a handler keeps it.
    for (Prism::GBIFunction& f : gbi->map) {
        if (f == nullptr) {
            f = unknown_command;
        }
    }
}

// Each static list becomes a lone G_ENDDL, so a frame that calls it returns at once and adds no
// drawing.
void write_static_lists(std::uint8_t* rdram) {
    for (const std::uint32_t l :
         {tvn2::text_image_display_list, tvn2::frontend::layer_open_list, tvn2::frontend::stage::empty_scene_list,
          guestos::rdram_base_vram | fe::quad_setup_list, guestos::rdram_base_vram | fe::image_setup_list,
          guestos::rdram_base_vram | fe::end_2d_list, guestos::rdram_base_vram | dr::ring_list}) {
        tvn2::sw(rdram, l, 0xDF000000u);
        tvn2::sw(rdram, l + 4, 0);
    }
    const std::uint32_t frame = guestos::rdram_base_vram | dr::frame_list;
    // The frame list is one G_QUAD with triangles 0, 1, 3 and 0, 3, 2, then G_ENDDL. It loads no
    // vertices itself, so the calling list must have filled slots 0 to 3.
    tvn2::sw(rdram, frame, 0x07000206u);
    tvn2::sw(rdram, frame + 4, 0x00000604u);
    tvn2::sw(rdram, frame + 8, 0xDF000000u);
    tvn2::sw(rdram, frame + 12, 0);
}

} // namespace tvn2_test
