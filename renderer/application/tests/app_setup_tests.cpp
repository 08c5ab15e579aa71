// Set-up with factories of recording interfaces (Automatic resolved as on Direct3D 12): API checks, the
// Automatic fall-back, the Intel workaround, thread counts and the texture memory limit.
#include "app_fixture.h"

#include "facet_testing/recording_device.h"

#include "quorix_testing/wait_within.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using app_testing::ApplicationTest;
using app_testing::describe;
using API = Prism::UserConfiguration::GraphicsAPI;
using Result = Prism::Application::SetupResult;

// A recording interface whose device, when it has one, says `description`.
std::unique_ptr<facet::RenderInterface> recordingInterface(bool hasDevice,
                                                           const facet::RenderDeviceDescription& description) {
    auto interface = std::make_unique<facet_testing::RecordingInterface>();
    interface->has_device = hasDevice;
    interface->device_description = description;
    return interface;
}

// Factories where Automatic means Direct3D 12; each makes an interface with or without a device.
struct FakeFactories {
    // The two flags give two different failures: without the interface the factory returns null,
    // and without the device it returns an interface that has no device to offer.
    bool d3d12Interface = true;
    bool d3d12Device = true;
    // The vendor numbers differ so that a test can tell from the device's description which
    // factory it came from.
    facet::RenderDeviceDescription d3d12Description = describe(0x10DE, 0x300000000000000ull, "fake d3d12");
    facet::RenderDeviceDescription vulkanDescription = describe(0x10005, 1, "fake vulkan");
    int d3d12Calls = 0;
    int vulkanCalls = 0;

    // The lambdas hold `this`, so the FakeFactories object must stay in place and outlive the
    // application that uses them. The tests declare it before the application, which is therefore
    // destroyed first.
    Prism::GraphicsFactories make() {
        Prism::GraphicsFactories factories;
        factories.createD3D12 = [this]() -> std::unique_ptr<facet::RenderInterface> {
            // Counted before the null return, so a failed attempt counts as a call too.
            d3d12Calls++;
            if (!d3d12Interface) {
                return nullptr;
            }
            return recordingInterface(d3d12Device, d3d12Description);
        };
        factories.createVulkan = [this]() -> std::unique_ptr<facet::RenderInterface> {
            vulkanCalls++;
            return recordingInterface(true, vulkanDescription);
        };
        // An explicit choice passes through unchanged, so Metal reaches the set-up as Metal.
        factories.resolveGraphicsAPI = [](API api) { return api == API::Automatic ? API::D3D12 : api; };
        return factories;
    }
};

class SetupTest : public ApplicationTest {};

// The rejection has to come before an interface is requested, which the two call counts adding up
// to zero show.
TEST_F(SetupTest, MetalIsAnInvalidGraphicsAPI) {
    FakeFactories fakes;
    auto app = makeApplication(fakes.make());
    app->userConfig.graphicsAPI = API::Metal;
    testing::internal::CaptureStderr();
    EXPECT_EQ(app->setup(0), Result::InvalidGraphicsAPI);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Metal is not supported on this platform. Please select a different Graphics API.\n"),
              std::string::npos);
    EXPECT_EQ(fakes.d3d12Calls + fakes.vulkanCalls, 0);
}

TEST_F(SetupTest, AutomaticFallsBackToVulkanWithoutADirect3D12Device) {
    // The first pass makes the Direct3D 12 factory return null; the second gives it an interface
    // without a device. Both must end in the same message and on Vulkan.
    for (bool withInterface : {false, true}) {
        SCOPED_TRACE(withInterface ? "interface without device" : "no interface");
        FakeFactories fakes;
        fakes.d3d12Interface = withInterface;
        fakes.d3d12Device = false;
        auto app = makeApplication(fakes.make());
        testing::internal::CaptureStderr();
        EXPECT_EQ(app->setupDevice(), Result::Success);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Unable to initialize a D3D12 device. Falling back to Vulkan.\n"), std::string::npos);
        EXPECT_EQ(app->resolvedGraphicsAPI, 1);
        ASSERT_NE(app->device, nullptr);
        // The vendor proves that the device itself came from the Vulkan factory, beyond what the
        // resolved number says.
        EXPECT_EQ(app->device->getDescription().vendor, 0x10005u);
    }
}

// With the API chosen by name, each of the two failures keeps its own result and message, and the
// Vulkan factory is not called. Under Automatic both would lead to the fall-back.
TEST_F(SetupTest, ExplicitDirect3D12DoesNotFallBack) {
    struct Case {
        bool interface;
        Result expected;
        const char* line;
    };
    for (const Case& c : {Case{false, Result::GraphicsAPINotFound, "Unable to initialize graphics API.\n"},
                          Case{true, Result::GraphicsDeviceNotFound, "Unable to find compatible graphics device.\n"}}) {
        FakeFactories fakes;
        fakes.d3d12Interface = c.interface;
        fakes.d3d12Device = false;
        auto app = makeApplication(fakes.make());
        app->userConfig.graphicsAPI = API::D3D12;
        testing::internal::CaptureStderr();
        EXPECT_EQ(app->setupDevice(), c.expected);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.line), std::string::npos);
        EXPECT_EQ(err.find("Falling back"), std::string::npos);
        EXPECT_EQ(fakes.vulkanCalls, 0);
    }
}

