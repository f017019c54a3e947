/*
 * Runs other programs for the tests and collects their output. runProcess forks, joins three pipes
 * to the child's standard streams, serves them from one poll loop until both outputs end, and then
 * reaps the child. The wrappers for the peer programs go through runNamed, which puts the
 * program's name first and leaves the PATH lookup to execvp. findProgram does its own search of
 * PATH, so a test can find out beforehand whether a peer is installed.
 */
#include "support/Process.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace kiri::test {

namespace {

// Skips ends marked -1, so it can be called on pipes that were never opened when a later pipe2
// fails.
void closePipe(int fds[2]) {
    for (int i = 0; i < 2; ++i) {
        if (fds[i] >= 0) {
            close(fds[i]);
            fds[i] = -1;
        }
    }
}

} // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const fs::path& workingDir,
                         const std::string& input) {
    ProcessResult result;
    int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
    // O_CLOEXEC closes the original descriptors at execvp, while the copies that dup2 puts on 0, 1
    // and 2 do not inherit the flag and stay open for the program.
    if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 ||
        pipe2(errPipe, O_CLOEXEC) != 0) {
        closePipe(inPipe);
        closePipe(outPipe);
        closePipe(errPipe);
        return result;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) {
            // _exit leaves out the exit handlers and stream flushing that the child inherited from
            // the test program. The caller sees exit code 127, as it does when execvp fails.
            _exit(127);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    // The parent must give up the child's ends: while it held a write end of the output pipes,
    // read would never report their end and the loop below would not finish.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    if (pid < 0) {
        close(inPipe[1]);
        close(outPipe[0]);
        close(errPipe[0]);
        return result;
    }
    std::size_t written = 0;
    int inFd = inPipe[1];
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    } else {
        // A blocking write of a large input could stall the parent while the child waits for its
        // own output to be read, and neither would move on.
        fcntl(inFd, F_SETFL, O_NONBLOCK);
    }
    int outFd = outPipe[0], errFd = errPipe[0];
    char buffer[65536];
    while (outFd >= 0 || errFd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
        if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
        if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
        if (poll(fds, n, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < n; ++i) {
            // A hang-up sets revents even without POLLIN. The read that follows then returns 0,
            // which closes that output.
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == inFd) {
                const ssize_t w = write(inFd, input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<std::size_t>(w);
                if (w < 0 || written == input.size()) {
                    close(inFd);
                    inFd = -1;
                }
                continue;
            }
            const ssize_t r = read(fds[i].fd, buffer, sizeof buffer);
            std::string& target = fds[i].fd == outFd ? result.out : result.err;
            if (r > 0) {
                target.append(buffer, static_cast<std::size_t>(r));
            } else {
                close(fds[i].fd);
                (fds[i].fd == outFd ? outFd : errFd) = -1;
            }
        }
    }
    // The child may close its outputs before taking all its input. Closing this end lets it see
    // the end of input, so that waitpid does not wait for a child that is still reading.
    if (inFd >= 0) close(inFd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit status of its own and is reported as -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Tries each PATH directory in order and returns the first candidate that may be executed. With
// "/usr/bin:/bin" the colon is at 8, so 9 characters are dropped and "/bin" remains; finding no
// further colon marks the last directory.
std::optional<fs::path> findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::string_view rest(path);
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const fs::path candidate = fs::path(rest.substr(0, colon)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

namespace {
ProcessResult runNamed(const std::string& program, const std::vector<std::string>& args,
                       const fs::path& cwd) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(argv, cwd);
}
} // namespace

ProcessResult runLhasa(const std::vector<std::string>& args, const fs::path& cwd) {
    return runNamed("lhasa", args, cwd);
}
ProcessResult run7z(const std::vector<std::string>& args, const fs::path& cwd) {
    return runNamed("7z", args, cwd);
}
ProcessResult runBsdtar(const std::vector<std::string>& args, const fs::path& cwd) {
    return runNamed("bsdtar", args, cwd);
}

fs::path builtProgram(const std::string& name) {
    // The directory is fixed when the tests are compiled, and the path is returned without
    // checking that the program exists.
    return fs::path(KIRI_BIN_DIR) / name;
}

} // namespace kiri::test
