// The dialog thread: one thread runs every dialog in turn, so the toolkit always sees the same
// thread, and the installed dialog (GTK unless a test installs another).
#include "dialogs/file_dialog.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace dialogs {
namespace {

using Done = std::function<void(std::optional<std::filesystem::path>)>;
using Unavailable = std::function<void(const std::string&)>;
using Clock = std::chrono::steady_clock;

// How long a stop waits for a dialog thread that does not answer its cancels (the toolkit held up
// in a read that never returns, say) before leaving it to the end of the process.
constexpr auto stop_grace = std::chrono::seconds(5);
// How often the watchdog asks a dialog being shown whether it is held up.
constexpr auto watch_interval = std::chrono::milliseconds(250);

class DialogThread {
public:
    void request(FileDialog* dialog, const DialogRequest& request, Done done, Unavailable unavailable) {
        std::unique_lock lock(mutex_);
        if (abandoned_ || showing_.answered) {
            // The toolkit is still held up in the thread that was left: no second one may touch it.
            const std::string why = showing_.answered
                                        ? held_reason_
                                        : std::string("The file dialog cannot open: the last one never answered.");
            lock.unlock();
            if (unavailable)
                unavailable(why);
            if (done)
                done(std::nullopt);
            return;
        }
        requests_.push_back({dialog, request, std::move(done), std::move(unavailable)});
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
        if (!watchdog_.joinable())
            watchdog_ = std::thread([this] { watch(); });
        wake_.notify_one();
    }

    void stop() {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        wake_.notify_one();
        if (thread_.joinable()) {
            // A dialog that is open now (or opens from the queue) has nobody left to answer it at
            // shutdown: it is cancelled, again until the thread is done, since a cancel sent just
            // before a dialog opens finds none to close. A thread that never gets to the cancel
            // must not hold the program's end, nor one the watchdog found held up wait at all.
            const auto deadline = Clock::now() + stop_grace;
            while (!finished_) {
                if (showing_.answered || Clock::now() >= deadline) {
                    std::fprintf(stderr,
                                 showing_.answered
                                     ? "[jtn] the file dialog is held up; it is left to the end of the process\n"
                                     : "[jtn] the file dialog does not answer; it is left to the end of the "
                                       "process\n");
                    std::fflush(stderr);
                    thread_.detach();
                    abandoned_ = true;
                    stop_watchdog(lock);
                    return;
                }
                lock.unlock();
                cancel_open_gtk_dialog();
                lock.lock();
                finished_changed_.wait_for(lock, std::chrono::milliseconds(20), [this] { return finished_; });
            }
            lock.unlock();
            thread_.join();
            lock.lock();
        }
        stop_watchdog(lock);
        stopping_ = false;
        finished_ = false;
        thread_ = std::thread();
    }

    ~DialogThread() { stop(); }

private:
    struct Request {
        FileDialog* dialog;
        DialogRequest request;
        Done done;
        Unavailable unavailable;
    };

    // The request whose dialog is being shown; its answer goes to whichever of the dialog thread
    // and the watchdog gives it first.
    struct Showing {
        FileDialog* dialog = nullptr; // null: none is being shown
        Clock::time_point since;
        Done done;
        Unavailable unavailable;
        bool answered = false; // the watchdog answered it: the dialog thread's result is dropped
    };

    void run() {
        while (true) {
            Request r;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !requests_.empty(); });
                if (requests_.empty()) {
                    finished_ = true;
                    finished_changed_.notify_all();
                    return;
                }
                r = std::move(requests_.front());
                requests_.pop_front();
                showing_ = Showing{r.dialog, Clock::now(), std::move(r.done), std::move(r.unavailable), false};
                watch_wake_.notify_one();
            }
            std::optional<std::filesystem::path> chosen;
            std::optional<std::string> refused;
            try {
                chosen = r.dialog->show(r.request);
            } catch (const DialogUnavailable& e) {
                refused = e.what();
            } catch (...) {
                chosen.reset();
            }
            Done done;
            Unavailable unavailable;
            {
                std::lock_guard lock(mutex_);
                if (!showing_.answered) {
                    done = std::move(showing_.done);
                    unavailable = std::move(showing_.unavailable);
                }
                showing_ = Showing{};
            }
            if (refused && unavailable)
                unavailable(*refused);
            if (done)
                done(std::move(chosen));
        }
    }

    // Asks the dialog being shown whether it is held up; one that is gets its request answered as
    // one that cannot open, and the dialog thread's own answer, should it ever come, is dropped.
    void watch() {
        std::unique_lock lock(mutex_);
        while (!watch_stop_) {
            if (showing_.dialog == nullptr || showing_.answered) {
                watch_wake_.wait(lock);
                continue;
            }
            watch_wake_.wait_for(lock, watch_interval);
            if (watch_stop_ || showing_.dialog == nullptr || showing_.answered) {
                continue;
            }
            // Asked under the lock, so that the show it is asked about is the one still shown.
            const std::optional<std::string> why = showing_.dialog->held_up(Clock::now() - showing_.since);
            if (!why) {
                continue;
            }
            showing_.answered = true;
            held_reason_ = *why;
            Done done = std::move(showing_.done);
            Unavailable unavailable = std::move(showing_.unavailable);
            lock.unlock();
            std::fprintf(stderr, "%s\n", why->c_str());
            if (unavailable)
                unavailable(*why);
            if (done)
                done(std::nullopt);
            lock.lock();
        }
    }

    void stop_watchdog(std::unique_lock<std::mutex>& lock) {
        if (!watchdog_.joinable())
            return;
        watch_stop_ = true;
        watch_wake_.notify_one();
        lock.unlock();
        watchdog_.join();
        lock.lock();
        watch_stop_ = false;
        watchdog_ = std::thread();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_changed_;
    std::condition_variable watch_wake_;
    std::deque<Request> requests_;
    Showing showing_;
    std::string held_reason_; // what the watchdog told of the dialog it answered
    std::thread thread_;
    std::thread watchdog_;
    bool stopping_ = false;
    bool finished_ = false;  // run() has returned (it returns only while stopping)
    bool abandoned_ = false; // a stop left the thread, held up in the toolkit, to the process's end
    bool watch_stop_ = false;
};

DialogThread& dialog_thread() {
    static DialogThread t;
    return t;
}

std::mutex dialog_mutex;
FileDialog* installed_dialog = nullptr;

FileDialog* current_dialog() {
    std::lock_guard lock(dialog_mutex);
    if (installed_dialog)
        return installed_dialog;
    static std::unique_ptr<FileDialog> gtk = make_gtk_file_dialog();
    return gtk.get();
}

} // namespace

void install_dialog(FileDialog* dialog) {
    std::lock_guard lock(dialog_mutex);
    installed_dialog = dialog;
}

void request_dialog(const DialogRequest& request, Done done, Unavailable unavailable) {
    dialog_thread().request(current_dialog(), request, std::move(done), std::move(unavailable));
}

std::optional<std::filesystem::path> run_dialog(const DialogRequest& request) {
    auto result = std::make_shared<std::promise<std::optional<std::filesystem::path>>>();
    std::future<std::optional<std::filesystem::path>> future = result->get_future();
    request_dialog(request,
                   [result](std::optional<std::filesystem::path> chosen) { result->set_value(std::move(chosen)); });
    return future.get();
}

void stop_dialog_thread() {
    dialog_thread().stop();
}

} // namespace dialogs
