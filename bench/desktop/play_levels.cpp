// Plays levels in the desktop game as a player would - real drags and taps through SDL - then exits:
// the benchmarks measure what the game holds after many levels in a process of its own.
// usage: snackstack-play-levels LEVELS DATA_DIR [WIDTH HEIGHT]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "desktop_drive.h"
#include "game/board/board_reader.h"

namespace dd = desktop_drive;

namespace {
bool fail(const std::string& why) {
    std::fprintf(stderr, "snackstack-play-levels: %s\n", why.c_str());
    return false;
}

bool play_level(app::DesktopApp& game, int height) {
    auto& e = game.engine();
    auto* play = dd::play_of(e);
    auto* gen = dd::generator();
    if (!play || !gen) return fail("no board in the scene");
    if (auto lm = game::levelManager::Instance; lm && lm->Tutorial_Panel && lm->Tutorial_Panel->active_self())
        if (!dd::tap(game, "Ok", height) || lm->Tutorial_Panel->active_self()) lm->Tutorial_Ok();
    const game::board::SolveResult sol = game::board::solve(game::board::read_board(*gen));
    if (!sol.solved) return fail("the board is unsolvable");
    for (const game::board::Move& m : sol.moves) {
        auto at = dd::node_point(m.col, m.row);
        if (!at) return fail("no node at a move's cell");
        const int before = play->finished_moves();
        dd::drag(game, *at, dd::swipe_vector(m.dir), height);
        if (!dd::frames_until(game, [&] { return play->finished_moves() > before && play->Is_InputEnabled; }, 60 * 30))
            return fail("a move did not finish");
    }
    for (int i = 0; i < 4; ++i)
        if (!dd::tap(game, "_TapToEat", height)) return fail("no tap-to-eat button");
    auto lm = game::levelManager::Instance;
    if (!dd::frames_until(game, [&] { return lm && lm->LevelComplete_Panel && lm->LevelComplete_Panel->active_self(); },
                          60 * 10))
        return fail("no success panel");
    // Next, through the loading screen (two seconds of real time) to the next level's first frame.
    if (!dd::tap(game, "Next", height)) return fail("no next button");
    if (!dd::frames_until(game, [&] { auto now = game::levelManager::Instance; return now && now != lm && dd::generator(); },
                          60 * 10))
        return fail("the next level did not load");
    game.frame();
    return true;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: snackstack-play-levels LEVELS DATA_DIR [WIDTH HEIGHT]\n");
        return 2;
    }
    const int levels = std::atoi(argv[1]);
    app::AppOptions o;
    o.level = 0;
    o.seed = 3;
    o.data_dir = argv[2];
    if (argc == 5) {
        o.width = std::atoi(argv[3]);
        o.height = std::atoi(argv[4]);
    }
    o.settings.push_back("ads_fill=fail=1"); // no interstitial between levels
    app::DesktopApp game(o);
    std::string error;
    if (!game.start(&error)) return fail(error), 1;
    for (int i = 0; i < 3; ++i) game.frame();
    for (int i = 0; i < levels; ++i)
        if (!play_level(game, o.height)) return 1;
    std::printf("played %d levels\n", levels);
    return 0;
}
