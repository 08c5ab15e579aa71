// Main segment: the loadable sound bank sets A (two parts), B and C (two parts loaded together).
// Each set loads its tables and banks into the game heap, registers them with the driver, keeps
// one current sound with a request word that stops, replaces or queues it, and unloads again.
//
// A failed allocation loads and registers nothing, for every set. Unloading stops every sound
// that plays from the set's tables or banks; while a stopped channel may still be read by the
// audio thread, the set's blocks wait on a host-side list and are freed once two driver updates
// have passed and no running channel refers to them (checked on every later call of these
// routines).
#include "sound_internal.h"

#include "tvn2/sound_effects.h"

#include <cstdint>
#include <mutex>
#include <vector>

using namespace tvn2;
using namespace tvn2::sfx;
using namespace tvn2::sound::detail;
namespace snd = tvn2::sound;

namespace {

struct PendingFree {
    std::vector<std::uint32_t> blocks;
    std::vector<std::uint32_t> records; // tables and banks the driver may still read
    std::uint32_t stopped_at;
};
std::mutex pending_mutex;
std::vector<PendingFree> pending;

bool referenced(const std::uint8_t* rdram, const std::vector<std::uint32_t>& records) {
    const std::uint32_t n = snd::detail::channels(rdram);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t k = channel_at(rdram, i);
        if (get32(rdram, k + snd::ch::position) == 0) {
            continue;
        }
        for (std::uint32_t r : records) {
            if (get32(rdram, k + snd::ch::table) == r || get32(rdram, k + snd::ch::bank) == r) {
                return true;
            }
        }
    }
    return false;
}

void free_blocks(std::uint8_t* rdram, GuestContext* ctx, const std::vector<std::uint32_t>& blocks) {
    for (std::uint32_t b : blocks) {
        call(rdram, ctx, func_80000A00, b);
    }
}

