// The desktop game's entry point: options, then the window and its loop.
#include <cstdio>
#include <string>
#include <vector>

#include "app/app_args.h"
#include "app/desktop_app.h"
#include "game/scenes/build_table.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    app::ParseResult parsed = app::parse_app_args(args, game::make_build_table().indices());
    if (!parsed.ok()) {
        // One line: the first fault (a later one may only follow from it).
        std::fprintf(stderr, "snackstack: %s\n", parsed.errors.front().c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::printf("%s", app::usage_text().c_str());
        return 0;
    }
    if (parsed.options.version) {
        std::printf("%s", app::version_text().c_str());
        return 0;
    }
    app::DesktopApp game(parsed.options);
    return game.run();
}
