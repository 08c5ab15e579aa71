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

bool read_json_with_backup(const std::filesystem::path& path, nlohmann::json& out) {
    std::ifstream file(path);
    if (read_json_stream(file, out)) {
        return true;
    }
    std::ifstream backup(guestos::backup_file_path(path));
    return read_json_stream(backup, out);
}

bool write_json_with_backup(const std::filesystem::path& path, const nlohmann::json& value) {
    std::ofstream stream = guestos::open_output_file_with_backup(path);
    if (!stream.good()) {
        return false;
    }
    stream << std::setw(4) << value;
    stream.flush();
    // A short write (a full disk) must never replace the good file with a truncated one.
    const bool written = stream.good();
    stream.close();
    if (!written || stream.fail()) {
        return false;
    }
    return guestos::finalize_output_file_with_backup(path);
}

} // namespace quorixinput
