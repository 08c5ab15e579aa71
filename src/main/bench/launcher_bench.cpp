// The cost of the launcher's frame: the program is started with no game and its presents are
// counted from the present thread's per-60-presents log line, with the process's CPU time read
// at each line; beside it, a bare loop that clears and presents a window of the program's size on
// the same device. Prints presents a second and CPU milliseconds per frame of both, and whether
// the launcher reaches 60 presents a second at no more than four times the bare loop's CPU cost.
//
// Run by hand on an X display, from the build's bin folder or with the program's path:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/launcher_bench [seconds] [program]
// Exit status 0 when both targets are met, 1 when not, 2 when a measurement failed.
#include "window_callbacks.h"

#include "facet/vulkan_interface.h"

#include <SDL.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double MinPresentsPerSecond = 60.0;
constexpr double MaxCostRatio = 4.0;
// Pipelines and fonts are made during the first seconds after the first present; they are not
// the frame's cost. A loaded machine may take long to show the first frame at all.
constexpr double WarmUpSeconds = 4.0;
constexpr double StartUpLimitSeconds = 120.0;

struct Measurement {
    bool ok = false;
    double presentsPerSecond = 0.0;
    double cpuMsPerFrame = 0.0;
    std::string error;
};

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// User plus system CPU seconds of a process, from /proc; negative when it cannot be read.
double processCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name may hold spaces: the fields after it start past the last ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return -1.0;
    }
    std::vector<std::string> fields;
    std::size_t at = close + 2;
    while (at < text.size()) {
        const std::size_t end = text.find(' ', at);
        fields.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    if (fields.size() < 13) {
        return -1.0;
    }
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (std::stod(fields[11]) + std::stod(fields[12])) / ticks;
}

double ownCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto toSeconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
}

// Starts the program from its own folder with a fresh data folder and the present log on, and
// measures between the first log line after the warm-up (counted from the first log line) and
// the last one within `duration`.
Measurement measureLauncher(const std::string& program, double duration) {
    Measurement m;
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("launcher_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "data");
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        m.error = "pipe failed";
        return m;
    }
    const pid_t child = fork();
    if (child < 0) {
        m.error = "fork failed";
        return m;
    }
    if (child == 0) {
        dup2(pipeFds[1], STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
        }
        close(pipeFds[0]);
        close(pipeFds[1]);
        // The program reads its assets from its working folder.
        if (chdir(std::filesystem::path(program).parent_path().c_str()) != 0) {
            _exit(127);
        }
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("JTN_PRESENT_LOG", "1", 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);

    const auto after = [](Clock::time_point t, double s) {
        return t + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
    };
    Clock::time_point deadline = after(Clock::now(), StartUpLimitSeconds);
    Clock::time_point started{};
    bool shown = false;
    std::string pending;
    int lines = 0;
    Clock::time_point firstTime, lastTime;
    double firstCpu = 0.0, lastCpu = 0.0;
    bool childGone = false;
    while (Clock::now() < deadline) {
        pollfd p{pipeFds[0], POLLIN, 0};
        poll(&p, 1, 100);
        char buffer[4096];
        ssize_t n;
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
            pending.append(buffer, static_cast<std::size_t>(n));
        }
        if (n == 0) {
            childGone = true;
        }
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string line = pending.substr(0, end);
            if (line.find("[jtn][present] last 60 presents") == std::string::npos) {
                continue;
            }
            const Clock::time_point now = Clock::now();
            if (!shown) {
                shown = true;
                started = now;
                deadline = after(now, WarmUpSeconds + duration + 5.0);
            }
            if (seconds(now - started) < WarmUpSeconds) {
                continue;
            }
            const double cpu = processCpuSeconds(child);
            if (lines == 0) {
                firstTime = now;
                firstCpu = cpu;
            } else if (seconds(now - firstTime) > duration) {
                break;
            }
            lastTime = now;
            lastCpu = cpu;
            lines++;
        }
        if (childGone || (lines > 1 && seconds(Clock::now() - firstTime) > duration)) {
            break;
        }
    }
    kill(child, SIGTERM);
    for (int i = 0; i < 50 && waitpid(child, nullptr, WNOHANG) == 0; i++) {
        usleep(100000);
    }
    if (waitpid(child, nullptr, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    close(pipeFds[0]);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);

    if (lines < 2 || firstCpu < 0.0 || lastCpu < 0.0) {
        m.error = childGone ? "the program ended before enough frames were presented"
                            : "too few present log lines (is the program showing its window?)";
        return m;
    }
    const double frames = 60.0 * (lines - 1);
    m.presentsPerSecond = frames / seconds(lastTime - firstTime);
    m.cpuMsPerFrame = (lastCpu - firstCpu) * 1000.0 / frames;
    m.ok = true;
    return m;
}

