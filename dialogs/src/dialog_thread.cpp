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

// How long a stop waits for a dialog thread that does not answer its cancels (the toolkit held up
// in a read that never returns, say) before leaving it to the end of the process.
constexpr auto stop_grace = std::chrono::seconds(5);

class DialogThread {
public:
    void request(FileDialog* dialog, const DialogRequest& request, Done done, Unavailable unavailable) {
        std::unique_lock lock(mutex_);
        if (abandoned_) {
            // The toolkit is still held up in the thread that was left: no second one may touch it.
            lock.unlock();
            if (unavailable)
                unavailable("The file dialog cannot open: the last one never answered.");
            if (done)
                done(std::nullopt);
            return;
        }
        requests_.push_back({dialog, request, std::move(done), std::move(unavailable)});
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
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
            // must not hold the program's end.
            const auto deadline = std::chrono::steady_clock::now() + stop_grace;
            while (!finished_) {
                if (std::chrono::steady_clock::now() >= deadline) {
                    std::fprintf(stderr,
                                 "[jtn] the file dialog does not answer; it is left to the end of the process\n");
                    std::fflush(stderr);
                    thread_.detach();
                    abandoned_ = true;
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
            }
            std::optional<std::filesystem::path> chosen;
            try {
                chosen = r.dialog->show(r.request);
            } catch (const DialogUnavailable& e) {
                if (r.unavailable)
                    r.unavailable(e.what());
            } catch (...) {
                chosen.reset();
            }
            if (r.done)
                r.done(std::move(chosen));
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_changed_;
    std::deque<Request> requests_;
    std::thread thread_;
    bool stopping_ = false;
    bool finished_ = false;  // run() has returned (it returns only while stopping)
    bool abandoned_ = false; // a stop left the thread, held up in the toolkit, to the process's end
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
