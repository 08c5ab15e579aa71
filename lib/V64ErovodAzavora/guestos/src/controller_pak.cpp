// The accessory of port 0: the Controller Pak image with its file, its empty file system and
// data CRC, and the Rumble Pak's probe and motor addresses.
#include "guestos/si.h"

#include "guestos/callbacks.h"
#include "guestos/errors.h"
#include "si_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace guestos {
namespace {

constexpr std::size_t block_size = 32;
constexpr char pak_label[] = "JTNQUORIXILEDPAK";

struct PakState {
    PakImage image{};
    bool dirty = false;
    bool loaded = false;
    std::filesystem::path loaded_path; // the file the image belongs to
    bool rumble = false;               // accessory identity: Rumble Pak, else Controller Pak
    bool first_read_reported = false, first_write_reported = false;
    bool motor_on_reported = false, motor_off_reported = false;
    std::string last_trace;
    int trace_lines = 0;
    std::filesystem::path (*save_path_source)() = nullptr;
    bool own_image = false;
    SaveImageAccess save_access{};
};

PakState& pak() {
    static PakState* s = new PakState();
    return *s;
}

std::filesystem::path current_pak_path() {
    const PakState& s = pak();
    return s.save_path_source != nullptr ? pak_path_for_save(s.save_path_source()) : std::filesystem::path{};
}

bool write_pak_file(const std::filesystem::path& path, const PakImage& image) {
    if (path.empty()) {
        return true; // no save file yet: the image lives in memory
    }
    bool ok = false;
    {
        std::ofstream out = open_output_file_with_backup(path, std::ios::out | std::ios::binary);
        if (out.good()) {
            out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
            out.close();
            ok = !out.fail();
        }
    }
    ok = ok && finalize_output_file_with_backup(path);
    if (!ok) {
        std::fprintf(stderr, "[jtn2k][pak] FAILED to write pak image %s\n", path.string().c_str());
    }
    return ok;
}

// Loads and formats the pak image of the current save file when it is not the one held.
void ensure_pak_loaded() {
    PakState& s = pak();
    const std::filesystem::path path = current_pak_path();
    if (s.loaded && path == s.loaded_path) {
        return;
    }
    if (s.loaded && s.dirty && write_pak_file(s.loaded_path, s.image)) {
        s.dirty = false; // the old pak's last changes go to the old file, never to the new one
    }
    s.image.fill(0);
    s.dirty = false;
    s.loaded = true;
    s.loaded_path = path;
    std::ifstream in;
    if (!path.empty()) {
        in = open_input_file_with_backup(path, std::ios::in | std::ios::binary);
    }
    if (in.good()) {
        in.read(reinterpret_cast<char*>(s.image.data()), static_cast<std::streamsize>(s.image.size()));
        std::fprintf(stderr, "[jtn2k][pak] loaded pak image (%lld bytes)\n", static_cast<long long>(in.gcount()));
    } else {
        std::fprintf(stderr, "[jtn2k][pak] no pak image yet - starting blank\n");
    }
    if (std::all_of(s.image.begin(), s.image.end(), [](std::uint8_t b) { return b == 0; })) {
        format_empty_pak(s.image);
        s.dirty = true;
        std::fprintf(stderr, "[jtn][pak] fresh save image - formatted empty Controller Pak filesystem\n");
    }
}

void trace_accessory(const char* op, std::uint16_t address, std::uint8_t data) {
    PakState& s = pak();
    if (s.trace_lines >= 64) {
        return;
    }
    char line[128];
    std::snprintf(line, sizeof line, "[jtn][pak] %s addr=0x%04X data=0x%02X identity=%s\n", op, address, data,
                  s.rumble ? "rumble" : "mempak");
    if (s.last_trace == line) {
        return;
    }
    s.last_trace = line;
    ++s.trace_lines;
    std::fputs(line, stderr);
}

void set_port0_rumble(bool on) {
    if (input_callbacks().set_rumble != nullptr) {
        input_callbacks().set_rumble(0, on);
    }
}

} // namespace

std::uint8_t pak_data_crc(const std::uint8_t* block) {
    std::uint8_t crc = 0;
    for (std::size_t i = 0; i <= block_size; ++i) {
        const std::uint8_t byte = i < block_size ? block[i] : 0;
        for (int bit = 7; bit >= 0; --bit) {
            const bool out = (crc & 0x80) != 0;
            crc = static_cast<std::uint8_t>((crc << 1) | ((byte >> bit) & 1));
            if (out) {
                crc ^= 0x85;
            }
        }
    }
    return crc;
}

