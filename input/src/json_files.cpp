// Crash-safe JSON reading and writing over guestos's temporary-file and backup replacement.
#include "quorixinput/json_files.h"

#include "guestos/errors.h"

#include <nlohmann/json.hpp>

#include <iomanip>

namespace quorixinput {

bool read_json_stream(std::ifstream& stream, nlohmann::json& out) {
    bool ok = false;
    if (stream.good()) {
        try {
            // Not strict: whatever follows the first complete value is left unread.
            nlohmann::json value;
            stream >> value;
            out = std::move(value);
            ok = true;
        } catch (const nlohmann::json::exception&) {
            // Syntax errors, and numbers out of range such as 1e999.
            ok = false;
        }
    }
    stream.close();
    return ok;
}

namespace {

// Only a regular file is opened: opening a FIFO would block until a writer came.
bool read_regular_json_file(const std::filesystem::path& path, nlohmann::json& out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return false;
    }
    std::ifstream file(path);
    return read_json_stream(file, out);
}

} // namespace

bool read_json_with_backup(const std::filesystem::path& path, nlohmann::json& out) {
    return read_regular_json_file(path, out) || read_regular_json_file(guestos::backup_file_path(path), out);
}

bool write_json_with_backup(const std::filesystem::path& path, const nlohmann::json& value) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return false; // a folder or a FIFO in the file's place is never replaced
    }
    std::ofstream stream = guestos::open_output_file_with_backup(path);
    if (!stream.good()) {
        return false;
    }
    stream << std::setw(4) << value;
    stream.flush();
    // A short write (a full disk) must never replace the good file with a truncated one.
    const bool written = stream.good();
    stream.close();
    if (!written || stream.fail() || !guestos::finalize_output_file_with_backup(path)) {
        std::filesystem::remove(guestos::temp_file_path(path), ec); // no temporary file outlives a failed write
        return false;
    }
    return true;
}

} // namespace quorixinput
