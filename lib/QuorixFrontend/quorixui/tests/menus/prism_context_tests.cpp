// The renderer context on a fake renderer application: the settings mapping and its checked enums,
// config updates of every option, the graphics task and placeholder workload calls, the resolution
// scale, the MSAA level, the texture-pack queue, the texture-pack switch option and the extra
// microcode rows.
#include "menus_fixture.h"

#include "quorixui/prism_context.h"
#include "quorixui/program_config.h"

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using namespace quorixui::renderer;
using namespace quorixui_menus_test;
using Prism::UserConfiguration;

namespace {

// Holds both what the fake answers and what it was asked. It lives outside the application, which
// the context owns, so a test can set the answers before the context exists and read the record
// after it is gone.
struct FakeLog {
    std::vector<std::string> calls;
    std::vector<std::vector<ReplacementPackLocation>> packs;
    std::uint32_t setup_result = 0;
    // Numbered as the renderer resolves it, not as the settings do: 1 here is reported as Vulkan,
    // while the settings choose Vulkan with 2.
    std::int32_t api = 1;
    bool sample_positions = false;
    std::uint32_t sample_counts = 1;
    std::uint32_t refresh_rate = 0;
    std::uint32_t height = 0;
    bool developer_mode = false;
    std::vector<MicrocodeRow> microcode_rows; // the factory's configuration
};

// The factory is a plain function and can capture nothing, so it finds the running test's log
// through this pointer. SetUp sets it before a context can be made.
FakeLog* fake_log = nullptr;

class FakeApplication final : public PrismApplication {
public:
    explicit FakeApplication(FakeLog& log) : log(log) {}
    UserConfiguration& user_config() override { return user; }
    Prism::EnhancementConfiguration& enhancement_config() override { return enhancement; }
    // Kept as a flag and not noted as a call, so the call lists compared by the tests do not
    // contain it.
    void set_developer_mode(bool enabled) override { log.developer_mode = enabled; }
    std::uint32_t setup(std::uint32_t) override { return log.setup_result; }
    std::int32_t resolved_graphics_api() const override { return log.api; }
    void end() override { note("end"); }
    void set_full_screen(bool on) override { note(on ? "fullscreen on" : "fullscreen off"); }
    void update_user_config(bool discard) override { note(discard ? "user config discard" : "user config"); }
    void update_multisampling() override { note("multisampling"); }
    void update_enhancement_config() override { note("enhancement config"); }
    void update_screen() override { note("update screen"); }
    void set_placeholder_shown(bool shown) override { note(shown ? "placeholder shown" : "placeholder hidden"); }
    std::uint32_t display_refresh_rate() const override { return log.refresh_rate; }
    std::uint32_t swap_chain_height() const override { return log.height; }
    bool sample_positions_supported() const override { return log.sample_positions; }
    std::uint32_t sample_counts_supported(std::uint32_t) const override { return log.sample_counts; }
    void reset_rsp() override { note("reset rsp"); }
    void load_ucode_gbi(std::uint32_t ucode, std::uint32_t data, bool start) override {
        note("ucode " + hex(ucode) + " " + hex(data) + (start ? " start" : ""));
    }
    void process_display_lists(std::uint8_t*, std::uint32_t start, std::uint32_t end, bool hle) override {
        note("display lists " + hex(start) + " " + hex(end) + (hle ? " hle" : ""));
    }
    void begin_profiling() override { note("begin profiling"); }
    // Leaves no note, so a call list shows where profiling begins but not where it ends. The value
    // is exact in binary and can be compared with plain equality.
    double end_profiling() override { return 1.5; }
    void full_sync() override { note("full sync"); }
    void set_color_image(std::uint32_t format, std::uint32_t size, std::uint32_t width,
                         std::uint32_t address) override {
        note("color image " + std::to_string(format) + " " + std::to_string(size) + " " + std::to_string(width) + " " +
             hex(address));
    }
    void set_other_mode(std::uint32_t high, std::uint32_t low) override {
        note("other mode " + hex(high) + " " + hex(low));
    }
    void fill_rect(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) override {
        note("fill " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d));
    }
    void load_replacement_directories(const std::vector<ReplacementPackLocation>& p) override {
        log.packs.push_back(p);
    }
    // A clear is recorded as an empty pack list, which gives loads and clears one common order in
    // the log.
    void clear_replacement_directories() override { log.packs.emplace_back(); }

