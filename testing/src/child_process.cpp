/*
 * Forks a child whose stdout and stderr go to unlinked temporary files, waits for it to end, then
 * reads both files back. Files let the child print more than a pipe would hold while the parent
 * blocks in waitpid.
 */
#include "quorix_testing/child_process.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorix_testing {
namespace {

std::string slurp(int fd) {
    std::string text;
    // The child's writes moved the file offset, which fork and dup2 share with this descriptor.
    lseek(fd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof(buf))) > 0) {
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

int temp_fd() {
    char name[] = "/tmp/quorix-child-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) {
        unlink(name);
    }
    return fd;
}

} // namespace

ChildResult run_in_child(const std::function<void()>& body) {
    ChildResult result;
    const int out_fd = temp_fd();
    const int err_fd = temp_fd();
    // Text still buffered here would be copied by fork and flushed into the captured output.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out_fd, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        // Skips the atexit handlers and static destructors inherited from the parent.
        _exit(0);
    }
    int status = 0;
    if (pid > 0) {
        waitpid(pid, &status, 0);
        if (WIFEXITED(status)) {
            result.exited = true;
            result.exit_status = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            result.signal = WTERMSIG(status);
        }
    }
    result.out = slurp(out_fd);
    result.err = slurp(err_fd);
    close(out_fd);
    close(err_fd);
    return result;
}

} // namespace quorix_testing
