// Loading mods at game start over the fake game: selection and checks, placement of the code,
// code handles, linking, replacements, hooked game functions and their plans, and the undoing
// of a failed load.
#include "quorix/mods/facades.h"
#include "quorix/mods/mod_context.h"
#include "quorix/mods/mod_events.h"
#include "quorix/mods/mod_hooks.h"
#include "quorix/mods/regeneration.h"

#include "bps_encoder.h"
#include "context_fixture.h"
#include "fake_game.h"
#include "n64quorix/code_context.h"
#include "quorix/exports.h"
#include "quorix/game_registry.h"
#include "quorix/mod_facades.h"
#include "quorix/paths.h"
#include "quorix/rom_store.h"
#include "quorix/sections.h"
#include "quorix_testing/child_process.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "symbol_file.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quorix::mods::testing {
namespace {

namespace fs = std::filesystem;

std::string text_of(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

constexpr std::uint32_t kCodeStart = 0x81000000u;

std::array<std::uint8_t, 16> first_bytes(NativeFunction f) {
    std::array<std::uint8_t, 16> bytes;
    std::memcpy(bytes.data(), reinterpret_cast<const void*>(f), bytes.size());
    return bytes;
}

// A code mod of one section holding `words` as its functions, each `function_words` long.
struct CodeMod {
    SymbolFile syms;
    std::vector<std::uint32_t> words;
};
CodeMod one_function(std::vector<std::uint32_t> words) {
    CodeMod m;
    SymSection s;
    s.size = static_cast<std::uint32_t>(4 * words.size());
    s.funcs = {{0, s.size}};
    m.syms.sections = {s};
    m.words = std::move(words);
    return m;
}

std::uint64_t g_index_seen = ~0ull;
void records_mod_index(std::uint8_t*, GuestContext* ctx, std::size_t mod_index) {
    g_index_seen = mod_index;
    ctx->r2 = 0x50;
}

class LoadTest : public ContextTest {
protected:
    static void SetUpTestSuite() {
        N64Quorix::init_live_generator();
        quorix::register_base_export_with_mod_index("test_records_mod_index", &records_mod_index);
    }
    void SetUp() override {
        ContextTest::SetUp();
        rdram_ = quorix_testing::test_rdram();
        fake_game::install();
        Version v;
        ASSERT_TRUE(Version::from_string("1.10.0", v));
        quorix::set_project_version(v);
        game_.mod_game_id = "tvn2";
        g_index_seen = ~0ull;
    }
    void TearDown() override {
        context_->unload_mods();
        context_.reset();
        quorix_testing::clear_test_rdram();
        ContextTest::TearDown();
    }
    // Packages mods/<file> with "mod.json", the code and any more entries; opens and enables it.
    void add_mod(const std::string& file, const std::string& id, const CodeMod* code, const std::string& extra = "",
                 ZipWriter zip = ZipWriter(), bool enable = true) {
        if (code != nullptr) {
            zip.add("mod_syms.bin", text_of(code->syms.bytes())).add("mod_binary.bin", text_of(be_words(code->words)));
        }
        add_package(file, id, extra, std::move(zip));
        std::string param;
        ASSERT_EQ(open(file, &param), ModOpenError::Good) << param;
        if (enable) {
            context_->enable_mod(id, true, false);
        }
    }
    std::vector<ModLoadErrorDetails> load(const std::string& mode = "") {
        used_ = -1;
        ::testing::internal::CaptureStdout();
        std::vector<ModLoadErrorDetails> errors =
            context_->load_mods(game_, mode, rdram_, static_cast<std::int32_t>(kCodeStart), used_);
        printed_ = ::testing::internal::GetCapturedStdout();
        return errors;
    }
    static std::vector<std::tuple<std::string, ModLoadError, std::string>>
    flat(const std::vector<ModLoadErrorDetails>& errors) {
        std::vector<std::tuple<std::string, ModLoadError, std::string>> out;
        for (const ModLoadErrorDetails& e : errors) {
            out.emplace_back(e.mod_id, e.error, e.error_param);
        }
        return out;
    }
    std::int64_t call(NativeFunction f) {
        quorix_testing::GuestCall c(rdram_);
        return c.call(f).v0;
    }

    std::uint8_t* rdram_ = nullptr;
    GameEntry game_;
    std::int32_t used_ = 0;
    std::string printed_;
};

using Flat = std::vector<std::tuple<std::string, ModLoadError, std::string>>;

// --- Selection and checks ----------------------------------------------------------------------

TEST_F(LoadTest, AnUnregisteredGameIsOneInvalidGameEntry) {
    game_.mod_game_id = "other";
    EXPECT_EQ(flat(load()), (Flat{{"other", ModLoadError::InvalidGame, ""}}));
}

TEST_F(LoadTest, WithoutSelectedModsTheLoadSucceedsEmpty) {
    add_mod("off.nqm", "off", nullptr, "", ZipWriter(), false);
    EXPECT_TRUE(load().empty());
    EXPECT_EQ(used_, 0);
    EXPECT_EQ(context_->loaded_game_index(), 0u);
    EXPECT_EQ(num_hook_slots(), 0u);
    EXPECT_EQ(num_event_callback_lists(), quorix::num_base_events());
}

TEST_F(LoadTest, AModInBothEnabledSetsLoadsOnceAndCustomModesOnlyForTheirMode) {
    add_mod("d.nqm", "d", nullptr);
    add_mod("m.nqm", "m", nullptr, R"("dependencies":["d:1.0.0"])"); // auto-enables d as well
    add_mod("mode.nqm", "mode", nullptr, R"("custom_gamemode":true)");
    ASSERT_TRUE(context_->is_mod_auto_enabled("d"));
    ASSERT_TRUE(load().empty());
    EXPECT_EQ(printed_, "Loading mod d\nLoading mod m\n");
    context_->unload_mods();
    ASSERT_TRUE(load("mode").empty());
    EXPECT_EQ(printed_, "Loading mod d\nLoading mod m\nLoading mod mode\n");
}

TEST_F(LoadTest, ANewerMinimumVersionStopsTheLoadAndLeavesNothingLoaded) {
    add_mod("a.nqm", "a", nullptr);
    std::string text = manifest_text("new");
    text.replace(text.find("0.1.0"), 5, "1.10.1");
    ZipWriter().add("mod.json", text).write_to(mods_ / "new.nqm");
    ASSERT_EQ(open("new.nqm"), ModOpenError::Good);
    context_->enable_mod("new", true, false);
    EXPECT_EQ(flat(load()), (Flat{{"new", ModLoadError::RequiresNewerVersion, "1.10.1"}}));
    EXPECT_TRUE(context_->loaded_mods_by_id().empty());
    EXPECT_EQ(context_->loaded_game_index(), kNoIndex);
}

TEST_F(LoadTest, OnlyOneRomPatchAndAFailedLoadPutsTheUnpatchedRomBack) {
    const std::vector<std::uint8_t> source = fake_game::rom();
    std::vector<std::uint8_t> target = source;
    target[0x20000] = 0xAB;
    const std::vector<std::uint8_t> patch = BpsBuilder(source.size(), target.size())
                                                .source_read(0x20000)
                                                .target_read({0xAB})
                                                .source_read(source.size() - 0x20001)
                                                .finish(source, target);
    for (const char* id : {"p1", "p2", "p3"}) {
        add_mod(std::string(id) + ".nqm", id, nullptr, "", ZipWriter().add("patch.bps", text_of(patch)));
    }
    EXPECT_EQ(flat(load()), (Flat{{"p2", ModLoadError::RomPatchConflict, "conflicts with p1 Mod"},
                                  {"p3", ModLoadError::RomPatchConflict, "conflicts with p1 Mod"}}));
    // One patch mod whose dependency is missing: the patch is undone with the load.
    make_context();
    add_mod("p.nqm", "p", nullptr, R"("dependencies":["gone:1.0.0"])", ZipWriter().add("patch.bps", text_of(patch)));
    EXPECT_EQ(flat(load()), (Flat{{"p", ModLoadError::MissingDependency, "gone"}}));
    const std::span<const std::uint8_t> rom = quorix::get_rom();
    EXPECT_TRUE(std::equal(rom.begin(), rom.end(), source.begin(), source.end()));
    // Without the dependency problem the patched ROM stays.
    make_context();
    add_mod("p.nqm", "p", nullptr, "", ZipWriter().add("patch.bps", text_of(patch)));
    EXPECT_TRUE(load().empty());
    EXPECT_EQ(quorix::get_rom()[0x20000], 0xAB);
}

TEST_F(LoadTest, AnUnreadableOrFailingPatchIsAnInvalidRomPatch) {
    const fs::path folder = mods_ / "pf";
    write(folder / "mod.json", manifest_text("pf"));
    write(folder / "patch.bps", "not a patch");
    std::string param;
    ASSERT_EQ(context_->open_mod_from_path(folder, param, {}, true), ModOpenError::Good) << param;
    context_->enable_mod("pf", true, false);
    EXPECT_EQ(flat(load()), (Flat{{"pf", ModLoadError::InvalidRomPatch, ""}}));
    fs::remove(folder / "patch.bps");
    EXPECT_EQ(flat(load()), (Flat{{"pf", ModLoadError::InvalidRomPatch, "Internal error"}}));
}

TEST_F(LoadTest, DependenciesAreCheckedByNumberInManifestOrder) {
    const auto versioned = [&](const std::string& id, const std::string& version, const std::string& extra = "") {
        std::string text = manifest_text(id, extra);
        text.replace(text.find("1.0.0"), 5, version);
        ZipWriter().add("mod.json", text).write_to(mods_ / (id + ".nqm"));
        ASSERT_EQ(open(id + ".nqm"), ModOpenError::Good);
        context_->enable_mod(id, true, false);
    };
    versioned("d", "1.9.9");
    versioned("e", "1.10.0");
    versioned("m", "1.0.0", R"("dependencies":["d:2.0.0","e:1.2.0"])");
    versioned("two", "1.0.0", R"("dependencies":["x:1.0.0","y:1.0.0"])");
    EXPECT_EQ(flat(load()), (Flat{{"m", ModLoadError::WrongDependencyVersion, "requires mod \"d\" 2.0.0, got 1.9.9"},
                                  {"two", ModLoadError::MissingDependency, "x"},
                                  {"two", ModLoadError::MissingDependency, "y"}}));
}

// --- Placement and code loading ----------------------------------------------------------------

TEST_F(LoadTest, SectionsAreCopiedBackToBackWithTheirGapsAndWordsRelocated) {
    CodeMod first = one_function(mips::returns_seven());
    first.syms.sections[0].size = 0x123; // 0x123 bytes of code and data and 0x10 of BSS
    first.syms.sections[0].bss = 0x10;
    first.words.resize(0x124 / 4, 0);
    first.words[0x20 / 4] = 0x80400000u + 8; // a word holding the section's vram + 8
    first.syms.sections[0].relocs = {{0x20, 2, 0, reloc_local(0)}};
    CodeMod second = one_function(mips::returns_seven());
    add_mod("first.nqm", "first", &first);
    add_mod("second.nqm", "second", &second);
    ASSERT_TRUE(load().empty()) << printed_;
    const std::uint32_t second_start = kCodeStart + 0x540;
    EXPECT_EQ(used_, 0x540 + 0x410);
    EXPECT_EQ(context_->mod_at(0).section_load_addresses, std::vector<std::uint32_t>{kCodeStart});
    EXPECT_EQ(context_->mod_at(1).section_load_addresses, std::vector<std::uint32_t>{second_start});
    EXPECT_EQ(guestos::load_u32(rdram_, static_cast<std::int32_t>(kCodeStart + 0x20)), kCodeStart + 8);
    EXPECT_EQ(guestos::load_u32(rdram_, static_cast<std::int32_t>(kCodeStart)), 0x24020007u);
    // Both are reachable through the runtime's lookup at their guest addresses.
    EXPECT_EQ(call(::get_function(kCodeStart)), 7);
    EXPECT_EQ(call(::get_function(second_start)), 7);
}

TEST_F(LoadTest, ModDataOutsideTheBinaryOrItsSectionIsRefusedWithItsReason) {
    struct Case {
        const char* name;
        void (*spoil)(CodeMod&);
        const char* reason;
    } cases[] = {
        {"section past the binary", [](CodeMod& m) { m.syms.sections[0].file_offset = 0x1000; },
         "Section mod_section_0 (file offset 0x1000, size 0xC) extends beyond the code binary's 12 bytes"},
        {"code past the 512 MiB mark", [](CodeMod& m) { m.syms.sections[0].bss = 0x20000000u; },
         "the code does not fit below 0xA0000000: section 0 needs 0x81000000-0xA100000B"},
        {"relocation not aligned",
         [](CodeMod& m) {
             m.syms.sections[0].relocs = {{2, 2, 0, reloc_local(0)}};
         },
         "relocation 0 of section 0 is not on a word boundary"},
        {"relocation into a missing section",
         [](CodeMod& m) {
             m.syms.sections[0].relocs = {{4, 2, 0, reloc_local(3)}};
         },
         "Reloc 0 in section 0 references local section 3, but only 1 exist"},
        {"fixed section in no game section",
         [](CodeMod& m) { m.syms.sections[0].flags = 3; }, // at 0x80400000, past the fake game's sections
         "section 0 is fixed at 0x80400000-0x8040000B, which no section of the game holds"},
        {"fixed section reaching past its game section",
         [](CodeMod& m) {
             m.syms.sections[0].flags = 3;
             m.syms.sections[0].vram = fake_game::main_vram + 0xFF8; // the main section's last 8 bytes
         },
         "section 0 is fixed at 0x800013F8-0x80001403, which no section of the game holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make_context();
        CodeMod m = one_function(mips::returns_seven());
        c.spoil(m);
        add_mod("bad.nqm", "bad", &m);
        EXPECT_EQ(flat(load()), (Flat{{"bad", ModLoadError::CodeLoadFailed, c.reason}})) << printed_;
        EXPECT_EQ(guestos::load_u32(rdram_, static_cast<std::int32_t>(kCodeStart)), 0u); // nothing written
    }
}

TEST_F(LoadTest, AFixedSectionInAGameSectionTakesNoRoomAndGivesItsAddressBackOnUnload) {
    constexpr std::uint32_t at = fake_game::main_vram + 0x800;
    const NativeFunction before = quorix::lookup_loaded_function(at);
    CodeMod m = one_function(mips::returns_seven());
    m.syms.sections[0].flags = 3;
    m.syms.sections[0].vram = at;
    add_mod("fixed.nqm", "fixed", &m);
    ASSERT_TRUE(load().empty()) << printed_;
    EXPECT_EQ(used_, 0);
    EXPECT_EQ(context_->mod_at(0).section_load_addresses, std::vector<std::uint32_t>{at});
    EXPECT_EQ(call(::get_function(at)), 7);
    context_->unload_mods();
    EXPECT_EQ(quorix::lookup_loaded_function(at), before);
}

TEST_F(LoadTest, TheSymbolStepNamesWhatIsMissingOrUndeclared) {
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"symbols only", "Mod has a symbol file but no binary file"},
        {"hook without a ROM image", "Function hooks are currently unavailable in this project"},
        {"undeclared dependency", "Dependency is present in mod symbols but not in the manifest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make_context();
        fake_game::install();
        CodeMod m = one_function(mips::returns_seven());
        ZipWriter zip;
        const std::string name = c.name;
        if (name == "symbols only") {
            zip.add("mod_syms.bin", text_of(m.syms.bytes()));
        } else if (name == "hook without a ROM image") {
            m.syms.hooks = {{0, fake_game::main_rom, fake_game::seven_vram, 0}};
            quorix::set_rom_contents({});
        } else {
            m.syms.dependencies = {"*", ".", "elsewhere"};
        }
        add_mod("m.nqm", "m", name == "symbols only" ? nullptr : &m, "", zip);
        EXPECT_EQ(flat(load()), (Flat{{"m", ModLoadError::CodeLoadFailed, c.text}}));
    }
}

TEST_F(LoadTest, HooksAtEntryAndReturnOfOneFunctionTakeTwoSlots) {
    CodeMod m = one_function(mips::returns_seven());
    m.syms.sections[0].funcs = {{0, 12}};
    m.syms.hooks = {{0, fake_game::main_rom, fake_game::seven_vram, 0},
                    {0, fake_game::main_rom, fake_game::seven_vram, 1}};
    add_mod("h.nqm", "h", &m);
    ASSERT_TRUE(load().empty()) << printed_;
    EXPECT_EQ(context_->hook_slot_keys().size(), 2u);
    EXPECT_EQ(num_hook_slots(), 2u);
    EXPECT_EQ(context_->num_redirected_functions(), 1u);
}

TEST_F(LoadTest, OnlyAnExactOfflineNameSelectsTheNativeLibrary) {
    CodeMod m = one_function(mips::returns_seven());
    add_mod("Foo.Offline.nqm", "foo", &m);
    EXPECT_TRUE(load().empty()) << printed_; // translated live
    make_context();
    add_mod("foo.offline.nqm", "foo", &m);
    EXPECT_EQ(flat(load()), (Flat{{"foo", ModLoadError::CodeLoadFailed,
                                   "Failed to load offline mod library:" + (mods_ / "foo.offline.dll").string()}}));
}

// The fixture library's mod: three functions, two imports, two counted references, two sections.
CodeMod offline_fixture_mod() {
    CodeMod m;
    SymSection s0;
    s0.size = 0x30;
    s0.funcs = {{0, 0x10}, {0x10, 0x10}, {0x20, 0x10}};
    s0.relocs = {{0x00, 4, 0x00, fake_game::main_rom}, {0x10, 4, 0x10, fake_game::main_rom}};
    SymSection s1;
    s1.file_offset = 0x30;
    s1.vram = 0x80500000u;
    s1.size = 0x10;
    m.syms.sections = {s0, s1};
    m.syms.dependencies = {"*"};
    m.syms.imports = {{"quorix_alloc", 0}, {"quorix_free", 0}};
    m.syms.exports = {{1, "helper"}};
    m.syms.events = {"e0", "e1"};
    m.words.assign(0x40 / 4, 0);
    return m;
}

TEST_F(LoadTest, AnOfflineLibraryOfAnotherApiVersionIsRefused) {
    const CodeMod m = offline_fixture_mod();
    fs::copy_file(fs::path(QUORIX_MOD_FIXTURE_DIR) / "api2.dll", mods_ / "foo.offline.dll");
    add_mod("foo.offline.nqm", "foo", &m);
    EXPECT_EQ(flat(load()), (Flat{{"foo", ModLoadError::CodeLoadFailed,
                                   "Mod DLL has an unsupported API version:foo.offline.dll:2"}}));
}

// --- Linking -----------------------------------------------------------------------------------

TEST_F(LoadTest, AnImportFromTheGameWithModIndexReceivesTheImportingMod) {
    add_mod("first.nqm", "first", nullptr);
    CodeMod m = one_function(mips::calls_out());
    m.syms.dependencies = {"*"};
    m.syms.imports = {{"test_records_mod_index", 0}};
    m.syms.sections[0].relocs = {{8, 4, 0, reloc_import}};
    add_mod("importer.nqm", "importer", &m);
    ASSERT_TRUE(load().empty()) << printed_;
    EXPECT_EQ(call(::get_function(kCodeStart)), 0x50);
    EXPECT_EQ(g_index_seen, 1u);
}

TEST_F(LoadTest, CallsIntoGameCodeBindToTheNativeFunctions) {
    CodeMod m = one_function(mips::calls_out());
    m.syms.sections[0].relocs = {{8, 4, 0x10, fake_game::main_rom}}; // game_replaceable
    add_mod("caller.nqm", "caller", &m);
    ASSERT_TRUE(load().empty()) << printed_;
    EXPECT_EQ(call(::get_function(kCodeStart)), 1);

    make_context();
    m.syms.sections[0].relocs = {{8, 4, 0x14, fake_game::main_rom}}; // no function there
    add_mod("caller.nqm", "caller", &m);
    EXPECT_EQ(flat(load()), (Flat{{"caller", ModLoadError::CodeLoadFailed,
                                   "Reference symbol does not exist:section: 0 func offset: 0x14"}}));
}

TEST_F(LoadTest, AReplacementRedirectsDirectCallsUntilUnloaded) {
    const auto before = first_bytes(&fake_game::game_replaceable);
    CodeMod m = one_function(mips::returns_seven());
    m.syms.replacements = {{0, fake_game::main_rom, fake_game::replaceable_vram, 0}};
    add_mod("r.nqm", "r", &m);
    ASSERT_TRUE(load().empty()) << printed_;
    EXPECT_EQ(call(&fake_game::game_replaceable), 7);
    context_->unload_mods();
    EXPECT_EQ(first_bytes(&fake_game::game_replaceable), before);
    EXPECT_EQ(call(&fake_game::game_replaceable), 1);
}

TEST_F(LoadTest, ReplacementFaultsNameThePlaceOrTheFirstMod) {
    CodeMod missing = one_function(mips::returns_seven());
    missing.syms.replacements = {{0, 0x1000, 0x8000000Cu, 0}};
    add_mod("missing.nqm", "missing", &missing);
    EXPECT_EQ(flat(load()), (Flat{{"missing", ModLoadError::CodeLoadFailed,
                                   "Function to be replaced does not exist:section: 0x1000 func: 0x8000000c"}}));

    make_context();
    const auto before = first_bytes(&fake_game::game_replaceable);
    CodeMod r = one_function(mips::returns_seven());
    r.syms.replacements = {{0, fake_game::main_rom, fake_game::replaceable_vram, 0}};
    add_mod("a.nqm", "a", &r);
    add_mod("b.nqm", "b", &r);
    EXPECT_EQ(flat(load()), (Flat{{"b", ModLoadError::CodeLoadFailed, "Conflicts with other mod:a"}}));
    // The failure of the second mod's linking undid the first mod's replacement.
    EXPECT_EQ(first_bytes(&fake_game::game_replaceable), before);
    EXPECT_EQ(context_->num_replaced_functions(), 0u);
}

TEST_F(LoadTest, ABasePatchedFunctionIsReplacedOnlyWithForce) {
    const auto before = first_bytes(&fake_game::game_replaceable);
    const BasePatchedMap base_patched{{&fake_game::game_replaceable, {0, 0}}};
    for (std::uint32_t force : {0u, 1u}) {
        SCOPED_TRACE(force);
        make_context();
        CodeMod m = one_function(mips::returns_seven());
        m.syms.replacements = {{0, fake_game::main_rom, fake_game::replaceable_vram, force}};
        add_mod("r.nqm", "r", &m);
        // The steps of a load, by hand, with a base-patched map this game does not have.
        ModHandle& mod = context_->mod_at(0);
        std::int32_t used = 0;
        std::string param;
        ASSERT_EQ(context_->load_mod_symbols(rdram_, quorix::get_vrom_to_section_map(), mod,
                                             static_cast<std::int32_t>(kCodeStart), true, used, param),
                  CodeModLoadError::Good);
        ASSERT_EQ(context_->load_mod_code(mod, 0, param), CodeModLoadError::Good) << param;
        const CodeModLoadError linked = context_->link_mod_code(mod, 0, base_patched, param);
        if (force == 0) {
            EXPECT_EQ(linked, CodeModLoadError::ReplacesBasePatchedFunction);
            EXPECT_EQ(param, "section: 0x1000 func: 0x80000410");
            EXPECT_EQ(first_bytes(&fake_game::game_replaceable), before);
        } else {
            EXPECT_EQ(linked, CodeModLoadError::Good) << param;
            EXPECT_EQ(call(&fake_game::game_replaceable), 7);
        }
        context_->unload_mods();
        EXPECT_EQ(first_bytes(&fake_game::game_replaceable), before);
    }
}

TEST_F(LoadTest, CallingAnImportOfAnAbsentOptionalDependencyIsFatal) {
    // The handler names the mod through the facades: this mod lives in the process's context.
    quorix::set_config_path(folder_ / "data");
    register_mod_game_id("tvn2");
    prepare_mod_folders();
    CodeMod m = one_function(mips::calls_out());
    m.syms.dependencies = {"opt"};
    m.syms.imports = {{"helper", 0}};
    m.syms.sections[0].relocs = {{8, 4, 0, reloc_import}};
    ZipWriter()
        .add("mod.json", manifest_text("o", R"("optional_dependencies":["opt:1.0.0"])"))
        .add("mod_syms.bin", text_of(m.syms.bytes()))
        .add("mod_binary.bin", text_of(be_words(m.words)))
        .write_to(get_mods_folder_path() / "o.nqm");
    ::testing::internal::CaptureStdout();
    scan_mods();
    enable_mod("o", true);
    const auto errors = with_mod_context(
        [&](ModContext& c) { return c.load_mods(game_, "", rdram_, static_cast<std::int32_t>(kCodeStart), used_); });
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(errors.empty());
    const NativeFunction f = ::get_function(kCodeStart);
    const auto result = quorix_testing::run_in_child([&] { call(f); });
    with_mod_context([](ModContext& c) { c.unload_mods(); });
    shutdown_mod_context();
    quorix::set_config_path({});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("Fatal error in mod \"o Mod\": Called function \"helper\" in unmet optional "
                              "dependency \"opt\".\n"),
              std::string::npos)
        << result.err;
}

TEST_F(LoadTest, ASecondLoadWhileLoadedIsRefusedAndChangesNothing) {
    CodeMod m = one_function(mips::returns_seven());
    m.syms.replacements = {{0, fake_game::main_rom, fake_game::replaceable_vram, 0}};
    m.syms.events = {"e"};
    add_mod("r.nqm", "r", &m);
    ASSERT_TRUE(load().empty());
    ASSERT_EQ(used_, 0x410);
    const auto errors = load(); // passes `used` as -1
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error_param, "Mods already loaded!");
    EXPECT_EQ(used_, -1) << "the refused load leaves `used` alone";
    EXPECT_EQ(context_->num_events(), 1u);
    EXPECT_EQ(context_->code_mods().size(), 1u);
    EXPECT_EQ(context_->num_replaced_functions(), 1u);
    EXPECT_EQ(call(&fake_game::game_replaceable), 7);
}

