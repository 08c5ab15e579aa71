// Fixture of sub-overlay A's tests (section 3): guest memory with the section-3 fake table
// installed, the draw-record pool the scene nodes take their records from, builders of the
// section-3 ROM tables the sub-overlay reads (SceneScriptTable entries, SceneStageTable records,
// overlay sets, caption lists), a seeded random generator, and calls of the three entries and
// of any routine.
#pragma once

#include "tvn2/frontend.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/scene.h"
#include "tvn2/subovl_a.h"
#include "tvn2/text.h"
#include "tvn2_cartridge_data/section3_tables.h"
#include "tvn2_testing/fake_table.h"
#include "tvn2_testing/section3_fakes.h"

#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace tvn2_test {

inline constexpr std::uint32_t draw_record_area3 = 0x80440000u;
inline constexpr std::uint32_t section3_stack_top = 0x807FFF00u;

// Guest memory with the section-3 fakes, a cold power-on on an NTSC console with one pad and
// the checks not yet made.
class Section3Test : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        tables = Section3Tables(rdram);
        fakes().install(tvn2_testing::section3_fake_table());
        write_u32(tvn2::draw_record_pool_word, draw_record_area3);
        write_u32(tvn2::text_image_cache, 0x804C0000u);
        write_u32(tvn2::random_seed, 0x12345678u);
        write_u32(tvn2::tv_type_word, 1);
        write_u32(tvn2::frontend::shell_pad_count, 1);
        call(func_800F0C40); // every resource-cache entry free
    }
    void TearDown() override {
        fakes().reset();
        GuestMemoryTest::TearDown();
    }
    static tvn2_testing::TableFakes& fakes() { return tvn2_testing::TableFakes::instance(); }

    quorix_testing::CallResult call(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        quorix_testing::GuestCall c(rdram, section3_stack_top);
        return c.call(fn, args);
    }
    void init() { call(func_80119450_s3); }
    std::int32_t step() { return static_cast<std::int32_t>(call(func_8011946C_s3).v0); }
    void exit() { call(func_80119488_s3); }
    std::int32_t s32(std::uint32_t addr) const { return static_cast<std::int32_t>(read_u32(addr)); }
    std::size_t count_of(std::uint32_t vram) const { return fakes().calls_to(vram).size(); }

    Section3Tables tables{nullptr};
};

} // namespace tvn2_test