// Frees the waiting blocks whose channels have ended.
void collect(std::uint8_t* rdram, GuestContext* ctx) {
    std::vector<PendingFree> ready;
    {
        std::lock_guard<std::mutex> lock(pending_mutex);
        for (auto it = pending.begin(); it != pending.end();) {
            if (snd::driver_updates() - it->stopped_at >= 2 && !referenced(rdram, it->records)) {
                ready.push_back(std::move(*it));
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const PendingFree& p : ready) {
        free_blocks(rdram, ctx, p.blocks);
    }
}

// Stops every channel that plays from `records` and frees the blocks, at once when nothing
// played from them, else once the driver has ended those channels.
void release(std::uint8_t* rdram, GuestContext* ctx, std::vector<std::uint32_t> blocks,
             std::vector<std::uint32_t> records) {
    if (blocks.empty()) {
        return;
    }
    const std::uint32_t n = snd::detail::channels(rdram);
    bool stopped = false;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t k = channel_at(rdram, i);
        if (get32(rdram, k + snd::ch::position) == 0) {
            continue;
        }
        for (std::uint32_t r : records) {
            if (get32(rdram, k + snd::ch::table) == r || get32(rdram, k + snd::ch::bank) == r) {
                call(rdram, ctx, func_80023EA8, get32(rdram, k + snd::ch::handle), 0);
                stopped = true;
                break;
            }
        }
    }
    if (!stopped) {
        free_blocks(rdram, ctx, blocks);
        return;
    }
    std::lock_guard<std::mutex> lock(pending_mutex);
    pending.push_back({std::move(blocks), std::move(records), snd::driver_updates()});
}

// Unloads the parts named: their words are cleared at once, their blocks released.
void unload_parts(std::uint8_t* rdram, GuestContext* ctx, std::initializer_list<const BankPart*> parts) {
    std::vector<std::uint32_t> blocks;
    std::vector<std::uint32_t> records;
    for (const BankPart* p : parts) {
        for (std::uint32_t word : {p->bank_word, p->table_word}) {
            const std::uint32_t b = lw(rdram, word);
            if (b != 0) {
                blocks.push_back(b);
                records.push_back(b);
                sw(rdram, word, 0);
            }
        }
    }
    release(rdram, ctx, std::move(blocks), std::move(records));
}

std::uint32_t allocate(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t word, std::uint32_t size) {
    const std::uint32_t b = call(rdram, ctx, func_80000898, size);
    sw(rdram, word, b);
    return b;
}

void read_rom(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t word, std::uint32_t rom, std::uint32_t size) {
    call(rdram, ctx, func_80000660, rom, lw(rdram, word), size);
}

void register_part(std::uint8_t* rdram, GuestContext* ctx, const BankPart& p) {
    call(rdram, ctx, func_800243D0, lw(rdram, p.table_word));
    call(rdram, ctx, func_80024208, lw(rdram, p.bank_word), p.samples_rom);
    call(rdram, ctx, func_80024480, lw(rdram, p.table_word), lw(rdram, p.bank_word));
}

// One set's current-sound record and rules.
struct SetRules {
    std::uint32_t handle_word;
    std::uint32_t current_word;
    bool decrement;  // set C counts ids from 1
    bool part_check; // set A plays only from loaded parts
    std::uint32_t volume;
};

// The request routine shared by the three sets; `loaded` says whether the set is loaded, `start`
// selects the table and starts id with the fifth argument. v0 = the current id halfword.
template <typename Range, typename Start>
std::uint32_t play(std::uint8_t* rdram, GuestContext* ctx, const SetRules& rules, bool loaded, std::uint32_t request,
                   std::uint32_t mask, Range in_range, Start start) {
    const auto current = [&] { return static_cast<std::int32_t>(lh(rdram, rules.current_word)); };
    const auto result = [&] { return static_cast<std::uint32_t>(current()); };
    if (!loaded) {
        return result();
    }
    request &= 0xFFFFu;
    if (rules.decrement && (request & 0x8000u) == 0) {
        request = (request - 1) & 0xFFFFu;
    }
    if (current() != -1 && s32(call(rdram, ctx, func_80023F5C, lw(rdram, rules.handle_word))) <= 0) {
        sh(rdram, rules.current_word, 0xFFFF);
        sw(rdram, rules.handle_word, 0);
    }
    if (request == 0xFFFFu) {
        return result();
    }
    std::int32_t id;
    bool replace = (request & 0x2000u) != 0;
    if ((request & 0x4000u) != 0) {
        id = -1;
        replace = true;
    } else {
        id = static_cast<std::int32_t>(request & 0x9FFFu);
        if (rules.part_check) {
            const bool part1 = static_cast<std::int16_t>(id) < 92;
            if ((mask & (part1 ? 1u : 2u)) == 0) {
                id = -1;
            }
        }
    }
    if (replace && id != current()) {
        call(rdram, ctx, func_80023EA8, lw(rdram, rules.handle_word), 0);
        sh(rdram, rules.current_word, 0xFFFF);
        sw(rdram, rules.handle_word, 0);
    }
    if (current() != -1) {
        return result();
    }
    if (id >= 0 && in_range(static_cast<std::uint32_t>(id))) {
        sh(rdram, rules.current_word, static_cast<std::uint16_t>(id));
        sw(rdram, rules.handle_word, start(static_cast<std::uint32_t>(id), rules.volume));
    }
    return result();
}

// Selects `table_word`'s table and starts sound `id` with volume, pan 128, a3 0 and `fifth`.
std::uint32_t start_in(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t table_word, std::uint32_t id,
                       std::uint32_t volume, std::uint32_t fifth) {
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_80024468, lw(rdram, table_word));
    set_stack_arg(rdram, ctx, 4, fifth);
    return call(rdram, ctx, func_80023C44, id, volume, 128, 0);
}

constexpr SetRules rules_a{set_a_handle, set_a_current, false, true, 255};
constexpr SetRules rules_b{set_b_handle, set_b_current, false, false, 255};
constexpr SetRules rules_c{set_c_handle, set_c_current, true, false, 128};

} // namespace