// --- Hooked game functions -----------------------------------------------------------------------

TEST_F(LoadTest, AHookedGameFunctionRunsTheModsHookThenItsOwnCode) {
    const auto before = first_bytes(&fake_game::game_seven);
    // The hook stores 0x55 at 0x80100000 and returns 99: lui v1, 0x8010; addiu t0, zero, 0x55;
    // sw t0, 0(v1); jr ra; addiu v0, zero, 99.
    CodeMod m =
        one_function({0x3C038010u, 0x24080055u, 0xAC680000u, mips::jr_ra, mips::addiu(mips::v0, mips::zero, 99)});
    m.syms.hooks = {{0, fake_game::main_rom, fake_game::seven_vram, 0}};
    add_mod("h.nqm", "h", &m);
    ASSERT_TRUE(load().empty()) << printed_;
    EXPECT_NE(first_bytes(&fake_game::game_seven), before);
    // The regenerated function runs the hook, whose v0 it discards, then its own code: 7.
    EXPECT_EQ(call(&fake_game::game_seven), 7);
    EXPECT_EQ(guestos::load_u32(rdram_, static_cast<std::int32_t>(0x80100000u)), 0x55u) << "the hook ran";
    context_->unload_mods();
    EXPECT_EQ(first_bytes(&fake_game::game_seven), before);
}

