// snackstack-lab stats: how the generated boards play, per difficulty band.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/lab_args.h"

namespace lab {

struct Spread {
    double min = 0, median = 0, max = 0;
};

struct BandStats {
    int first_level = 0, last_level = 0;  // the band's levels that were asked for
    int boards = 0;
    int solvable_first_draw = 0;  // boards whose first draw could be finished, before any redraw
    int unsolvable = 0;           // boards that stayed unsolvable even after the redraws
    Spread solution_moves;        // length of the shortest solution
    Spread opening_moves;         // legal moves on the fresh board
    double solve_us_median = 0, solve_us_worst = 0;
    std::string worst_board;      // board code of the slowest solve
};

// What one board shows: a pure function of its code, so boards can be counted on any thread.
struct BoardFigures {
    bool generated = false;      // false below level 0
    bool solvable_first_draw = false;
    bool solved = false;
    int solution_moves = 0;
    int opening_moves = 0;
    double solve_us = 0;         // one run, or the best of three when the first took over 10 us
};
BoardFigures board_figures(int level, std::uint64_t seed);

// The cores this thread may run on (its affinity: fewer than the machine's under taskset), at least 1: the
// default of --jobs.
int usable_cores();

// Levels from..to (inclusive), seeds 1..seeds each, grouped by difficulty band, on `jobs` threads: the boards
// are shared out and their figures gathered in board order, so every count is the same whatever `jobs` is (the
// solver's times are measurements: they vary from run to run).
std::vector<BandStats> board_stats(int from, int to, int seeds, int jobs = 1);
nlohmann::json stats_json(const std::vector<BandStats>& bands, int from, int to, int seeds);
std::string stats_table(const std::vector<BandStats>& bands);
// Draws one panel per figure into a PNG through gnuplot; false with `error` set when that fails.
bool plot_stats(const std::vector<BandStats>& bands, const std::string& png, std::string& error);

int cmd_stats(Args& args);

} // namespace lab
