// Scheme check and double-fork spawn of the URL opener.
#include "platform/sdl/url_opener.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <vector>

namespace platform {

bool url_scheme_allowed(std::string_view url) {
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string scheme;
    for (char c : url.substr(0, colon)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    std::string_view rest = url.substr(colon + 1);
    if (scheme == "http" || scheme == "https") return rest.size() > 2 && rest.substr(0, 2) == "//";
    if (scheme == "market") return rest.size() > 2 && rest.substr(0, 2) == "//";
    return false;
}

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
