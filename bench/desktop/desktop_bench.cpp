// Desktop figures under a private Xvfb: cold start (the menu path) against a bare SDL2 + GLES2 program,
// the game's own memory at the first frame and after ten levels, idle CPU, and frame times.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "app/desktop_app.h"
#include "engine/camera.h"
#include "engine/tween.h"
#include "game/board/graph_information.h"
#include "game/board/graph_creation.h"
#include "game/level/level_manager.h"
#include "game/play/sandwich_behavior.h"
#include "tools/lab_session.h"
#include "game/rules/solver.h"
#include "desktop_drive.h"
#include "x_harness.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kWidth = 540, kHeight = 960;

e2e::Xvfb& xserver() {
    static std::unique_ptr<e2e::Xvfb> x = [] {
        auto s = std::make_unique<e2e::Xvfb>();
        std::string error;
        if (!s->start(kWidth + 80, kHeight + 80, &error)) {
            std::fprintf(stderr, "desktop bench: %s\n", error.c_str());
            std::exit(1);
        }
        setenv("DISPLAY", s->display().c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        return s;
    }();
    return *x;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds from spawning `argv` until it prints "first-frame"; the process is then left to exit.
double time_to_first_frame(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe(fds) != 0) return -1.0;
    std::vector<std::string> args = argv;
    std::vector<char*> cargv;
    for (auto& a : args) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        execv(cargv[0], cargv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string got;
    char buf[256];
    double t = -1.0;
    while (got.find("first-frame") == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0) break;
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    if (got.find("first-frame") != std::string::npos) t = std::chrono::duration<double>(Clock::now() - start).count();
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return t;
}

std::string fresh_dir() {
    char tmpl[] = "/tmp/snackstack-bench-XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? d : "/tmp";
}

// The game started with `args` against the bare program, the two taken in turns under one Xvfb; the
// medians of the runs.
void cold_start(benchmark::State& state, const std::vector<std::string>& args) {
    xserver();
    std::vector<double> bare, game;
    const std::string w = std::to_string(kWidth), h = std::to_string(kHeight);
    for (auto _ : state) {
        double b = time_to_first_frame({SNACK_BARE_BIN, w, h});
        std::string dir = fresh_dir();
        std::vector<std::string> argv{SNACK_GAME_BIN, "--data-dir", dir, "--width", w, "--height", h,
                                      "--report-first-frame", "--exit-after-frames", "1"};
        argv.insert(argv.end(), args.begin(), args.end());
        double g = time_to_first_frame(argv);
        std::filesystem::remove_all(dir);
        if (b < 0 || g < 0) {
            state.SkipWithError("a program did not draw its first frame");
            return;
        }
        bare.push_back(b);
        game.push_back(g);
        state.SetIterationTime(g);
    }
    state.counters["bare_ms"] = median(bare) * 1000.0;
    state.counters["game_ms"] = median(game) * 1000.0;
    state.counters["ratio"] = median(game) / median(bare);
}

// Cold start as a new player meets it: a fresh data folder, so the menu with the first-run consent
// question; five runs of each program. Argument 1: the font atlas cache as it is after any earlier run;
// 0: no cache, as the very first start on a machine (the atlas baked into the program serves the font the
// build found; a font the build did not find would be built at start).
void BM_ColdStartToMenu(benchmark::State& state) {
    cold_start(state, {"--set", state.range(0) ? "desktop.font_cache=1" : "desktop.font_cache=0"});
}
BENCHMARK(BM_ColdStartToMenu)->Arg(1)->Arg(0)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The same, straight to a level: the board's models and their program as well.
void BM_ColdStartToLevel(benchmark::State& state) { cold_start(state, {"--level", "12", "--seed", "7"}); }
BENCHMARK(BM_ColdStartToLevel)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Peak resident memory of a program run to its end, as the kernel counts it (KB); -1 if it failed.
long peak_rss_of_run(const std::vector<std::string>& argv) {
    std::vector<std::string> args = argv;
    std::vector<char*> cargv;
    for (auto& a : args) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execv(cargv[0], cargv.data());
        _exit(127);
    }
    int status = 0;
    rusage use{};
    if (wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return use.ru_maxrss;
}

// The game's own memory: its peak resident memory less the bare program's (same window, same llvmpipe),
// at the first frame of the menu path and after ten levels played with real drags and taps.
void BM_GameMemoryOverTheBareProgram(benchmark::State& state) {
    xserver();
    const std::string w = std::to_string(kWidth), h = std::to_string(kHeight);
    std::vector<double> bare, first, ten;
    for (auto _ : state) {
        std::string dir = fresh_dir();
        const long b = peak_rss_of_run({SNACK_BARE_BIN, w, h});
        const long f = peak_rss_of_run({SNACK_GAME_BIN, "--data-dir", dir + "/a", "--width", w, "--height", h,
                                        "--exit-after-frames", "1"});
        const long t = peak_rss_of_run({SNACK_PLAY_LEVELS_BIN, "10", dir + "/b", w, h});
        std::filesystem::remove_all(dir);
        if (b < 0 || f < 0 || t < 0) {
            state.SkipWithError("a program failed (snackstack-play-levels says why on stderr)");
            return;
        }
        bare.push_back(static_cast<double>(b) / 1024.0);
        first.push_back(static_cast<double>(f) / 1024.0);
        ten.push_back(static_cast<double>(t) / 1024.0);
        state.SetIterationTime(1.0);
    }
    state.counters["bare_mb"] = median(bare);
    state.counters["first_frame_mb"] = median(first);
    state.counters["ten_levels_mb"] = median(ten);
    state.counters["own_first_frame_mb"] = median(first) - median(bare);
    state.counters["own_ten_levels_mb"] = median(ten) - median(bare);
}
BENCHMARK(BM_GameMemoryOverTheBareProgram)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

long proc_ticks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream f(s.substr(s.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && f >> field; ++i) {
        if (i == 14) utime = std::atol(field.c_str());
        if (i == 15) stime = std::atol(field.c_str());
    }
    return utime + stime;
}

long peak_rss_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Idle: the level is up and nothing moves; ten seconds of CPU time of the whole process, all threads.
void BM_IdleCpuAndPeakMemory(benchmark::State& state) {
    xserver();
    for (auto _ : state) {
        std::string dir = fresh_dir(), log = dir + "/game.log";
        e2e::Child game({SNACK_GAME_BIN, "--data-dir", dir, "--level", "12", "--seed", "7", "--log", log}, {});
        for (int i = 0; i < 200 && e2e::read_file(log).find("first frame") == std::string::npos; ++i) e2e::sleep_seconds(0.05);
        e2e::sleep_seconds(3.0);
        const long t0 = proc_ticks(game.pid());
        const auto c0 = Clock::now();
        e2e::sleep_seconds(10.0);
        const long t1 = proc_ticks(game.pid());
        const double wall = std::chrono::duration<double>(Clock::now() - c0).count();
        const double cpu = static_cast<double>(t1 - t0) / static_cast<double>(sysconf(_SC_CLK_TCK));
        state.counters["idle_cpu_percent"] = cpu / wall * 100.0;
        state.counters["peak_rss_mb"] = static_cast<double>(peak_rss_kb(game.pid())) / 1024.0;
        state.SetIterationTime(wall);
        game.stop();
        std::filesystem::remove_all(dir);
    }
}
BENCHMARK(BM_IdleCpuAndPeakMemory)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// A level whose solution carries one stack of at least `nodes` pieces in a single move.
struct BigMove {
    int level = 0, seed = 0;
    std::vector<game::board::Move> moves;
    std::size_t big = 0; // index of the move that carries the big stack
    int carried = 0;
};

std::optional<BigMove> find_big_move(int nodes) {
    for (int level = 180; level < 200; ++level)
        for (int seed = 1; seed < 40; ++seed) {
            lab::SessionOptions o;
            o.level = level;
            o.seed = static_cast<std::uint64_t>(seed);
            o.width = kWidth;
            o.height = kHeight;
            lab::Session s(o);
            game::board::Position b = s.position();
            if (b.total_items() < nodes) continue;
            game::board::SolveResult r = game::board::solve(b);
            if (!r.solved) continue;
            for (std::size_t i = 0; i < r.moves.size(); ++i) {
                int cell = b.find_cell(r.moves[i].col, r.moves[i].row);
                int carried = static_cast<int>(b.cells[static_cast<std::size_t>(cell)].stack.size());
                if (carried >= nodes && i + 1 < r.moves.size())
                    return BigMove{level, seed, r.moves, i, carried};
                game::board::apply(b, cell, r.moves[i].dir);
            }
        }
    return std::nullopt;
}

using desktop_drive::node_point;
using desktop_drive::play_of;

// A desktop game in the bench's window, on a fresh data folder that goes with it; none (and the benchmark
// skipped with the reason) when it cannot start.
struct BenchGame {
    std::string dir = fresh_dir();
    std::unique_ptr<app::DesktopApp> game;
    BenchGame(benchmark::State& state, int level, std::uint64_t seed) {
        xserver();
        app::AppOptions o;
        o.level = level;
        o.seed = seed;
        o.width = kWidth;
        o.height = kHeight;
        o.data_dir = dir;
        game = std::make_unique<app::DesktopApp>(o);
        std::string error;
        if (!game->start(&error)) {
            state.SkipWithError(error.c_str());
            game.reset();
        }
    }
    ~BenchGame() {
        game.reset();
        std::filesystem::remove_all(dir);
    }
};

void BM_FrameWhileBigStackJumps(benchmark::State& state) {
    auto big = find_big_move(15);
    if (!big) {
        state.SkipWithError("no level with a 15-node move found");
        return;
    }
    BenchGame bench(state, big->level, static_cast<std::uint64_t>(big->seed));
    if (!bench.game) return;
    app::DesktopApp& game = *bench.game;
    game.set_always_draw(true);
    game.set_finish_each_frame(true);
    for (int i = 0; i < 3; ++i) game.frame();
    if (auto lm = game::levelManager::Instance; lm && lm->Tutorial_Panel && lm->Tutorial_Panel->active_self())
        lm->Tutorial_Ok();
    auto* play = play_of(game.engine());
    auto move = [&](const game::board::Move& m) {
        auto at = node_point(m.col, m.row);
        if (!at) return false;
        desktop_drive::drag(game, *at, desktop_drive::swipe_vector(m.dir), kHeight);
        return true;
    };
    auto settle = [&](std::vector<double>* times) {
        for (int i = 0; i < 600 && !(play->Is_InputEnabled && game.engine().tweens().running() == 0); ++i) {
            game.frame();
            if (times) times->push_back(game.last_work_seconds());
        }
    };
    for (std::size_t i = 0; i < big->big; ++i) {
        move(big->moves[i]);
        settle(nullptr);
    }
    std::vector<double> times;
    // The process's CPU time (llvmpipe's threads included) a frame: on a shared machine it moves less than the
    // wall time, and two cores have twice the frame's 16.7 ms of it.
    timespec cpu0{}, cpu1{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
    for (auto _ : state) {
        // The big stack jumps over, then the undo jumps it back: every frame of both is timed.
        std::vector<double> cycle;
        move(big->moves[big->big]);
        settle(&cycle);
        play->Undo();
        settle(&cycle);
        times.insert(times.end(), cycle.begin(), cycle.end());
        state.SetIterationTime(median(cycle));
    }
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
    const double cpu = static_cast<double>(cpu1.tv_sec - cpu0.tv_sec) + static_cast<double>(cpu1.tv_nsec - cpu0.tv_nsec) * 1e-9;
    state.counters["cpu_ms_a_frame"] = times.empty() ? 0.0 : cpu * 1000.0 / static_cast<double>(times.size());
    state.counters["median_frame_ms"] = median(times) * 1000.0;
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    state.counters["p95_frame_ms"] = sorted.empty() ? 0.0 : sorted[sorted.size() * 95 / 100] * 1000.0;
    state.counters["frames"] = static_cast<double>(times.size());
    state.counters["carried"] = big->carried;
    state.counters["level"] = big->level;
    state.counters["seed"] = big->seed;
}
BENCHMARK(BM_FrameWhileBigStackJumps)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

// How close the capped loop keeps to 60 frames a second with every frame drawn: the wall time of 60 frames.
void BM_SixtyFramesAtTheCap(benchmark::State& state) {
    BenchGame bench(state, 12, 7);
    if (!bench.game) return;
    app::DesktopApp& game = *bench.game;
    game.set_always_draw(true);
    for (int i = 0; i < 5; ++i) game.frame();
    std::vector<double> runs;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < 60; ++i) game.frame();
        const double took = std::chrono::duration<double>(Clock::now() - t0).count();
        runs.push_back(took);
        state.SetIterationTime(took);
    }
    state.counters["median_fps"] = 60.0 / median(runs);
}
BENCHMARK(BM_SixtyFramesAtTheCap)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
