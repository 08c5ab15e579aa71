// The save image, the save thread that writes it through the crash-safe replacement, and the
// switch between save files.
#include "quorix/saves.h"

#include "quorix/game_state.h"
#include "quorix/paths.h"

#include "guestos/errors.h"
#include "guestos/guest_memory.h"
#include "guestos/runtime_exit.h"
#include "platform/files.h"
#include "platform/thread.h"

// The semaphore header relies on the queue header for its macros.
#include <concurrentqueue/concurrentqueue.h>
#include <concurrentqueue/lightweightsemaphore.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace quorix {
namespace {

using Semaphore = moodycamel::LightweightSemaphore;

// A steady stream of changes is still written at least every this many changes.
constexpr int max_collected_changes = 129;

// The box for a save file that could not be written, `error` (an errno value) saying why: the
// reason, and what the player can do about it.
std::string write_failed_text(const std::filesystem::path& path, int error) {
    std::string text = "Failed to write to the save file \"" + platform::path_text(path) + "\" (" +
                       std::generic_category().message(error != 0 ? error : EIO) + "). ";
    switch (error) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return text + "Free some space on its disk so that the game can save.";
    case EACCES:
    case EPERM:
        return text + "Check the permissions of the save folder \"" + platform::path_text(path.parent_path()) + "\".";
    case EROFS: return text + "Its disk can only be read; move the data folder to one that can be written.";
    case ENAMETOOLONG: return text + "Its path is too long for this system; move the data folder to a shorter path.";
    default:
        return text + "Check your file permissions and whether the save folder has been moved to Dropbox or "
                      "similar, as this can cause issues.";
    }
}

struct SaveState {
    std::mutex mutex; // guards image and path
    std::vector<std::uint8_t> image;
    std::filesystem::path path;

    std::mutex file_mutex; // one file write at a time
    Semaphore changes;
    Semaphore switch_requests;
    Semaphore switch_acks;

    std::mutex thread_mutex; // guards thread
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> quiet_us{10000};

    std::mutex writes_mutex;
    std::condition_variable writes_cv;
    std::uint64_t writes = 0;
};

SaveState& saves() {
    static SaveState s;
    return s;
}

