// Benchmarks for the preference store: a durable flush of a game-sized store, and the encoding alone.
#include "engine/prefs.h"

#include "engine/log.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// About what the game keeps: settings, progress, a few best scores and flags.
void fill_game_sized(engine::PrefStore& store) {
    store.set_float("audio.music_volume", 0.8f);
    store.set_float("audio.sfx_volume", 1.0f);
    store.set_int("audio.muted", 0);
    store.set_int("display.reduced_motion", 0);
    store.set_int("input.haptics", 1);
    store.set_int("progress.highest_level", 57);
    store.set_int("progress.coins", 12840);
    store.set_int("progress.lives", 5);
    store.set_int("progress.last_life_refill", 1717000000);
    store.set_int("tutorial.done", 1);
    for (int i = 0; i < 24; ++i)
        store.set_int("level." + std::to_string(i) + ".best_score", 1000 + i * 37);
    for (int i = 0; i < 6; ++i)
        store.set_float("stats.avg_moves." + std::to_string(i), 17.25f + static_cast<float>(i));
}

fs::path make_temp_dir() {
    std::string pattern = (fs::temp_directory_path() / "prefs-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
}

// One value changes per frame, then the end-of-frame flush writes, syncs, renames and syncs the folder.
void BM_FileFlush40Keys(benchmark::State& state) {
    const fs::path root = make_temp_dir();
    {
        engine::PrefStore store(std::make_unique<engine::FilePrefBackend>(root / "data"));
        fill_game_sized(store);
        state.counters["keys"] = static_cast<double>(store.values().size());
        if (!store.flush()) state.SkipWithError("first flush failed");
        int coins = 0;
        for (auto _ : state) {
            store.set_int("progress.coins", ++coins);
            if (!store.flush_if_dirty()) {
                state.SkipWithError("flush failed");
                break;
            }
        }
    }
    fs::remove_all(root);
}
BENCHMARK(BM_FileFlush40Keys)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_Encode40Keys(benchmark::State& state) {
    engine::PrefStore store(std::make_unique<engine::MemoryPrefBackend>());
    fill_game_sized(store);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::encode_prefs(store.values()));
}
BENCHMARK(BM_Encode40Keys)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