void tvn2::sound::reset_pending_bank_frees() {
    std::lock_guard<std::mutex> lock(pending_mutex);
    pending.clear();
}

// Participant set-C request (a0 slot, a1 selector): v0 = a request for func_8001707C from two
// bytes of the participant's code record; 0 = none.
void func_80016478(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4);
    const std::uint32_t selector = reg32(ctx->r5) & 0xFFFFu;
    StackFrame frame(ctx, 0x18);
    const std::uint32_t code = lhu(rdram, participant_codes + 2u * slot);
    const std::uint32_t w = call(rdram, ctx, func_80009E90, code) & 0xFFFFu;
    std::uint32_t request = 0;
    if (selector != 0) {
        const std::uint32_t high = w >> 8;
        request = high >= 1 && high <= 62 ? high + 63 : 0;
    } else {
        const std::uint32_t low = w & 0xFFu;
        request = low < 63 ? low : 0;
    }
    set_result32(ctx, request);
}

// Loads set A (a0 part mask) afresh: v0 = the parts loaded, 0 after a failed allocation.
void func_800166CC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t mask = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    collect(rdram, ctx);
    call(rdram, ctx, func_800168F0);
    if (lhu(rdram, set_a_state) != 0) {
        set_result32(ctx, lhu(rdram, set_a_state));
        return;
    }
    sh(rdram, set_a_state, static_cast<std::uint16_t>(mask));
    for (const auto& [bit, part] : {std::pair{1u, &set_a1}, std::pair{2u, &set_a2}}) {
        if ((lhu(rdram, set_a_state) & bit) == 0) {
            continue;
        }
        const std::uint32_t b = allocate(rdram, ctx, part->bank_word, part->bank_size);
        const std::uint32_t t = allocate(rdram, ctx, part->table_word, part->table_size);
        if (b != 0 && t != 0) {
            read_rom(rdram, ctx, part->bank_word, part->bank_rom, part->bank_size);
            read_rom(rdram, ctx, part->table_word, part->table_rom, part->table_size);
        } else {
            call(rdram, ctx, func_800168F0);
        }
    }
    const std::uint32_t state = lhu(rdram, set_a_state);
    if (state != 0) {
        if ((state & 1u) != 0) {
            register_part(rdram, ctx, set_a1);
        }
        if ((state & 2u) != 0) {
            register_part(rdram, ctx, set_a2);
        }
    }
    set_result32(ctx, state);
}

// Unloads set A: its sound stops, its blocks are released, its state becomes 0.
void func_800168F0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t state = lhu(rdram, set_a_state);
    if (state == 0) {
        return;
    }
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_800169C8, 0x6000);
    if ((state & 1u) != 0) {
        unload_parts(rdram, ctx, {&set_a1});
    }
    if ((state & 2u) != 0) {
        unload_parts(rdram, ctx, {&set_a2});
    }
    sh(rdram, set_a_state, 0);
}

// Set-A request (a0): v0 = the current id halfword.
void func_800169C8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t request = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    collect(rdram, ctx);
    const std::uint32_t mask = lhu(rdram, set_a_state);
    set_result32(ctx, play(
                          rdram, ctx, rules_a, mask != 0, request, mask, [](std::uint32_t id) { return id <= 178; },
                          [&](std::uint32_t id, std::uint32_t volume) {
                              return id < 92 ? start_in(rdram, ctx, set_a1.table_word, id, volume, 0xFFFFFFFFu)
                                             : start_in(rdram, ctx, set_a2.table_word, id - 92, volume, 0xFFFFFFFFu);
                          }));
}

