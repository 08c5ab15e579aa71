// The sub-overlays' and the 3D overlay's data images, written with the game tests' builders at the
// addresses the overlays read. Sub-overlay A, the first mode after power-on, gets the two-entry
// scene script of the front end's end-to-end run: two entries of no event with the tint kept, of
// 5 and 4 steps, the second the last.
#include "overlay_data.h"

#include "support/section3_fixture.h"
#include "tvn2_cartridge/cartridge.h"

#include "tvn2/subovl_a.h"

namespace tvn2_cartridge::detail {
namespace {

void put_sub_overlay_a_data(std::uint8_t* rdram) {
    tvn2_test::ScriptEntry first;
    first.duration = 5;
    tvn2_test::ScriptEntry second;
    second.duration = 4;
    second.flags = static_cast<std::uint16_t>(second.flags | tvn2::subovl_a::script_flag::last);
    tvn2_test::Section3Tables(rdram).script({first, second});
}

} // namespace

std::vector<std::uint8_t> build_overlay_data(ScratchMemory& memory, std::uint32_t index) {
    memory.clear();
    if (index == 1) {
        put_sub_overlay_a_data(memory.rdram());
    }
    const OverlayLayout& o = overlay_layouts().at(index);
    memory.expect_only({{o.text_end, o.data_end}}, o.name);
    return memory.take(o.text_end, o.data_end - o.text_end);
}

} // namespace tvn2_cartridge::detail
