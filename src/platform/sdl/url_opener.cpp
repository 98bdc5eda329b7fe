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

bool spawn_opener(const std::string& program, std::string_view url) {
    // Everything the child needs is made before fork: after it only async-signal-safe calls run.
    std::string prog = program, arg(url);
    std::vector<char*> argv{prog.data(), arg.data(), nullptr};
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // The middle process exits at once, so the opener is adopted by init and never becomes a zombie.
        pid_t grandchild = fork();
        if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
        setsid();
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            if (null > 2) close(null);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace platform