// Clears and presents a window of the program's size for `duration` seconds after a short warm-up.
Measurement measureBareLoop(double duration) {
    Measurement m;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        m.error = std::string("SDL video: ") + SDL_GetError();
        return m;
    }
    SDL_Window* window = SDL_CreateWindow("launcher bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          window_width, window_height, SDL_WINDOW_VULKAN | SDL_WINDOW_SHOWN);
    if (window == nullptr) {
        m.error = std::string("SDL window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return m;
    }
    {
        std::unique_ptr<facet::RenderInterface> renderInterface = facet::CreateVulkanInterface();
        std::unique_ptr<facet::RenderDevice> device = renderInterface ? renderInterface->createDevice("") : nullptr;
        std::unique_ptr<facet::RenderCommandQueue> queue =
            device ? device->createCommandQueue(facet::RenderCommandListType::DIRECT) : nullptr;
        if (queue == nullptr) {
            m.error = "no Vulkan device";
        } else {
            facet::RenderSwapChainDesc desc;
            desc.renderWindow = {window};
            desc.format = facet::RenderFormat::B8G8R8A8_UNORM;
            desc.textureCount = 3; // as the program asks for
            std::unique_ptr<facet::RenderSwapChain> swapChain = queue->createSwapChain(desc);
            if (swapChain == nullptr || !swapChain->isValid() || !swapChain->resize()) {
                m.error = "no swap chain";
            } else {
                std::vector<std::unique_ptr<facet::RenderFramebuffer>> framebuffers;
                std::vector<std::unique_ptr<facet::RenderCommandSemaphore>> releases;
                for (std::uint32_t i = 0; i < swapChain->getTextureCount(); i++) {
                    const facet::RenderTexture* colors[] = {swapChain->getTexture(i)};
                    facet::RenderFramebufferDesc fbDesc;
                    fbDesc.colorAttachments = colors;
                    fbDesc.colorAttachmentsCount = 1;
                    framebuffers.push_back(device->createFramebuffer(fbDesc));
                    releases.push_back(device->createCommandSemaphore());
                }
                auto acquired = device->createCommandSemaphore();
                auto fence = device->createCommandFence();
                auto list = queue->createCommandList();
                const auto frame = [&]() {
                    std::uint32_t index = 0;
                    if (!swapChain->acquireTexture(acquired.get(), &index)) {
                        return false;
                    }
                    facet::RenderTexture* texture = swapChain->getTexture(index);
                    list->begin();
                    const facet::RenderTextureBarrier toColor{texture, facet::RenderTextureLayout::COLOR_WRITE};
                    list->barriers(facet::RenderBarrierStage::GRAPHICS, nullptr, 0, &toColor, 1);
                    list->setFramebuffer(framebuffers[index].get());
                    list->clearColor(0, {0.1f, 0.1f, 0.1f, 1.0f});
                    const facet::RenderTextureBarrier toPresent{texture, facet::RenderTextureLayout::PRESENT};
                    list->barriers(facet::RenderBarrierStage::NONE, nullptr, 0, &toPresent, 1);
                    list->end();
                    const facet::RenderCommandList* lists[] = {list.get()};
                    facet::RenderCommandSemaphore* waits[] = {acquired.get()};
                    facet::RenderCommandSemaphore* signals[] = {releases[index].get()};
                    queue->executeCommandLists(lists, 1, waits, 1, signals, 1, fence.get());
                    if (!queue->waitForCommandFence(fence.get())) {
                        return false;
                    }
                    SDL_PumpEvents();
                    return swapChain->present(index, signals, 1);
                };
                bool ok = true;
                for (int i = 0; i < 30 && ok; i++) {
                    ok = frame();
                }
                const Clock::time_point start = Clock::now();
                const double cpuStart = ownCpuSeconds();
                std::uint64_t frames = 0;
                while (ok && seconds(Clock::now() - start) < duration) {
                    ok = frame();
                    frames += ok ? 1 : 0;
                }
                const double elapsed = seconds(Clock::now() - start);
                const double cpu = ownCpuSeconds() - cpuStart;
                if (!ok || frames == 0) {
                    m.error = "the bare loop could not present";
                } else {
                    m.presentsPerSecond = double(frames) / elapsed;
                    m.cpuMsPerFrame = cpu * 1000.0 / double(frames);
                    m.ok = true;
                }
                // Presents hold their semaphores until the queue drains.
                auto drain = device->createCommandFence();
                list->begin();
                list->end();
                const facet::RenderCommandList* lists[] = {list.get()};
                queue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, drain.get());
                queue->waitForCommandFence(drain.get());
            }
        }
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return m;
}

} // namespace

