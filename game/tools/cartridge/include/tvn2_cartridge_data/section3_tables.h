// Builders of the section-3 ROM tables sub-overlay A reads (SceneScriptTable entries,
// SceneStageTable records, overlay sets, caption lists), for the synthetic image and the
// sub-overlay's tests.
#pragma once

#include "tvn2/guest_abi.h"
#include "tvn2/subovl_a.h"

#include <cstdint>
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

} // namespace tvn2_test
