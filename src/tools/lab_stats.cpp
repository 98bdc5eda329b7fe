// Board statistics over many generated boards: solvable first draws, solution length, opening moves, solver time.
#include "tools/lab_stats.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#ifdef __linux__
#include <sched.h>
#endif

#include "engine/log.h"
#include "game/rules/board_code.h"
#include "game/rules/level_rules.h"
#include "game/rules/solver.h"
#include "game/scenes/board_layouts.h"

// Measures how generated boards play over a range of levels and seeds, and reports it as a table,
// JSON or a plot. The command checks its arguments, then each difficulty band in the range has its
// boards generated and solved by a group of threads, and the calling thread folds the figures into
// one BandStats per band. The three outputs read those same bands and measure nothing again. The
// table is printed first, so a JSON file or plot that fails still leaves it on stdout. Bad
// arguments end with 2, failed output with 1.
extern char** environ;

namespace lab {

namespace {
// Keeps a timed result alive so the timed call is not optimised away.
volatile bool solve_sink = false;
void benchmark_sink(bool value) { solve_sink = value; }
// About an hour on one core: beyond that a mistyped range is likelier than a wish.
constexpr std::int64_t kMaxStatsBoards = 10'000'000;

// A band ends one level before the next begins: if the next starts at 50, this one ends at 49. The
// last band has no end, and INT_MAX lets the caller's own upper level decide.
int band_last(int band) {
    return band + 1 < game::board::band_count() ? game::board::band_first_level(band + 1) - 1 : INT_MAX;
}

// Takes its values by copy because it sorts them. With an even count the median is the upper of
// the two middle values, not their mean: 1, 2, 3, 4 gives 3. It is therefore always a value that
// was measured. An empty list gives zeros.
Spread spread_of(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

std::string levels_label(const BandStats& b) {
    return std::to_string(b.first_level) + "-" + std::to_string(b.last_level);
}
} // namespace

// A code that yields no board returns with `generated` false and the other figures at their
// defaults; `board_stats` leaves such entries out of its counts.
BoardFigures board_figures(int level, std::uint64_t seed) {
    BoardFigures f;
    const auto code_board = game::board_of_code({level, seed});
    if (!code_board) return f;
    f.generated = true;
    f.solvable_first_draw = code_board->board.draws == 1;
    const game::board::Position& position = code_board->board.position;
    f.opening_moves = static_cast<int>(game::board::legal_moves(position).size());
    // The generator's own check is the verdict. A timing over 10 us is taken twice more and the best kept: now
    // and then a run takes a preemption or a page fault, which says nothing about the board; a run below that
    // cannot make a board look slow.
    game::board::SolveResult result = code_board->board.check ? *code_board->board.check : game::board::solve(position);
    // The loop stops as soon as the best time is 10 us or less. A first run of 7 us ends it at
    // once; 25 us followed by 9 us ends it after two runs with 9 kept. These solves serve the
    // clock only, and the verdict and move count come from `result`.
    for (int run = 0; run < 3; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark_sink(game::board::solve(position).solved);
        const auto t1 = std::chrono::steady_clock::now();
        const double took = std::chrono::duration<double, std::micro>(t1 - t0).count();
        f.solve_us = run == 0 ? took : std::min(f.solve_us, took);
        if (f.solve_us <= 10.0) break;
    }
    f.solved = result.solved;
    f.solution_moves = static_cast<int>(result.moves.size());
    return f;
}

int usable_cores() {
#ifdef __linux__
    // Under taskset or a container's CPU set the process may run on fewer cores than the machine has.
    cpu_set_t set;
    CPU_ZERO(&set);
    // If the affinity call fails, the machine-wide count below is used instead.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

std::vector<BandStats> board_stats(int from, int to, int seeds, int jobs) {
    std::vector<BandStats> out;
    std::vector<BoardFigures> figures;
    for (int band = 0; band < game::board::band_count(); ++band) {
        // The band is clipped to the levels asked for; a band wholly outside them ends up with
        // first above last and is skipped.
        const int first = std::max(from, game::board::band_first_level(band)), last = std::min(to, band_last(band));
        if (first > last) continue;
        // The band's boards in order, level by level and seed by seed; board i is level first + i / seeds.
        const std::size_t count = static_cast<std::size_t>(last - first + 1) * static_cast<std::size_t>(seeds);
        // Sized and reset before any thread starts. The vector never reallocates while the workers
        // write to it, and no figures of the previous band remain.
        figures.assign(count, BoardFigures{});
        // Hands each board index to exactly one worker, so no two threads write the same slot.
        // Relaxed order is enough for that, because the joins below are what make the results
        // visible to this thread.
        std::atomic<std::size_t> next{0};
        auto work = [&] {
            // With first level 10 and 3 seeds, index 7 is level 10 + 7 / 3 = 12 and seed 7 % 3 + 1
            // = 2. The fold below repeats this arithmetic to name the worst board, so both must
            // change together.
            for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;)
                figures[i] = board_figures(first + static_cast<int>(i / static_cast<std::size_t>(seeds)),
                                           i % static_cast<std::size_t>(seeds) + 1);
        };
        {
            std::vector<std::thread> helpers;
            // The calling thread works too, so `jobs` threads need one helper fewer, and there are
            // never more threads than boards: 8 jobs for 3 boards start 2 helpers.
            for (int j = 1; j < jobs && static_cast<std::size_t>(j) < count; ++j) helpers.emplace_back(work);
            work();
            // The workers use `next`, `figures` and `count` by reference, so all must have
            // finished before the fold reads the results and the next band reuses the vector.
            for (std::thread& t : helpers) t.join();
        }

        BandStats b;
        b.first_level = first;
        b.last_level = last;
        std::vector<double> lengths, openings, times;
        for (std::size_t i = 0; i < count; ++i) {
            const BoardFigures& f = figures[i];
            if (!f.generated) continue;
            ++b.boards;
            if (f.solvable_first_draw) ++b.solvable_first_draw;
            openings.push_back(static_cast<double>(f.opening_moves));
            // The empty test lets the first board set the worst even at a time of 0. The strict
            // comparison keeps the earlier board on a tie.
            if (times.empty() || f.solve_us > b.solve_us_worst) {
                b.solve_us_worst = f.solve_us;
                b.worst_board = game::board::format_board_code(
                    {first + static_cast<int>(i / static_cast<std::size_t>(seeds)), i % static_cast<std::size_t>(seeds) + 1});
            }
            times.push_back(f.solve_us);
            // An unsolved board adds no length, as its move count would distort the spread. Its
            // opening moves and solve time still count.
            if (f.solved) lengths.push_back(static_cast<double>(f.solution_moves));
            else ++b.unsolvable;
        }
        b.solution_moves = spread_of(lengths);
        b.opening_moves = spread_of(openings);
        b.solve_us_median = spread_of(times).median;
        out.push_back(b);
    }
    return out;
}

nlohmann::json stats_json(const std::vector<BandStats>& bands, int from, int to, int seeds) {
    auto spread = [](const Spread& s) { return nlohmann::json{{"min", s.min}, {"median", s.median}, {"max", s.max}}; };
    nlohmann::json list = nlohmann::json::array();
    // The share here is a fraction from 0 to 1, while the table and plot use percent: 190 of 200
    // boards is 0.95 here and 95 there. A band without boards gives 0 instead of a division by
    // zero.
    for (const BandStats& b : bands)
        list.push_back({{"levels", {b.first_level, b.last_level}},
                        {"boards", b.boards},
                        {"solvable_first_draw", b.boards ? static_cast<double>(b.solvable_first_draw) / b.boards : 0.0},
                        {"redrawn", b.boards - b.solvable_first_draw},
                        {"unsolvable", b.unsolvable},
                        {"solution_moves", spread(b.solution_moves)},
                        {"opening_moves", spread(b.opening_moves)},
                        {"solve_us", {{"median", b.solve_us_median}, {"worst", b.solve_us_worst}, {"worst_board", b.worst_board}}}});
    return {{"from", from}, {"to", to}, {"seeds", seeds}, {"bands", list}};
}

std::string stats_table(const std::vector<BandStats>& bands) {
    std::ostringstream out;
    // snprintf cuts a longer row at this size instead of writing past the end.
    char line[256];
    std::snprintf(line, sizeof line, "%-9s %7s %9s %7s %11s %11s %9s %9s %s\n", "levels", "boards", "solvable", "redrawn",
                  "moves", "opening", "solve_us", "worst_us", "worst board");
    out << line;
    std::snprintf(line, sizeof line, "%-9s %7s %9s %7s %11s %11s %9s %9s\n", "", "", "1st draw", "", "min/med/max",
                  "min/med/max", "median", "");
    out << line;
    for (const BandStats& b : bands) {
        const double share = b.boards ? 100.0 * b.solvable_first_draw / b.boards : 0.0;
        // Dropping the fraction loses nothing: move counts are whole, and the median is one of
        // them.
        auto trio = [](const Spread& s) {
            return std::to_string(static_cast<int>(s.min)) + "/" + std::to_string(static_cast<int>(s.median)) + "/" +
                   std::to_string(static_cast<int>(s.max));
        };
        std::snprintf(line, sizeof line, "%-9s %7d %8.2f%% %7d %11s %11s %9.1f %9.1f %s%s\n", levels_label(b).c_str(),
                      b.boards, share, b.boards - b.solvable_first_draw, trio(b.solution_moves).c_str(),
                      trio(b.opening_moves).c_str(), b.solve_us_median, b.solve_us_worst, b.worst_board.c_str(),
                      b.unsolvable ? (" (" + std::to_string(b.unsolvable) + " unsolvable)").c_str() : "");
        out << line;
    }
    return out.str();
}

bool plot_stats(const std::vector<BandStats>& bands, const std::string& png, std::string& error) {
    std::error_code ec;
    char tmpl[] = "/tmp/snackstack-stats-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) return error = "cannot make a temporary folder", false;
    const std::filesystem::path dir = made;
    const std::filesystem::path data = dir / "bands.dat", script = dir / "plot.gp";
    {
        // The inner block closes the file, so its bytes are written out before gnuplot reads it.
        std::ofstream d(data);
        d << "# index levels share len_min len_med len_max open_min open_med open_max us_median us_worst\n";
        for (std::size_t i = 0; i < bands.size(); ++i) {
            const BandStats& b = bands[i];
            // The plot commands pick these columns by number, so a change of order must be made
            // there too. The label has no spaces and stays one column. Times are raised to at
            // least 0.01 because the logarithmic axis cannot show 0.
            d << i << " " << levels_label(b) << " " << (b.boards ? 100.0 * b.solvable_first_draw / b.boards : 0.0) << " "
              << b.solution_moves.min << " " << b.solution_moves.median << " " << b.solution_moves.max << " "
              << b.opening_moves.min << " " << b.opening_moves.median << " " << b.opening_moves.max << " "
              << std::max(b.solve_us_median, 0.01) << " " << std::max(b.solve_us_worst, 0.01) << "\n";
        }
    }
    // Starting the two maxima at 1 keeps the axes from collapsing when the spreads are all zero.
    double lowest_share = 100.0, longest = 1.0, most_open = 1.0;
    for (const BandStats& b : bands) {
        if (b.boards) lowest_share = std::min(lowest_share, 100.0 * b.solvable_first_draw / b.boards);
        longest = std::max(longest, b.solution_moves.max);
        most_open = std::max(most_open, b.opening_moves.max);
    }
    // A tenth of headroom, then up to a whole number: 25 becomes 27.5, cut to 27, plus 1 is 28.
    auto top = [](double v) { return std::to_string(static_cast<int>(v * 1.1) + 1); };
    {
        // The error bars take x, middle, low, high, so the median column is named before the
        // minimum: 1:5:4:6. The x range leaves 0.6 beyond the first and last band; 4 bands run
        // from -0.6 to 3.6.
        std::ofstream g(script);
        // The output name goes through gnuplot's single quotes, which take everything literally but a quote.
        std::string out_name;
        for (char c : png) out_name += c == '\'' ? std::string("''") : std::string(1, c);
        g << "set terminal pngcairo size 1400,1000 font 'DejaVu Sans,11'\n"
          << "set output '" << out_name << "'\n"
          << "set datafile separator whitespace\n"
          << "set multiplot layout 2,2 title 'Generated boards per difficulty band'\n"
          << "set xtics rotate by -35 scale 0\nset grid ytics\nset key top left\nset xrange [-0.6:"
          << static_cast<double>(bands.size()) - 0.4 << "]\n"
          << "set title 'Solvable before the redraw (%)'\nset yrange [" << std::max(0.0, std::floor(lowest_share - 0.5))
          << ":100.1]\nset style fill solid 0.6\n"
          << "plot '" << data.string() << "' using 1:3:xtic(2) with boxes lc rgb '#c8842a' notitle\n"
          << "set title 'Shortest solution (moves): min, median, max'\nset yrange [0:" << top(longest) << "]\n"
          << "plot '" << data.string() << "' using 1:5:4:6:xtic(2) with yerrorbars pt 7 lc rgb '#3a7d44' notitle\n"
          << "set title 'Legal moves at the start: min, median, max'\nset yrange [0:" << top(most_open) << "]\n"
          << "plot '" << data.string() << "' using 1:8:7:9:xtic(2) with yerrorbars pt 7 lc rgb '#2a5c9a' notitle\n"
          << "set title 'Solver time (microseconds)'\nset logscale y\nset yrange [*:*]\n"
          << "plot '" << data.string() << "' using 1:10:xtic(2) with linespoints pt 7 title 'median', '' using 1:11 with linespoints pt 5 title 'worst'\n"
          << "unset multiplot\n";
    }
#ifdef __EMSCRIPTEN__
    // Node's sandbox starts no programs.
    const bool ran = false;
    const int status = 0;
#else
    // `argv` points into this string, so it must live until the spawn call has returned.
    const std::string script_path = script.string();
    char* argv[] = {const_cast<char*>("gnuplot"), const_cast<char*>(script_path.c_str()), nullptr};
    pid_t pid = 0;
    int status = 0;
    const int rc = posix_spawnp(&pid, "gnuplot", nullptr, nullptr, argv, environ);
    // Waiting also keeps the folder in place until gnuplot has finished reading from it.
    const bool ran = rc == 0 && waitpid(pid, &status, 0) == pid;
#endif
    // Done before the results are checked, so the failure returns below leave no folder behind
    // either.
    std::filesystem::remove_all(dir, ec);
    if (!ran) return error = "cannot run gnuplot (Debian: apt-get install gnuplot-nox)", false;
    // The exit code means something only after a normal exit; a gnuplot ended by a signal is
    // caught by the first test.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return error = "gnuplot failed drawing " + png, false;
    return true;
}

int cmd_stats(Args& args) {
    auto from = args.integer("from"), to = args.integer("to"), seeds = args.integer("seeds");
    if (!args.errors.empty()) return 2;
    // The chain reports the first problem only, and its order matters: the values are read once
    // all three are present, and the board count is multiplied once both factors are bounded.
    // Levels 0 to 99 with 200000 seeds make 20000000 boards and are refused.
    if (!from || !to || !seeds) args.errors.push_back("stats needs --from, --to and --seeds");
    else if (*from < 0 || *to > game::board::k_max_level || *from > *to)
        args.errors.push_back("--from and --to need levels with 0 <= from <= to <= " + std::to_string(game::board::k_max_level));
    else if (*seeds < 1 || *seeds > 1'000'000)
        args.errors.push_back("--seeds needs a count from 1 to 1000000");
    else if (const std::int64_t boards = (*to - *from + 1) * *seeds; boards > kMaxStatsBoards)
        args.errors.push_back("stats would generate " + std::to_string(boards) + " boards (levels x seeds); at most " +
                              std::to_string(kMaxStatsBoards) + " in one run");
    // Node's build of the lab has no threads: one job there.
#ifdef __EMSCRIPTEN__
    constexpr std::int64_t kMaxJobs = 1;
#else
    constexpr std::int64_t kMaxJobs = 1024;
#endif
    const std::int64_t cores = usable_cores();
    // The default is capped by the same limit as a given value, so a build limited to one job gets
    // one whatever the core count.
    const auto jobs = args.has("jobs") ? args.integer("jobs") : std::optional<std::int64_t>(std::min(cores, kMaxJobs));
    if (args.has("jobs") && jobs && (*jobs < 1 || *jobs > kMaxJobs))
        args.errors.push_back("--jobs needs a count from 1 to " + std::to_string(kMaxJobs));
    if (args.has("json") && args.text("json").empty()) args.errors.push_back("--json needs a file");
    if (args.has("plot") && args.text("plot").empty()) args.errors.push_back("--plot needs a file");
    if (!args.errors.empty()) return 2;
    engine::Log::set_stderr_enabled(false);
    const auto bands =
        board_stats(static_cast<int>(*from), static_cast<int>(*to), static_cast<int>(*seeds), static_cast<int>(*jobs));
    // The flush forces the write now, so the stream test below can see a closed or full stdout.
    std::cout << stats_table(bands) << std::flush;
    if (!std::cout) {
        std::cerr << "snackstack-lab: cannot write the table to stdout\n";
        return 1;
    }
    if (args.has("json")) {
        std::ofstream f(args.text("json"));
        f << stats_json(bands, static_cast<int>(*from), static_cast<int>(*to), static_cast<int>(*seeds)).dump(2) << "\n";
        // The bytes reach the file at the close: a full disk shows only then.
        f.close();
        if (!f) {
            std::cerr << "snackstack-lab: cannot write " << args.text("json") << "\n";
            return 1;
        }
    }
    if (args.has("plot")) {
        std::string error;
        if (!plot_stats(bands, args.text("plot"), error)) {
            std::cerr << "snackstack-lab: " << error << "\n";
            return 1;
        }
    }
    return 0;
}

} // namespace lab
