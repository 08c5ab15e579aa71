/*
 * Serves routines described by tables of rows, logging each call and building its result from an
 * optional contract function and queued values. Installing a table registers its entries and
 * contracts, then clears the log and the queues, so scripts have to be added after it. Contracts
 * survive a reset. The state belongs to one shared instance.
 */
#include "tvn2_testing/fake_table.h"

#include "guestos/guest_memory.h"
#include "quorix/sections.h"

namespace tvn2_testing {

TableFakes& TableFakes::instance() {
    static TableFakes fakes;
    return fakes;
}

void TableFakes::install(std::span<const FakeRow> rows) {
    for (const FakeRow& row : rows) {
        quorix::add_loaded_function(row.vram, row.entry);
        contracts_[row.vram] = row.contract;
    }
    reset();
}

void TableFakes::reset() {
    calls_.clear();
    v0_scripts_.clear();
    f0_scripts_.clear();
}

// Values are appended, so scripting {1, 2} and then {3} answers three calls with 1, 2 and 3. Later
// calls fall back to the contract's result, or to 0 without one.
void TableFakes::script(std::uint32_t vram, std::initializer_list<std::uint32_t> v0s) {
    auto& q = v0_scripts_[vram];
    q.insert(q.end(), v0s.begin(), v0s.end());
}

void TableFakes::script_f0(std::uint32_t vram, std::initializer_list<float> f0s) {
    auto& q = f0_scripts_[vram];
    q.insert(q.end(), f0s.begin(), f0s.end());
}

std::vector<RecordedCall> TableFakes::calls_to(std::uint32_t vram) const {
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : calls_) {
        if (c.vram == vram) {
            out.push_back(c);
        }
    }
    return out;
}

void TableFakes::handle(std::uint32_t vram, std::uint8_t* rdram, GuestContext* ctx) {
    RecordedCall c;
    c.vram = vram;
    for (int i = 0; i < 4; ++i) {
        c.args[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(ctx->r[4 + i]);
    }
    const auto sp = static_cast<std::uint32_t>(ctx->r29);
    for (std::uint32_t i = 0; i < 2; ++i) {
        const std::int64_t at = guestos::sign_extend_addr(sp + 16 + 4 * i);
        c.stack[i] = guestos::guest_range_ok(at, 4) ? guestos::load_u32(rdram, at) : 0;
    }
    calls_.push_back(c);
    std::uint32_t v0 = 0;
    pending_v0_.reset();
    // The scripted value is taken before the contract runs, so that the contract can read it
    // through pending_v0 and put it in guest memory too.
    if (auto q = v0_scripts_.find(vram); q != v0_scripts_.end() && !q->second.empty()) {
        pending_v0_ = q->second.front();
        q->second.pop_front();
    }
    if (const auto contract = contracts_.find(vram); contract != contracts_.end() && contract->second != nullptr) {
        v0 = contract->second(rdram, ctx);
    }
    // A scripted value wins over whatever the contract returned; the contract's writes to memory
    // still stand.
    if (pending_v0_) {
        v0 = *pending_v0_;
    }
    pending_v0_.reset();
    // The float result has its own queue. When that is empty, f0 keeps what the contract or the
    // caller left in it.
    if (auto q = f0_scripts_.find(vram); q != f0_scripts_.end() && !q->second.empty()) {
        set_fpr_f32(ctx, 0, q->second.front());
        q->second.pop_front();
    }
    set_result32(ctx, v0);
}

} // namespace tvn2_testing
