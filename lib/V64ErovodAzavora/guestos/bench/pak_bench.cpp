// The cost of one 32-byte Controller Pak write as the game thread sees it, beside the same write
// followed by a whole image file write (temporary file, sync, rename) as every block once cost.
#include "guestos/guest_memory.h"
#include "guestos/si.h"

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t block_vram = 0x8009B080u;

fs::path& bench_save_path() {
    static fs::path p;
    return p;
}

fs::path save_path_source() {
    return bench_save_path();
}

// A pak write command for the block at `address`, as the game's SI routines send it.
void write_block(std::uint8_t* rdram, std::uint16_t address, std::uint8_t value) {
    std::array<std::uint8_t, guestos::pif_ram_size> b{};
    b[0] = 0x23;
    b[1] = 0x01;
    b[2] = 0x03;
    b[3] = static_cast<std::uint8_t>(address >> 8);
    b[4] = static_cast<std::uint8_t>(address);
    for (int i = 0; i < 32; ++i) {
        b[5 + i] = value;
    }
    b[38] = 0xFE;
    guestos::copy_to_guest(rdram, guestos::sign_extend_addr(block_vram), b.data(), b.size());
    guestos::pif_ram_transfer(rdram, 1, block_vram);
}

void run(benchmark::State& state, bool write_file_each_block) {
    static guestos::RdramRegion region = guestos::RdramRegion::reserve();
    const fs::path dir = fs::temp_directory_path() / ("guestos_pak_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    bench_save_path() = dir / "bench.bin";
    guestos::set_save_path_source(&save_path_source);
    guestos::set_pak_in_own_image(true);
    int i = 0;
    for (auto _ : state) {
        write_block(region.base(), static_cast<std::uint16_t>(0x0400 + 0x20 * (i % 64)), static_cast<std::uint8_t>(i));
        ++i;
        if (write_file_each_block) {
            guestos::finish_pak_writes();
        }
    }
    guestos::finish_pak_writes();
    guestos::set_save_path_source(nullptr);
    guestos::reset_si_state();
    fs::remove_all(dir);
}

void BM_PakBlockWrite(benchmark::State& state) {
    run(state, false);
}

void BM_PakBlockWriteWithImageFileWrite(benchmark::State& state) {
    run(state, true);
}

} // namespace

BENCHMARK(BM_PakBlockWrite);
BENCHMARK(BM_PakBlockWriteWithImageFileWrite);