// The drivers 0x1F000000650843 and 0x1F000000650844 are neighbours and pin the boundary: the first
// still falls back, the second stays on Direct3D 12. Unlike a missing device, the workaround
// overrides an explicit Direct3D 12 choice as well.
TEST_F(SetupTest, IntelDriverWorkaroundEndsOnVulkanWhateverWasConfigured) {
    struct Case {
        API configured;
        uint64_t driver;
        bool fallsBack;
    };
    for (const Case& c : {Case{API::Automatic, 0x1F000000650843ull, true}, Case{API::D3D12, 0x1F000000650843ull, true},
                          Case{API::D3D12, 0x1F000000650844ull, false}}) {
        SCOPED_TRACE(testing::Message() << "api " << int(c.configured) << " driver 0x" << std::hex << c.driver);
        FakeFactories fakes;
        fakes.d3d12Description = describe(0x8086, c.driver, "fake intel");
        auto app = makeApplication(fakes.make());
        app->userConfig.graphicsAPI = c.configured;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(app->setupDevice(), Result::Success);
        testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        // The Intel vendor is printed even when the run ends on Vulkan, because that device has to
        // be created and described before the workaround can be decided.
        EXPECT_NE(out.find("Device Vendor: 0x8086\n"), std::string::npos);
        EXPECT_EQ(out.find("Falling back to Vulkan due to device workaround.\n") != std::string::npos, c.fallsBack);
        EXPECT_EQ(app->resolvedGraphicsAPI, c.fallsBack ? 1 : 0);
        EXPECT_EQ(app->device->getDescription().vendor, c.fallsBack ? 0x10005u : 0x8086u);
    }
}

// Again two neighbouring driver numbers pin the boundary: 0x200000000F19BD keeps hardware resolve
// and 0x200000000F19BE turns it off. Neither changes the API, so the resolved number stays 0.
TEST_F(SetupTest, NvidiaHardwareResolveFollowsTheDriverOnAutomatic) {
    struct Case {
        uint64_t driver;
        bool hardwareResolve;
    };
    for (const Case& c : {Case{0x200000000F19BDull, true}, Case{0x200000000F19BEull, false}}) {
        FakeFactories fakes;
        fakes.d3d12Description = describe(0x10DE, c.driver, "fake nvidia");
        auto app = makeApplication(fakes.make());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(app->setupDevice(), Result::Success);
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(app->hardwareResolve, c.hardwareResolve) << std::hex << c.driver;
        EXPECT_EQ(app->resolvedGraphicsAPI, 0);
    }
}

// Runs `body` in a child process: its exit status, or -1 when it had not ended within the limit
// (a call blocked on a named pipe; it is then killed).
int statusInChild(const std::function<int()>& body) {
    // The child works on a copy of the process, so signal settings and resource limits changed in
    // `body` do not reach the test run.
    const pid_t child = fork();
    if (child == 0) {
        // _exit skips the exit handlers and static destructors inherited from the test program.
        // Only the low eight bits of the result reach the parent, so bodies return small
        // non-negative numbers.
        _exit(body());
    }
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs and its id once it has ended, so the
    // wait stops on the poll that fills in `status`.
    const bool ended = quorix_testing::wait_within(std::chrono::seconds(30),
                                                   [&] { return waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
        kill(child, SIGKILL);
        // Collects the killed child so that no zombie process is left.
        waitpid(child, &status, 0);
        return -1;
    }
    // -2 means that a signal ended the child, which keeps it apart from a time-out and from the
    // statuses a body returns.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// Reads the bytes unchanged, white space included, which the padded file below depends on. A file
// that cannot be opened gives an empty string.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The renderer's user folder is made only when something is written into it, and one that cannot
// be made (a file in its place) costs only what would go there, never the renderer. Its
// configuration file goes through the crash-safe writer: a named pipe in its place is opened
// neither to read nor to write (either would hold the set-up for good), and a write cut short (a
// full disk; here the file-size limit) leaves the old file whole.
class UserFolderTest : public ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "prism-user-XXXXXX").string();
        // mkdtemp replaces the X characters in the buffer itself, so `root` can be taken from
        // `pattern` only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code form reports a failed removal without throwing, so the base class's
        // TearDown still runs.
        std::filesystem::remove_all(root, ignored);
        ApplicationTest::TearDown();
    }
    std::filesystem::path root;
};

