// Error texts, fatal exits and crash-safe file replacement.
#include "guestos/errors.h"

#include "guestos/callbacks.h"
#include "platform/files.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace guestos {
namespace {

ErrorCallbackTable error_callbacks{};

std::filesystem::path with_suffix(const std::filesystem::path& target, const char* suffix) {
    std::filesystem::path p = target;
    p += std::filesystem::path(suffix);
    return p;
}

} // namespace

void set_error_callbacks(const ErrorCallbackTable* table) {
    error_callbacks = table != nullptr ? *table : ErrorCallbackTable{};
}

void error_message_box(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    if (error_callbacks.show_error_message_box != nullptr) {
        error_callbacks.show_error_message_box(text.c_str());
    }
}

void quick_exit_process(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

void fatal_exit(const char* file, int line, const char* function, int status) {
    std::fprintf(stderr, "Exiting with exit status '%i'. Function %s, at file %s:%i\n", status, function, file, line);
    quick_exit_process(status);
}

std::filesystem::path temp_file_path(const std::filesystem::path& target) {
    return with_suffix(target, ".temp");
}

std::filesystem::path backup_file_path(const std::filesystem::path& target) {
    return with_suffix(target, ".bak");
}

std::ifstream open_input_file_with_backup(const std::filesystem::path& target, std::ios_base::openmode mode) {
    std::ifstream in(target, mode | std::ios_base::in);
    if (in.good()) {
        return in;
    }
    return std::ifstream(backup_file_path(target), mode | std::ios_base::in);
}

std::ofstream open_output_file_with_backup(const std::filesystem::path& target, std::ios_base::openmode mode) {
    return std::ofstream(temp_file_path(target), mode | std::ios_base::out | std::ios_base::trunc);
}

bool finalize_output_file_with_backup(const std::filesystem::path& target) {
    std::error_code ec;
    const std::filesystem::path temp = temp_file_path(target);
    if (std::filesystem::exists(target, ec)) {
        std::filesystem::copy_file(target, backup_file_path(target),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            return false;
        }
    }
    if (!std::filesystem::exists(temp, ec)) {
        return false;
    }
    // The temporary file is made durable and then renamed over the target, so the target is
    // always either the whole old file or the whole new one.
    platform::sync_file(temp);
    return platform::replace_file_atomically(temp, target);
}

} // namespace guestos

void switch_error(const char* function, std::uint32_t vram, std::uint32_t jump_table) {
    std::printf("Switch-case out of bounds in %s at 0x%08X for jump table at 0x%08X\n", function, vram, jump_table);
    guestos::quick_exit_process(1);
}

void do_break(std::uint32_t vram) {
    std::printf("Encountered break at original vram 0x%08X\n", vram);
    guestos::quick_exit_process(1);
}