    UserConfiguration user;
    Prism::EnhancementConfiguration enhancement;

private:
    // Upper case without prefix or padding, so 0x80 becomes "80". The largest 32-bit value takes
    // eight digits and the terminator, which the buffer holds.
    static std::string hex(std::uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "%X", v);
        return text;
    }
    void note(std::string s) { log.calls.push_back(std::move(s)); }
    FakeLog& log;
};

// Checks that the context does not ask for a configuration file, and copies the microcode rows out
// because the configuration is only borrowed for the call.
std::unique_ptr<PrismApplication> make_fake(const PrismApplicationCore&, const PrismApplicationConfiguration& config) {
    EXPECT_FALSE(config.use_config_file);
    fake_log->microcode_rows = config.microcode_rows;
    return std::make_unique<FakeApplication>(*fake_log);
}

class RecordingBox final : public quorixui::MessageBoxPresenter {
public:
    // Keeps the text and drops the title, which no test here compares.
    void show_error(const std::string&, const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

class PrismContextTest : public MenusTest {
protected:
    // The base class clears the registry first. The factory and the lookup are in place before the
    // tabs are built, so whatever start-up triggers already meets the fakes.
    void SetUp() override {
        MenusTest::SetUp();
        fake_log = &log;
        set_prism_application_factory(&make_fake);
        set_mod_path_lookup([](const std::string& id) { return std::filesystem::path("/mods/" + id + ".nqm"); });
        start_up();
    }
    // These settings are global to the process, so each is put back for the next test. The base
    // class comes last, since it empties the task queue and the registry.
    void TearDown() override {
        set_prism_application_factory(nullptr);
        set_extra_microcode_rows({});
        set_mod_path_lookup({});
        fake_log = nullptr;
        MenusTest::TearDown();
    }
    // Making the context already calls the application, so those calls are dropped and a test sees
    // just its own. The posted task is run here too; otherwise it would add to the task counts
    // that tests check later.
    std::unique_ptr<PrismContext> make_context() {
        auto context = std::make_unique<PrismContext>(nullptr, WindowHandle{}, 0, false);
        log.calls.clear();
        quorixui::run_ui_tasks(); // the MSAA availability it posted
        return context;
    }
    // The cast holds because the installed factory makes no other type.
    FakeApplication& app(PrismContext& context) { return *static_cast<FakeApplication*>(context.get_app()); }

    // Contexts are locals of the test bodies, so they are gone before this log is.
    FakeLog log;
};

} // namespace

TEST_F(PrismContextTest, MappingOfResolutionAndDownsampling) {
    struct Case {
        std::uint32_t res, ds;
        UserConfiguration::Resolution resolution;
        double multiplier;
        std::int32_t downsample;
    };
    // The multiplier is the resolution's own factor, 1 for option 0 and 2 for option 1, times the
    // downsampling, where 0 counts as 1. So {1, 4} gives 2 * 4 = 8 with a downsample of 4, and {1,
    // 0} gives 2 with 1.
    const Case cases[] = {
        {0, 0, UserConfiguration::Resolution::Manual, 1, 1},
        {0, 4, UserConfiguration::Resolution::Manual, 4, 4},
        {1, 0, UserConfiguration::Resolution::Manual, 2, 1},
        {1, 4, UserConfiguration::Resolution::Manual, 8, 4},
        {2, 4, UserConfiguration::Resolution::WindowIntegerScale, 7, 1}, // the multiplier stays as it was
    };
    for (const Case& c : cases) {
        guestos::renderer::GraphicsConfig config;
        config.res_option = c.res;
        config.ds_option = c.ds;
        UserConfiguration user;
        // A value that no manual case produces, so the last case can show that the window scale
        // leaves the multiplier untouched.
        user.resolutionMultiplier = 7;
        map_graphics_config(config, user);
        EXPECT_EQ(user.resolution, c.resolution) << c.res << " " << c.ds;
        EXPECT_EQ(user.resolutionMultiplier, c.multiplier) << c.res << " " << c.ds;
        EXPECT_EQ(user.downsampleMultiplier, c.downsample) << c.res << " " << c.ds;
        EXPECT_EQ(user.displayBuffering, 1);
    }
    guestos::renderer::GraphicsConfig config;
    config.hr_option = 1;
    config.hpfb_option = 1;
    UserConfiguration user;
    map_graphics_config(config, user);
    EXPECT_EQ(user.extAspectRatio, UserConfiguration::AspectRatio::Manual);
    // Compared exactly, so the mapping has to arrive at the double nearest to 16/9.
    EXPECT_EQ(user.extAspectTarget, 1.7777777777777777);
    EXPECT_EQ(user.internalColorFormat, UserConfiguration::InternalColorFormat::High);
}

// The tab's enums land in the renderer's; a number the renderer's enum does not have becomes what
// the renderer makes of such a number, never a value outside the enum.
TEST_F(PrismContextTest, EnumsOutsideTheRenderersOwnBecomeItsFallBack) {
    using UC = UserConfiguration;
    struct Case {
        std::uint32_t ar, msaa, rr, hpfb;
        UC::AspectRatio aspect;
        UC::Antialiasing antialiasing;
        UC::RefreshRate refresh;
        UC::InternalColorFormat format;
    };
    // The numbers just past each enum are tried as well as the largest one. The framebuffer option
    // needs two of them, because 3 becomes Automatic while 4 becomes Standard.
    const Case cases[] = {
        {2, 3, 2, 0, UC::AspectRatio::Manual, UC::Antialiasing::MSAA8X, UC::RefreshRate::Manual,
         UC::InternalColorFormat::Automatic},
        {3, 4, 3, 2, UC::AspectRatio::Original, UC::Antialiasing::None, UC::RefreshRate::Original,
         UC::InternalColorFormat::Standard},
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 3, UC::AspectRatio::Original, UC::Antialiasing::None,
         UC::RefreshRate::Original, UC::InternalColorFormat::Automatic},
        {1, 1, 1, 4, UC::AspectRatio::Expand, UC::Antialiasing::MSAA2X, UC::RefreshRate::Display,
         UC::InternalColorFormat::Standard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ar << " " << c.msaa << " " << c.rr << " " << c.hpfb);
        guestos::renderer::GraphicsConfig config;
        config.ar_option = c.ar;
        config.msaa_option = c.msaa;
        config.rr_option = c.rr;
        config.hpfb_option = c.hpfb;
        UserConfiguration user;
        // The starting values differ from the fall-backs Original and None, so those results must
        // have been written by the mapping and not simply left in place.
        user.aspectRatio = UC::AspectRatio::Expand;
        user.antialiasing = UC::Antialiasing::MSAA4X;
        map_graphics_config(config, user);
        EXPECT_EQ(user.aspectRatio, c.aspect);
        EXPECT_EQ(user.antialiasing, c.antialiasing);
        EXPECT_EQ(user.refreshRate, c.refresh);
        EXPECT_EQ(user.internalColorFormat, c.format);
    }
}

