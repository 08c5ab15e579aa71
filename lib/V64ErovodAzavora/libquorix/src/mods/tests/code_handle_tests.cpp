// The offline code handle over the fixture libraries (tests/fixtures/offline_mod.c, built in
// variants by the test CMake), reference symbols, and a mod's extra native libraries.
#include "quorix/mods/code_handle.h"
#include "quorix/mods/mod_context.h"

#include "n64quorix/code_context.h"
#include "quorix/sections.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <vector>

// The test program exports the names that the fixtures "full" and "interposed" define too, as the
// game program exports its own symbols.
extern "C" {
__attribute__((visibility("default"))) int quorix_fixture_shared_name_full = 0;
__attribute__((visibility("default"))) int quorix_fixture_shared_name_interposed = 0;

#if defined(__SANITIZE_ADDRESS__)
// The fixtures are built from one source, so the libraries the tests open and close one after
// another define the same names. AddressSanitizer's ODR check keeps the globals of a closed
// library on its list and reads their indicator bytes when the next library with those names is
// opened: a read of unmapped memory that ends this program with a fault inside the sanitizer, on
// some runs and not others. The check is the sanitizer's own machinery going wrong, not this
// code; it is off in this program in the address build (the fixture "interposed" also defines
// the program's own name on purpose, the case under test, which the check would report).
const char* __asan_default_options() {
    return "detect_odr_violation=0";
}
#endif
}

