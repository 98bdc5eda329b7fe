// Game benchmarks on the real headless scenes: generation, idle and jumping frames, solving, autoplay.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/accessibility.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "game/board/graph_information.h"
#include "game/board/graph_creation.h"
#include "game/level/level_manager.h"
#include "game/play/sandwich_behavior.h"
#include "game/scenes/board_layouts.h"
#include "game/scenes/build_table.h"
#include "game/scenes/mesh_library.h"
#include "game/scenes/sprites.h"
#include "game/state/game_manager.h"
#include "game/rules/solver.h"
#include "tools/lab_drive.h"
#include "tools/lab_play.h"

namespace {

// A seed whose first two draws give 3 slices and 14 extras: 19 pieces on layout 9.
std::uint64_t largest_board_seed() {
    for (std::uint64_t s = 1;; ++s) {
        engine::Random r;
        r.seed(s);
        int slices = r.range(2, 4);
        int addons = r.range(0, 15);
        if (slices == 3 && addons == 14) return s;
    }
}

// The gameplay scene of the largest board, loaded and woken, before its first frame.
std::unique_ptr<platform::HeadlessApp> largest_board_scene(std::uint64_t seed) {
    game::reset_run_state();
    auto app = std::make_unique<platform::HeadlessApp>(game::make_build_table());
    app->engine().random().seed(seed);
    app->engine().prefs().set_int("MySelected_Level", 250);
    app->engine().scenes().load_now(3);
    return app;
}

void BM_GenerateLargestBoard(benchmark::State& state) {
    engine::Log::set_stderr_enabled(false);
    const std::uint64_t seed = largest_board_seed();
    for (auto _ : state) {
        state.PauseTiming();
        auto app = largest_board_scene(seed);
        state.ResumeTiming();
        // The start pass before the first frame: the generator builds the board, creating every piece,
        // and each new piece starts (choosing its look).
        app->engine().run_start_pass();
        state.PauseTiming();
        app->frame();
        if (game::Game_Manager::Instance().Total_Items != 19) state.SkipWithError("not the 19-piece board");
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GenerateLargestBoard)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// The whole first frame of the largest board: generation, the first update (the quarter lookup) and the
// end-of-frame removal of the nodes and looks that were not used.
void BM_FirstFrameOfLargestBoard(benchmark::State& state) {
    engine::Log::set_stderr_enabled(false);
    const std::uint64_t seed = largest_board_seed();
    for (auto _ : state) {
        state.PauseTiming();
        auto app = largest_board_scene(seed);
        state.ResumeTiming();
        app->frame();
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstFrameOfLargestBoard)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// The six icons the menu's first picture waits for, painted at the phone's 128 pixels.
void BM_PaintMenuIcons(benchmark::State& state) {
    namespace sp = game::sprite;
    for (auto _ : state)
        for (int id : {sp::Play, sp::Shop, sp::SoundOn, sp::Star, sp::Coin, sp::Next})
            benchmark::DoNotOptimize(game::art::make_icon(id, 128).rgba.data());
}
BENCHMARK(BM_PaintMenuIcons)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// Every drawn icon (not the look tiles, which are painted from models) at 128 pixels.
void BM_PaintDrawnIcons(benchmark::State& state) {
    for (auto _ : state)
        for (int id = 1; id < game::sprite::LookIcon; ++id) benchmark::DoNotOptimize(game::art::make_icon(id, 128).rgba.data());
}
BENCHMARK(BM_PaintDrawnIcons)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_IdleGameplayFrame(benchmark::State& state) {
    engine::Log::set_stderr_enabled(false);
    lab::SessionOptions o;
    o.level = 250;
    o.seed = 7;
    lab::Session s(o);
    s.app().frames(10);
    for (auto _ : state) s.app().frame();
}
BENCHMARK(BM_IdleGameplayFrame)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// The same idle frame with the accessible tree's listener on (/1), as the browser runs it after its first picture:
// the panels' titles are watched every frame.
void BM_IdleGameplayFrameListened(benchmark::State& state) {
    engine::Log::set_stderr_enabled(false);
    lab::SessionOptions o;
    o.level = 250;
    o.seed = 7;
    lab::Session s(o);
    s.engine().accessibility().set_enabled(state.range(0) != 0);
    s.app().frames(10);
    for (auto _ : state) s.app().frame();
}
BENCHMARK(BM_IdleGameplayFrameListened)->Arg(0)->Arg(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// Reading the accessible tree of a 19-piece board (its buttons and cells), as the browser does after a frame that
// changed the picture.
void BM_AccessibleTreeOfLargestBoard(benchmark::State& state) {
    engine::Log::set_stderr_enabled(false);
    lab::SessionOptions o;
    o.level = 250;
    o.seed = largest_board_seed();
    lab::Session s(o);
    lab::Driver d(s);
    if (!d.click("levelManager.Tutorial_Ok()")) state.SkipWithError("no tutorial to close");
    s.app().frames(10);
    std::size_t cells = 0;
    for (auto _ : state) {
        auto tree = s.engine().accessibility().tree();
        cells = tree.cells.size();
        benchmark::DoNotOptimize(tree);
    }
    state.counters["cells"] = static_cast<double>(cells);
    if (cells != 19) state.SkipWithError("not the 19 cells of the largest board");
}
BENCHMARK(BM_AccessibleTreeOfLargestBoard)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// Frames while a 15-node stack jumps over (a move), then back (its undo), again and again.
void BM_FrameWhileFifteenNodesJump(benchmark::State& state) {
    engine::Log::set_stderr_enabled(false);
    lab::SessionOptions o;
    o.level = 250;
    o.seed = largest_board_seed();
    lab::Session s(o);
    auto* play = s.engine().find_objects_of_type<game::Sandwich_Behavior>().front();
    // Pile 14 nodes onto one base, as moves would leave them, keeping one neighbour free as the target.
    auto& nodes = s.generator()->transform().children();
    engine::Transform* base = nullptr;
    engine::Transform* target = nullptr;
    for (auto* t : nodes) {
        auto* info = t->game_object().get_component<game::GraphInformation>();
        if (info->MyNeighbour_Right) {
            base = t;
            target = info->MyNeighbour_Right.get();
            break;
        }
    }
    std::vector<engine::Transform*> pile;
    for (auto* t : nodes)
        if (t != base && t != target && pile.size() < 14) pile.push_back(t);
    // An ingredient on top, so the stack may go onto whatever the target holds.
    std::stable_partition(pile.begin(), pile.end(), [](engine::Transform* t) { return t->game_object().tag == "Slice"; });
    engine::Vec3 below = base->local_position;
    for (auto* t : pile) {
        below += engine::Vec3(0, 0.3f, 0);
        t->local_position = below;
        t->set_euler_angles({0, 0, 180});
    }
    // The session takes the piled board as its start, so it decides the move as it would any other.
    auto& session = game::Sandwich_Behavior::session();
    session.begin(session.code(), s.scene_position());
    play->Take_Start_From_Picture();
    auto* cell = base->game_object().get_component<game::BoardCell>();
    auto start_move = [&] { play->Try_Move({cell->col, cell->row, game::board::Dir::Right}); };
    for (auto _ : state) {
        if (play->Is_InputEnabled) {
            state.PauseTiming();
            if (play->Move_Count == 0) start_move();
            else play->Undo();
            state.ResumeTiming();
        }
        s.app().frame();
    }
    state.counters["stack"] = 15;
}
BENCHMARK(BM_FrameWhileFifteenNodesJump)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// Per difficulty band: 1,000 seeded boards from the real generator, solved exhaustively.
void BM_SolveRealBoardsOfBand(benchmark::State& state) {
    engine::Log::set_stderr_enabled(false);
    const int levels[] = {0, 5, 10, 15, 26, 37, 50, 80, 100, 200};
    const int level = levels[state.range(0)];
    std::vector<double> us;
    int unsolvable = 0;
    for (auto _ : state) {
        us.clear();
        unsolvable = 0;
        for (std::uint64_t seed = 1; seed <= 1000; ++seed) {
            state.PauseTiming();
            const game::board::Position b = game::board_of_code({level, seed})->board.position;
            state.ResumeTiming();
            auto t0 = std::chrono::steady_clock::now();
            auto r = game::board::solve(b);
            auto t1 = std::chrono::steady_clock::now();
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            unsolvable += r.solved ? 0 : 1;
        }
    }
    std::sort(us.begin(), us.end());
    state.counters["level"] = level;
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["worst_us"] = us.back();
    state.counters["unsolvable_pct"] = 100.0 * unsolvable / static_cast<double>(us.size());
}
BENCHMARK(BM_SolveRealBoardsOfBand)->DenseRange(0, 9)->Iterations(1)->Unit(benchmark::kMillisecond);

// snackstack-lab play over levels 0-299, one seed each, in one process on one core.
void BM_PlayLevels0To299(benchmark::State& state) {
    engine::Log::set_stderr_enabled(false);
    int failed = 0, unsolvable = 0;
    for (auto _ : state) {
        failed = unsolvable = 0;
        for (int level = 0; level < 300; ++level) {
            lab::SessionOptions o;
            o.level = level;
            o.seed = static_cast<std::uint64_t>(level) + 1;
            lab::Session s(o);
            lab::Driver d(s);
            auto r = lab::autoplay(s, d);
            if (!r.ok) (r.failure == "unsolvable" ? unsolvable : failed)++;
        }
    }
    state.counters["failed"] = failed;
    state.counters["unsolvable"] = unsolvable;
}
BENCHMARK(BM_PlayLevels0To299)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
