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
#include "tvn2_testing/fake_table.h"
#include "tvn2_testing/section3_fakes.h"

#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace tvn2_test {

// One SceneScriptTable entry.
struct ScriptEntry {
    std::uint8_t type = 2; // no event
    std::uint8_t param = 0;
    std::uint16_t flags = 0xF000; // tint 15: tint kept
    std::uint16_t duration = 0;
    std::uint16_t view = 0;
    std::int16_t overlay_set = 0;
    std::int16_t stage = 0;
    std::uint32_t tracks[4] = {0, 0, 0, 0};
};

inline constexpr std::uint32_t draw_record_area3 = 0x80440000u;
inline constexpr std::uint32_t section3_stack_top = 0x807FFF00u;

class Section3Tables {
public:
    explicit Section3Tables(std::uint8_t* rdram) : rdram_(rdram) {}

    void entry(std::uint32_t i, const ScriptEntry& e) const {
        namespace a = tvn2::subovl_a;
        const std::uint32_t at = a::script_table + a::script_entry_bytes * i;
        tvn2::sb(rdram_, at + a::script::type, e.type);
        tvn2::sb(rdram_, at + a::script::param, e.param);
        tvn2::sh(rdram_, at + a::script::flags, e.flags);
        tvn2::sh(rdram_, at + a::script::duration, e.duration);
        tvn2::sh(rdram_, at + a::script::view, e.view);
        tvn2::sh(rdram_, at + a::script::overlay_set, static_cast<std::uint16_t>(e.overlay_set));
        tvn2::sh(rdram_, at + a::script::stage, static_cast<std::uint16_t>(e.stage));
        for (std::uint32_t n = 0; n < 4; ++n) {
            tvn2::sw(rdram_, at + a::script::tracks + 4 * n, e.tracks[n]);
        }
    }
    void script(const std::vector<ScriptEntry>& entries) const {
        for (std::uint32_t i = 0; i < entries.size(); ++i) {
            entry(i, entries[i]);
        }
    }
    void stage(std::uint32_t i, std::int16_t backdrop, std::uint32_t flags = 0) const {
        namespace a = tvn2::subovl_a;
        const std::uint32_t at = a::stage_table + a::stage_bytes * i;
        tvn2::sh(rdram_, at + a::stage::backdrop, static_cast<std::uint16_t>(backdrop));
        tvn2::sw(rdram_, at + a::stage::flags, flags);
    }
    void overlay_set(std::uint32_t i, std::uint16_t resource, std::uint16_t time_limit) const {
        namespace a = tvn2::subovl_a;
        const std::uint32_t at = a::overlay_set_table + a::overlay_set_bytes * i;
        tvn2::sh(rdram_, at + a::overlay_set_field::resource, resource);
        tvn2::sh(rdram_, at + a::overlay_set_field::time_limit, time_limit);
    }
    // The caption list of entry type `type` at `at`: {id, a, b} elements, ended by an id 0.
    struct Caption {
        std::uint16_t id;
        std::uint8_t a, b;
    };
    void captions(std::uint8_t type, std::uint32_t at, const std::vector<Caption>& list) const {
        tvn2::sw(rdram_, tvn2::subovl_a::caption_lists + 4u * type, at);
        for (const Caption& c : list) {
            tvn2::sh(rdram_, at, c.id);
            tvn2::sb(rdram_, at + 2, c.a);
            tvn2::sb(rdram_, at + 3, c.b);
            at += 4;
        }
        tvn2::sw(rdram_, at, 0);
    }

private:
    std::uint8_t* rdram_;
};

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