namespace quorix::mods {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = QUORIX_MOD_FIXTURE_DIR;

// The game function that reference relocations name: section 0 at offset 0x20.
void game_function(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = 0x600D;
}
void absolute_function(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = 0xAB5;
}
FunctionTableEntry g_game_funcs[] = {{&game_function, 0x20, 0x10}};
SectionTableEntry g_sections[] = {{0x1000, 0x80000400u, 0x100, g_game_funcs, 1, nullptr, 0, 0}};

// What the fake runtime services saw.
std::vector<std::uint32_t> g_looked_up;
std::vector<std::uint32_t> g_triggered;
void looked_up_function(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = 0x77;
}
NativeFunction fake_lookup(std::uint32_t vram) {
    g_looked_up.push_back(vram);
    return &looked_up_function;
}
void fake_trigger(std::uint8_t*, GuestContext*, std::uint32_t event_index) {
    g_triggered.push_back(event_index);
}
void imported_function(std::uint8_t*, GuestContext* ctx) {
    ctx->r3 = 0x1111;
}

N64Quorix::CodeReloc reloc(std::uint8_t type, std::uint16_t target, std::uint32_t offset, bool reference = true) {
    N64Quorix::CodeReloc r;
    r.type = type;
    r.target_section = target;
    r.target_offset = offset;
    r.reference = reference;
    return r;
}

// The mod the fixture library stands for: three functions, two imports, two sections, and
// among its relocations two counted references (game section 0 + 0x20, absolute 0x8F000010).
N64Quorix::CodeContext fixture_context(std::uint32_t absolute_target = 0x8F000010u) {
    N64Quorix::CodeContext c;
    c.sections.resize(2);
    c.functions.resize(3);
    c.functions[1].name = "helper";
    c.add_dependency("*");
    c.add_import("x", 0);
    c.add_import("y", 0);
    c.sections[0].relocs = {reloc(5, 0, 0x20),   reloc(6, 0, 0x20),        reloc(4, 0, 0x20), reloc(4, 0xFFFD, 0),
                            reloc(4, 0xFFFC, 1), reloc(4, 0, 0x30, false), reloc(2, 0, 0)};
    c.sections[1].relocs = {reloc(4, 0xFFFE, absolute_target)};
    return c;
}

class CodeHandleTest : public quorix_testing::GuestMemoryTest {
protected:
    static void SetUpTestSuite() {
        register_section_table({g_sections, 1, 1});
        clear_loaded_sections();
        ASSERT_TRUE(add_absolute_function(0x8F000010u, &absolute_function));
    }
    void SetUp() override {
        GuestMemoryTest::SetUp();
        g_looked_up.clear();
        g_triggered.clear();
        inputs_ = runtime_code_handle_inputs(7);
        inputs_.get_function = &fake_lookup;
        inputs_.quorix_trigger_event = &fake_trigger;
    }
    std::unique_ptr<DynamicLibraryCodeHandle> open(const char* file,
                                                   const N64Quorix::CodeContext& context = fixture_context()) {
        return std::make_unique<DynamicLibraryCodeHandle>(kFixtures / file, context, inputs_);
    }
    // A variable of an opened fixture library, read through a second reference to it.
    template <typename T> T variable(const char* file, const char* name) {
        std::string error;
        platform::SharedLibraryHandle lib = platform::open_shared_library(kFixtures / file, error);
        std::size_t size = 0;
        const void* at = platform::find_own_symbol(lib, name, size);
        T value{};
        if (at != nullptr) {
            std::memcpy(&value, at, sizeof(T));
        }
        platform::close_shared_library(lib);
        return value;
    }
    ModCodeHandleInputs inputs_;
};

TEST_F(CodeHandleTest, TheCompleteLibraryIsLinkedThroughItsOwnVariables) {
    auto handle = open("full.dll");
    ASSERT_TRUE(handle->good());
    EXPECT_EQ(handle->get_api_version(), 1);
    EXPECT_EQ(handle->get_base_event_index(), 7u);

    // mod_func_0 calls the runtime lookup through the library's own "get_function".
    quorix_testing::GuestCall call(rdram);
    EXPECT_EQ(call.call(native_function(handle->get_function_handle(0)), {0x80001234u}).v0, 0x77);
    EXPECT_EQ(g_looked_up, std::vector<std::uint32_t>{0x80001234u});

    // helper calls import 0 and raises its local event 1.
    handle->set_imported_function(0, &imported_function);
    EXPECT_EQ(call.call(native_function(handle->get_function_handle(1))).v1, 0x1111);
    EXPECT_EQ(g_triggered, std::vector<std::uint32_t>{8});

    // mod_func_2 calls reference 0 and adds the load address of section 1.
    std::string param;
    ASSERT_EQ(handle->resolve_reference_symbols(fixture_context(), param), CodeModLoadError::Good);
    handle->set_local_section_address(1, 0x1000);
    EXPECT_EQ(call.call(native_function(handle->get_function_handle(2))).v0, 0x600D + 0x1000);
    EXPECT_EQ(variable<NativeFunction>("full.dll", "reference_symbol_funcs"), &game_function);
}

// The slot function `slot_name` of a fixture: where the library's own code finds a variable.
void* slot_of(platform::SharedLibraryHandle lib, const char* slot_name) {
    std::size_t size = 0;
    const auto slot = reinterpret_cast<void* (*)()>(platform::find_own_symbol(lib, slot_name, size));
    return slot != nullptr ? slot() : nullptr;
}

TEST_F(CodeHandleTest, TheLibrarysOwnNamesBindInsideIt) {
    std::string error;
    std::size_t size = 0;
    platform::SharedLibraryHandle lib = platform::open_shared_library(kFixtures / "full.dll", error);
    ASSERT_NE(lib, nullptr) << error;
    void* own = platform::find_own_symbol(lib, "get_function", size);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(size, sizeof(void*));
    EXPECT_EQ(slot_of(lib, "fixture_get_function_slot"), own);
    // A name the program exports as well: the library's code still uses its own.
    EXPECT_EQ(slot_of(lib, "fixture_shared_name_slot"),
              platform::find_own_symbol(lib, "quorix_fixture_shared_name_full", size));
    EXPECT_NE(slot_of(lib, "fixture_shared_name_slot"), &quorix_fixture_shared_name_full);
    // A name only a dependency defines (the C library's) is not taken for the library's own.
    EXPECT_EQ(platform::find_own_symbol(lib, "malloc", size), nullptr);
    platform::close_shared_library(lib);

    // Linked without -Bsymbolic, the library's code would bind to the program's definition.
    lib = platform::open_shared_library(kFixtures / "interposed.dll", error);
    ASSERT_NE(lib, nullptr) << error;
    EXPECT_EQ(slot_of(lib, "fixture_shared_name_slot"), &quorix_fixture_shared_name_interposed);
    platform::close_shared_library(lib);
}

TEST_F(CodeHandleTest, AnIncompleteLibraryIsNotGoodAndGetsNothingWritten) {
    for (const char* file : {"no_section_addresses.dll", "small_imports.dll", "no_mod_func_2.dll"}) {
        SCOPED_TRACE(file);
        auto handle = open(file);
        EXPECT_FALSE(handle->good());
        if (std::string(file) != "no_mod_func_2.dll") {
            EXPECT_EQ(variable<std::uint32_t>(file, "base_event_index"), 0u);
            EXPECT_EQ(variable<void*>(file, "get_function"), nullptr);
            EXPECT_EQ(variable<void*>(file, "reference_section_addresses"), nullptr);
        }
    }
    EXPECT_FALSE(open("not_there.dll")->good());
}

TEST_F(CodeHandleTest, UnnamedFunctionsAreFoundByIndexAndTheVersionIsRead) {
    auto full = open("full.dll");
    ASSERT_TRUE(full->good());
    EXPECT_NE(native_function(full->get_function_handle(2)), nullptr); // "mod_func_2"
    auto unversioned = open("no_api_version.dll");
    EXPECT_TRUE(unversioned->good());
    EXPECT_EQ(unversioned->get_api_version(), -1);
    EXPECT_EQ(open("api2.dll")->get_api_version(), 2);
}

TEST_F(CodeHandleTest, OnlyCallsIntoGameCodeCountAsReferences) {
    EXPECT_EQ(count_reference_symbols(fixture_context()), 2u);
    EXPECT_EQ(reference_symbol_error(3, 0x1A0), "section: 3 func offset: 0x1a0");
    auto handle = open("full.dll");
    ASSERT_TRUE(handle->good());
    std::string param;
    ASSERT_EQ(handle->resolve_reference_symbols(fixture_context(), param), CodeModLoadError::Good);
    const auto funcs = variable<std::array<NativeFunction, 2>>("full.dll", "reference_symbol_funcs");
    EXPECT_EQ(funcs[0], &game_function);
    EXPECT_EQ(funcs[1], &absolute_function); // 0xFFFE: the absolute table

    // An absolute target outside 0x8F000000-0x8FFFFFFF is not found; the first stays written.
    auto second = open("full.dll");
    param.clear();
    EXPECT_EQ(second->resolve_reference_symbols(fixture_context(0x80001000u), param),
              CodeModLoadError::ReferenceSymbolNotFound);
    EXPECT_EQ(param, "section: fffe func offset: 0x80001000");
    EXPECT_EQ(variable<NativeFunction>("full.dll", "reference_symbol_funcs"), &game_function);
}

// --- Extra native libraries of a mod ---------------------------------------------------------

class NativeLibraryTest : public CodeHandleTest {
protected:
    void SetUp() override {
        CodeHandleTest::SetUp();
        ModContextOptions options;
        options.start_save_thread = false;
        context_ = std::make_unique<ModContext>(std::move(options));
        ModManifest manifest;
        manifest.id = "m";
        manifest.package_path = kFixtures / "m.nqm";
        mod_ = std::make_unique<ModHandle>(*context_, std::move(manifest), quorix::config::Config(),
                                           std::vector<std::size_t>{}, std::vector<ModContentTypeId>{},
                                           std::vector<std::uint8_t>{});
    }
    CodeModLoadError load(const std::string& name, std::vector<std::string> functions) {
        param_.clear();
        return mod_->load_native_library({name, std::move(functions)}, param_);
    }
    std::unique_ptr<ModContext> context_;
    std::unique_ptr<ModHandle> mod_;
    std::string param_;
};

TEST_F(NativeLibraryTest, ReportsEachFaultWithItsParameter) {
    struct Case {
        const char* name;
        std::vector<std::string> functions;
        CodeModLoadError error;
        const char* param;
    } cases[] = {
        {"extra", {"a", "a"}, CodeModLoadError::DuplicateExports, "a"},
        {"extra", {"a", "b"}, CodeModLoadError::NativeExportNotFound, "extra:b"},
        {"api2", {"a"}, CodeModLoadError::ApiVersionUnsupported, "api2.dll:2"},
        {"not_there", {"a"}, CodeModLoadError::LibraryLoadFailed, "not_there.dll"},
        {"..", {"a"}, CodeModLoadError::LibraryLoadFailed, "...dll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mod_->native_exports_by_name.clear();
        EXPECT_EQ(load(c.name, c.functions), c.error);
        EXPECT_EQ(param_, c.param);
    }
    // An unsafe name never reaches the loader.
    EXPECT_EQ(load("../fixtures/extra", {"a"}), CodeModLoadError::LibraryLoadFailed);
    EXPECT_EQ(load("/tmp/extra", {"a"}), CodeModLoadError::LibraryLoadFailed);
}

TEST_F(NativeLibraryTest, FunctionsOfEveryLibraryStayReachableAndUnique) {
    ASSERT_EQ(load("extra", {"a"}), CodeModLoadError::Good);
    ASSERT_EQ(load("extra2", {"f"}), CodeModLoadError::Good);
    FunctionRef found = nullptr;
    ASSERT_TRUE(mod_->find_exported_function("a", found));
    quorix_testing::GuestCall call(rdram);
    EXPECT_EQ(call.call(native_function(found)).v0, 0xA);
    ASSERT_TRUE(mod_->find_exported_function("f", found));
    EXPECT_EQ(call.call(native_function(found)).v0, 0xF);
    EXPECT_FALSE(mod_->find_exported_function("g", found));
    EXPECT_EQ(load("extra", {"a"}), CodeModLoadError::DuplicateExports);
    EXPECT_EQ(param_, "a");
}

TEST_F(NativeLibraryTest, TheModsOwnExportWinsAndEventsAreGlobal) {
    ASSERT_EQ(load("extra", {"f"}), CodeModLoadError::Good);
    mod_->code_handle = std::make_unique<DynamicLibraryCodeHandle>(kFixtures / "full.dll", fixture_context(), inputs_);
    ASSERT_TRUE(mod_->code_handle->good());
    mod_->exports_by_name.emplace("f", 1);
    FunctionRef found = nullptr;
    ASSERT_TRUE(mod_->find_exported_function("f", found));
    EXPECT_EQ(native_function(found), native_function(mod_->code_handle->get_function_handle(1)));

    mod_->events_by_name.emplace("ev", 2);
    std::uint32_t index = 0;
    ASSERT_TRUE(mod_->find_global_event_index("ev", index));
    EXPECT_EQ(index, 9u);
    EXPECT_FALSE(mod_->find_global_event_index("other", index));
}

} // namespace
} // namespace quorix::mods