TEST_F(UserFolderTest, TheFolderIsMadeOnlyForAWriteAndItsFailureCostsOnlyThatWrite) {
    // Two levels are missing here, so the check on "absent" also shows that no parent folder was
    // made.
    configuration.userPath = (root / "absent" / "prism").wstring();
    auto unused = makeApplication();
    EXPECT_FALSE(unused->loadConfiguration());
    EXPECT_FALSE(unused->saveConfiguration()); // the configuration file is off
    EXPECT_FALSE(std::filesystem::exists(root / "absent"));

    // The temporary stream closes at the end of the statement, leaving a regular file where the
    // next path needs a folder. That is where "Not a directory" in the message comes from.
    std::ofstream(root / "file") << "x";
    configuration.userPath = (root / "file" / "prism").wstring();
    configuration.useConfigurationFile = true;
    // Declared outside the macro because EXPECT_NO_THROW runs its statement in a block of its own.
    std::unique_ptr<Prism::Application> blocked;
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(blocked = makeApplication());
    ASSERT_NE(blocked, nullptr);
    EXPECT_FALSE(blocked->loadConfiguration());
    EXPECT_FALSE(blocked->saveConfiguration());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("The renderer's user folder \"" + (root / "file" / "prism").string() +
                       "\" could not be made (Not a directory); nothing is kept there.\n"),
              std::string::npos)
        << err;
    // The folder's failure must not be reported as a graphics problem.
    EXPECT_EQ(err.find("GPU"), std::string::npos) << err;
}

TEST_F(UserFolderTest, TheConfigurationFileNeverBlocksNorIsCutShort) {
    const std::filesystem::path folder = root / "prism";
    const std::filesystem::path file = folder / "prism.json";
    configuration.userPath = folder.wstring();
    configuration.useConfigurationFile = true;
    auto app = makeApplication();
    // The first save makes both the folder and the file, and the load shows that the result can be
    // read back.
    ASSERT_TRUE(app->saveConfiguration());
    EXPECT_TRUE(app->loadConfiguration());

    // The last good file, padded so that a write of the same settings is cut short by the limit.
    const std::string good = readAll(file) + std::string(64 * 1024, ' ');
    std::ofstream(file, std::ios::binary | std::ios::trunc) << good;
    const int cut = statusInChild([&] {
        // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored the write fails with an error instead, and saveConfiguration can return
        // false; otherwise the status would be -2.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        // A status of 1 would mean that the save reported success despite the limit.
        return app->saveConfiguration() ? 1 : 0;
    });
    EXPECT_EQ(cut, 0);
    // Comparing the padded text shows that the old file was neither shortened nor rewritten, since
    // a fresh save would lack the 64 KiB of spaces.
    EXPECT_EQ(readAll(file), good);
    EXPECT_FALSE(std::filesystem::exists(folder / "prism.json.temp"));

    // mkfifo fails on a name that exists, so the file has to go first. The .bak file goes too, so
    // that neither name holds a configuration to read.
    std::filesystem::remove(file);
    std::filesystem::remove(folder / "prism.json.bak");
    // Nobody holds the other end of this pipe, so a plain blocking open for reading or for writing
    // would wait without end.
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    // The status tells the two calls apart: 1 if the load claimed success, 2 if the save did, 3 if
    // both did.
    const int piped =
        statusInChild([&] { return (app->loadConfiguration() ? 1 : 0) + (app->saveConfiguration() ? 2 : 0); });
    EXPECT_EQ(piped, 0) << "-1: blocked on the pipe";
    // The save must not have replaced the pipe with a regular file either.
    EXPECT_EQ(std::filesystem::status(file).type(), std::filesystem::file_type::fifo);
}

// One and three processors both give a single thread of each kind, while eight give 4, 6 and 2,
// twelve in all, so the counts may add up to more than the processors.
TEST(SetupArithmetic, ThreadCountsAndTextureMemoryLimit) {
    EXPECT_EQ(Prism::Application::renderThreadCounts(1), (Prism::RenderThreadCounts{1, 1, 1}));
    EXPECT_EQ(Prism::Application::renderThreadCounts(3), (Prism::RenderThreadCounts{1, 1, 1}));
    EXPECT_EQ(Prism::Application::renderThreadCounts(8), (Prism::RenderThreadCounts{4, 6, 2}));
    constexpr uint64_t MiB = 1024ull * 1024;
    // The limit is no fixed share of the memory: 600 MiB allows 512 MiB, about 85 percent, while 3
    // GiB allows 2 GiB, about 67 percent.
    EXPECT_EQ(Prism::Application::textureMemoryLimit(600 * MiB), 512 * MiB);
    EXPECT_EQ(Prism::Application::textureMemoryLimit(3 * 1024 * MiB), 2 * 1024 * MiB);
}

} // namespace