TEST_F(PrismContextTest, GraphicsApiChoiceAndResolvedApi) {
    // 7 is no choice the settings know, and it ends up as Automatic just like 0.
    const std::pair<std::uint32_t, UserConfiguration::GraphicsAPI> cases[] = {
        {0, UserConfiguration::GraphicsAPI::Automatic},
        {7, UserConfiguration::GraphicsAPI::Automatic},
        {3, UserConfiguration::GraphicsAPI::Metal},
        {2, UserConfiguration::GraphicsAPI::Vulkan},
    };
    for (const auto& [api, expected] : cases) {
        guestos::renderer::GraphicsConfig config = guestos::renderer::get_graphics_config();
        config.api_option = api;
        // The context takes its API from the global record while it is being made, so the record
        // is stored first.
        guestos::renderer::set_graphics_config(config);
        auto context = make_context();
        EXPECT_EQ(app(*context).user.graphicsAPI, expected) << api;
        // The answer comes from what the application resolved and not from what was asked for:
        // even with Metal chosen it is Vulkan, because the fake resolves to that each time.
        EXPECT_EQ(context->active_graphics_api(), guestos::renderer::GraphicsApiVulkan);
        EXPECT_TRUE(context->is_ready());
    }
    // A non-zero set-up result leaves the context alive but not ready, and the number is kept
    // unchanged for the caller to report.
    log.setup_result = 4;
    auto failed = make_context();
    EXPECT_FALSE(failed->is_ready());
    EXPECT_EQ(failed->setup_error(), 4u);
}

