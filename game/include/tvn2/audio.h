// Fixed guest addresses and record layouts of the game's audio side: the audio heap and list
// links, the sample DMA cache, the synthesizer with its voices and effect unit, the audio
// manager and its thread, and the audio library's standard synthesizer.
//
// Index: heap and links; sample DMA cache; synthesizer; effect unit and filters; audio manager;
// standard synthesizer; host-side limits.
#pragma once

#include "tvn2/main_segment.h"

#include <cstdint>

namespace tvn2::audio {

// --- Heap and links -----------------------------------------------------------------------------
inline constexpr std::uint32_t audio_heap = 0x8008E130u; // AudioHeap, 16 bytes
namespace heap {
inline constexpr std::uint32_t start = 0x0u;
inline constexpr std::uint32_t current = 0x4u;
inline constexpr std::uint32_t length = 0x8u;
inline constexpr std::uint32_t count = 0xCu;
} // namespace heap
namespace link { // AudioLink, 8 bytes
inline constexpr std::uint32_t next = 0x0u;
inline constexpr std::uint32_t prev = 0x4u;
} // namespace link

// --- Sample DMA cache ---------------------------------------------------------------------------
inline constexpr std::uint32_t dma_in_use_head = 0x8008DF20u;
inline constexpr std::uint32_t dma_free_head = 0x8008DF24u;
inline constexpr std::uint32_t dma_records = 0x8008DF28u;
inline constexpr std::uint32_t dma_messages = 0x8008DF2Cu;
inline constexpr std::uint32_t dma_message_buffer = 0x8008DF30u;
inline constexpr std::uint32_t dma_buffer_size = 0x8008DF34u;
inline constexpr std::uint32_t dma_read_count = 0x8008DF38u;
inline constexpr std::uint32_t dma_queue = 0x8008DF40u;
inline constexpr std::uint32_t dma_cart_handle = 0x8008DF58u;
// The audio start keeps the handle of tagged sample reads in the word at the top of the main stack.
inline constexpr std::uint32_t tagged_handle = tvn2::main_stack_top; // 0: tagged reads use the cartridge handle
inline constexpr std::uint32_t audio_flags = 0x800A35B4u;            // bit 0: sample data resident
inline constexpr std::uint32_t tagged_rom_base = 0x140000u;
namespace dma_buffer { // SampleDmaBuffer, 20 bytes
inline constexpr std::uint32_t prev = 0x00u;
inline constexpr std::uint32_t next = 0x04u;
inline constexpr std::uint32_t frames = 0x08u;
inline constexpr std::uint32_t start = 0x0Cu;
inline constexpr std::uint32_t buffer = 0x10u;
inline constexpr std::uint32_t size = 20u;
} // namespace dma_buffer
inline constexpr std::uint32_t dma_new_routine = 0x800277E4u;
inline constexpr std::uint32_t sample_dma_routine = 0x800277F0u;

// --- Synthesizer --------------------------------------------------------------------------------
inline constexpr std::uint32_t installed_synth = 0x80048300u;
inline constexpr std::uint32_t synth_driver_word = 0x80048304u;
inline constexpr std::uint32_t reverb_driver_word = 0x800A44E0u;
inline constexpr std::uint32_t synth_record = 0x800A3FD0u;
inline constexpr std::uint32_t equal_power_table = 0x800481F0u; // 128 s16
inline constexpr std::uint32_t preset_count_word = 0x80048010u;
inline constexpr std::uint32_t preset_table = 0x80048014u;
inline constexpr std::uint32_t startup_preset = 0x80047E88u;
inline constexpr std::uint32_t update_jump_table = 0x8004ADB0u; // never read: a switch stands for it
inline constexpr std::uint32_t dry_and_reverb_routine = 0x80029970u;
inline constexpr std::uint32_t dry_only_routine = 0x800280E0u;
inline constexpr std::uint32_t reverb_parameter_routine = 0x8002F0F8u;
inline constexpr std::uint32_t shared_sections = 0x800A44F0u;
inline constexpr std::uint32_t shared_delay_line = 0x800A44F4u;
inline constexpr std::uint32_t shared_resampler = 0x800A44F8u;
inline constexpr std::uint32_t shared_resampler_state = 0x800A44FCu;
inline constexpr std::uint32_t shared_low_pass = 0x800A4500u;
inline constexpr std::uint32_t shared_low_pass_state = 0x800A4504u;
// Doubles of the initialised data.
inline constexpr std::uint32_t d_depth_divisor = 0x8004AD70u;   // D1
inline constexpr std::uint32_t d_negative_length = 0x8004AD78u; // D2
inline constexpr std::uint32_t d_usec_divisor = 0x8004AE80u;    // D3
inline constexpr std::uint32_t d_usec_offset = 0x8004AE88u;     // D4
inline constexpr std::uint32_t d_client_divisor = 0x8004AE70u;  // D5
inline constexpr std::uint32_t d_client_offset = 0x8004AE78u;   // D6
inline constexpr std::uint32_t d_rate_one = 0x8004ADF8u;        // D7
inline constexpr std::uint32_t d_rate_scale = 0x8004AE00u;      // D8
inline constexpr std::uint32_t d_rate_low_scale = 0x8004AE08u;  // D9
inline constexpr std::uint32_t d_rate_low_bias = 0x8004AE10u;   // D10
inline constexpr std::uint32_t d_pitch_limit = 0x8004AE20u;
inline constexpr std::uint32_t d_chorus_one = 0x8004AE60u; // D11
// EffectPresetTables: the parameter lists the standard constructor picks by the SynthConfig's
// effect kind (kind 6 takes the configuration's own preset, any other kind the last list).
namespace effect_presets {
inline constexpr std::uint32_t kind_1 = 0x80048380u; // 104 bytes
inline constexpr std::uint32_t kind_2 = 0x800483E8u; // 136 bytes
inline constexpr std::uint32_t kind_3 = 0x80048498u; // 40 bytes
inline constexpr std::uint32_t kind_4 = 0x800484C0u; // 40 bytes
inline constexpr std::uint32_t kind_5 = 0x80048470u; // 40 bytes
inline constexpr std::uint32_t other = 0x800484E8u;
} // namespace effect_presets
// The lists the second set-up (which nothing calls) picks by the same kinds, and the doubles of
// its chorus values.
namespace second_presets {
inline constexpr std::uint32_t kind_1 = 0x80048060u;
inline constexpr std::uint32_t kind_2 = 0x800480C8u;
inline constexpr std::uint32_t kind_3 = 0x80048178u;
inline constexpr std::uint32_t kind_4 = 0x800481A0u;
inline constexpr std::uint32_t kind_5 = 0x80048150u;
inline constexpr std::uint32_t other = 0x800481C8u;
} // namespace second_presets
inline constexpr std::uint32_t d_second_depth_divisor = 0x8004AD98u;
inline constexpr std::uint32_t d_second_negative_length = 0x8004ADA0u;
// The doubles of the depth that a delay section's value change converts.
inline constexpr std::uint32_t d_change_depth_divisor = 0x8004AE50u;
inline constexpr std::uint32_t d_change_negative_length = 0x8004AE58u;

inline constexpr std::int32_t samples_per_step = 184;
inline constexpr std::int32_t stolen_voice_offset = 552;
inline constexpr std::int32_t steal_ramp = 368;

namespace driver { // SynthDriver
inline constexpr std::uint32_t clients = 0x00u;
inline constexpr std::uint32_t free_voices = 0x04u;
inline constexpr std::uint32_t used_voices = 0x0Cu;
inline constexpr std::uint32_t released_voices = 0x14u;
inline constexpr std::uint32_t param_time = 0x1Cu;
inline constexpr std::uint32_t current_time = 0x20u;
inline constexpr std::uint32_t dma_new = 0x24u;
inline constexpr std::uint32_t heap = 0x28u;
inline constexpr std::uint32_t free_params = 0x2Cu;
inline constexpr std::uint32_t output = 0x30u;
inline constexpr std::uint32_t main_bus = 0x34u;
inline constexpr std::uint32_t voice_count = 0x38u;
inline constexpr std::uint32_t rate = 0x40u;
inline constexpr std::uint32_t step_samples = 0x44u;
inline constexpr std::uint32_t step_output = 0x48u;
inline constexpr std::uint32_t one = 0x4Cu;
} // namespace driver
namespace bus {                                  // main bus record, 68 bytes
inline constexpr std::uint32_t count = 0x14u;    // s32 sources
inline constexpr std::uint32_t capacity = 0x18u; // s32 most sources
inline constexpr std::uint32_t sources = 0x1Cu;  // u32 array of source addresses
inline constexpr std::uint32_t effect = 0x20u;   // u32 the reverb EffectUnit
inline constexpr std::uint32_t effect_slot0 = 0x24u;
inline constexpr std::uint32_t size = 68u;
} // namespace bus
inline constexpr std::uint32_t output_record_size = 20u;
inline constexpr std::uint32_t output_routine = 0x04u;
namespace pv { // PhysicalVoice, 140 bytes
inline constexpr std::uint32_t owner = 0x08u;
inline constexpr std::uint32_t decoder_state = 0x0Cu;
inline constexpr std::uint32_t loop_state = 0x10u;
inline constexpr std::uint32_t loop_start = 0x14u;
inline constexpr std::uint32_t loop_end = 0x18u;
inline constexpr std::uint32_t loop_count = 0x1Cu;
inline constexpr std::uint32_t wave = 0x20u;
inline constexpr std::uint32_t book_size = 0x24u;
inline constexpr std::uint32_t dma_routine = 0x28u;
inline constexpr std::uint32_t dma_state = 0x2Cu;
inline constexpr std::uint32_t position = 0x30u;
inline constexpr std::uint32_t in_frame = 0x34u;
inline constexpr std::uint32_t decoder_first = 0x38u;
inline constexpr std::uint32_t next_byte = 0x3Cu;
inline constexpr std::uint32_t resampler_state = 0x40u;
inline constexpr std::uint32_t pitch = 0x44u;
inline constexpr std::uint32_t unity = 0x48u;
inline constexpr std::uint32_t fraction = 0x4Cu;
inline constexpr std::uint32_t resampler_first = 0x50u;
inline constexpr std::uint32_t mixer_state = 0x54u;
inline constexpr std::uint32_t pan = 0x58u;
inline constexpr std::uint32_t volume = 0x5Au;
inline constexpr std::uint32_t left = 0x5Cu;
inline constexpr std::uint32_t right = 0x5Eu;
inline constexpr std::uint32_t dry = 0x60u;
inline constexpr std::uint32_t wet = 0x62u;
inline constexpr std::uint32_t left_rate_low = 0x64u;
inline constexpr std::uint32_t left_rate_high = 0x66u;
inline constexpr std::uint32_t left_target = 0x68u;
inline constexpr std::uint32_t right_rate_low = 0x6Au;
inline constexpr std::uint32_t right_rate_high = 0x6Cu;
inline constexpr std::uint32_t right_target = 0x6Eu;
inline constexpr std::uint32_t segment_samples = 0x70u;
inline constexpr std::uint32_t segment_length = 0x74u;
inline constexpr std::uint32_t envelope_first = 0x78u;
inline constexpr std::uint32_t first_pending = 0x7Cu;
inline constexpr std::uint32_t last_pending = 0x80u;
inline constexpr std::uint32_t running = 0x84u;
inline constexpr std::uint32_t offset = 0x88u;
inline constexpr std::uint32_t size = 140u;
} // namespace pv
namespace sv { // SynthVoice, 28 bytes
inline constexpr std::uint32_t physical = 0x08u;
inline constexpr std::uint32_t wave = 0x0Cu;
inline constexpr std::uint32_t state = 0x14u;
inline constexpr std::uint32_t priority = 0x16u;
inline constexpr std::uint32_t effect_bus = 0x18u;
inline constexpr std::uint32_t unity = 0x1Au;
} // namespace sv
namespace vc { // VoiceConfig
inline constexpr std::uint32_t priority = 0x00u;
inline constexpr std::uint32_t effect_bus = 0x02u;
inline constexpr std::uint32_t unity = 0x04u;
} // namespace vc
namespace param { // SynthParam, 28 bytes
inline constexpr std::uint32_t next = 0x00u;
inline constexpr std::uint32_t time = 0x04u;
inline constexpr std::uint32_t type = 0x08u;
inline constexpr std::uint32_t unity = 0x0Au;
inline constexpr std::uint32_t data = 0x0Cu;
inline constexpr std::uint32_t data2 = 0x10u;
inline constexpr std::uint32_t volume = 0x10u;
inline constexpr std::uint32_t pan = 0x12u;
inline constexpr std::uint32_t amount = 0x13u;
inline constexpr std::uint32_t attack = 0x14u;
inline constexpr std::uint32_t wave = 0x18u;
inline constexpr std::uint32_t size = 28u;
} // namespace param
namespace client { // SynthClient
inline constexpr std::uint32_t next = 0x00u;
inline constexpr std::uint32_t owner = 0x04u;
inline constexpr std::uint32_t callback = 0x08u;
inline constexpr std::uint32_t next_time = 0x10u;
} // namespace client
namespace wave {                             // wave table of a sound bank
inline constexpr std::uint32_t base = 0x00u; // ROM offset; top byte 0xFF keeps it
inline constexpr std::uint32_t length = 0x04u;
inline constexpr std::uint32_t type = 0x08u;      // u8: 0 compressed, 1 raw 16-bit
inline constexpr std::uint32_t relocated = 0x09u; // u8
inline constexpr std::uint32_t loop = 0x0Cu;
inline constexpr std::uint32_t book = 0x10u;
inline constexpr std::uint32_t sample = base; // as the sound driver's bank registration reads it
} // namespace wave
namespace wave_loop {
inline constexpr std::uint32_t start = 0x00u;
inline constexpr std::uint32_t end = 0x04u;
inline constexpr std::uint32_t count = 0x08u;
inline constexpr std::uint32_t state = 0x0Cu;
} // namespace wave_loop
namespace book {
inline constexpr std::uint32_t order = 0x00u;
inline constexpr std::uint32_t predictors = 0x04u;
inline constexpr std::uint32_t coefficients = 0x08u;
// The audio microcode holds at most this many bytes of a book (order x predictors x 16).
inline constexpr std::uint32_t max_bytes = 256u;
inline constexpr bool fits(std::uint32_t order, std::uint32_t predictors) {
    return order <= max_bytes && predictors <= max_bytes && order * predictors * 16u <= max_bytes;
}
} // namespace book
namespace synth_config { // SynthConfig, 36 bytes
inline constexpr std::uint32_t voices_a = 0x00u;
inline constexpr std::uint32_t voices = 0x04u;
inline constexpr std::uint32_t params = 0x08u;
inline constexpr std::uint32_t dma_new = 0x10u;
inline constexpr std::uint32_t heap = 0x14u;
inline constexpr std::uint32_t rate = 0x18u;
inline constexpr std::uint32_t effect_type = 0x1Cu; // u8
inline constexpr std::uint32_t preset = 0x20u;
inline constexpr std::uint32_t size = 36u;
} // namespace synth_config

// Update types of SynthParam +0x08.
enum UpdateType : std::int32_t {
    update_free_voice = 0,
    update_reset = 4,
    update_wave = 5,
    update_pitch = 7,
    update_unity = 8,
    update_run = 9,
    update_volume = 11,
    update_pan = 12,
    update_start_explicit = 13,
    update_start = 14,
    update_stop = 15,
    update_effect = 16,
};

// --- Effect unit and filters --------------------------------------------------------------------
namespace filter { // AudioFilter, 20 bytes
inline constexpr std::uint32_t source = 0x00u;
inline constexpr std::uint32_t pull = 0x04u;
inline constexpr std::uint32_t parameter = 0x08u;
inline constexpr std::uint32_t input = 0x0Cu;
inline constexpr std::uint32_t output = 0x0Eu;
inline constexpr std::uint32_t kind = 0x10u;
} // namespace filter
namespace fx { // EffectUnit, 44 bytes
inline constexpr std::uint32_t base = 0x14u;
inline constexpr std::uint32_t write = 0x18u;
inline constexpr std::uint32_t length = 0x1Cu;
inline constexpr std::uint32_t sections = 0x20u;
inline constexpr std::uint32_t section_count = 0x24u; // u8
inline constexpr std::uint32_t handler = 0x28u;
inline constexpr std::uint32_t size = 44u;
} // namespace fx
namespace section { // DelaySection, 40 bytes
inline constexpr std::uint32_t input = 0x00u;
inline constexpr std::uint32_t output = 0x04u;
inline constexpr std::uint32_t feed_forward = 0x08u;
inline constexpr std::uint32_t feedback = 0x0Au;
inline constexpr std::uint32_t gain = 0x0Cu;
inline constexpr std::uint32_t increment = 0x10u;
inline constexpr std::uint32_t phase = 0x14u;
inline constexpr std::uint32_t carried = 0x18u;
inline constexpr std::uint32_t depth = 0x1Cu;
inline constexpr std::uint32_t low_pass = 0x20u;
inline constexpr std::uint32_t resampler = 0x24u;
inline constexpr std::uint32_t size = 40u;
} // namespace section
namespace low_pass { // LowPassFilter, 48 bytes
inline constexpr std::uint32_t cutoff = 0x00u;
inline constexpr std::uint32_t gain = 0x02u;
inline constexpr std::uint32_t coefficients = 0x08u;
inline constexpr std::uint32_t state = 0x28u;
inline constexpr std::uint32_t first = 0x2Cu;
inline constexpr std::uint32_t size = 48u;
} // namespace low_pass
namespace resampler { // ResamplerFilter, 52 bytes
inline constexpr std::uint32_t state = 0x14u;
inline constexpr std::uint32_t ratio = 0x18u;
inline constexpr std::uint32_t unity = 0x1Cu;
inline constexpr std::uint32_t fraction = 0x20u;
inline constexpr std::uint32_t first = 0x24u;
inline constexpr std::uint32_t spare0 = 0x28u;
inline constexpr std::uint32_t spare1 = 0x2Cu;
inline constexpr std::uint32_t started = 0x30u;
inline constexpr std::uint32_t size = 52u;
} // namespace resampler
inline constexpr std::uint32_t effect_set_source_routine = 0x8002F0E4u;
inline constexpr std::uint32_t d_low_pass_scale = 0x8004AF40u;
inline constexpr std::uint32_t d_std_low_pass_scale = 0x8004AF60u;
inline constexpr std::uint32_t d_std_depth_divisor = 0x8004AF68u;
inline constexpr std::uint32_t d_std_negative_length = 0x8004AF70u;
inline constexpr std::uint32_t d_handler_depth_divisor = 0x8004B0C0u;
inline constexpr std::uint32_t d_handler_negative_length = 0x8004B0C8u;
inline constexpr std::uint32_t d_phase_bound = 0x8004B0D8u;
inline constexpr std::uint32_t d_phase_period = 0x8004B0E0u;
inline constexpr std::uint32_t d_phase_offset = 0x8004B0E8u;

// --- Audio manager ------------------------------------------------------------------------------
inline constexpr std::uint32_t thread_stack_word = 0x8008E120u;
inline constexpr std::uint32_t output_slots_word = 0x8008E124u;
inline constexpr std::uint32_t command_list_word = 0x8008E128u;
inline constexpr std::uint32_t frame_nominal = 0x8008E140u;
inline constexpr std::uint32_t frame_short = 0x8008E144u;
inline constexpr std::uint32_t frame_long = 0x8008E148u;
inline constexpr std::uint32_t frame_threshold = 0x8008E14Cu;
inline constexpr std::uint32_t correction_flag = 0x80048050u;
inline constexpr std::uint32_t last_slot_word = 0x80048040u;
inline constexpr std::uint32_t frame_callbacks_word = 0x8004803Cu;
inline constexpr std::uint32_t scheduler_word = 0x8008DF60u;
inline constexpr std::uint32_t audio_client_word = 0x8008DF64u;
inline constexpr std::uint32_t audio_thread = 0x8008DF70u;
inline constexpr std::uint32_t audio_thread_id = 3u;
inline constexpr std::uint32_t audio_thread_entry = 0x80027CE8u;
inline constexpr std::uint32_t audio_stack_size = 8192u;
inline constexpr std::uint32_t ucode_text = 0x800396F0u;
inline constexpr std::uint32_t ucode_data = 0x80049B30u;
// Without the ROM's data the frame callbacks are these three routines.
inline constexpr std::uint32_t callback_init = 0x80027A0Cu;
inline constexpr std::uint32_t callback_wait = 0x80027A70u;
inline constexpr std::uint32_t callback_submit = 0x80027AD0u;
namespace audio_config { // AudioConfig
inline constexpr std::uint32_t flags = 0x00u;
inline constexpr std::uint32_t voices = 0x04u;
inline constexpr std::uint32_t priority = 0x0Cu;
inline constexpr std::uint32_t params = 0x28u;
inline constexpr std::uint32_t rate = 0x2Cu;
inline constexpr std::uint32_t capacity = 0x30u;
inline constexpr std::uint32_t fields_per_frame = 0x34u;
inline constexpr std::uint32_t dma_buffers = 0x38u;
inline constexpr std::uint32_t dma_buffer_bytes = 0x3Cu;
} // namespace audio_config
namespace audio_client { // AudioClient, 88 bytes
inline constexpr std::uint32_t frame_queue = 0x08u;
inline constexpr std::uint32_t frame_buffer = 0x20u;
inline constexpr std::uint32_t done_queue = 0x30u;
inline constexpr std::uint32_t done_buffer = 0x48u;
inline constexpr std::uint32_t size = 88u;
} // namespace audio_client

// --- Standard synthesizer -----------------------------------------------------------------------
inline constexpr std::uint32_t std_driver_word = 0x80048630u;
inline constexpr std::uint32_t std_pan_table = 0x80048510u;
namespace std_driver { // StandardSynthDriver, 76 bytes
inline constexpr std::uint32_t clients = 0x00u;
inline constexpr std::uint32_t free_voices = 0x04u;
inline constexpr std::uint32_t used_voices = 0x0Cu;
inline constexpr std::uint32_t released_voices = 0x14u;
inline constexpr std::uint32_t next_time = 0x1Cu;
inline constexpr std::uint32_t current_time = 0x20u;
inline constexpr std::uint32_t dma_new = 0x24u;
inline constexpr std::uint32_t heap = 0x28u;
inline constexpr std::uint32_t free_params = 0x2Cu;
inline constexpr std::uint32_t main_bus = 0x30u;
inline constexpr std::uint32_t aux_buses = 0x34u;
inline constexpr std::uint32_t saver = 0x38u;
inline constexpr std::uint32_t voice_count = 0x3Cu;
inline constexpr std::uint32_t aux_count = 0x40u;
inline constexpr std::uint32_t rate = 0x44u;
inline constexpr std::uint32_t block_samples = 0x48u;
} // namespace std_driver
namespace std_voice { // StandardVoice, 220 bytes
inline constexpr std::uint32_t owner = 0x08u;
inline constexpr std::uint32_t control = 0x0Cu;
inline constexpr std::uint32_t loader = 0x10u;
inline constexpr std::uint32_t resampler = 0x58u;
inline constexpr std::uint32_t mixer = 0x8Cu;
inline constexpr std::uint32_t start_offset = 0xD8u;
inline constexpr std::uint32_t size = 220u;
} // namespace std_voice
namespace loader { // SampleLoader, 72 bytes
inline constexpr std::uint32_t decoder_state = 0x14u;
inline constexpr std::uint32_t loop_state = 0x18u;
inline constexpr std::uint32_t loop_start = 0x1Cu;
inline constexpr std::uint32_t loop_end = 0x20u;
inline constexpr std::uint32_t loop_count = 0x24u;
inline constexpr std::uint32_t wave = 0x28u;
inline constexpr std::uint32_t book_size = 0x2Cu;
inline constexpr std::uint32_t dma_routine = 0x30u;
inline constexpr std::uint32_t dma_state = 0x34u;
inline constexpr std::uint32_t position = 0x38u;
inline constexpr std::uint32_t used = 0x3Cu;
inline constexpr std::uint32_t first = 0x40u;
inline constexpr std::uint32_t rom_position = 0x44u;
inline constexpr std::uint32_t size = 72u;
} // namespace loader
namespace mixer { // EnvelopeMixer, 76 bytes
inline constexpr std::uint32_t state = 0x14u;
inline constexpr std::uint32_t pan = 0x18u;
inline constexpr std::uint32_t volume = 0x1Au;
inline constexpr std::uint32_t left = 0x1Cu;
inline constexpr std::uint32_t right = 0x1Eu;
inline constexpr std::uint32_t dry = 0x20u;
inline constexpr std::uint32_t wet = 0x22u;
inline constexpr std::uint32_t left_rate_low = 0x24u;
inline constexpr std::uint32_t left_rate_high = 0x26u;
inline constexpr std::uint32_t left_target = 0x28u;
inline constexpr std::uint32_t right_rate_low = 0x2Au;
inline constexpr std::uint32_t right_rate_high = 0x2Cu;
inline constexpr std::uint32_t right_target = 0x2Eu;
inline constexpr std::uint32_t time = 0x30u;
inline constexpr std::uint32_t segment = 0x34u;
inline constexpr std::uint32_t first = 0x38u;
inline constexpr std::uint32_t head = 0x3Cu;
inline constexpr std::uint32_t tail = 0x40u;
inline constexpr std::uint32_t spare = 0x44u;
inline constexpr std::uint32_t started = 0x48u;
inline constexpr std::uint32_t size = 76u;
} // namespace mixer
namespace std_bus { // AuxBus (76 bytes, effect unit at +0x20) and MainBus (32 bytes)
// Both keep their sources as the game synthesizer's main bus record does.
inline constexpr std::uint32_t count = bus::count;
inline constexpr std::uint32_t capacity = bus::capacity;
inline constexpr std::uint32_t sources = bus::sources;
inline constexpr std::uint32_t effect = 0x20u; // the AuxBus's own EffectUnit, not a word addressing one
inline constexpr std::uint32_t aux_size = 76u;
inline constexpr std::uint32_t main_size = 32u;
} // namespace std_bus
namespace saver { // OutputSaver, 28 bytes
inline constexpr std::uint32_t address = 0x14u;
inline constexpr std::uint32_t first = 0x18u;
inline constexpr std::uint32_t size = 28u;
} // namespace saver
// Request ids of the standard synthesizer's parameter routines.
enum Request : std::uint32_t {
    req_set_source = 1,
    req_add_source = 2,
    req_queue = 3,
    req_reset = 4,
    req_set_wave = 5,
    req_set_output = 6,
    req_set_pitch = 7,
    req_set_unity = 8,
    req_start = 9,
};

// --- Host-side limits ---------------------------------------------------------------------------

// Capacity of the audio command list in 8-byte commands, set by the audio manager's start from
// its configuration (2048 until then). The frame builder keeps every list within it.
void set_command_capacity(std::uint32_t commands);
std::uint32_t command_capacity();
// True once a frame has had to leave commands out (reported once on stderr).
bool command_list_overflowed();
void reset_command_list_overflow();

// The standard synthesizer's routines that its filters and buses hold as their pull and parameter
// routines, and the doubles of main-segment data its routines read.
namespace std_synth {
inline constexpr std::uint32_t loader_adpcm_pull = 0x8002D060u;
inline constexpr std::uint32_t loader_raw_pull = 0x8002D4A4u;
inline constexpr std::uint32_t loader_params = 0x8002D840u;
inline constexpr std::uint32_t aux_pull = 0x8002DB70u;
inline constexpr std::uint32_t aux_params = 0x8002DC4Cu;
inline constexpr std::uint32_t mixer_pull = 0x8002DC80u;
inline constexpr std::uint32_t mixer_params = 0x8002E180u;
inline constexpr std::uint32_t main_pull = 0x8002E950u;
inline constexpr std::uint32_t main_params = 0x8002EA90u;
inline constexpr std::uint32_t resampler_pull = 0x8002EAC0u;
inline constexpr std::uint32_t resampler_params = 0x8002ECACu;
inline constexpr std::uint32_t saver_pull = 0x8002F910u;
inline constexpr std::uint32_t saver_params = 0x8002F9B8u;
inline constexpr std::uint32_t effect_pull = 0x8002ED70u; // the effect unit's pull

inline constexpr std::uint32_t d_ratio_limit = 0x8004B070u;
inline constexpr std::uint32_t d_tap_one = 0x8004B0D0u;
inline constexpr std::uint32_t d_rate_floor = 0x8004B020u;
inline constexpr std::uint32_t d_fraction_scale = 0x8004B068u;
inline constexpr std::uint32_t d_time_divisor = 0x8004B0F0u;
inline constexpr std::uint32_t d_time_offset = 0x8004B0F8u;
inline constexpr std::uint32_t d_time16_divisor = 0x8004B100u;
inline constexpr std::uint32_t d_time16_offset = 0x8004B108u;
inline constexpr std::uint32_t d_split_bound = 0x8004AFC8u;
inline constexpr std::uint32_t d_split_scale = 0x8004AFD0u;
inline constexpr std::uint32_t d_split_floor = 0x8004AFD8u;
} // namespace std_synth

} // namespace tvn2::audio
