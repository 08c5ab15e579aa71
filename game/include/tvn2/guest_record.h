// Typed views of guest records. A record's header names each of its fields once, as a
// `Field<Record, Width>` (its offset, with the width in bytes), and the routines that reach such
// a record hold a `RecordAt<Record>`: the guest address of one record of that type. Adding a
// field of that record to the view gives a `FieldAt<Width>`, which only the accessors of that
// width take, so
//
//   lbu(rdram, slot + sf::carrying)   compiles when `carrying` is a one-byte ActorSlot field;
//   lh(rdram, slot + sf::carrying)    does not (the width is the field's);
//   lbu(rdram, slot + 0x72)           does not (a bare offset is no field);
//   lbu(rdram, other + sf::carrying)  does not when `other` views another record type.
//
//   lbu(rdram, addr + sf::carrying)   does not when `addr` is a plain word (a field is no number).
//
// A view is made from a guest address only by naming its record (`RecordAt<ActorSlot>{addr}`), or
// by a record's own function (`actor_slot(k)`), and gives its address back only through
// `address()`, for a word stored in guest memory or a register; a guest call takes the view itself
// as its argument word (`ArgWord`, guest_abi.h).
#pragma once

#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"

#include <cstdint>

namespace tvn2 {

// One field of `Record`: its offset from the record's start and its width in bytes.
template <class Record, unsigned Width> struct Field {
    static_assert(Width == 1 || Width == 2 || Width == 4 || Width == 8, "a field is 1, 2, 4 or 8 bytes");
    std::uint32_t offset;
};

// A field of `Record` that is a run of entries of one width from `offset` (a table of bytes, of
// halfwords): `entries[i]` is entry i, a field of its own. The index wraps like a guest address.
template <class Record, unsigned Width> struct FieldArray {
    std::uint32_t offset;
    constexpr Field<Record, Width> operator[](std::uint32_t i) const { return {offset + Width * i}; }
};

// The guest address of a field of known width, as a view plus one of its fields gives it.
// `address()` gives it as a plain word, for a call that takes the field's address (a point, a
// table the callee fills).
template <unsigned Width> struct FieldAt {
    std::uint32_t addr;
    constexpr std::uint32_t address() const { return addr; }
};

// A record of type `Inner` held inside each `Outer` at a fixed offset: a view of the outer record
// plus it gives a view of the inner one.
template <class Outer, class Inner> struct Nested { std::uint32_t offset; };

// A field of the inner record as a field of the outer one (`slot_field::animation_record +
// animation_field::length` is the length byte of the slot's AnimationRecord).
template <class Outer, class Inner, unsigned Width>
constexpr Field<Outer, Width> operator+(Nested<Outer, Inner> n, Field<Inner, Width> f) {
    return {n.offset + f.offset};
}

// The guest address of one record of type `Record`.
template <class Record> class RecordAt {
public:
    constexpr explicit RecordAt(std::uint32_t addr) : addr_(addr) {}

    constexpr std::uint32_t address() const { return addr_; }

    template <unsigned Width> constexpr FieldAt<Width> operator+(Field<Record, Width> f) const {
        return {addr_ + f.offset};
    }
    // The first entry of a table field: where the table starts.
    template <unsigned Width> constexpr FieldAt<Width> operator+(FieldArray<Record, Width> f) const {
        return {addr_ + f.offset};
    }
    template <class Inner> constexpr RecordAt<Inner> operator+(Nested<Record, Inner> n) const {
        return RecordAt<Inner>{addr_ + n.offset};
    }

    friend constexpr bool operator==(RecordAt a, RecordAt b) { return a.addr_ == b.addr_; }

private:
    std::uint32_t addr_;
};

// --- Accessors by width -------------------------------------------------------------------------

inline std::uint32_t lw(const std::uint8_t* rdram, FieldAt<4> f) {
    return lw(rdram, f.addr);
}
inline void sw(std::uint8_t* rdram, FieldAt<4> f, std::uint32_t v) {
    sw(rdram, f.addr, v);
}
inline float lwf(const std::uint8_t* rdram, FieldAt<4> f) {
    return lwf(rdram, f.addr);
}
inline void swf(std::uint8_t* rdram, FieldAt<4> f, float v) {
    swf(rdram, f.addr, v);
}
inline double ldf(const std::uint8_t* rdram, FieldAt<8> f) {
    return ldf(rdram, f.addr);
}
inline void sdf(std::uint8_t* rdram, FieldAt<8> f, double v) {
    sdf(rdram, f.addr, v);
}
inline std::uint16_t lhu(const std::uint8_t* rdram, FieldAt<2> f) {
    return lhu(rdram, f.addr);
}
inline std::int16_t lh(const std::uint8_t* rdram, FieldAt<2> f) {
    return lh(rdram, f.addr);
}
inline void sh(std::uint8_t* rdram, FieldAt<2> f, std::uint16_t v) {
    sh(rdram, f.addr, v);
}
inline std::uint8_t lbu(const std::uint8_t* rdram, FieldAt<1> f) {
    return lbu(rdram, f.addr);
}
inline void sb(std::uint8_t* rdram, FieldAt<1> f, std::uint8_t v) {
    sb(rdram, f.addr, v);
}

} // namespace tvn2
