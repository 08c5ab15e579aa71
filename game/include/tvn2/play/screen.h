// Fixed guest addresses of the 3D play mode's screen: HUD elements and their quad layout, the
// commentary panels and their script pointer, the captions (message ribbon, counts, match clock,
// result and timed calls), the screen fade, the pause screen and the participant name panel.
// Everything is drawn in a 2D layer of 480 x 240 units; a node is hidden by bit 7 of its word +0.
//
// Index: HudElement and QuadStyle; layers; commentary; captions; fades; pause screen; name panel;
// overlay constants; routines reached through the function lookup.
#pragma once

#include "tvn2/models.h"
#include "tvn2/play/match_words.h"

#include <cstdint>

namespace tvn2::play {

// --- HudElement (52 bytes) and QuadStyle (24 bytes) --------------------------------------------
// A HudElement is a ModelPart holding one textured quad; the HUD's words for the part's fields.
namespace hud_element {
inline constexpr std::uint32_t prepared = model_part::active;             // u8 1 after preparation
inline constexpr std::uint32_t lists = model_part::triangle_count;        // u8 2: the quad's two triangles
inline constexpr std::uint32_t vertex_count = model_part::vertex_count;   // u8 4
inline constexpr std::uint32_t width = model_part::width;                 // s16 texels
inline constexpr std::uint32_t height = model_part::height;               // s16 texels
inline constexpr std::uint32_t vertices = model_part::vertices;           // u32 four 16-byte vertices
inline constexpr std::uint32_t material_list = model_part::setup_list;    // u32 the list a layer draws
inline constexpr std::uint32_t geometry_list = model_part::triangle_list; // u32
inline constexpr std::uint32_t image = model_part::image;                 // u32 texel block
inline constexpr std::uint32_t palette = model_part::palette;             // u32 16 RGBA5551 colours
inline constexpr std::uint32_t size = model_part::size;
} // namespace hud_element

namespace quad_style {
inline constexpr std::uint32_t x = 0x00;        // s16 anchor point
inline constexpr std::uint32_t y = 0x02;        // s16
inline constexpr std::uint32_t anchor_x = 0x04; // f32 fraction of the width left of x
inline constexpr std::uint32_t anchor_y = 0x08; // f32 fraction of the height above y
inline constexpr std::uint32_t scale_x = 0x0C;  // f32
inline constexpr std::uint32_t scale_y = 0x10;  // f32
inline constexpr std::uint32_t colour = 0x14;   // u8 red, green, blue, alpha
inline constexpr std::uint32_t size = 24;
} // namespace quad_style

// Paired text record: four words, layer A, element A, layer B, element B.
namespace paired_text {
inline constexpr std::uint32_t layer_a = 0x0;
inline constexpr std::uint32_t element_a = 0x4;
inline constexpr std::uint32_t layer_b = 0x8;
inline constexpr std::uint32_t element_b = 0xC;
} // namespace paired_text

// A layer (SceneNode) keeps its list pointer at +0x10 and its draw node at +0x14.
inline constexpr std::uint32_t layer_list = 0x10;
inline constexpr std::uint32_t layer_node = 0x14;
inline constexpr std::uint32_t layer_view_flag = 0x19; // u8
inline constexpr std::uint32_t layer_matrix = 0x9C;
inline constexpr std::uint32_t layer_size = 220;
inline constexpr std::uint32_t node_hidden = 0x80u;

// --- Commentary panels -------------------------------------------------------------------------
inline constexpr std::uint32_t commentary_layers = 0x8015D2B0u;   // SceneNode x4, 220 apart
inline constexpr std::uint32_t commentary_elements = 0x8015D620u; // HudElement x4
inline constexpr std::uint32_t commentary_panels = 0x8015D6F0u;   // CommentaryPanel x4, 36 apart
inline constexpr std::uint32_t commentary_panel_size = 36;
inline constexpr std::uint32_t commentary_pointer = 0x8015D780u; // u32 script word being played, 0 none
inline constexpr std::uint32_t commentary_offset = 0x8015D784u;  // s16 picture offset

namespace commentary_panel {
inline constexpr std::uint32_t last_move = 0x00;    // u32
inline constexpr std::uint32_t picture = 0x04;      // s16
inline constexpr std::uint32_t frames_left = 0x06;  // u8
inline constexpr std::uint32_t target_alpha = 0x07; // u8
inline constexpr std::uint32_t target_x = 0x08;     // s16
inline constexpr std::uint32_t target_y = 0x0A;     // s16
inline constexpr std::uint32_t alpha = 0x0C;        // f32
inline constexpr std::uint32_t x = 0x10;            // f32
inline constexpr std::uint32_t y = 0x14;            // f32
inline constexpr std::uint32_t scale_x = 0x18;      // f32
inline constexpr std::uint32_t scale_y = 0x1C;      // f32
inline constexpr std::uint32_t colour = 0x20;       // u8 x3
} // namespace commentary_panel

// --- Captions ---------------------------------------------------------------------------------
inline constexpr std::uint32_t message_display_flag = 0x8016C016u; // s16
inline constexpr std::uint32_t match_decided_flag = 0x8016C010u;   // s16
inline constexpr std::uint32_t pause_lock_flag = 0x8016C014u;      // s16
inline constexpr std::uint32_t hud_shown_flag = 0x8016C018u;       // s16

namespace ribbon {
inline constexpr std::uint32_t node = 0x80159B10u;
inline constexpr std::uint32_t buffers = 0x80159BEC; // u32 x3
inline constexpr std::uint32_t sprites = 0x80159BF8; // 8 bytes per picture index
inline constexpr std::uint32_t buffer_index = 0x80159C88u;
inline constexpr std::uint32_t slid_out = 0x80159C8Au;      // s16 0x80 once slid out
inline constexpr std::uint32_t frames_left = 0x80159C8Cu;   // s8
inline constexpr std::uint32_t position = 0x80159C8Du;      // s8
inline constexpr std::uint32_t slide = 0x80159C8Eu;         // s16 0-128
inline constexpr std::uint32_t y = 0x80159C90u;             // s16 80 or 111
inline constexpr std::uint32_t message = 0x80159C92u;       // s8
inline constexpr std::uint32_t picture = 0x80159C93u;       // s8
inline constexpr std::uint32_t picture_lists = 0x80151F7Cu; // word per id: s16 entries
inline constexpr std::uint32_t time_lists = 0x80151FE8u;    // word per id: u8 frames per entry
} // namespace ribbon

inline constexpr std::uint32_t count_value = 0x8015B7D2u;      // s16 value of the last message 9
inline constexpr std::uint32_t count_commented = 0x8015B7D4u;  // s16 value last turned into commentary
inline constexpr std::uint32_t count_commentary = 0x8015B7D0u; // s16
inline constexpr std::uint32_t script_time_up = 0x801517A0u;
inline constexpr std::uint32_t script_count_value = 0x801517F4u;
inline constexpr std::uint32_t script_count_limit = 0x8015183Cu;
inline constexpr std::uint32_t script_words = 0x80151BD4u;      // eight script addresses
inline constexpr std::uint32_t count_limit_table = 0x8015201Cu; // s8 by the byte 0x8009FDC4

namespace count123 {
inline constexpr std::uint32_t layer_a = 0x8015A148u;
inline constexpr std::uint32_t layer_b = 0x8015A228u;
inline constexpr std::uint32_t elements_a = 0x8015A2D4u; // + 52n
inline constexpr std::uint32_t elements_b = 0x8015A374u;
inline constexpr std::uint32_t shown = 0x8015A444u;  // s16
inline constexpr std::uint32_t frame = 0x8015A446u;  // s16
inline constexpr std::uint32_t sounds = 0x80152032u; // s16 + 2n
} // namespace count123

namespace numbered {
inline constexpr std::uint32_t layers_a = 0x8015A448u; // + 220i
inline constexpr std::uint32_t layers_b = 0x8015A600u;
inline constexpr std::uint32_t elements_a = 0x8015A7C0u; // + 520i + 52d
inline constexpr std::uint32_t elements_b = 0x8015ABD0u;
inline constexpr std::uint32_t slot_stride = 520;
inline constexpr std::uint32_t digits = 0x8015AFE8u; // s16 + 2i
inline constexpr std::uint32_t slots = 0x8015AFE4u;  // s16 + 2i
inline constexpr std::uint32_t shown = 0x8015AFE2u;  // s16
inline constexpr std::uint32_t frame = 0x8015AFE0u;  // s16
inline constexpr std::uint32_t x_two = 0x80151C00u;  // u16 + 2i
inline constexpr std::uint32_t x_one = 0x80151C04u;  // u16
inline constexpr std::uint32_t sounds = 0x8015203Au; // s16 + 2n
} // namespace numbered

inline constexpr std::uint32_t result_kind = 0x8015AFECu;  // u16, 0xFFFF none
inline constexpr std::uint32_t result_timer = 0x8015AFEEu; // s16

namespace match_clock_display {
inline constexpr std::uint32_t nodes = 0x80159CA0u;   // + 220k, k = 0-4
inline constexpr std::uint32_t cache = 0x80159B08u;   // u8 + k
inline constexpr std::uint32_t sprites = 0x8015A0F0u; // + 8d
inline constexpr std::uint32_t x_table = 0x80151BF4u; // u16 + 2k
} // namespace match_clock_display

namespace timed_call {
inline constexpr std::uint32_t index = 0x80152030u; // u8 i
inline constexpr std::uint32_t second_index = 0x80152031u;
inline constexpr std::uint32_t ids = 0x80151CB0u;     // word + 4k: s8 list
inline constexpr std::uint32_t minutes = 0x80151E00u; // word + 4k
inline constexpr std::uint32_t seconds = 0x80151D94u; // word + 4k
inline constexpr std::uint32_t counts = 0x80151CF0u;  // u8 + k
inline constexpr std::uint32_t id = 0x8015B7CCu;      // s16
inline constexpr std::uint32_t frame = 0x8015B7CEu;   // s16
inline constexpr std::uint32_t layer_a = 0x8015AFF0u;
inline constexpr std::uint32_t layer_b = 0x8015B0D0u;
inline constexpr std::uint32_t elements_a = 0x8015B1B0u; // + 52 id
inline constexpr std::uint32_t elements_b = 0x8015B4C0u;
inline constexpr std::uint32_t sounds_first = 0x80151C48u;  // s16 + 2 id, frame 6
inline constexpr std::uint32_t sounds_second = 0x80151C68u; // s16 + 2 id, frame 78
} // namespace timed_call

inline constexpr std::uint32_t result_scripts = 0x80151B9Cu;      // seven words
inline constexpr std::uint32_t result_scripts_team = 0x80151BB8u; // under MatchRuleWord bit 0x400

// --- Main-segment words -------------------------------------------------------------------------

// --- Screen fade ----------------------------------------------------------------------------------
inline constexpr std::uint32_t fade_level = 0x8015D802u;     // s16 0-255
inline constexpr std::uint32_t fade_rectangle = 0x8015D808u; // drawing record, node at +0x14
inline constexpr std::uint32_t fade_rectangle_node = fade_rectangle + layer_node;

// --- Match HUD ----------------------------------------------------------------------------------------
namespace match_hud {
inline constexpr std::uint32_t count = 0x8015D788u;  // u16 participants of the HUD
inline constexpr std::uint32_t panels = 0x8015B7D8u; // HudPanelState, 12 bytes each
inline constexpr std::uint32_t panel_size = 12;
inline constexpr std::uint32_t styles = 0x8015BD18u; // u8 + i, 20 = none
inline constexpr std::uint32_t present_mask = 0x8015D786u;
inline constexpr std::uint32_t frame_counter = 0x80159B00u;  // u16
inline constexpr std::uint32_t panel_counter = 0x80159B04u;  // s32
inline constexpr std::uint32_t cached_points = 0x8015C868u;  // s8 + i
inline constexpr std::uint32_t pop_timers = 0x8015C86Cu;     // u8 + i
inline constexpr std::uint32_t cached_markers = 0x8015D2A8u; // s8 + i
inline constexpr std::uint32_t body_layers = 0x8015B808u;
inline constexpr std::uint32_t full_layers = 0x8015BD20u;
inline constexpr std::uint32_t points_layers = 0x8015C328u;
inline constexpr std::uint32_t meter_layers = 0x8015C988u;
inline constexpr std::uint32_t marker_layers = 0x8015CDC8u;
inline constexpr std::uint32_t bar_elements = 0x8015CCF8u;
// The full-meter frame's elements, prepared by the set-up inside the HUD records after the three
// full-meter images: boosted (image 973) and plain (image 975).
inline constexpr std::uint32_t full_elements = 0x8015C0A8u;
inline constexpr std::uint32_t plain_full_elements = 0x8015C178u;
inline constexpr std::uint32_t empty_elements = 0x8015C248u;
inline constexpr std::uint32_t points_elements = 0x8015C698u;
inline constexpr std::uint32_t marker_elements = 0x8015D1D8u;
inline constexpr std::uint32_t style_images = 0x8015BBA8u; // 8 bytes by style code, +4 palette
inline constexpr std::uint32_t panel_images = 0x8015BB78u; // 8 bytes by panel
inline constexpr std::uint32_t points_images_first = 0x8015C768u;
inline constexpr std::uint32_t points_images_other = 0x8015C7E8u;
inline constexpr std::uint32_t marker_images = 0x8015D130u;
inline constexpr std::uint32_t marker_images_right = 0x8015D180u;
inline constexpr std::uint32_t sign_layer = 0x8015C870u;
inline constexpr std::uint32_t bar_x = 0x80151EC0u;         // u16 by place
inline constexpr std::uint32_t bar_y = 0x80151EC8u;         // u16 by place
inline constexpr std::uint32_t bar_anchor = 0x80151ED0u;    // f32 by place
inline constexpr std::uint32_t blink_lengths = 0x80151EE8u; // u8 by timer / 60
inline constexpr std::uint32_t k_flash_w = 0x80154840u;
inline constexpr std::uint32_t k_c = 0x80154850u;
inline constexpr std::uint32_t k_d = 0x80154858u;
inline constexpr std::uint32_t k_a = 0x80154860u;
inline constexpr std::uint32_t k_b = 0x80154868u;
inline constexpr std::uint32_t k_flash_u = 0x80154870u;
inline constexpr std::uint32_t k_e = 0x80154878u;
inline constexpr std::uint32_t k_f = 0x80154880u;
inline constexpr std::uint32_t k_bar_scale_x = 0x80154888u; // per meter point
inline constexpr std::uint32_t k_bar_scale_y = 0x80154890u;
// The set-up's records and the overlay tables it reads.
inline constexpr std::uint32_t panel_elements = 0x8015BC48u; // + 52i, filled from the panel images
inline constexpr std::uint32_t extra_images = 0x8015BB98u;   // images 970 and 971
inline constexpr std::uint32_t full_images = 0x8015C090u;    // images 973, 975 and 977
inline constexpr std::uint32_t sign_images = 0x8015C318u;    // 2 records
inline constexpr std::uint32_t sign_element = 0x8015C950u;
inline constexpr std::uint32_t marker_image_records = 0x8015D138u;        // images 923 + k, k = 0-19
inline constexpr std::uint32_t timed_ids_a = 0x80151C08u;                 // s16 by timed-call window
inline constexpr std::uint32_t timed_ids_b = 0x80151C28u;                 // s16 by timed-call window
inline constexpr std::uint32_t sign_pictures = 0x80151E5Cu;               // {u16 picture, u16 palette}
inline constexpr std::uint32_t demonstration_sign_pictures = 0x80151E60u; // MatchRuleWord bit 0x8000
inline constexpr std::uint32_t points_x = 0x80151E64u;                    // u16 by place
inline constexpr std::uint32_t points_rule_points_x = 0x80151E6Cu;        // u16 by place, points rule
inline constexpr std::uint32_t style_palettes = 0x80151E78u;              // s16 by colour style
inline constexpr std::uint32_t panel_pictures_a = 0x80151EA0u;            // s8 by team
inline constexpr std::uint32_t panel_pictures_b = 0x80151EA8u;            // s8 by team
inline constexpr std::uint32_t panel_x = 0x80151EB0u;                     // u16 by place
inline constexpr std::uint32_t panel_y = 0x80151EB8u;                     // u16 by place
inline constexpr std::uint32_t counts_by_participants = 0x80152028u;      // u8 by participant count
inline constexpr std::uint32_t ribbon_sets = 0x8015202Cu;                 // u8 by OptionBytes +3
inline constexpr std::uint32_t clock_x = 0x80154838u;                     // f64 x of the match clock's digits
} // namespace match_hud

namespace hud_panel {
inline constexpr std::uint32_t flags = 0x0;  // u8: bits 0-1 place, 0x40 rose, 0x80 fell
inline constexpr std::uint32_t effect = 0x1; // u8 full-meter effect counter
inline constexpr std::uint32_t number = 0x2; // u8 number animation counter
inline constexpr std::uint32_t flash = 0x3;  // u8
inline constexpr std::uint32_t meter = 0x4;  // s16 0-100
inline constexpr std::uint32_t timer = 0x6;  // s16
inline constexpr std::uint32_t x = 0x8;      // s16
inline constexpr std::uint32_t y = 0xA;      // s16
} // namespace hud_panel

// --- Pause screen ----------------------------------------------------------------------------------
namespace pause {
inline constexpr std::uint32_t view = 0x80158750u;         // SceneNode, +0x10 list, +0x14 draw node
inline constexpr std::uint32_t view_product = 0x801587ECu; // the view's matrix (+0x9C)
inline constexpr std::uint32_t list_buffers = 0x8015882Cu; // u32 x3, 4096 bytes each
inline constexpr std::uint32_t list_bytes = 4096;
inline constexpr std::uint32_t buffer_index = 0x801516B0u; // s8 0-2
inline constexpr std::uint32_t close_switch = 0x801516B1u; // s8, ROM data
inline constexpr std::uint32_t saved_volume = 0x801516B2u; // s8
inline constexpr std::uint32_t pictures = 0x80158848u;     // u32 x41, assets 1300-1340
inline constexpr std::uint32_t first_picture = 1300;
inline constexpr std::uint32_t picture_count = 41;
inline constexpr std::uint32_t picture_x = 0x801515F0u;       // u16 by id - 1300
inline constexpr std::uint32_t picture_y = 0x8015163Cu;       // u16 by id - 1300
inline constexpr std::uint32_t highlights = 0x80151688u;      // s16 by entry
inline constexpr std::uint32_t cursor_pictures = 0x80151694u; // s16 by entry
inline constexpr std::uint32_t panel_table = 0x801516A0u;     // s8 T by step n
inline constexpr std::uint32_t panel_step = 0x801516A7u;      // s8 n, 0-6
inline constexpr std::uint32_t confirmation = 0x80158838u;    // s16 0 none, 1 yes, 2 no
inline constexpr std::uint32_t cursor = 0x8015883Au;          // s16 entry 0-5
inline constexpr std::uint32_t locks = 0x8015883Cu;           // u8 x6, 0xFF locked
inline constexpr std::uint32_t pad = 0x80158846u;             // s16 pausing pad 0-3
inline constexpr std::uint32_t sound_toggle = 0x800A4052u;    // OptionBytes +2
inline constexpr std::uint32_t third_toggle = 0x800A4054u;    // OptionBytes +4
} // namespace pause

// --- Participant name panel -------------------------------------------------------------------------
namespace name_panel {
inline constexpr std::uint32_t view = 0x801588F0u;
inline constexpr std::uint32_t buffers = 0x801589D0u; // two of 2048 bytes
inline constexpr std::uint32_t buffer_bytes = 2048;
inline constexpr std::uint32_t buffer_index = 0x8015179Au; // u8 0-1
inline constexpr std::uint32_t half_width = 0x80151798u;   // s16 H, 0-239
inline constexpr std::uint32_t picture = 0x801599D4u;      // PictureSlot
inline constexpr std::uint32_t cleared_word = 0x801599D0u; // u16 cleared at set-up
inline constexpr std::uint32_t slot = 0x801599E0u;         // s16 -1 none, 4 exchanging, 5 top
inline constexpr std::uint32_t keep_alive = 0x801599E2u;   // s16
inline constexpr std::uint32_t palettes = 0x80151780u;     // u32 by palette index
inline constexpr std::uint32_t centring = 0x80154800u;     // f64
} // namespace name_panel

namespace picture_slot {
inline constexpr std::uint32_t palette = 0x0;  // s16, -1 draws nothing
inline constexpr std::uint32_t centring = 0x2; // s16 m
inline constexpr std::uint32_t x = 0x4;        // s16 centre x
inline constexpr std::uint32_t y = 0x6;        // s16 top y
inline constexpr std::uint32_t handle = 0x8;   // u32 image handle, 0 none
} // namespace picture_slot

// --- Overlay constants (doubles of the overlay's data) --------------------------------------------
inline constexpr std::uint32_t quad_far_edge = 0x80154810u;  // K
inline constexpr std::uint32_t panel_scale_x = 0x80154818u;  // K3
inline constexpr std::uint32_t panel_scale_y = 0x80154820u;  // K4
inline constexpr std::uint32_t count_scale = 0x80154828u;    // K2
inline constexpr std::uint32_t channel_shifts = 0x80152018u; // u8 x3

// --- Routines reached through the function lookup ----------------------------------------------
inline constexpr std::uint32_t replay_event_routine = 0x80142BA0u; // v0 non-zero while a replay runs
inline constexpr std::uint32_t sound_pan_routine = 0x80024180u;    // a0 handle, a1 pan
inline constexpr std::uint32_t banner_sound_routine = 0x80016C88u; // a0 id
inline constexpr std::uint32_t participant_id_routine = 0x800140CCu;
inline constexpr std::uint32_t pair_rule_routine = 0x80149450u; // v0 0 while the slot is excluded

} // namespace tvn2::play
