// Fuzz target: the manifest reader with an option store.
#include "fuzz_target.h"

#include "quorix/config/config.h"
#include "quorix/mods/manifest.h"

#include <nlohmann/json.hpp>

#include <string>

// Parses each input twice, once with an option store and once without, so that both ways of
// calling the reader are exercised. A rejected manifest is a normal result; only a crash or an
// escaping exception ends the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorix::mods::ModManifest manifest;
    quorix::config::Config store;
    std::string param;
    const std::vector<std::uint8_t> bytes(data, data + size);
    if (quorix::mods::parse_manifest(manifest, bytes, param, &store) == quorix::mods::ModOpenError::Good) {
        // A store built from a good manifest must serialise without trouble.
        (void)store.to_json().dump();
    }
    quorix::mods::ModManifest without_store;
    quorix::mods::parse_manifest(without_store, bytes, param, nullptr);
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    // Covers four option types. The default "high" differs in case from the option "High", and "s"
    // refers to "b", which is declared after it.
    const std::string full = R"({"game_id":"tvn2","id":"m","display_name":"M","version":"1.0.0",
      "authors":["a"],"minimum_quorix_version":"0.1.0","dependencies":["x:1.0.0"],
      "optional_dependencies":["*"],"native_libraries":{"lib":["f"]},
      "config_schema":{"options":[
        {"id":"e","name":"E","type":"Enum","options":["Low","High"],"default":"high"},
        {"id":"n","name":"N","type":"Number","min":0,"max":10,"step":1,"precision":2,"percent":true,"default":3,
         "disabled_from":{"id":"e","matches":["Low"]}},
        {"id":"s","name":"S","type":"String","default":"x","hidden_from":{"id":"b","matches":true}},
        {"id":"b","name":"B","type":"Bool","default":true}]}})";
    return {std::vector<std::uint8_t>(full.begin(), full.end())};
}
