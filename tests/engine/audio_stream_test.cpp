// Streamed clips: a tone sequence made block by block sounds exactly as the same notes made whole.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio.h"
#include "platform/headless/headless_app.h"

namespace {
using namespace engine;

// A chord that clips, notes that overlap and one that starts late, in two waveforms.
std::vector<ToneNote> notes() {
    return {{440.0f, 0.0f, 0.3f, 0.7f, {0.01f, 0.05f, 3.0f}, Waveform::Sine},
            {660.0f, 0.0f, 0.2f, 0.7f, {0.01f, 0.05f, 0.0f}, Waveform::Triangle},
            {220.0f, 0.25f, 0.5f, 0.4f, {0.02f, 0.2f, 2.0f}, Waveform::Sine}};
}

AudioClipPtr held_version(int rate) {
    std::vector<ClipLayer> layers;
    for (const ToneNote& n : notes())
        layers.push_back({make_tone("n", n.hz, n.seconds, n.volume, n.envelope, n.wave, rate), n.at, 1.0f});
    return layer_clips("held", layers);
}

TEST(ToneSequence, KeepsNoSamplesAndRendersAnyBlockAsTheHeldClipHasIt) {
    auto seq = make_tone_sequence("seq", notes(), 8000);
    auto held = held_version(8000);
    ASSERT_TRUE(seq->streamed());
    EXPECT_TRUE(seq->samples.empty());
    ASSERT_EQ(seq->frames(), held->frames());
    EXPECT_DOUBLE_EQ(seq->length(), held->length());
    // Blocks of odd sizes and places, the last one up to the end.
    for (std::size_t first : {std::size_t{0}, std::size_t{1}, std::size_t{1999}, seq->frames() - 77}) {
        const std::size_t count = std::min<std::size_t>(1237, seq->frames() - first);
        std::vector<float> out(count, 9.0f);
        seq->render(first, count, out.data());
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_NEAR(out[i], held->samples[first + i], 1e-4f) << "frame " << first + i;
    }
    float peak = 0.0f;
    std::vector<float> all(seq->frames());
    seq->render(0, all.size(), all.data());
    for (float s : all) peak = std::max(peak, std::abs(s));
    EXPECT_FLOAT_EQ(peak, 1.0f) << "the loud chord clamps";
}

// An empty scene for sources to play in.
struct Stage {
    platform::HeadlessApp app{[] {
        engine::BuildTable t;
        t.add(0, "Stage", [](Scene&) {});
        return t;
    }()};
    Scene& scene = (app.engine().scenes().load_now(0), *app.engine().scenes().active_scene());
};

TEST(ToneSequence, TheMixerPlaysItLoopedAndResampledAsTheHeldClip) {
    Stage stage;
    auto& app = stage.app;
    auto& scene = stage.scene;
    auto& a = scene.create("streamed").add_component<AudioSource>(make_tone_sequence("seq", notes(), 8000));
    auto& b = scene.create("held").add_component<AudioSource>(held_version(8000));
    a.loop = b.loop = true;
    auto& mixer = app.engine().audio();
    // Each alone, at an output rate that is not the clips', over more than one pass of the loop.
    std::vector<float> out_a(2 * 20000), out_b(2 * 20000);
    a.play();
    mixer.mix(out_a.data(), 20000, 2, 11025);
    a.stop();
    b.play();
    mixer.mix(out_b.data(), 20000, 2, 11025);
    for (std::size_t i = 0; i < out_a.size(); ++i) ASSERT_NEAR(out_a[i], out_b[i], 1e-4f) << "sample " << i;
    EXPECT_TRUE(b.is_playing()) << "a looping clip plays on";
}

// A clip played from a point into it: the same sound as played whole from there; a looping clip goes round, a clip
// asked for past its end has nothing left to play.
TEST(ToneSequence, PlayedFromAPointItSoundsAsTheWholeFromThere) {
    Stage stage;
    auto& app = stage.app;
    auto& scene = stage.scene;
    auto& a = scene.create("streamed").add_component<AudioSource>(make_tone_sequence("seq", notes(), 8000));
    auto& mixer = app.engine().audio();
    const double length = a.clip->length();
    const int rate = 8000, skip = 2000; // a quarter second in, at the clip's own rate
    std::vector<float> whole(2 * 6000), from(2 * 4000);
    a.play();
    mixer.mix(whole.data(), 6000, 2, rate);
    a.play(0.25);
    mixer.mix(from.data(), 4000, 2, rate);
    for (std::size_t i = 0; i < from.size(); ++i) ASSERT_NEAR(from[i], whole[2 * skip + i], 1e-4f) << "sample " << i;
    const struct {
        bool loop;
        double at, time; // where it is asked to start, and where it then stands (0: not playing)
    } cases[] = {{true, length + 0.25, 0.25}, {false, length + 0.25, 0.0}, {false, 0.25, 0.25}};
    for (const auto& c : cases) {
        a.loop = c.loop;
        a.play(c.at);
        EXPECT_EQ(a.is_playing(), c.time > 0.0) << "loop " << c.loop << " from " << c.at;
        EXPECT_NEAR(a.time(), c.time, 1e-6) << "loop " << c.loop << " from " << c.at;
    }
}

} // namespace
