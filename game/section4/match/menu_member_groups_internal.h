// What the slot fills, the availability tests and the member group screens share about the
// MemberGroupTable.
#pragma once

#include <cstdint>

namespace tvn2::menu::detail {

inline constexpr std::uint32_t member_groups = 17u;     // groups 0-16
inline constexpr std::uint32_t member_group_items = 8u; // items a group holds at most
// The group screens' mode in which members are exchanged between a group and the set-up.
inline constexpr std::int32_t exchange_mode = 0x82;

// The items of group g up to the 8 a group holds (a count restored from the save may say more);
// 0 for g > 16.
std::uint32_t group_size(const std::uint8_t* rdram, std::uint32_t g);

} // namespace tvn2::menu::detail
