// The link check (the engine's one rule) and double-fork spawn of the URL opener.
#include "platform/sdl/url_opener.h"

#include "engine/url.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <vector>

namespace platform {

bool url_scheme_allowed(std::string_view url) { return engine::url_allowed(url); }

int spawn_opener(const std::string& program, std::string_view url) {
    // Everything the child needs is made before fork: after it only async-signal-safe calls run.
    std::string prog = program, arg(url);
    std::vector<char*> argv{prog.data(), arg.data(), nullptr};
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        // Its own session: a signal to the game's group does not reach it. Its end is reaped by opener_done.
        setsid();
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            if (null > 2) close(null);
        }
        execvp(argv[0], argv.data());
        _exit(127); // the opener is not there
    }
    return child;
}

std::optional<bool> opener_done(int pid) {
    int status = 0;
    pid_t r;
    while ((r = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (r == 0) return std::nullopt;
    if (r < 0) return false; // not ours to wait for (reaped elsewhere): nothing says it opened
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace platform