// --- Plans -------------------------------------------------------------------------------------

class PlanTest : public ::testing::Test {
protected:
    void SetUp() override { fake_game::install(); }
    std::vector<ModLoadErrorDetails> plan(std::vector<GameHookRequest> requests) {
        plan_ = RegenerationPlan();
        return plan_game_hooks(requests, quorix::get_vrom_to_section_map(), {}, plan_);
    }
    RegenerationPlan plan_;
};

TEST_F(PlanTest, OneFunctionAtEntryAndAtReturn) {
    ASSERT_TRUE(plan({{fake_game::main_rom, fake_game::seven_vram, false, 3}}).empty());
    ASSERT_EQ(plan_.sections.size(), 1u);
    EXPECT_EQ(plan_.functions.size(), 1u);
    EXPECT_TRUE(plan_.relocs.empty());
    EXPECT_EQ(plan_.entry_hooks, (HookSlotMap{{0, 3}}));
    EXPECT_EQ(plan_.native_entries, std::vector<NativeFunction>{&fake_game::game_seven});

    ASSERT_TRUE(plan({{fake_game::main_rom, fake_game::seven_vram, false, 3},
                      {fake_game::main_rom, fake_game::seven_vram, true, 4}})
                    .empty());
    EXPECT_EQ(plan_.functions.size(), 1u);
    EXPECT_EQ(plan_.entry_hooks, (HookSlotMap{{0, 3}}));
    EXPECT_EQ(plan_.return_hooks, (HookSlotMap{{0, 4}}));
}

