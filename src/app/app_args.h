// The desktop game's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct AppOptions {
    bool help = false;
    bool version = false;
    std::string data_dir;               // empty: the XDG default
    std::optional<int> level;           // open this gameplay level directly (build index 3)
    std::optional<int> scene;           // open this build index first (default: the menu, or 3 with a level)
    std::optional<std::uint64_t> seed;  // seed of the shared random draw
    int width = 540;                    // window size, logical pixels
    int height = 960;
    bool fullscreen = false;
    std::string log_file;
    std::vector<std::string> settings;  // NAME=VALUE, in order
    std::optional<long> exit_after_frames;
    bool report_first_frame = false;    // prints "first-frame <seconds>" on stdout (benchmarks)
};

struct ParseResult {
    AppOptions options;
    std::vector<std::string> errors;
    bool ok() const { return errors.empty(); }
};

// `args` without the program name; `scenes` are the build indices --scene may name (empty: any from 0).
ParseResult parse_app_args(const std::vector<std::string>& args, const std::vector<int>& scenes = {});
std::string usage_text();
std::string version_text();

} // namespace app