TEST_F(PrismContextTest, ResolutionScaleFollowsTheSwapChainHeight) {
    auto context = make_context(); // Auto resolution by default
    // The scale is the height in steps of 240, rounded up and at least 1: 241 / 240 gives 2, 960 /
    // 240 gives 4, and a height of 0 still gives 1.
    const std::pair<std::uint32_t, float> cases[] = {{240, 1.0f}, {241, 2.0f}, {960, 4.0f}, {0, 1.0f}};
    for (const auto& [height, scale] : cases) {
        log.height = height;
        EXPECT_EQ(context->render_scale(), scale) << height;
    }
    // The height is still 0 from the last case, which would give a scale of 1, so the 3 can come
    // only from the manual multiplier.
    app(*context).user.resolution = UserConfiguration::Resolution::Manual;
    app(*context).user.resolutionMultiplier = 3;
    EXPECT_EQ(context->render_scale(), 3.0f);
}

TEST_F(PrismContextTest, ConfigUpdatesDoOnlyWhatChanged) {
    auto context = make_context();
    guestos::renderer::GraphicsConfig a, b;
    // Equal records report no change, and the renderer is not called at all.
    EXPECT_FALSE(context->apply_config(a, b));
    EXPECT_TRUE(log.calls.empty());

    b.developer_mode = true;
    EXPECT_TRUE(context->apply_config(a, b));
    EXPECT_EQ(log.calls, std::vector<std::string>{"user config"});
    // The change counts as one and the user configuration is sent, but the application's developer
    // mode is not switched after creation.
    EXPECT_FALSE(log.developer_mode);

    log.calls.clear();
    // Starts again from the base record, so that just the two options set below differ.
    b = a;
    b.wm_option = 1;
    b.msaa_option = 2;
    EXPECT_TRUE(context->apply_config(a, b));
    // Two changes in one update still send the configuration once. The antialiasing change makes
    // that a discard, and multisampling is updated afterwards, when the new level is already in
    // place.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"fullscreen on", "user config discard", "multisampling"}));
    EXPECT_EQ(app(*context).user.antialiasing, UserConfiguration::Antialiasing::MSAA4X);
}

// Every option of the record, changed alone, is applied: what the renderer is asked to do for each,
// and whether the user configuration it is given changes. An option missing here fails the test.
TEST_F(PrismContextTest, EveryOptionChangedAloneIsApplied) {
    struct Effect {
        const char* key;
        // Signed and wide enough for the options' different field types; the value is cast to the
        // field's own type when it is stored.
        std::int64_t value; // differs from the base record's
        std::vector<std::string> calls;
        bool user_config_changes;
    };
    const std::vector<Effect> effects = {
        {"developer_mode", 1, {"user config"}, false}, // set only at creation
        {"res_option", 1, {"user config discard"}, true},
        {"wm_option", 1, {"fullscreen on", "user config"}, false},
        {"hr_option", 2, {"user config"}, true},
        {"api_option", 2, {"user config"}, false}, // set only at creation
        {"ar_option", 0, {"user config discard"}, true},
        {"msaa_option", 2, {"user config discard", "multisampling"}, true},
        {"rr_option", 1, {"user config"}, true},
        {"hpfb_option", 1, {"user config"}, true},
        {"rr_manual_value", 75, {"user config"}, true},
        {"ds_option", 2, {"user config discard"}, true},
    };
    guestos::renderer::GraphicsConfig base = guestos::renderer::get_graphics_config(); // the tab's defaults
    base.res_option = 0; // Original, where downsampling counts
    // Stored before the context is made, so the user configuration copied below is the mapping of
    // this same base record.
    guestos::renderer::set_graphics_config(base);
    auto context = make_context();
    const UserConfiguration initial = app(*context).user;

    std::vector<std::string> keys;
    // The names come from the record's own enumeration and not from the table, which is how an
    // option without a row is noticed.
    guestos::renderer::for_each_graphics_option(base, [&](const char* key, const auto&) { keys.emplace_back(key); });
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        const auto effect = std::find_if(effects.begin(), effects.end(), [&](const Effect& e) { return e.key == key; });
        ASSERT_NE(effect, effects.end()) << "say what changing the option does";
        guestos::renderer::GraphicsConfig changed = base;
        // The visitor is generic because the fields differ in type. It passes over every field and
        // writes just the one whose key matches.
        guestos::renderer::for_each_graphics_option(changed, [&](const char* k, auto& field) {
            if (k == key)
                field = static_cast<std::decay_t<decltype(field)>>(effect->value);
        });
        // A row whose value equals the base would test nothing, so it stops the test here with a
        // clear message.
        ASSERT_FALSE(changed == base) << "the base record already holds the value";
        log.calls.clear();
        EXPECT_TRUE(context->apply_config(base, changed));
        EXPECT_EQ(log.calls, effect->calls);
        EXPECT_EQ(!(app(*context).user == initial), effect->user_config_changes);
        // Going back to the base checks the opposite direction and also gives the next key a clean
        // start, so no effect carries over from one option to another.
        EXPECT_TRUE(context->apply_config(changed, base));
        EXPECT_TRUE(app(*context).user == initial) << "applying the base record again restores it";
    }
    // The loop finds options without a row; the equal counts find the reverse, a row whose option
    // the record does not have.
    EXPECT_EQ(keys.size(), effects.size());
}