std::filesystem::path utf8_path(std::string_view s) {
    return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

bool range_in_image(std::uint32_t offset, std::size_t length, std::size_t size) {
    return offset <= size && length <= size - offset;
}

void note_write() {
    SaveState& s = saves();
    {
        std::lock_guard lock(s.writes_mutex);
        ++s.writes;
    }
    s.writes_cv.notify_all();
}

// Writes the whole image to the current path: temporary file, then the replacement.
void write_save_file() {
    SaveState& s = saves();
    std::lock_guard file_lock(s.file_mutex);
    std::filesystem::path path;
    {
        std::lock_guard lock(s.mutex);
        path = s.path;
    }
    bool ok = false;
    errno = 0;
    int error = 0;
    {
        platform::OutputFile out = platform::open_output_file_with_backup(path, std::ios::binary);
        if (out.good()) {
            std::lock_guard lock(s.mutex);
            out.write(reinterpret_cast<const char*>(s.image.data()), static_cast<std::streamsize>(s.image.size()));
            out.close();
            ok = !out.fail();
        }
        error = errno;
    }
    // A temporary file that could not be written whole never replaces the save file, nor stays.
    if (!ok) {
        platform::discard_output_file(path);
    } else {
        errno = 0;
        ok = platform::finalize_output_file_with_backup(path);
        error = errno;
    }
    if (!ok) {
        const std::string obstacle = platform::obstacle_kind(path);
        guestos::error_message_box(obstacle.empty()
                                       ? write_failed_text(path, error)
                                       : "Failed to write to the save file \"" + platform::path_text(path) +
                                             "\": it is not a file (" + obstacle +
                                             " is in its place). Move it away so that the game can save.");
        return;
    }
    note_write();
}

// A folder or a pipe where the save file, its backup or its temporary file belongs is renamed
// aside, untouched, so that the game can start with a new image and save; the message names
// which of the three it was.
void clear_save_file_paths(const std::filesystem::path& path) {
    const struct {
        std::filesystem::path path;
        const char* what;
    } files[] = {{path, "save file"},
                 {platform::backup_file_path(path), "backup of the save file"},
                 {platform::temp_file_path(path), "temporary file of the save file"}};
    for (const auto& f : files) {
        guestos::move_aside_if_not_a_file(f.path, f.what, "a new save file can be written", "start the game again");
    }
}

// Loads the file at the current path (or its backup) into a zeroed image. Caller holds s.mutex.
void load_save_file_locked() {
    SaveState& s = saves();
    std::filesystem::create_directories(s.path.parent_path());
    std::fill(s.image.begin(), s.image.end(), 0);
    std::ifstream in = platform::open_input_file_with_backup(s.path, std::ios::binary);
    if (in.good()) {
        in.read(reinterpret_cast<char*>(s.image.data()), static_cast<std::streamsize>(s.image.size()));
    }
}

// Makes the folder of the save file and proves that a file can be made in it, as every save
// writes a temporary file there first; throws std::filesystem::filesystem_error otherwise, naming
// the folder the temporary file goes in (beside the file a link at the save path names), or the
// temporary file itself when its path is too long. The save file and its backup are not touched.
void check_save_folder(const std::filesystem::path& save_file) {
    std::filesystem::create_directories(save_file.parent_path());
    errno = 0;
    bool made = false;
    {
        platform::OutputFile probe = platform::open_temporary_file(save_file, std::ios::binary);
        made = probe.good();
    }
    const int error = errno != 0 ? errno : EACCES;
    platform::discard_output_file(save_file);
    if (!made) {
        // A name too long is the temporary file's own fault, not its folder's.
        const std::filesystem::path temp = platform::temp_file_path(save_file);
        throw std::filesystem::filesystem_error(
            error == ENAMETOOLONG ? "cannot make the file" : "cannot write in the folder",
            error == ENAMETOOLONG ? temp : temp.parent_path(), std::error_code(error, std::generic_category()));
    }
}

// Takes every pending change notification; true when there was any.
bool take_pending_changes() {
    bool any = false;
    while (saves().changes.tryWaitMany(1 << 20) > 0) {
        any = true;
    }
    return any;
}

bool should_stop() {
    return saves().stop.load() || guestos::exit_requested();
}

// Waits for changes until one wait of the quiet period passes without one, or the limit.
int collect_changes() {
    SaveState& s = saves();
    int received = 0;
    while (received < max_collected_changes && s.changes.wait(s.quiet_us.load())) {
        ++received;
    }
    return received;
}

void save_thread_body() {
    platform::set_current_thread_name("Save Thread");
    platform::install_thread_signal_stack();
    SaveState& s = saves();
    while (!should_stop()) {
        if (collect_changes() > 0) {
            write_save_file();
        }
        if (s.switch_requests.tryWait()) {
            s.switch_acks.signal();
        }
    }
    // Changes made after the last collection are not lost at exit.
    if (take_pending_changes()) {
        write_save_file();
    }
    s.running.store(false);
}

} // namespace

std::size_t save_image_size(std::uint32_t save_type) {
    switch (save_type) {
    case 1: return 512;
    case 2: return 2048;
    case 3: return 32768;
    case 4:
    case 5: return 0x20000;
    default: return 0;
    }
}

void start_saving(std::uint8_t* /*rdram*/) {
    SaveState& s = saves();
    build_save_file_path("", current_game_id());
    const std::filesystem::path path = get_save_file_path();
    std::filesystem::create_directories(path.parent_path());
    clear_save_file_paths(path);
    check_save_folder(path);
    {
        std::lock_guard lock(s.mutex);
        s.image.assign(save_image_size(get_save_type()), 0);
        load_save_file_locked();
    }
    std::lock_guard lock(s.thread_mutex);
    if (s.thread.joinable()) {
        return;
    }
    // Leftovers of an earlier run of the thread in this process mean nothing now.
    take_pending_changes();
    while (s.switch_requests.tryWait() || s.switch_acks.tryWait()) {
    }
    s.stop.store(false);
    s.running.store(true);
    s.thread = std::thread(save_thread_body);
}

void finish_save_thread() {
    SaveState& s = saves();
    std::lock_guard lock(s.thread_mutex);
    if (!s.thread.joinable()) {
        return;
    }
    s.stop.store(true);
    s.thread.join();
}

