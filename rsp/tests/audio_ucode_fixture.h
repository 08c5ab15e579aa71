// A fixture that runs audio tasks: a microcode data image and a command list in guest memory,
// the task record, and helpers to read data memory and guest samples afterwards.
#pragma once

#include "quorix_testing/guest_memory_fixture.h"
#include "rsp_testing/audio_ucode_image.h"

#include "guestos/os_task.h"

#include <cstdint>
#include <vector>

namespace rsp_testing {

class AudioUcodeTest : public quorix_testing::GuestMemoryTest {
protected:
    static constexpr std::uint32_t image_addr = 0x80200000;
    static constexpr std::uint32_t list_addr = 0x80300000;

    void SetUp() override;
    void TearDown() override;

    // Appends a command to the list.
    void cmd(std::uint32_t w0, std::uint32_t w1) {
        list.push_back(w0);
        list.push_back(w1);
    }
    // The audio task for the current list and image.
    OSTask task() const;
    // Writes the image and the list to guest memory and runs the task through
    // run_rsp_ucode_task with the audio microcode; clears the list afterwards.
    bool run();
    bool run(const OSTask& t);

    // Guest samples (big-endian s16) at guest `addr`.
    void write_samples(std::uint32_t addr, const std::vector<std::int16_t>& samples);
    std::vector<std::int16_t> read_samples(std::uint32_t addr, std::size_t count) const;
    // Data-memory samples after a run.
    static std::vector<std::int16_t> dmem_samples(std::uint32_t addr, std::size_t count);

    UcodeDataImage image;
    std::vector<std::uint32_t> list;
};

} // namespace rsp_testing
