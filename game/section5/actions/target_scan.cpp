// 3D play overlay: the other participants around one participant, nearest first. The
// NearbyList (4 x 12 bytes: slot, heading, distance from a point) and the TargetScan (4 x 44
// bytes: slot, heading, distance and the candidate's BodyEllipse, with the scanner's own body in
// the last entry). Both sort by distance with the game's exchange sort: position i is exchanged
// with each later position j that is strictly nearer, so entries at equal distance are never
// exchanged with each other.
#include "../play_math.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/helper_data.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace scn = tvn2::play::scan_field;

namespace {

constexpr std::uint32_t no_slot = 0xFFFFFFFFu;
constexpr std::uint32_t nearby_entry = 12;

bool stretched_out(const std::uint8_t* rdram, SlotView s) {
    return (lhu(rdram, s + sf::state_flags) & 0x0200u) != 0 || (lhu(rdram, s + sf::body_flags) & 0x2000u) != 0;
}

bool not_listed(const std::uint8_t* rdram, SlotView s) {
    return (lhu(rdram, s + sf::body_flags) & 0x0040u) != 0;
}

// Height classes that can meet: a shared class, either with bit 8, or classes 3 and 7 together.
bool classes_meet(std::uint16_t a, std::uint16_t o) {
    return (a & o & 0x0078u) != 0 || ((a | o) & 0x0100u) != 0 || ((a & 0x0010u) != 0 && (o & 0x0040u) != 0) ||
           ((a & 0x0040u) != 0 && (o & 0x0010u) != 0);
}

void exchange_sort(std::uint8_t* rdram, std::uint32_t list, std::uint32_t n, std::uint32_t entry_size) {
    for (std::uint32_t i = 0; i + 1 < n; ++i) {
        for (std::uint32_t j = i + 1; j < n; ++j) {
            const std::uint32_t ei = list + entry_size * i, ej = list + entry_size * j;
            if (lwf(rdram, ei + scn::distance) > lwf(rdram, ej + scn::distance)) {
                for (std::uint32_t w = 0; w < entry_size; w += 4) {
                    const std::uint32_t t = lw(rdram, ei + w);
                    sw(rdram, ei + w, lw(rdram, ej + w));
                    sw(rdram, ej + w, t);
                }
            }
        }
    }
}

std::int32_t slot_number(const std::uint8_t* rdram, SlotView s) {
    return lh(rdram, s + sf::slot_number);
}

} // namespace

// Fills the NearbyList a2 with the other participants in use of the ActorSlot a0, nearest to
// the point a1 first: only those whose +0x5E shares a bit with the mask a3 (any when it is 0),
// never one with +0x60 bit 6. Unused entries keep slot -1.
void func_800F96D0(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    const std::uint32_t point = reg32(ctx->r5), list = reg32(ctx->r6);
    const std::uint32_t mask = reg32(ctx->r7) & 0xFFFFu;
    StackFrame frame(ctx, 0x28);
    const std::uint32_t record = frame.at(0x18);
    for (std::uint32_t e = 4; e-- > 0;) {
        sw(rdram, list + nearby_entry * e + scn::slot, no_slot);
    }
    const std::int32_t own = slot_number(rdram, a);
    std::uint32_t n = 0;
    for (std::uint32_t k = 0; k < slot_count; ++k) {
        const RecordAt<ActorSlot> s = actor_slot(k);
        if (lh(rdram, s + sf::in_use) == -1 || static_cast<std::int32_t>(k) == own) {
            continue;
        }
        if (mask != 0 && (mask & lhu(rdram, s + sf::update_flags)) == 0) {
            continue;
        }
        if (not_listed(rdram, s)) {
            continue;
        }
        const float d = call_f0(rdram, ctx, func_8013F880, point, s + sf::reference_point, record);
        const std::uint32_t entry = list + nearby_entry * n;
        sw(rdram, entry + scn::slot, k);
        sw(rdram, entry + scn::heading, lw(rdram, record + 12));
        swf(rdram, entry + scn::distance, d);
        ++n;
    }
    exchange_sort(rdram, list, n, nearby_entry);
}

// Fills the TargetScan a1 for the ActorSlot a0: the other participants in use whose height
// classes can meet its own and that lack +0x60 bit 6, each with its body ellipse and the heading
// and distance between the ellipse centres, nearest first; entry 3 holds the scanner's ellipse.
void func_800F98C4(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    const std::uint32_t scan = reg32(ctx->r5);
    StackFrame frame(ctx, 0x28);
    const std::uint32_t record = frame.at(0x18);
    for (std::uint32_t e = 4; e-- > 0;) {
        sw(rdram, scan + scan_entry * e + scn::slot, no_slot);
    }
    build_body_ellipse(rdram, ctx, a, scan + scanner_ellipse, stretched_out(rdram, a), true);
    const std::int32_t own = slot_number(rdram, a);
    const std::uint16_t a_flags = lhu(rdram, a + sf::state_flags);
    std::uint32_t n = 0;
    for (std::uint32_t k = 0; k < slot_count; ++k) {
        const RecordAt<ActorSlot> s = actor_slot(k);
        if (lh(rdram, s + sf::in_use) == -1 || static_cast<std::int32_t>(k) == own) {
            continue;
        }
        if (!classes_meet(a_flags, lhu(rdram, s + sf::state_flags)) || not_listed(rdram, s)) {
            continue;
        }
        const std::uint32_t entry = scan + scan_entry * n;
        build_body_ellipse(rdram, ctx, s, entry + scn::ellipse, stretched_out(rdram, s), true);
        const float d = call_f0(rdram, ctx, func_8013F880, scan + scanner_ellipse + ellipse_field::centre,
                                entry + scn::ellipse + ellipse_field::centre, record);
        sw(rdram, entry + scn::slot, k);
        sw(rdram, entry + scn::heading, lw(rdram, record + 12));
        swf(rdram, entry + scn::distance, d);
        ++n;
    }
    exchange_sort(rdram, scan, n, scan_entry);
}
