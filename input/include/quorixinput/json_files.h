// JSON files that survive a crash while being written: reading falls back to the backup
// (P + ".bak"), writing goes through P + ".temp" and keeps the previous file as the backup.
// Any thread; the caller serialises access to one path.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace quorixinput {

// Parses the first JSON value of the stream (what follows it is not read); false when the
// stream is not good or does not parse. The stream is closed in every case.
bool read_json_stream(std::ifstream& stream, nlohmann::json& out);
// P, else its backup; false when neither parses (`out` then holds nothing useful). A P that is
// there but does not parse (or nests too deep) is kept as P + ".bad", with a message on stderr
// naming it as `what`.
bool read_json_with_backup(const std::filesystem::path& path, nlohmann::json& out,
                           const std::string& what = "JSON file");
// Writes `value` as platform::write_settings_json writes a settings file (indented unless that
// would be too large to read back, through the temporary file, P kept as the backup, a P changed
// by another program since it was read kept as a numbered copy first), `what` naming it in
// messages; with `keep_copy_first` P is kept as a copy also when unchanged (it holds what `value`
// drops). False when writing or replacing failed, leaving P and its backup intact.
bool write_json_with_backup(const std::filesystem::path& path, const nlohmann::json& value,
                            const char* what = "settings file", bool keep_copy_first = false);

} // namespace quorixinput
