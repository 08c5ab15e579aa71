// Uses of record views that must not compile. The file compiles as it stands; each `CASE_...`
// below, defined on its own, plants one misuse, and compile_fail.py passes only when every case
// fails to compile with an error on its own lines.
#include "../../section5/handler_frame.h"
#include "tvn2/controllers.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/subovl_a.h"

#include <cstdint>

namespace play = tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace pf = tvn2::play::profile_field;
namespace pad = tvn2::controllers::pad;
namespace df = tvn2::play::descriptor_field;

std::uint32_t reads(const std::uint8_t* rdram, std::uint32_t slot) {
    const tvn2::RecordAt<play::ActorSlot> a = play::actor_slot(slot);
    std::uint32_t sum = tvn2::lbu(rdram, a + sf::hold_bits) + tvn2::lhu(rdram, a + sf::state_flags);
    sum += tvn2::lw(rdram, a + sf::flag_word);
    const tvn2::RecordAt<play::AnimationRecord> record = a + sf::animation_record;
    sum += tvn2::lbu(rdram, record + play::animation_field::length);
    sum += static_cast<std::uint32_t>(tvn2::lwf(rdram, a + sf::position[2]));
    const std::uint32_t addr = a.address();
#if defined(CASE_BARE_OFFSET)
    sum += tvn2::lbu(rdram, play::actor_slot(slot) + 0x72); // an offset that is no field
#elif defined(CASE_WRONG_WIDTH)
    sum += tvn2::lhu(rdram, play::actor_slot(slot) + sf::hold_bits); // a one-byte field read as two
#elif defined(CASE_WORD_AS_BYTE)
    sum += tvn2::lbu(rdram, a + sf::flag_word);                      // a four-byte field read as one
#elif defined(CASE_OTHER_RECORD)
    sum += tvn2::lbu(rdram, record + sf::hold_bits);         // an ActorSlot field on an AnimationRecord
#elif defined(CASE_ADDRESS_AS_VIEW)
    const tvn2::RecordAt<play::ActorSlot> b = play::actor_slot(slot).address(); // a word is no view
    sum += b.address();
#elif defined(CASE_FIELD_ON_PLAIN_ADDRESS)
    sum += tvn2::lbu(rdram, addr + sf::hold_bits);                               // a slot field on a plain word
#elif defined(CASE_TABLE_BYTE_OFFSET)
    sum += static_cast<std::uint32_t>(tvn2::lwf(rdram, a + (sf::position + 8))); // z as a byte offset
#endif
    sum += addr;
    return sum;
}

// A handler's frame reads a slot field at the field's width only.
std::uint32_t frame_reads(const play::HandlerFrame& f) {
    std::uint32_t sum = f.u8(f.a, sf::hold_bits) + f.u16(f.a, sf::state_flags) + f.u32(f.a, sf::flag_word);
    sum += f.u16(f.k, play::context_field::held); // the frame's other records keep plain offsets
#if defined(CASE_FRAME_WRONG_WIDTH)
    sum += f.u16(f.a, sf::hold_bits); // a one-byte field read as two
#elif defined(CASE_FRAME_WRITE_WIDTH)
    f.put32(f.a, sf::action, 0);                                     // a two-byte field written as four
#elif defined(CASE_FRAME_BARE_OFFSET)
    sum += f.u8(f.a, 0x72);                                          // an offset that is no field
#endif
    return sum;
}