TEST_F(PlanTest, OverlaysSharingAVramStayApartByRomAddress) {
    ASSERT_TRUE(plan({{fake_game::overlay_a_rom, fake_game::overlay_vram, false, 0},
                      {fake_game::overlay_b_rom, fake_game::overlay_vram, false, 1}})
                    .empty());
    ASSERT_EQ(plan_.sections.size(), 2u);
    EXPECT_EQ(plan_.sections[0].rom, fake_game::overlay_a_rom);
    EXPECT_EQ(plan_.sections[1].rom, fake_game::overlay_b_rom);
    EXPECT_EQ(plan_.native_entries, (std::vector<NativeFunction>{&fake_game::overlay_a, &fake_game::overlay_b}));
}

TEST_F(PlanTest, MissingAndUnhookableFunctionsAreNamed) {
    EXPECT_EQ(plan({{0x4BF40, 0x800E6AF0u, false, 0}})[0].error_param,
              "Function to be hooked does not exist:section: 0x4bf40 func: 0x800e6af0");
    EXPECT_EQ(plan({{fake_game::main_rom, fake_game::main_vram + 4, false, 0}})[0].error_param,
              "Function to be hooked does not exist:section: 0x1000 func: 0x80000404");
    EXPECT_EQ(plan({{fake_game::main_rom, fake_game::os_routine_vram, false, 0}})[0].error_param,
              "Function is not hookable:section: 0x1000 func: 0x80000420");
}

