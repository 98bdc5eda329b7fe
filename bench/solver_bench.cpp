// Solver timing over boards grown like the game's levels, one row per difficulty band.
#include "game/rules/solver.h"

#include "engine/log.h"
#include "engine/random.h"
#include "game/board/engine_draw.h"
#include "game/rules/generator.h"
#include "game/board/graph_creation.h"
#include "game/scenes/board_layouts.h"
#include "tools/lab_session.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <unordered_set>
#include <vector>

namespace {

using game::board::Position;

// Slices s and extra items a: s slices and s - 1 + a items, drawn per board from the ranges.
struct Band {
    int slices_min, slices_max;
    int extras_min, extras_max;
    std::uint64_t seed;
};

constexpr int k_boards_per_band = 1000;

// The grid leaves room around the group so its shape is not forced by the walls.
int grid_side(int pieces) {
    return std::max(3, static_cast<int>(std::ceil(std::sqrt(2.0 * pieces))));
}

// The level generator itself on an open square, so the group's shape is not forced by the walls; the first
// draw is kept as it comes (the unsolvable share is one of the figures).
Position make_level(engine::Random& rng, int slices, int extras) {
    const int side = grid_side(2 * slices - 1 + extras);
    const std::vector<std::string> grid(static_cast<std::size_t>(side), std::string(static_cast<std::size_t>(side), '#'));
    game::board::EngineDraw draw(rng);
    return game::board::generate(slices, extras, game::board::layout_cells(grid), draw, {-1}).position;
}

bool replays(Position board, const std::vector<game::board::Move>& moves) {
    int target = -1;
    for (const game::board::Move& move : moves) {
        const int cell = board.find_cell(move.col, move.row);
        if (cell < 0) return false;
        target = board.cells[static_cast<std::size_t>(cell)].link[static_cast<std::size_t>(move.dir)];
        if (!game::board::apply(board, cell, move.dir)) return false;
    }
    return static_cast<int>(moves.size()) == board.total_items() - 1 && game::board::is_sandwich(board, target);
}

// One pass solves the band's whole fixed set of boards; the figures that matter are the counters.
void BM_SolveBand(benchmark::State& state, Band band) {
    std::vector<double> times_us;
    int unsolvable = 0;
    int bad_solutions = 0;
    int most_pieces = 0;
    std::uint64_t most_states = 0;
    for (auto _ : state) {
        times_us.clear();
        unsolvable = bad_solutions = most_pieces = 0;
        most_states = 0;
        engine::Random rng;
        rng.seed(band.seed);
        for (int i = 0; i < k_boards_per_band; ++i) {
            const int slices = rng.range(band.slices_min, band.slices_max + 1);
            const int extras = rng.range(band.extras_min, band.extras_max + 1);
            const Position board = make_level(rng, slices, extras);
            const auto start = std::chrono::steady_clock::now();
            const game::board::SolveResult result = game::board::solve(board);
            const auto stop = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(result.solved);
            times_us.push_back(std::chrono::duration<double, std::micro>(stop - start).count());
            most_pieces = std::max(most_pieces, board.total_items());
            most_states = std::max(most_states, result.stats.states_visited);
            if (!result.solved) ++unsolvable;
            else if (!replays(board, result.moves)) ++bad_solutions;
            if (!result.stats.exhaustive) ++bad_solutions;
        }
    }
    std::sort(times_us.begin(), times_us.end());
    state.counters["median_us"] = times_us[times_us.size() / 2];
    state.counters["worst_us"] = times_us.back();
    state.counters["unsolvable_pct"] = 100.0 * unsolvable / k_boards_per_band;
    state.counters["max_pieces"] = most_pieces;
    state.counters["max_states"] = static_cast<double>(most_states);
    state.counters["bad"] = bad_solutions;  // solutions that fail to replay, or searches cut short: must stay 0
}

#define SOLVER_BAND(name, s_min, s_max, a_min, a_max, seed)                                            \
    BENCHMARK_CAPTURE(BM_SolveBand, name, Band{s_min, s_max, a_min, a_max, seed})                      \
        ->Iterations(1)                                                                                \
        ->Unit(benchmark::kMillisecond)

SOLVER_BAND(s2_a0, 2, 2, 0, 0, 101);
SOLVER_BAND(s2_a1, 2, 2, 1, 1, 102);
SOLVER_BAND(s2_a3, 2, 2, 3, 3, 103);
SOLVER_BAND(s3_a4, 3, 3, 4, 4, 104);
SOLVER_BAND(s3_a5, 3, 3, 5, 5, 105);
SOLVER_BAND(s3_a7, 3, 3, 7, 7, 106);
SOLVER_BAND(s4_a4to7, 4, 4, 4, 7, 107);
SOLVER_BAND(s4_a5to8, 4, 4, 5, 8, 108);
SOLVER_BAND(s2to3_a0to9, 2, 3, 0, 9, 109);
SOLVER_BAND(s2to3_a0to14, 2, 3, 0, 14, 110);
// Every board at the 19-piece ceiling, to pin down the worst case.
SOLVER_BAND(s3_a14, 3, 3, 14, 14, 111);

// What the generator's solvability check costs on real boards: the level's start (scene, generator, first
// frame) with the check against the same start without it. 259-83 is the slowest solve that
// `snackstack-lab stats --from 0 --to 299 --seeds 1000` found; 60-61 is a hopeless first draw, checked,
// taken back and drawn again.
void BM_LevelStartBoardCheck(benchmark::State& state, int level, std::uint64_t seed) {
    engine::Log::set_stderr_enabled(false);
    auto start_ms = [&](int limit) {
        const int saved = game::Graph_Creation::redraw_limit;
        game::Graph_Creation::redraw_limit = limit;
        lab::SessionOptions o;
        o.level = level;
        o.seed = seed;
        const auto t0 = std::chrono::steady_clock::now();
        lab::Session session(o);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(session.generator());
        game::Graph_Creation::redraw_limit = saved;
        return std::chrono::duration<double, std::milli>(t1 - t0).count();
    };
    std::vector<double> checked, unchecked;
    for (auto _ : state) {
        checked.push_back(start_ms(game::Graph_Creation::k_max_redraws));
        unchecked.push_back(start_ms(-1));
    }
    std::sort(checked.begin(), checked.end());
    std::sort(unchecked.begin(), unchecked.end());
    const double median_checked = checked[checked.size() / 2];
    const double median_unchecked = unchecked[unchecked.size() / 2];
    state.counters["start_ms"] = median_checked;
    state.counters["unchecked_ms"] = median_unchecked;
    state.counters["check_cost_ms"] = median_checked - median_unchecked;  // the mend's price: must stay <= 5
}
BENCHMARK_CAPTURE(BM_LevelStartBoardCheck, board_259_83, 259, 83)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LevelStartBoardCheck, board_60_61_redrawn, 60, 61)->Iterations(30)->Unit(benchmark::kMillisecond);

