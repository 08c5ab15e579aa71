// The audio-task fixture.
#include "audio_ucode_fixture.h"

#include "guestos/callbacks.h"
#include "rsp/dmem.h"
#include "rsp/rsp.h"
#include "rsp/tvn2_audio.h"

#include <cstring>

namespace rsp_testing {

namespace {

// Builds and runs audio tasks for the tests: SetUp installs a lookup that answers tvn2_audio_ucode
// whatever the task is, commands gather in `list`, and run() copies image and list to guest memory
// before starting the task. The image is kept for later runs, while the list is used up by each
// one.
RspUcodeFunc audio_lookup(const OSTask*) {
    return tvn2_audio_ucode;
}

} // namespace

void AudioUcodeTest::SetUp() {
    GuestMemoryTest::SetUp();
    // Data memory outlives a single test, and tests expect zero in places that their commands must
    // leave alone.
    std::memset(dmem, 0, sizeof dmem);
    const RspCallbackTable table{audio_lookup};
    set_rsp_ucode_lookup(&table);
}

void AudioUcodeTest::TearDown() {
    set_rsp_ucode_lookup(nullptr);
    GuestMemoryTest::TearDown();
}

OSTask AudioUcodeTest::task() const {
    OSTask t{};
    t.type = os_task_type_audio;
    t.ucode_data = image_addr;
    t.ucode_data_size = ucode_data_len;
    t.data_ptr = list_addr;
    // The size is in bytes, 8 per command, and is fixed here: a command appended after this call
    // is not covered by the task.
    t.data_size = static_cast<std::uint32_t>(4 * list.size());
    return t;
}

bool AudioUcodeTest::run() {
    return run(task());
}

bool AudioUcodeTest::run(const OSTask& t) {
    write_image(rdram, image_addr, image);
    for (std::size_t i = 0; i < list.size(); ++i) {
        write_u32(list_addr + 4 * static_cast<std::uint32_t>(i), list[i]);
    }
    // The next run starts a new list; `t` still holds the size of this one.
    list.clear();
    return run_rsp_ucode_task(rdram, &t);
}

void AudioUcodeTest::write_samples(std::uint32_t addr, const std::vector<std::int16_t>& samples) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
        write_u16(addr + 2 * static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(samples[i]));
    }
}

std::vector<std::int16_t> AudioUcodeTest::read_samples(std::uint32_t addr, std::size_t count) const {
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<std::int16_t>(read_u16(addr + 2 * static_cast<std::uint32_t>(i)));
    }
    return out;
}

std::vector<std::int16_t> AudioUcodeTest::dmem_samples(std::uint32_t addr, std::size_t count) {
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = rsp::dmem_load_s16(addr + 2 * static_cast<std::uint32_t>(i));
    }
    return out;
}

} // namespace rsp_testing