TEST_F(PrismContextTest, GraphicsTaskAndPlaceholderWorkload) {
    auto context = make_context();
    OSTask task{};
    // The upper address bits must be gone when the renderer gets these: 0x80123456 arrives as
    // 123456 and 0xA4000010 as 10. The second one shows how far the mask goes, since keeping the
    // low 29 bits would leave 4000010.
    task.ucode = 0x80123456u;
    task.ucode_data = 0xA4000010u;
    task.data_ptr = 0x80200000u;
    context->run_graphics_task(task);
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"reset rsp", "ucode 123456 10 start", "display lists 200000 0 hle"}));

    log.calls.clear();
    // The result is the time that end_profiling returned. Unlike the task's addresses, the
    // framebuffer address is passed on whole.
    EXPECT_EQ(context->send_dummy_workload(0x80700000u), 1.5);
    // The sync has to be last, as it completes the work being timed. The rectangle is in quarter
    // pixels, so 1280 by 960 covers 320 by 240, matching the image width of 320.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"begin profiling", "color image 0 2 320 80700000",
                                                   "other mode 382C30 0", "fill 0 0 1280 960", "full sync"}));
}

// The program's own microcode rows reach every application made after they are set.
TEST_F(PrismContextTest, ExtraMicrocodeRowsReachTheApplicationsConfiguration) {
    // The context is destroyed at the end of the statement. The rows can still be checked because
    // the factory copied them into the log.
    make_context();
    EXPECT_TRUE(log.microcode_rows.empty());
    set_extra_microcode_rows(
        {{true, 0x13A0, 0x1234u, "F3DEX2.fifo 2.07"}, {false, 0x420, 0x5678u, "F3DEX2.fifo 2.07"}});
    // The rows are handed over when an application is made, so a new context is needed to see
    // them.
    make_context();
    ASSERT_EQ(log.microcode_rows.size(), 2u);
    EXPECT_TRUE(log.microcode_rows[0].text);
    EXPECT_EQ(log.microcode_rows[0].length, 0x13A0u);
    EXPECT_EQ(log.microcode_rows[0].hash, 0x1234u);
    EXPECT_EQ(log.microcode_rows[0].name, "F3DEX2.fifo 2.07");
    EXPECT_FALSE(log.microcode_rows[1].text);
    EXPECT_EQ(log.microcode_rows[1].hash, 0x5678u);
}