// The solver alone on a real board, as its code names it.
void BM_SolveRealBoard(benchmark::State& state, int level, std::uint64_t seed) {
    engine::Log::set_stderr_enabled(false);
    const Position board = game::board_of_code({level, seed})->board.position;
    game::board::SolveResult result;
    for (auto _ : state) {
        result = game::board::solve(board);
        benchmark::DoNotOptimize(result.solved);
    }
    state.counters["pieces"] = board.total_items();
    state.counters["states"] = static_cast<double>(result.stats.states_visited);
    state.counters["solved"] = result.solved;
}
BENCHMARK_CAPTURE(BM_SolveRealBoard, board_259_83, 259, 83)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SolveRealBoard, board_87_624, 87, 624)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SolveRealBoard, board_83_624, 83, 624)->Unit(benchmark::kMillisecond);

// The yardstick for the solver's figures on a shared machine: work of the same kind as the search (64-bit keys
// through a hash set, bit walks) that no change to the solver touches. Compare solve / yardstick between runs.
void BM_SolverYardstick(benchmark::State& state) {
    std::unordered_set<std::uint64_t> seen;
    for (auto _ : state) {
        seen.clear();
        std::uint64_t key = 0x9e3779b97f4a7c15ull, hits = 0;
        for (int i = 0; i < 20000; ++i) {
            key ^= key << 13;
            key ^= key >> 7;
            key ^= key << 17;
            const std::uint64_t k = key & 0xffffffull;
            hits += seen.count(k) + static_cast<std::uint64_t>(std::popcount(k));
            seen.insert(k);
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_SolverYardstick)->Unit(benchmark::kMillisecond);

}  // namespace