void format_empty_pak(PakImage& image) {
    std::uint8_t id[32] = {};
    std::memcpy(id, pak_label, 16);
    for (int i = 0; i < 8; ++i) {
        id[16 + i] = static_cast<std::uint8_t>(i);
    }
    id[24] = 0x00;
    id[25] = 0x01; // device id
    id[26] = 0x01; // banks
    id[27] = 0x00;
    std::uint32_t sum = 0;
    for (int i = 0; i < 28; i += 2) {
        sum += (id[i] << 8) | id[i + 1];
    }
    const auto checksum = static_cast<std::uint16_t>(sum);
    const auto inverse = static_cast<std::uint16_t>(0xFFF2 - checksum);
    id[28] = static_cast<std::uint8_t>(checksum >> 8);
    id[29] = static_cast<std::uint8_t>(checksum);
    id[30] = static_cast<std::uint8_t>(inverse >> 8);
    id[31] = static_cast<std::uint8_t>(inverse);
    std::fill(image.begin(), image.begin() + 0x300, 0);
    for (std::size_t at : {0x20, 0x60, 0x80, 0xC0}) {
        std::memcpy(&image[at], id, sizeof id);
    }
    for (std::size_t at = 0x10A; at < 0x200; at += 2) {
        image[at] = 0x00;
        image[at + 1] = 0x03; // free page
    }
    std::uint32_t index_sum = 0;
    for (std::size_t at = 0x10A; at < 0x200; ++at) {
        index_sum += image[at];
    }
    image[0x101] = static_cast<std::uint8_t>(index_sum);
    std::memcpy(&image[0x200], &image[0x100], 0x100);
}

std::filesystem::path pak_path_for_save(const std::filesystem::path& save_path) {
    std::filesystem::path p = save_path;
    return p.replace_extension(".pak.bin");
}

const PakImage& pak_image() {
    return pak().image;
}

void set_save_path_source(std::filesystem::path (*source)()) {
    pak().save_path_source = source;
}

void set_pak_in_own_image(bool on) {
    pak().own_image = on;
}

void set_save_image_access(const SaveImageAccess& access) {
    pak().save_access = access;
}

namespace detail {

void accessory_read(std::uint16_t address, std::uint8_t* out) {
    PakState& s = pak();
    if (address < 0x8000) {
        if (!s.first_read_reported) {
            s.first_read_reported = true;
            std::fprintf(stderr, "[jtn] first Controller Pak read (addr=0x%04X)\n", address);
        }
        const std::uint32_t offset = address & 0x7FE0u;
        if (s.own_image) {
            ensure_pak_loaded();
            std::memcpy(out, &s.image[offset], block_size);
        } else if (s.save_access.fetch == nullptr || !s.save_access.fetch(out, offset, block_size)) {
            std::memset(out, 0, block_size);
        }
        return;
    }
    std::memset(out, s.rumble && address < 0x9000 ? 0x80 : 0x00, block_size);
    trace_accessory("read ", address, out[0]);
}

void accessory_write(std::uint16_t address, const std::uint8_t* data) {
    PakState& s = pak();
    if (address < 0x8000) {
        if (!s.first_write_reported) {
            s.first_write_reported = true;
            std::fprintf(stderr, "[jtn] first Controller Pak write (addr=0x%04X)\n", address);
        }
        const std::uint32_t offset = address & 0x7FE0u;
        if (s.own_image) {
            ensure_pak_loaded();
            std::memcpy(&s.image[offset], data, block_size);
            s.dirty = true;
        } else if (s.save_access.store != nullptr) {
            s.save_access.store(data, offset, block_size);
        }
        return;
    }
    if (address < 0xC000) {
        const bool uniform = std::all_of(data, data + block_size, [&](std::uint8_t b) { return b == data[0]; });
        const bool rumble = uniform && data[0] == 0x80;
        if (rumble != s.rumble) {
            s.rumble = rumble;
            std::fprintf(stderr, "[jtn][pak] identity -> %s (bank write addr=0x%04X data=0x%02X)\n",
                         rumble ? "RUMBLE PAK" : "CONTROLLER PAK", address, rumble ? 0x80 : data[0]);
            if (!rumble) {
                set_port0_rumble(false);
            }
        }
        trace_accessory("write", address, data[0]);
        return;
    }
    const bool on = (data[0] & 1) != 0;
    bool& reported = on ? s.motor_on_reported : s.motor_off_reported;
    if (!reported) {
        reported = true;
        std::fprintf(stderr, "[jtn][pak] first motor %s (addr=0x%04X data=0x%02X)\n", on ? "ON" : "OFF", address,
                     data[0]);
    }
    set_port0_rumble(on);
}

void flush_pak_image() {
    PakState& s = pak();
    if (s.dirty && write_pak_file(s.loaded_path, s.image)) {
        s.dirty = false;
    }
}

void reset_pak_state() {
    PakState& s = pak();
    auto source = s.save_path_source;
    s = PakState{};
    s.save_path_source = source;
}

} // namespace detail
} // namespace guestos
