// The accessory of port 0: the Controller Pak image with its file, its empty file system and
// data CRC, and the Rumble Pak's probe and motor addresses.
//
// Pak writes only change the image in memory and mark it dirty. The pak save thread writes the
// image to its file (temporary file, sync, rename) at most once per write interval, at once
// for a pak left behind by a save-file switch, and once more when it is finished at exit. A pak
// whose write fails stays pending and is tried again, so a switch never drops its changes; the wait
// between attempts grows while they fail, and each kind of failure is logged once until a write succeeds.
#include "guestos/si.h"

#include "guestos/callbacks.h"
#include "guestos/errors.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "si_internal.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace guestos {
namespace {

constexpr std::size_t block_size = 32;
constexpr char pak_label[] = "JTNQUORIXILEDPAK";
constexpr std::int64_t write_interval_ns = pak_write_interval_ms * 1'000'000;

// Accessory state the joybus walk keeps; game threads only, one at a time.
struct PakState {
    bool rumble = false; // accessory identity: Rumble Pak, else Controller Pak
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

// A pak image that is not on disk yet: a pak left behind by a save-file switch, or a copy the
// save thread is writing.
struct PendingImage {
    std::filesystem::path path;
    PakImage image;
};

// The pak held in memory and everything not yet written, shared by the game threads and the
// pak save thread under `mutex`.
struct PakStore {
    std::mutex mutex;
    std::condition_variable wake; // pending work, a stop or the exit
    PakImage image{};
    bool loaded = false;
    bool dirty = false;                    // the image differs from its file
    std::filesystem::path path;            // the file the image belongs to (empty: memory only)
    std::vector<PendingImage> left_behind; // oldest first, at most one per path
    std::vector<PendingImage> writing;     // taken by the save thread for the write in progress
    bool urgent = false;                   // a switch left a pak behind: write it without waiting
    bool attempted = false;                // a write was tried; the next waits out the interval
    std::int64_t last_attempt_ns = 0;
    std::thread thread;
    bool running = false;
    bool stop = false;
    std::uint64_t writes = 0;     // image files written
    int failed_attempts = 0;      // attempts in a row with a failed write; each doubles the wait
    unsigned logged_failures = 0; // PakWriteFailure kinds logged since the last good write
};

// The wait before the next attempt: the write interval, doubled for each failed attempt in a row, at
// most 10 s, so a pak that cannot be written is not retried ten times a second for ever.
std::int64_t retry_interval_ns(const PakStore& s) {
    constexpr std::int64_t longest_ns = 10'000'000'000;
    std::int64_t wait = write_interval_ns;
    for (int i = 0; i < s.failed_attempts && wait < longest_ns; ++i) {
        wait *= 2;
    }
    return std::min(wait, longest_ns);
}

void wake_save_thread();

// Never destroyed: the pak save thread may still run while the process ends.
PakStore& store() {
    static PakStore* s = [] {
        add_exit_waker(&wake_save_thread);
        return new PakStore();
    }();
    return *s;
}

void wake_save_thread() {
    PakStore& s = store();
    std::lock_guard lock(s.mutex);
    s.wake.notify_all();
}

std::filesystem::path current_pak_path() {
    const PakState& s = pak();
    return s.save_path_source != nullptr ? pak_path_for_save(s.save_path_source()) : std::filesystem::path{};
}

// Why a pak image file could not be written; each kind is logged once until a write succeeds.
enum class PakWriteFailure : unsigned { None = 0, Create = 1, Write = 2, Replace = 4, NotAFile = 8 };

const char* failure_text(PakWriteFailure failure) {
    switch (failure) {
    case PakWriteFailure::NotAFile: return "it is not a file: a folder or a pipe is in its place";
    case PakWriteFailure::Create: return "the temporary file could not be created";
    case PakWriteFailure::Write: return "the temporary file could not be written";
    case PakWriteFailure::Replace: return "the file could not be replaced";
    case PakWriteFailure::None: break;
    }
    return "";
}

PakWriteFailure write_pak_file(const std::filesystem::path& path, const PakImage& image) {
    if (path.empty()) {
        return PakWriteFailure::None; // no save file yet: the image lives in memory
    }
    if (!platform::obstacle_kind(path).empty()) {
        return PakWriteFailure::NotAFile;
    }
    {
        platform::OutputFile out = platform::open_output_file_with_backup(path, std::ios::out | std::ios::binary);
        if (!out.good()) {
            return PakWriteFailure::Create;
        }
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        out.close();
        if (out.fail()) {
            platform::discard_output_file(path); // a partial image never stays beside the file
            return PakWriteFailure::Write;
        }
    }
    return platform::finalize_output_file_with_backup(path) ? PakWriteFailure::None : PakWriteFailure::Replace;
}

bool has_pending(const PakStore& s) {
    return s.dirty || !s.left_behind.empty();
}

// Keeps `image` as the newest left-behind image of its path.
void leave_behind(PakStore& s, PendingImage image) {
    std::erase_if(s.left_behind, [&](const PendingImage& p) { return p.path == image.path; });
    s.left_behind.push_back(std::move(image));
}

// One write attempt for everything pending. Called with the store's lock held, which it
// releases during the file writes; at most one caller at a time (the save thread, or the
// finishing thread once the save thread has ended).
void write_pending(PakStore& s, std::unique_lock<std::mutex>& lock) {
    s.urgent = false;
    s.attempted = true;
    s.last_attempt_ns = platform::current_clock().now_ns();
    s.writing = std::move(s.left_behind);
    s.left_behind.clear();
    if (s.dirty) {
        s.writing.push_back(PendingImage{s.path, s.image});
        s.dirty = false;
    }
    std::vector<PendingImage> batch = s.writing;
    lock.unlock();
    std::vector<PakWriteFailure> failures(batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
        failures[i] = write_pak_file(batch[i].path, batch[i].image);
    }
    lock.lock();
    s.writing.clear();
    bool any_failed = false;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const PakWriteFailure failure = failures[i];
        if (failure != PakWriteFailure::None) {
            any_failed = true;
            const unsigned kind = static_cast<unsigned>(failure);
            if ((s.logged_failures & kind) == 0) {
                s.logged_failures |= kind;
                std::fprintf(stderr,
                             "[jtn2k][pak] FAILED to write pak image %s (%s); it stays pending and is retried\n",
                             batch[i].path.string().c_str(), failure_text(failure));
            }
        }
        if (failure == PakWriteFailure::None) {
            s.writes += batch[i].path.empty() ? 0 : 1;
        } else if (s.loaded && batch[i].path == s.path) {
            s.dirty = true; // the pak held again carries these changes or newer ones
        } else if (std::none_of(s.left_behind.begin(), s.left_behind.end(),
                                [&](const PendingImage& p) { return p.path == batch[i].path; })) {
            s.left_behind.push_back(std::move(batch[i])); // kept for the next attempt
        }
    }
    if (any_failed) {
        ++s.failed_attempts;
    } else if (!batch.empty()) {
        s.failed_attempts = 0;
        s.logged_failures = 0;
    }
}

// The pak save thread: waits for pending images, writes them at most once per interval (a pak
// left behind by a switch at once), and ends after one last attempt when stopped or at exit.
void save_thread_body() {
    set_native_thread_name("Pak Save Thread");
    platform::install_thread_signal_stack();
    PakStore& s = store();
    std::unique_lock lock(s.mutex);
    for (;;) {
        const bool finishing = s.stop || exit_requested();
        if (!has_pending(s)) {
            if (finishing) {
                break;
            }
            s.wake.wait(lock);
            continue;
        }
        if (!finishing && !s.urgent && s.attempted) {
            const std::int64_t wait_ns = s.last_attempt_ns + retry_interval_ns(s) - platform::current_clock().now_ns();
            if (wait_ns > 0) {
                s.wake.wait_for(lock, std::chrono::nanoseconds(wait_ns));
                continue;
            }
        }
        write_pending(s, lock);
        if (finishing) {
            break;
        }
    }
    s.running = false;
}

// Lets the save thread know there is work, starting it when it does not run. Lock held.
void notify_save_thread(PakStore& s) {
    if (s.running) {
        s.wake.notify_one();
        return;
    }
    if (s.thread.joinable()) {
        s.thread.join(); // it has left its loop already
    }
    s.stop = false;
    s.running = true;
    s.thread = std::thread(save_thread_body);
}

// The image a pending write still holds for `path`, newest first; null when there is none.
const PakImage* pending_image_for(const PakStore& s, const std::filesystem::path& path) {
    for (auto list : {&s.left_behind, &s.writing}) {
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            if (it->path == path) {
                return &it->image;
            }
        }
    }
    return nullptr;
}