TEST_F(PlanTest, AFunctionTakesOnlyTheRelocationsInsideIt) {
    ASSERT_TRUE(plan({{fake_game::main_rom, fake_game::relocs_vram, false, 0}}).empty());
    ASSERT_EQ(plan_.relocs.size(), 1u);
    EXPECT_EQ(plan_.relocs[0].offset, 0x40u);
    EXPECT_TRUE(plan_.sections[0].relocatable);
}

TEST_F(PlanTest, TheRegenerationContextNamesItsPartsAndCopiesTheRomWords) {
    ASSERT_TRUE(plan({{fake_game::main_rom, fake_game::seven_vram, false, 0},
                      {fake_game::main_rom, fake_game::relocs_vram, false, 1}})
                    .empty());
    plan_.relocs[0].target_section = N64Quorix::EVENT_SECTION;
    plan_.relocs[0].target_offset = 3;
    const std::vector<std::uint8_t> rom = fake_game::rom();
    N64Quorix::CodeContext c;
    ASSERT_TRUE(build_regeneration_context(plan_, rom, c));
    EXPECT_EQ(c.sections[0].name, "patch_section_0");
    EXPECT_EQ(c.functions[1].name, "patch_function_1");
    EXPECT_EQ(c.functions[0].words.size(), 3u);
    EXPECT_EQ(std::memcmp(c.functions[0].words.data(), rom.data() + fake_game::main_rom, 12), 0);
    EXPECT_EQ(c.sections[0].relocs[0].symbol_index, 3u);
    EXPECT_TRUE(c.sections[0].relocs[0].reference);
    // Words outside the image are refused.
    EXPECT_FALSE(build_regeneration_context(plan_, std::span<const std::uint8_t>(rom).first(0x1004), c));
}

} // namespace
} // namespace quorix::mods::testing