std::uint32_t profile_and_pad_reads(const std::uint8_t* rdram, std::uint32_t slot) {
    const tvn2::RecordAt<play::ParticipantProfile> profile = play::participant_profile(slot);
    const tvn2::RecordAt<tvn2::controllers::PadState> pads = tvn2::controllers::pad_state_of(slot);
    std::uint32_t sum = tvn2::lw(rdram, profile + pf::style_flags) + tvn2::lbu(rdram, profile + pf::weight);
    sum += tvn2::lbu(rdram, profile + pf::performer_values[2]) + tvn2::lhu(rdram, pads + pad::pressed);
#if defined(CASE_PROFILE_BARE_OFFSET)
    sum += tvn2::lw(rdram, play::participant_profile(slot) + 0x30); // an offset that is no field
#elif defined(CASE_PROFILE_WRONG_WIDTH)
    sum += tvn2::lhu(rdram, profile + pf::style_flags);              // a four-byte field read as two
#elif defined(CASE_SLOT_FIELD_ON_PROFILE)
    sum += tvn2::lw(rdram, profile + sf::flag_word);                 // an ActorSlot field on a ParticipantProfile
#elif defined(CASE_ENTRIES_AT_OTHER_WIDTH)
    sum += tvn2::lhu(rdram, profile + pf::performer_values); // a table of bytes read as halfwords
#elif defined(CASE_PAD_BARE_OFFSET)
    sum += tvn2::lhu(rdram, tvn2::controllers::pad_state_of(slot) + 6); // an offset that is no field
#elif defined(CASE_PAD_WRONG_WIDTH)
    sum += tvn2::lw(rdram, pads + pad::held);                                    // a two-byte field read as four
#elif defined(CASE_PROFILE_FIELD_ON_PAD)
    sum += tvn2::lbu(rdram, pads + pf::weight); // a ParticipantProfile field on a PadState
#endif
    return sum;
}

std::uint32_t descriptor_reads(const std::uint8_t* rdram, std::uint32_t slot, std::uint32_t word) {
    const tvn2::RecordAt<play::MoveDescriptor> move = play::slot_move(slot, 5);
    std::uint32_t sum =
        tvn2::lw(rdram, move + df::flags) + tvn2::lhu(rdram, play::readable_descriptor(word) + df::kind);
    sum += tvn2::lbu(rdram, move + df::strike_bytes[1]);
#if defined(CASE_DESCRIPTOR_BARE_OFFSET)
    sum += tvn2::lbu(rdram, play::readable_descriptor(word) + 0x0C); // an offset that is no field
#elif defined(CASE_DESCRIPTOR_WRONG_WIDTH)
    sum += tvn2::lw(rdram, move + df::kind);                         // a two-byte field read as four
#elif defined(CASE_PROFILE_FIELD_ON_DESCRIPTOR)
    sum += tvn2::lw(rdram, move + pf::style_flags);                  // a ParticipantProfile field on a MoveDescriptor
#endif
    return sum;
}

std::uint32_t display_slot_reads(std::uint8_t* rdram, std::uint32_t k) {
    namespace shell = tvn2::frontend::shell;
    namespace ds = tvn2::frontend::shell::slot;
    const tvn2::RecordAt<shell::DisplaySlot> r = shell::display_slot(rdram, k);
    std::uint32_t sum = tvn2::lhu(rdram, r + ds::shown) + tvn2::lw(rdram, r + ds::draw_state);
    sum += tvn2::lbu(rdram, r + ds::parts[3]) + tvn2::lhu(rdram, r + tvn2::subovl_a::display::rec::record_id);
    tvn2::sh(rdram, r + shell::packed::slot_values[7], 1);
#if defined(CASE_DISPLAY_BARE_OFFSET)
    sum += tvn2::lhu(rdram, shell::display_slot(rdram, k) + 0x264); // an offset that is no field
#elif defined(CASE_DISPLAY_WRONG_WIDTH)
    sum += tvn2::lw(rdram, r + ds::shown);                           // a two-byte field read as four
#elif defined(CASE_DISPLAY_ALIAS_WRONG_WIDTH)
    tvn2::sb(rdram, r + tvn2::subovl_a::display::rec::record_id, 0); // an alias keeps its field's width
#elif defined(CASE_SLOT_FIELD_ON_DISPLAY)
    sum += tvn2::lbu(rdram, r + sf::hold_bits);              // an ActorSlot field on a DisplaySlot
#elif defined(CASE_DISPLAY_FIELD_ON_SLOT)
    sum += tvn2::lhu(rdram, play::actor_slot(k) + ds::shown);           // a DisplaySlot field on an ActorSlot
#elif defined(CASE_DISPLAY_FIELD_ON_WORD)
    sum += tvn2::lw(rdram, tvn2::lw(rdram, shell::slots_word) + ds::draw_state); // a word is no view
#elif defined(CASE_DISPLAY_VIEW_AS_WORD)
    const std::uint32_t address = r;            // a view gives its address only through address()
    sum += address;
#endif
    return sum;
}