// The launcher's placeholder is drawn once per framebuffer; a graphics task, a settings change or
// a new render scale has it drawn again. The application hears when the screen shows it and when
// a game's task replaces it.
TEST_F(PrismContextTest, PlaceholderIsRenderedOnlyWhenWhatItShowsChanges) {
    auto context = make_context();
    // Each placeholder drawing ends in one full sync, so counting these counts the drawings. The
    // log is emptied as well, so anything else to be read from it must be read before this call.
    const auto fills = [&] {
        const auto n = std::count(log.calls.begin(), log.calls.end(), std::string("full sync"));
        log.calls.clear();
        return n;
    };
    // Takes turns between two framebuffers, starting with the first on every call. They lie
    // 0x25800 bytes apart, which is 320 * 240 pixels of two bytes, so they do not overlap.
    const auto alternate = [&](int ticks) {
        for (int i = 0; i < ticks; i++)
            context->run_placeholder_workload(i % 2 == 0 ? 0x80700000u : 0x80725800u);
    };
    alternate(1);
    EXPECT_EQ(log.calls.front(), "placeholder shown");
    alternate(9);
    // Ten ticks have passed over two framebuffers, and each was drawn once.
    EXPECT_EQ(fills(), 2);

    guestos::renderer::GraphicsConfig a, b;
    b.res_option = 1;
    EXPECT_TRUE(context->apply_config(a, b));
    // Drops the calls of the settings update itself, leaving those of the ticks.
    log.calls.clear();
    alternate(4);
    EXPECT_EQ(fills(), 2);
    // An update without a difference must not count as a settings change, so both framebuffers
    // stay valid and nothing is drawn.
    EXPECT_FALSE(context->apply_config(b, b));
    alternate(4);
    EXPECT_EQ(fills(), 0);

    context->run_graphics_task(OSTask{});
    // The notice comes before the first call of the task, so the placeholder is marked as gone
    // before the game draws.
    EXPECT_EQ(log.calls.front(), "placeholder hidden");
    log.calls.clear();
    alternate(4);
    // Four ticks announce it once, although both framebuffers are drawn again.
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), std::string("placeholder shown")), 1);
    EXPECT_EQ(fills(), 2);

    // Changed directly in the fake and not through apply_config, so the comparison of render
    // scales is the one thing that can cause the redraw: 720 / 240 = 3 against the earlier 2.
    app(*context).user.resolution = UserConfiguration::Resolution::WindowIntegerScale;
    log.height = 720; // scale 3, where the last fills were at 2
    alternate(4);
    EXPECT_EQ(fills(), 2);
}

TEST_F(PrismContextTest, ScreenUpdatesReportANewNonZeroRefreshRateOnce) {
    auto context = make_context();
    log.refresh_rate = 144;
    context->present_screen();
    context->present_screen();
    // Two screens at the same rate post a single task, and the rate reaches the option's
    // description only when that task runs.
    EXPECT_EQ(quorixui::run_ui_tasks(), 1u);
    EXPECT_NE(graphics().get_option("rr_option").description.find("144hz"), std::string::npos);
    log.refresh_rate = 0;
    context->present_screen();
    // A rate of 0 means it is not known. No task is posted for it, though the context does return
    // 0 when asked.
    EXPECT_EQ(quorixui::run_ui_tasks(), 0u);
    EXPECT_EQ(context->output_refresh_rate(), 0u);
}

TEST_F(PrismContextTest, MsaaLevelFromTheDevice) {
    struct Case {
        bool positions;
        std::uint32_t counts;
        int level;
    };
    // The counts are a bit mask for 1, 2, 4 and 8 samples, and the level is the position of the
    // highest bit: 7 is 1 + 2 + 4, so 4 samples and level 2. Without sample positions the level is
    // 0 whatever the mask holds.
    const Case cases[] = {{false, 15, 0}, {true, 1, 0}, {true, 3, 1}, {true, 7, 2}, {true, 15, 3}};
    for (const Case& c : cases) {
        log.sample_positions = c.positions;
        log.sample_counts = c.counts;
        auto context = make_context();
        EXPECT_EQ(get_max_msaa_level(), c.level) << c.counts;
    }
    // Level 1 disables 4X but keeps a stored 4X.
    graphics().set_option_value("msaa_option", std::uint32_t{2});
    // Saved before the next context is made, so 4X is already the stored choice when the lower
    // level arrives.
    graphics().save_config();
    log.sample_positions = true;
    log.sample_counts = 3;
    auto context = make_context();
    const std::size_t msaa = graphics().get_config_schema().options_by_id.at("msaa_option");
    // Enum value 2 is 4X, one above the device's level of 1. It can no longer be picked, yet the
    // value read below is still 2.
    EXPECT_TRUE(graphics().is_enum_option_disabled(msaa, 2));
    EXPECT_EQ(std::get<std::uint32_t>(graphics().get_option_value("msaa_option")), 2u);
}