int main(int argc, char** argv) {
    const double duration = argc > 1 ? std::atof(argv[1]) : 10.0;
    std::string program = argc > 2 ? argv[2] : "";
    if (program.empty()) {
        std::error_code error;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        program = (self.parent_path() / "Tvn2Quorixiled").string();
    }
    if (duration <= 0.0 || !std::filesystem::exists(program)) {
        std::fprintf(stderr, "usage: launcher_bench [seconds > 0] [program path]; program \"%s\" not found\n",
                     program.c_str());
        return 2;
    }
    // Both sides on the software driver, without the validation layer's cost.
    setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.json", 0);
    unsetenv("VK_INSTANCE_LAYERS");

    const Measurement bare = measureBareLoop(duration);
    if (!bare.ok) {
        std::fprintf(stderr, "bare loop: %s\n", bare.error.c_str());
        return 2;
    }
    const Measurement launcher = measureLauncher(program, duration);
    if (!launcher.ok) {
        std::fprintf(stderr, "launcher: %s\n", launcher.error.c_str());
        return 2;
    }
    const double ratio = launcher.cpuMsPerFrame / bare.cpuMsPerFrame;
    std::printf("window %dx%d, %.0f s each\n", window_width, window_height, duration);
    std::printf("bare clear-and-present: %8.1f presents/s  %7.3f ms CPU/frame\n", bare.presentsPerSecond,
                bare.cpuMsPerFrame);
    std::printf("launcher:               %8.1f presents/s  %7.3f ms CPU/frame\n", launcher.presentsPerSecond,
                launcher.cpuMsPerFrame);
    std::printf("CPU per frame, launcher / bare: %.2fx (target <= %.0fx); presents/s target >= %.0f\n", ratio,
                MaxCostRatio, MinPresentsPerSecond);
    // A 60 Hz display gives 60 presents a second less the clock's jitter.
    const bool rateMet = launcher.presentsPerSecond >= MinPresentsPerSecond * 0.99;
    const bool costMet = ratio <= MaxCostRatio;
    std::printf("CPU per frame: %s; presents/s: %s\n", costMet ? "target met" : "missed",
                rateMet ? "target met" : "missed");
    return rateMet && costMet ? 0 : 1;
}