// Loads and registers set B unless it is loaded; a failed allocation loads nothing.
void func_80016B54(std::uint8_t* rdram, GuestContext* ctx) {
    if (lhu(rdram, set_b_state) != 0) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    collect(rdram, ctx);
    const std::uint32_t b = allocate(rdram, ctx, set_b.bank_word, set_b.bank_size);
    const std::uint32_t t = allocate(rdram, ctx, set_b.table_word, set_b.table_size);
    if (b == 0 || t == 0) {
        unload_parts(rdram, ctx, {&set_b});
        return;
    }
    read_rom(rdram, ctx, set_b.bank_word, set_b.bank_rom, set_b.bank_size);
    read_rom(rdram, ctx, set_b.table_word, set_b.table_rom, set_b.table_size);
    register_part(rdram, ctx, set_b);
    sh(rdram, set_b_state, 1);
}

// Unloads set B when it is loaded.
void func_80016C2C(std::uint8_t* rdram, GuestContext* ctx) {
    if (lhu(rdram, set_b_state) != 1) {
        return;
    }
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80016C88, 0x6000, 0);
    unload_parts(rdram, ctx, {&set_b});
    sh(rdram, set_b_state, 0);
}

// Set-B request (a0, a1 the fifth start argument): v0 = the current id halfword.
void func_80016C88(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t request = reg32(ctx->r4);
    const std::uint32_t fifth = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    collect(rdram, ctx);
    set_result32(ctx, play(
                          rdram, ctx, rules_b, lhu(rdram, set_b_state) == 1, request, 0,
                          [](std::uint32_t id) { return (id & 0xFFFCu) < 36; },
                          [&](std::uint32_t id, std::uint32_t volume) {
                              return start_in(rdram, ctx, set_b.table_word, id, volume, fifth);
                          }));
}

// Loads and registers both parts of set C unless it is loaded; v0 = the state.
void func_80016DC4(std::uint8_t* rdram, GuestContext* ctx) {
    if (lhu(rdram, set_c_state) != 0) {
        set_result32(ctx, lhu(rdram, set_c_state));
        return;
    }
    StackFrame frame(ctx, 0x20);
    collect(rdram, ctx);
    sh(rdram, set_c_state, 1);
    const std::uint32_t b1 = allocate(rdram, ctx, set_c1.bank_word, set_c1.bank_size);
    const std::uint32_t t1 = allocate(rdram, ctx, set_c1.table_word, set_c1.table_size);
    const std::uint32_t b2 = allocate(rdram, ctx, set_c2.bank_word, set_c2.bank_size);
    const std::uint32_t t2 = allocate(rdram, ctx, set_c2.table_word, set_c2.table_size);
    if (b1 != 0 && t1 != 0 && b2 != 0 && t2 != 0) {
        for (const BankPart* p : {&set_c1, &set_c2}) {
            read_rom(rdram, ctx, p->bank_word, p->bank_rom, p->bank_size);
            read_rom(rdram, ctx, p->table_word, p->table_rom, p->table_size);
        }
    } else {
        call(rdram, ctx, func_80016FCC);
    }
    if (lhu(rdram, set_c_state) != 0) {
        register_part(rdram, ctx, set_c1);
        register_part(rdram, ctx, set_c2);
    }
    set_result32(ctx, lhu(rdram, set_c_state));
}

// Unloads set C when it is loaded.
void func_80016FCC(std::uint8_t* rdram, GuestContext* ctx) {
    if (lhu(rdram, set_c_state) == 0) {
        return;
    }
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_8001707C, 0x6000);
    unload_parts(rdram, ctx, {&set_c1, &set_c2});
    sh(rdram, set_c_state, 0);
}

// Set-C request (a0; ids count from 1 unless bit 15 is set): v0 = the current id halfword.
void func_8001707C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t request = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    collect(rdram, ctx);
    set_result32(ctx, play(
                          rdram, ctx, rules_c, lhu(rdram, set_c_state) != 0, request, 0,
                          [](std::uint32_t id) { return id <= 178; },
                          [&](std::uint32_t id, std::uint32_t volume) {
                              return id < 63 ? start_in(rdram, ctx, set_c1.table_word, id, volume, 0xFFFFFFFFu)
                                             : start_in(rdram, ctx, set_c2.table_word, id - 63, volume, 0xFFFFFFFFu);
                          }));
}