TEST_F(PrismContextTest, TexturePackActionsApplyTheirFinalStateOnceSortedBytewise) {
    auto context = make_context();
    OSTask task{};
    // Actions are just queued here and take effect at the next graphics task. The secondary switch
    // goes off and on twice and ends on, so both packs are active and six actions cause one load.
    post_texture_pack_action(TexturePackEnableAction{"b_mod"});
    post_texture_pack_action(TexturePackEnableAction{"B_mod"});
    secondary_disable_texture_pack("b_mod");
    secondary_enable_texture_pack("b_mod");
    secondary_disable_texture_pack("b_mod");
    secondary_enable_texture_pack("b_mod");
    context->run_graphics_task(task);
    ASSERT_EQ(log.packs.size(), 1u);
    ASSERT_EQ(log.packs[0].size(), 2u);
    // Sorting compares bytes, so the capital B (0x42) comes before the small b (0x62), although it
    // was enabled second.
    EXPECT_EQ(log.packs[0][0].path, "/mods/B_mod.nqm");
    EXPECT_EQ(log.packs[0][1].path, "/mods/b_mod.nqm");

    context->run_graphics_task(task); // nothing arrived: no rebuild
    EXPECT_EQ(log.packs.size(), 1u);

    // Each pack is turned off by a different switch. Either one is enough to make a pack inactive,
    // so none is left and the renderer is told to clear.
    post_texture_pack_action(TexturePackDisableAction{"B_mod"});
    secondary_disable_texture_pack("b_mod");
    context->run_graphics_task(task);
    ASSERT_EQ(log.packs.size(), 2u);
    EXPECT_TRUE(log.packs[1].empty()); // cleared
}

TEST_F(PrismContextTest, TexturePackSwitchOption) {
    RecordingBox box;
    quorixui::set_message_box_presenter(&box);
    auto& message_boxes = box.texts;
    using quorix::config::ConfigOption;
    using quorix::config::ConfigOptionType;
    // The accepted form. The options below are copies that each change one thing, so a different
    // answer has a single cause.
    const ConfigOption as_bool{"_quorix_texture_pack_enabled",    "", "", false, ConfigOptionType::Bool,
                               quorix::config::ConfigOptionBool{}};
    ConfigOption two = as_bool, three = as_bool, number = as_bool, other = as_bool;
    two.type = three.type = ConfigOptionType::Enum;
    two.variant = quorix::config::ConfigOptionEnum{{{0, "Off", "Off"}, {1, "On", "On"}}, 0};
    three.variant = quorix::config::ConfigOptionEnum{{{0, "a", "a"}, {1, "b", "b"}, {2, "c", "c"}}, 0};
    number.type = ConfigOptionType::Number;
    number.variant = quorix::config::ConfigOptionNumber{};
    other.id = "texture_pack";
    EXPECT_TRUE(is_texture_pack_enable_option(as_bool, true));
    EXPECT_TRUE(is_texture_pack_enable_option(two, true));
    // Another id is simply not the special option, so it is refused without a box even though
    // reporting is on.
    EXPECT_FALSE(is_texture_pack_enable_option(other, true));
    EXPECT_TRUE(message_boxes.empty());
    // The second argument decides whether a refusal is reported: the same three-value enum is
    // refused silently here and with a box two lines further down.
    EXPECT_FALSE(is_texture_pack_enable_option(three, false));
    EXPECT_TRUE(message_boxes.empty());
    EXPECT_FALSE(is_texture_pack_enable_option(three, true));
    EXPECT_FALSE(is_texture_pack_enable_option(number, true));
    const std::string start =
        "Mod has the special config option id for enabling an HD texture pack (\"_quorix_texture_pack_enabled\"), ";
    // One text for each reported refusal, in the order of the calls: first the enum with three
    // values, then the number.
    EXPECT_EQ(message_boxes, (std::vector<std::string>{start + "but the config option doesn't have exactly 2 values.",
                                                       start + "but the config option is not an enum."}));
    // The presenter is a local object and is registered by pointer, so it is taken out before it
    // goes out of scope.
    quorixui::set_message_box_presenter(nullptr);
}