// Loads and formats the pak image of the current save file when it is not the one held. A pak
// left behind with changes goes to the save thread, which writes it to its own file.
void ensure_pak_loaded(PakStore& s) {
    const std::filesystem::path path = current_pak_path();
    if (s.loaded && path == s.path) {
        return;
    }
    if (s.loaded && s.dirty) {
        leave_behind(s, PendingImage{s.path, s.image});
        s.urgent = true;
        notify_save_thread(s);
    }
    s.image.fill(0);
    s.dirty = false;
    s.loaded = true;
    s.path = path;
    if (const PakImage* pending = pending_image_for(s, path)) {
        // Newer than its file: it was switched away from before its write was done.
        s.image = *pending;
        s.dirty = true;
        std::fprintf(stderr, "[jtn2k][pak] loaded pak image (%lld bytes)\n", static_cast<long long>(pak_size));
    } else {
        std::ifstream in;
        if (!path.empty()) {
            // A folder or a pipe in the image's place (or its backup's, or its temporary file's)
            // is renamed aside untouched, the message naming which file it took; the pak then
            // starts blank and can be written.
            const struct {
                std::filesystem::path path;
                const char* what;
            } files[] = {{path, "Controller Pak file"},
                         {platform::backup_file_path(path), "backup of the Controller Pak file"},
                         {platform::temp_file_path(path), "temporary file of the Controller Pak file"}};
            for (const auto& f : files) {
                move_aside_if_not_a_file(f.path, f.what, "a new Controller Pak file can be written",
                                         "start the game again");
            }
            in = platform::open_input_file_with_backup(path, std::ios::in | std::ios::binary);
        }
        if (in.good()) {
            in.read(reinterpret_cast<char*>(s.image.data()), static_cast<std::streamsize>(s.image.size()));
            std::fprintf(stderr, "[jtn2k][pak] loaded pak image (%lld bytes)\n", static_cast<long long>(in.gcount()));
        } else {
            std::fprintf(stderr, "[jtn2k][pak] no pak image yet - starting blank\n");
        }
    }
    if (std::all_of(s.image.begin(), s.image.end(), [](std::uint8_t b) { return b == 0; })) {
        format_empty_pak(s.image);
        s.dirty = true;
        std::fprintf(stderr, "[jtn][pak] fresh save image - formatted empty Controller Pak filesystem\n");
    }
    if (s.dirty) {
        notify_save_thread(s);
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
    return store().image;
}

bool finish_pak_writes() {
    // A second caller meanwhile (the quit signal's last resort beside the shutdown) waits for the
    // first: it would otherwise clear the stop the first one's writer has not seen yet.
    static std::mutex finishing;
    std::lock_guard one_at_a_time(finishing);
    PakStore& s = store();
    std::unique_lock lock(s.mutex);
    const bool was_running = s.running;
    if (was_running) {
        s.stop = true;
        s.wake.notify_all();
    }
    std::thread thread = std::move(s.thread);
    lock.unlock();
    if (thread.joinable()) {
        thread.join(); // its last attempt is done
    }
    lock.lock();
    s.stop = false;
    if (!was_running && has_pending(s)) {
        s.running = true; // a pak write meanwhile must not start a second writer
        write_pending(s, lock);
        s.running = false;
    }
    return !has_pending(s);
}

std::filesystem::path keep_pak_image_copy() {
    if (!pak().own_image) {
        return {};
    }
    PakStore& s = store();
    std::filesystem::path path;
    {
        std::lock_guard lock(s.mutex);
        ensure_pak_loaded(s);
        path = s.path;
    }
    // The file's own bytes: the image in memory is padded to the pak's size, may already hold the
    // game's changes, and would keep a short file as zeros.
    return platform::keep_numbered_copy(path, "[jtn2k][pak] ", "the pak image");
}

std::uint64_t pak_image_writes() {
    PakStore& s = store();
    std::lock_guard lock(s.mutex);
    return s.writes;
}

std::int64_t pak_next_write_attempt_ns() {
    PakStore& s = store();
    std::lock_guard lock(s.mutex);
    return s.attempted ? s.last_attempt_ns + retry_interval_ns(s) : platform::current_clock().now_ns();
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
            PakStore& p = store();
            std::lock_guard lock(p.mutex);
            ensure_pak_loaded(p);
            std::memcpy(out, &p.image[offset], block_size);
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
            PakStore& p = store();
            std::lock_guard lock(p.mutex);
            ensure_pak_loaded(p);
            std::memcpy(&p.image[offset], data, block_size);
            // Only the first change after a write wakes the save thread; later ones ride along.
            if (!p.dirty || !p.running) {
                p.dirty = true;
                notify_save_thread(p);
            }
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

void reset_pak_state() {
    PakStore& p = store();
    {
        // What was not written is forgotten, so the stopped save thread writes nothing.
        std::lock_guard lock(p.mutex);
        p.dirty = false;
        p.left_behind.clear();
    }
    finish_pak_writes();
    {
        std::lock_guard lock(p.mutex);
        p.image.fill(0);
        p.loaded = false;
        p.path.clear();
        p.urgent = false;
        p.attempted = false;
        p.last_attempt_ns = 0;
    }
    PakState& s = pak();
    auto source = s.save_path_source;
    s = PakState{};
    s.save_path_source = source;
}

} // namespace detail
} // namespace guestos
