// Fuzz target: "prism.json" bytes through the database reader and writer.
#include "fuzz_target.h"
#include "prism/textures/replacement_database.h"

#include <nlohmann/json.hpp>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const Prism::ReplacementDatabase database = Prism::parseReplacementDatabase(data, size);
        const std::string text = Prism::writeReplacementDatabase(database);
        const Prism::ReplacementDatabase again =
            Prism::parseReplacementDatabase(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        if (!(again == database)) {
            __builtin_trap();
        }
        for (const auto& texture : database.textures) {
            database.resolveOperation(texture.path, texture.operation);
            database.resolveShift(texture.path, texture.shift);
        }
    } catch (const nlohmann::json::exception&) {
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    const std::string seeds[] = {
        "{}",
        R"({"configuration": {"autoPath": "rice", "hashVersion": 4, "defaultShift": "none"}})",
        R"({"textures": [{"path": "a\\b.png", "hashes": {"prism": "00000000000000aa", "rice": "x#1_all"},
            "operation": "stall", "shift": "half"}, {"hashes": {"prismv1": "1F"}}],
            "operationFilters": [{"wildcard": "ui/*?", "operation": "preload"}],
            "shiftFilters": [{"wildcard": "*", "shift": "none"}], "extraFiles": ["x"]})",
    };
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& seed : seeds) {
        out.emplace_back(seed.begin(), seed.end());
    }
    return out;
}
