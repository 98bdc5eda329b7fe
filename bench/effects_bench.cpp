// Effects costs: a frame with the tweens of a busy board, the tween step alone, and one audio-thread mix buffer.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/tween.h"
#include "platform/headless/headless_app.h"

namespace {

using engine::Vec3;

std::string numbered(const char* stem, int i) {
    std::string s = stem;
    s += std::to_string(i);
    return s;
}

// Scene 0 gets a builder that adds nothing, so the benchmarks fill the scene themselves after
// load_now(0).
engine::BuildTable stage() {
    engine::BuildTable t;
    t.add(0, "Stage", [](engine::Scene&) {});
    return t;
}

// Slices mid-move: a jump and a turn each, long enough to stay running for the whole run.
std::vector<engine::GameObject*> start_pairs(platform::HeadlessApp& app, int pairs) {
    std::vector<engine::GameObject*> objs;
    for (int i = 0; i < pairs; ++i) {
        auto& o = app.engine().scenes().active_scene()->create(numbered("slice", i));
        // At steps of 1/60, a duration of 1e6 lasts 60 million steps, so no tween ends and
        // lightens the load while frames are being measured.
        app.engine().tweens().jump_local(o.transform(), Vec3(static_cast<float>(i), 0.5f, 0.0f), 1.0f, 1, 1e6f);
        app.engine().tweens().rotate_world(o.transform(), Vec3(0.0f, 0.0f, 180.0f), 1e6f);
        objs.push_back(&o);
    }
    return objs;
}

void BM_FrameWith15JumpRotatePairs(benchmark::State& state) {
    platform::HeadlessApp app(stage());
    app.engine().scenes().load_now(0);
    app.frame();
    start_pairs(app, 15);
    for (auto _ : state) app.frame();
    // Read after the timed loop, so the figure shows how many tweens were still running at the
    // end.
    state.counters["tweens"] = static_cast<double>(app.engine().tweens().running());
}
BENCHMARK(BM_FrameWith15JumpRotatePairs);

void BM_TweenStepWith15JumpRotatePairs(benchmark::State& state) {
    platform::HeadlessApp app(stage());
    app.engine().scenes().load_now(0);
    app.frame();
    start_pairs(app, 15);
    engine::Time& time = app.engine().time();
    for (auto _ : state) {
        // No frame runs in this loop, so the clock is moved by hand, one 60 Hz step each time;
        // otherwise every advance would see the same time.
        time.time += 1.0 / 60.0;
        app.engine().tweens().advance(time);
    }
}
BENCHMARK(BM_TweenStepWith15JumpRotatePairs);

void BM_Mix512StereoFramesEightVoices(benchmark::State& state) {
    platform::HeadlessApp app(stage());
    app.engine().scenes().load_now(0);
    auto clip = engine::make_tone("hum", 220.0f, 2.0f);
    for (int i = 0; i < 8; ++i) {
        auto& s = app.engine().scenes().active_scene()->create(numbered("s", i)).add_component<engine::AudioSource>(clip);
        // The tone lasts two seconds, or 96,000 frames at 48 kHz, which 512-frame buffers use up
        // in about 188 mixes. Looping keeps all eight voices sounding however many iterations run.
        s.loop = true;
        s.play();
    }
    // Room for 512 frames of two samples each, 1,024 floats, allocated once outside the timed
    // loop.
    std::vector<float> out(512 * 2);
    for (auto _ : state) {
        // Called directly on the benchmark's thread. At 48 kHz a 512-frame buffer holds about 10.7
        // ms of sound, the time a mix has to stay under.
        app.engine().audio().mix(out.data(), 512, 2, 48000);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Mix512StereoFramesEightVoices);

} // namespace
