// The manifest reader: required and optional keys, every fault with its parameter, dependency
// strings, native libraries and the option schema.
#include "quorix/mods/manifest.h"

#include "quorix/config/config.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quorix::mods {
namespace {

using nlohmann::json;

json base_manifest() {
    return json{{"game_id", "tvn2"},  {"id", "cool_mod"},         {"display_name", "Cool Mod"},
                {"version", "1.2.3"}, {"authors", {"Ann", "Bo"}}, {"minimum_quorix_version", "0.1.0"}};
}

struct Parsed {
    ModOpenError error;
    std::string param;
    ModManifest manifest;
};

Parsed parse_text(const std::string& text, config::Config* store = nullptr) {
    Parsed p{ModOpenError::Good, "", ModManifest{}};
    p.error = parse_manifest(p.manifest, std::vector<std::uint8_t>(text.begin(), text.end()), p.param, store);
    return p;
}

Parsed parse(const json& j, config::Config* store = nullptr) {
    return parse_text(j.dump(), store);
}

TEST(Manifest, ReadsAWholeManifest) {
    json j = base_manifest();
    j["description"] = "Long";
    j["custom_gamemode"] = true;
    j["dependencies"] = {"other_mod", "lib:1.0.0-rc1"};
    j["optional_dependencies"] = {"other_mod:2.0.0", "*", "."};
    j["native_libraries"] = {{"b", {"f1"}}, {"a", json::array()}};
    Parsed p = parse(j);
    ASSERT_EQ(p.error, ModOpenError::Good) << p.param;
    const ModManifest& m = p.manifest;
    EXPECT_EQ(m.game_ids, std::vector<std::string>{"tvn2"});
    EXPECT_EQ(m.id, "cool_mod");
    EXPECT_EQ(m.description, "Long");
    EXPECT_EQ(m.short_description, "");
    EXPECT_EQ(m.version.to_string(), "1.2.3");
    EXPECT_EQ(m.authors, (std::vector<std::string>{"Ann", "Bo"}));
    EXPECT_TRUE(m.enabled_by_default);
    EXPECT_TRUE(m.custom_gamemode);
    ASSERT_EQ(m.dependencies.size(), 5u);
    EXPECT_EQ(m.dependencies[1].version.to_string(), "1.0.0-rc1");
    EXPECT_EQ(m.dependencies[0].version.to_string(), "0.0.0");
    EXPECT_TRUE(m.dependencies[2].optional);
    EXPECT_EQ(m.dependency_index.at("other_mod"), 0u); // the required entry wins
    EXPECT_EQ(m.dependency_index.at("*"), 3u);
    ASSERT_EQ(m.native_libraries.size(), 2u);
    EXPECT_EQ(m.native_libraries[0].name, "a"); // key order, not file order
    EXPECT_EQ(m.native_libraries[1].function_names, std::vector<std::string>{"f1"});
}

TEST(Manifest, DocumentFaults) {
    EXPECT_EQ(parse_text("").error, ModOpenError::ManifestParseFailed);
    EXPECT_EQ(parse_text("{ /* comment */ }").error, ModOpenError::ManifestParseFailed);
    EXPECT_EQ(parse_text("{} {}").error, ModOpenError::ManifestParseFailed);
    // Valid JSON nested a million levels deep is refused before anything recurses over it.
    EXPECT_EQ(parse_text(std::string(1'000'000, '[') + std::string(1'000'000, ']')).error,
              ModOpenError::ManifestParseFailed);
    EXPECT_EQ(parse_text("[1]").error, ModOpenError::InvalidManifestSchema);
}

TEST(Manifest, EveryKeyFaultWithItsParameter) {
    struct Case {
        const char* key;
        json value; // null removes the key
        ModOpenError error;
        std::string param;
    };
    const std::vector<Case> cases{
        {"game_id", nullptr, ModOpenError::MissingManifestField, "game_id"},
        {"game_id", 5, ModOpenError::IncorrectManifestFieldType, "game_id"},
        {"id", nullptr, ModOpenError::MissingManifestField, "id"},
        {"id", "../evil", ModOpenError::InvalidManifestSchema, "../evil"},
        {"id", "..", ModOpenError::InvalidManifestSchema, ".."},
        {"id", "a b", ModOpenError::InvalidManifestSchema, "a b"},
        {"display_name", true, ModOpenError::IncorrectManifestFieldType, "display_name"},
        {"description", 1, ModOpenError::IncorrectManifestFieldType, "description"},
        {"short_description", json::array(), ModOpenError::IncorrectManifestFieldType, "short_description"},
        {"version", nullptr, ModOpenError::MissingManifestField, "version"},
        {"version", "1.2", ModOpenError::InvalidVersionString, "1.2"},
        {"version", "1.2.3beta", ModOpenError::InvalidVersionString, "1.2.3beta"},
        {"version", "1.2.70000", ModOpenError::InvalidVersionString, "1.2.70000"},
        {"authors", nullptr, ModOpenError::MissingManifestField, "authors"},
        {"authors", json{"a", 1}, ModOpenError::IncorrectManifestFieldType, "authors"},
        {"minimum_quorix_version", nullptr, ModOpenError::MissingManifestField, "minimum_quorix_version"},
        {"minimum_quorix_version", "x", ModOpenError::InvalidMinimumQuorixVersionString, "x"},
        {"enabled_by_default", 1, ModOpenError::IncorrectManifestFieldType, "enabled_by_default"},
        {"custom_gamemode", "yes", ModOpenError::IncorrectManifestFieldType, "custom_gamemode"},
        {"dependencies", "a", ModOpenError::IncorrectManifestFieldType, "dependencies"},
        {"dependencies", json{"ok", 3}, ModOpenError::IncorrectManifestFieldType, "dependencies"},
        {"optional_dependencies", json{"9lives"}, ModOpenError::InvalidDependencyString, "9lives"},
        {"native_libraries", json::array(), ModOpenError::IncorrectManifestFieldType, "native_libraries"},
        {"native_libraries", json{{"lib", {1}}}, ModOpenError::IncorrectManifestFieldType, "native_libraries"},
        {"native_libraries", json{{"../../x", json::array()}}, ModOpenError::InvalidManifestSchema,
         "library name must be a plain file name: ../../x"},
        {"native_libraries", json{{"C:\\x", json::array()}}, ModOpenError::InvalidManifestSchema,
         "library name must be a plain file name: C:\\x"},
        {"native_libraries", json{{"..", json::array()}}, ModOpenError::InvalidManifestSchema,
         "library name must be a plain file name: .."},
        {"config_schema", 3, ModOpenError::IncorrectManifestFieldType, "config_schema"},
        {"config_schema", json::object(), ModOpenError::MissingConfigSchemaField, "options"},
        {"config_schema", json{{"options", 1}}, ModOpenError::IncorrectManifestFieldType, "options"},
    };
    for (const Case& c : cases) {
        json j = base_manifest();
        if (c.value.is_null()) {
            j.erase(c.key);
        } else {
            j[c.key] = c.value;
        }
        const Parsed p = parse(j);
        EXPECT_EQ(p.error, c.error) << c.key << " = " << c.value.dump();
        EXPECT_EQ(p.param, c.param) << c.key << " = " << c.value.dump();
    }
    json j = base_manifest();
    j["authors"] = {"a", 1};
    EXPECT_TRUE(parse(j).manifest.authors.empty()); // cleared at the bad element
}

TEST(Manifest, DependencyStrings) {
    for (const char* good : {"other_mod", "other_mod:1.0.0", "*", ".", "_x9", "m:1.0.0+build"}) {
        ModDependency d;
        EXPECT_TRUE(parse_dependency(good, d)) << good;
    }
    for (const char* bad : {"9lives", "a-b", ":1.0.0", "mod:", "mod:1.0", "", "a:1.0.0:2", "**"}) {
        ModDependency d;
        EXPECT_FALSE(parse_dependency(bad, d)) << bad;
    }
}

TEST(Manifest, StringArrays) {
    std::vector<std::string> out{"kept"};
    EXPECT_FALSE(get_string_array(json("x"), out));
    EXPECT_EQ(out, std::vector<std::string>{"kept"});
    EXPECT_TRUE(get_string_array(json::array(), out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(get_string_array(json{"a", nullptr}, out));
    EXPECT_TRUE(out.empty());
}

json with_options(json options) {
    json j = base_manifest();
    j["config_schema"] = {{"options", std::move(options)}};
    return j;
}

TEST(ManifestSchema, BuildsTheStoreWithDefaultsAndDependencies) {
    const json options = json::array({
        {{"id", "quality"}, {"name", "Quality"}, {"type", "Enum"}, {"options", {"Low", "High"}}, {"default", "HIGH"}},
        {{"id", "speed"},
         {"name", "Speed"},
         {"type", "Number"},
         {"min", 0},
         {"max", 10.5},
         {"step", 0.5},
         {"precision", 1},
         {"percent", false},
         {"default", 2},
         {"disabled_from", {{"id", "quality"}, {"matches", {"low"}}}},
         {"hidden_from", {{"id", "later"}, {"matches", true}}}},
        {{"id", "title"}, {"name", "Title"}, {"type", "String"}, {"description", "Shown"}},
        {{"id", "later"}, {"name", "Later"}, {"type", "Bool"}},
    });
    config::Config store;
    const Parsed p = parse(with_options(options), &store);
    ASSERT_EQ(p.error, ModOpenError::Good) << p.param;
    EXPECT_EQ(store.get_option_value("quality"), config::ConfigValueVariant(std::uint32_t{1}));
    EXPECT_EQ(store.get_option_value("speed"), config::ConfigValueVariant(2.0));
    EXPECT_EQ(store.get_option_value("title"), config::ConfigValueVariant(std::string()));
    EXPECT_EQ(store.get_option_value("later"), config::ConfigValueVariant(false));
    EXPECT_EQ(store.get_option("title").description, "Shown");
    const auto& number = std::get<config::ConfigOptionNumber>(store.get_option("speed").variant);
    EXPECT_EQ(number.max, 10.5);
    EXPECT_EQ(number.precision, 1);
    const auto& schema = store.get_config_schema();
    EXPECT_EQ(schema.disable_dependencies.matches_by_dependent.at(1),
              std::vector<config::ConfigValueVariant>{std::uint32_t{0}});
    EXPECT_EQ(schema.hidden_dependencies.dependents_by_source.at(3), std::set<std::size_t>{1});

    // Without a store the schema is still checked, and dependencies are not read.
    EXPECT_EQ(parse(with_options(options)).error, ModOpenError::Good);
}

TEST(ManifestSchema, ARepeatedOptionIdIsRefusedAndNamed) {
    const json b = {{"id", "dup"}, {"name", "B"}, {"type", "Bool"}, {"default", true}};
    const json n = {{"id", "dup"}, {"name", "N"}, {"type", "Number"}, {"default", 2}};
    const json other = {{"id", "other"}, {"name", "O"}, {"type", "Bool"}};
    for (const json& options : {json::array({b, other, n}), json::array({b, b})}) {
        for (bool with_store : {true, false}) {
            config::Config store;
            const Parsed p = parse(with_options(options), with_store ? &store : nullptr);
            EXPECT_EQ(p.error, ModOpenError::InvalidManifestSchema) << options.dump();
            EXPECT_EQ(p.param, "dup");
            // The store never holds one id with two kinds, so it can always be written.
            EXPECT_NO_THROW((void)store.to_json().dump());
        }
    }
}

TEST(ManifestSchema, EveryOptionFaultWithItsParameter) {
    const json e = {{"id", "e"}, {"name", "E"}, {"type", "Enum"}, {"options", {"Low", "High"}}};
    const json b = {{"id", "b"}, {"name", "B"}, {"type", "Bool"}};
    const json n = {{"id", "n"}, {"name", "N"}, {"type", "Number"}};
    auto with = [](json o, const char* key, json value) {
        if (value.is_null()) {
            o.erase(key);
        } else {
            o[key] = std::move(value);
        }
        return o;
    };
    struct Case {
        json option;
        ModOpenError error;
        std::string param;
    };
    using E = ModOpenError;
    const std::vector<Case> cases{
        {with(b, "id", nullptr), E::MissingConfigSchemaField, "id"},
        {with(b, "name", 3), E::IncorrectConfigSchemaFieldType, "name"},
        {with(b, "type", nullptr), E::MissingConfigSchemaField, "type"},
        {with(b, "type", "bool"), E::IncorrectConfigSchemaFieldType, "type"},
        {with(b, "default", 1), E::IncorrectConfigSchemaFieldType, "default"},
        {with(e, "options", {"Low", "low"}), E::DuplicateEnumStrings, "options"},
        {with(e, "options", "Low"), E::IncorrectConfigSchemaFieldType, "options"},
        {with(e, "default", "Mid"), E::InvalidConfigSchemaDefault, "default"},
        {with(e, "default", 0), E::IncorrectConfigSchemaFieldType, "default"},
        {with(n, "min", "0"), E::IncorrectConfigSchemaFieldType, "min"},
        {with(n, "precision", 1.5), E::IncorrectConfigSchemaFieldType, "precision"},
        {with(n, "precision", 5000000000LL), E::IncorrectConfigSchemaFieldType, "precision"},
        {with(n, "percent", 1), E::IncorrectConfigSchemaFieldType, "percent"},
        {with(with(n, "type", "String"), "default", false), E::IncorrectConfigSchemaFieldType, "default"},
        {with(b, "disabled_from", {{"id", "n"}, {"matches", {1}}}), E::InvalidDisableOptionDependency, "disabled_from"},
        {with(b, "disabled_from", {{"id", "missing"}, {"matches", true}}), E::InvalidDisableOptionDependency,
         "disabled_from"},
        {with(b, "disabled_from", "e"), E::InvalidDisableOptionDependency, "disabled_from"},
        {with(b, "hidden_from", {{"id", "e"}}), E::InvalidHiddenOptionDependency, "hidden_from"},
        {with(b, "hidden_from", {{"id", "e"}, {"matches", {"Mid"}}}), E::InvalidHiddenOptionDependency, "hidden_from"},
        {with(b, "hidden_from", {{"id", "e"}, {"matches", true}}), E::InvalidHiddenOptionDependency, "hidden_from"},
    };
    for (const Case& c : cases) {
        config::Config store;
        json option = c.option;
        if (option.contains("id") && option["id"] != "b") {
            option["id"] = option["id"].get<std::string>() + "2"; // beside e and n, not a repeat of them
        }
        const Parsed p = parse(with_options(json::array({e, n, option})), &store);
        EXPECT_EQ(p.error, c.error) << c.option.dump();
        EXPECT_EQ(p.param, c.param) << c.option.dump();
    }
    // An enum match list stops at the first unknown key but keeps what it found.
    config::Config store;
    const Parsed p = parse(
        with_options(json::array({e, with(b, "hidden_from", {{"id", "e"}, {"matches", {"High", "Mid", "Low"}}})})),
        &store);
    ASSERT_EQ(p.error, ModOpenError::Good);
    EXPECT_EQ(store.get_config_schema().hidden_dependencies.matches_by_dependent.at(1),
              std::vector<config::ConfigValueVariant>{std::uint32_t{1}});
}

} // namespace
} // namespace quorix::mods