bool store_save_from_rdram(const std::uint8_t* rdram, std::uint32_t vram, std::uint32_t offset, std::size_t length) {
    SaveState& s = saves();
    {
        std::lock_guard lock(s.mutex);
        if (!range_in_image(offset, length, s.image.size()) ||
            !guestos::copy_from_guest(rdram, guestos::sign_extend_addr(vram), s.image.data() + offset, length)) {
            return false;
        }
    }
    s.changes.signal();
    return true;
}

bool store_save_bytes(const void* src, std::uint32_t offset, std::size_t length) {
    SaveState& s = saves();
    {
        std::lock_guard lock(s.mutex);
        if (!range_in_image(offset, length, s.image.size())) {
            return false;
        }
        if (length > 0) {
            std::memcpy(s.image.data() + offset, src, length);
        }
    }
    s.changes.signal();
    return true;
}

bool fetch_save_bytes(void* dst, std::uint32_t offset, std::size_t length) {
    SaveState& s = saves();
    std::lock_guard lock(s.mutex);
    if (!range_in_image(offset, length, s.image.size())) {
        return false;
    }
    if (length > 0) {
        std::memcpy(dst, s.image.data() + offset, length);
    }
    return true;
}

bool fetch_save_to_rdram(std::uint8_t* rdram, std::uint32_t vram, std::uint32_t offset, std::size_t length) {
    SaveState& s = saves();
    std::lock_guard lock(s.mutex);
    return range_in_image(offset, length, s.image.size()) &&
           guestos::copy_to_guest(rdram, guestos::sign_extend_addr(vram), s.image.data() + offset, length);
}

std::size_t current_save_image_size() {
    SaveState& s = saves();
    std::lock_guard lock(s.mutex);
    return s.image.size();
}

std::filesystem::path keep_save_file_copy() {
    SaveState& s = saves();
    // No file write may run meanwhile, so the copy and the save file never race for the folder.
    std::lock_guard file_lock(s.file_mutex);
    std::filesystem::path path;
    {
        std::lock_guard lock(s.mutex);
        path = s.path;
    }
    // The file's own bytes, whatever their length: the image is padded to the save size and
    // would keep a short or empty file as zeros.
    return platform::keep_numbered_copy(path, "[quorix] ", "the save file");
}

void build_save_file_path(std::string_view subfolder, std::string_view name) {
    std::filesystem::path path = get_saves_folder_path();
    if (!subfolder.empty()) {
        path /= utf8_path(subfolder);
    }
    path /= utf8_path(std::string(name) + ".bin");
    SaveState& s = saves();
    std::lock_guard lock(s.mutex);
    s.path = std::move(path);
}

std::filesystem::path get_save_file_path() {
    SaveState& s = saves();
    std::lock_guard lock(s.mutex);
    return s.path;
}

bool is_safe_save_component(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

bool change_save_file(std::string_view subfolder, std::string_view name) {
    if (!is_safe_save_component(name) || (!subfolder.empty() && !is_safe_save_component(subfolder))) {
        std::fprintf(stderr, "[quorix] refusing save file name \"%.*s\" in \"%.*s\"\n", static_cast<int>(name.size()),
                     name.data(), static_cast<int>(subfolder.size()), subfolder.data());
        return false;
    }
    SaveState& s = saves();
    // Let the save thread finish its cycle, which writes what it has collected to the old file.
    // Its end (or absence) also ends the wait.
    s.switch_requests.signal();
    while (s.running.load() && !s.switch_acks.wait(50'000)) {
    }
    if (!s.running.load()) {
        s.switch_requests.tryWait(); // nobody will answer it
    }
    // Changes posted after that cycle collected still belong to the old file.
    if (take_pending_changes()) {
        write_save_file();
    }
    build_save_file_path(subfolder, name);
    const std::filesystem::path path = get_save_file_path();
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    clear_save_file_paths(path);
    std::lock_guard lock(s.mutex);
    load_save_file_locked();
    return true;
}

std::uint64_t save_file_writes() {
    SaveState& s = saves();
    std::lock_guard lock(s.writes_mutex);
    return s.writes;
}

bool wait_for_save_file_writes(std::uint64_t count, std::chrono::milliseconds limit) {
    SaveState& s = saves();
    std::unique_lock lock(s.writes_mutex);
    return s.writes_cv.wait_for(lock, limit, [&] { return s.writes >= count; });
}

void set_save_quiet_period(std::chrono::microseconds period) {
    saves().quiet_us.store(std::max<std::int64_t>(period.count(), 0));
}

} // namespace quorix
