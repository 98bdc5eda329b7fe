// Child processes, a private Xvfb and screenshot decoding for the desktop tests.
#include "x_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// Starts programs with fork and execve, either to the end with their output collected or as a
// Child that is polled and stopped later. Xvfb builds on Child and learns its display number
// through a pipe, while load_image builds on run and reads pixels from a raw file. Exit state is
// collected with waitpid, and a Child forgets its process id once that has happened. Programs are
// started by path without a PATH search, so bare names go through find_program first.
extern char** environ;

namespace e2e {
namespace {
using Clock = std::chrono::steady_clock;

// The steady clock keeps timeouts right when the system time is changed.
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Everything for exec is built before fork.
struct ExecArgs {
    // argv and envp point into these strings, so they must not change once the pointers are taken,
    // and a copy of the struct would still point into the original.
    std::vector<std::string> args, envs;
    std::vector<char*> argv, envp;
    ExecArgs(const std::vector<std::string>& a, const std::vector<std::string>& extra_env) : args(a) {
        for (char** e = environ; *e; ++e) {
            std::string kv = *e;
            bool replaced = false;
            // Names are compared up to and including the =, so DISPLAY=:5 replaces DISPLAY=:0 but
            // leaves DISPLAY_X=1 alone.
            for (const std::string& x : extra_env)
                if (kv.substr(0, kv.find('=') + 1) == x.substr(0, x.find('=') + 1)) replaced = true;
            if (!replaced) envs.push_back(kv);
        }
        for (const std::string& x : extra_env) envs.push_back(x);
        for (auto& s : args) argv.push_back(s.data());
        argv.push_back(nullptr);
        for (auto& s : envs) envp.push_back(s.data());
        envp.push_back(nullptr);
    }
};
} // namespace

std::optional<std::string> find_program(const std::string& name) {
    auto executable = [](const std::string& p) { return access(p.c_str(), X_OK) == 0; };
    // A name with a slash is tested as it is, without looking at PATH.
    if (name.find('/') != std::string::npos) return executable(name) ? std::optional(name) : std::nullopt;
    const char* path = std::getenv("PATH");
    std::stringstream ss(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(ss, dir, ':'))
        if (!dir.empty() && executable(dir + "/" + name)) return dir + "/" + name;
    return std::nullopt;
}

RunResult run(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& input,
              double timeout_s) {
    RunResult r;
    ExecArgs ea(argv, env);
    int out_pipe[2], in_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(in_pipe) != 0) return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        // If the child kept its own copy of the write end, it would not see the end of its input.
        close(in_pipe[1]);
        close(out_pipe[0]);
        execve(ea.argv[0], ea.argv.data(), ea.envp.data());
        // _exit skips the exit handlers and buffered output copied from the parent. 127 is the
        // shell's code for a command that was not found.
        _exit(127);
    }
    close(in_pipe[0]);
    // Once the parent's copy is closed, read returns 0 as soon as the last writer is gone, and
    // that ends the loop below.
    close(out_pipe[1]);
    if (!input.empty()) {
        std::size_t done = 0;
        while (done < input.size()) {
            // write may take only part of the data, so each turn continues at done.
            ssize_t n = write(in_pipe[1], input.data() + done, input.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
    }
    close(in_pipe[1]);
    auto start = Clock::now();
    char buf[65536];
    while (true) {
        pollfd p{out_pipe[0], POLLIN, 0};
        // The rest is worked out anew each turn, so the limit covers the whole read phase: with 60
        // s allowed and 12.5 s gone, poll waits at most 47500 ms.
        int rem = static_cast<int>((timeout_s - since(start)) * 1000.0);
        if (rem <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        if (poll(&p, 1, rem) <= 0) continue;
        ssize_t n = read(out_pipe[0], buf, sizeof buf);
        if (n <= 0) break;
        r.out.append(buf, static_cast<std::size_t>(n));
    }
    close(out_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    ExecArgs ea(argv, env);
    pid_ = fork();
    if (pid_ == 0) {
        // Reading stdin gives the child an immediate end of file instead of the test runner's
        // input.
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        execve(ea.argv[0], ea.argv.data(), ea.envp.data());
        _exit(127);
    }
}

Child::~Child() {
    if (pid_ > 0) stop(1.0);
}

bool Child::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        // A collected id may be reused by the system, so it is dropped. The exit status goes with
        // it: a later wait returns nullopt and a later stop returns 0.
        pid_ = -1;
        return false;
    }
    return true;
}

std::optional<int> Child::wait(double timeout_s) {
    auto start = Clock::now();
    while (pid_ > 0) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            // Death by signal is reported as a negative number, for example -15 for SIGTERM.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        }
        // The id is kept on a timeout, so the caller can wait again or call stop.
        if (since(start) > timeout_s) return std::nullopt;
        sleep_seconds(0.02);
    }
    return std::nullopt;
}

int Child::stop(double grace_s) {
    if (pid_ <= 0) return 0;
    kill(pid_, SIGTERM);
    pid_t pid = pid_;
    if (auto code = wait(grace_s)) return *code;
    kill(pid, SIGKILL);
    pid_ = pid;
    auto code = wait(5.0);
    return code.value_or(-SIGKILL);
}

bool Xvfb::start(int width, int height, std::string* error) {
    auto bin = find_program("Xvfb");
    if (!bin) {
        if (error) *error = "Xvfb is not installed";
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) return false;
    // -displayfd: the server picks a free display and writes its number to the pipe once it is ready.
    std::vector<std::string> argv{*bin, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                  std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp",
                                  "-noreset"};
    server_.emplace(argv, std::vector<std::string>{});
    // This has to come after the start, so the server inherits the end, and before the reading, so
    // a server that dies shows up as end of file.
    close(fds[1]);
    std::string number;
    auto start = Clock::now();
    char c;
    while (since(start) < 60.0) { // a loaded machine may be slow to start a server
        pollfd p{fds[0], POLLIN, 0};
        // Short waits of 200 ms let the loop recheck the 60 second limit.
        if (poll(&p, 1, 200) <= 0) continue;
        ssize_t n = read(fds[0], &c, 1);
        if (n <= 0) break;
        if (c == '\n') break;
        number += c;
    }
    close(fds[0]);
    // This covers both a server that exited early and one that ran out of time.
    if (number.empty()) {
        if (error) *error = "Xvfb did not report a display";
        server_.reset();
        return false;
    }
    display_ = ":" + number;
    return true;
}

Xvfb::~Xvfb() {
    if (server_) server_->stop(2.0);
}

Image load_image(const std::string& convert, const std::string& png) {
    Image img;
    // The raw file written below has no header, so the size must be asked for separately.
    RunResult size = run({convert, png, "-format", "%w %h", "info:"}, {}, "", 30.0);
    std::istringstream in(size.out);
    if (!(in >> img.width >> img.height)) return {};
    std::string raw = png + ".rgb";
    RunResult conv = run({convert, png, "-depth", "8", "rgb:" + raw}, {}, "", 30.0);
    if (conv.exit_code != 0) return {};
    std::string bytes = read_file(raw);
    std::remove(raw.c_str());
    // Three bytes per pixel are expected, so 640 x 480 needs 921600. Image::at relies on this and
    // does no range check itself.
    if (bytes.size() != static_cast<std::size_t>(img.width) * img.height * 3) return {};
    img.rgb.assign(bytes.begin(), bytes.end());
    return img;
}

void sleep_seconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// A file that cannot be opened reads as an empty string.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace e2e
