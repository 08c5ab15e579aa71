// Helpers shared by the arena builder and the arena's fixed-part routines: the variant of an
// arena code, part-list builds and releases with their result words, node turns and visibility,
// and the dressing of the variant nodes, which the builder and the rebuild share so that both
// give the same scene for the same variant.
#pragma once

#include "tvn2/arena.h"

#include "guestos/guest_context.h"

#include <cstdint>
#include <utility>

namespace tvn2::arena_detail {

// code % 7, brought into 0..6 for a negative code.
std::uint32_t variant_of_code(std::int32_t code);
// The stored variant, brought into 0..6 the same way.
std::uint32_t current_variant(const std::uint8_t* rdram);

// Builds a part list and keeps its result word; v0 of the build.
std::uint32_t build_list(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t list, std::uint32_t result,
                         std::uint32_t models, std::uint32_t textures, std::uint32_t count);
// Releases a part list and clears its result word.
void release_list(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t list, std::uint32_t result,
                  std::uint32_t count);
// Local matrix of `node` = a turn about y by `degrees`.
void turn(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t node, float degrees);
void set_hidden(std::uint8_t* rdram, std::uint32_t node, bool hidden);
// Depth offset (+0x24) of the node's draw record, when it has one.
void set_depth(std::uint8_t* rdram, std::uint32_t node, float depth);

inline constexpr std::pair<std::uint32_t, std::uint32_t> corner_lists[] = {{corner_list_1, corner_result_1},
                                                                           {corner_list_2, corner_result_2},
                                                                           {corner_list_3, corner_result_3},
                                                                           {corner_list_4, corner_result_4}};

// The four corner lists of variant w.
void build_corner_lists(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t w);
// The extra parts of variant w, when it has them, bound to the root and the node after it; the
// sibling chain from the root to the middle node.
void dress_extra_parts(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t w);
// The middle part of variant w, bound to the middle node.
void dress_middle_part(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t w);
// The twenty corner nodes of variant w; `first_build` also registers and links the two list
// nodes of each corner.
void dress_corner_nodes(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t w, bool first_build);

} // namespace tvn2::arena_detail
