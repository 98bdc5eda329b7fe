// Effects services: tween timing against routines, rotation paths, audio record/mix/clock, animator clips, particles.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/tween.h"
#include "platform/headless/headless_app.h"

using namespace engine;
using platform::HeadlessApp;

namespace {

// One headless engine with an empty scene loaded and its clock running.
struct Effects : ::testing::Test {
    // The table has one empty scene at index 0, which SetUp loads. The lambda is called on the
    // spot because the table must be filled before the app member is built from it.
    HeadlessApp app{[] {
        BuildTable t;
        t.add(0, "Stage", [](Scene&) {});
        return t;
    }()};
    void SetUp() override {
        app.engine().scenes().load_now(0);
        app.frame(); // the first frame has no delta; start from a running clock
    }
    // The object belongs to the active scene, so the reference holds until the end of a frame in
    // which the object has been destroyed.
    GameObject& make(const std::string& name, GameObject* parent = nullptr) {
        return app.engine().scenes().active_scene()->create(name, parent);
    }
    TweenManager& tweens() { return app.engine().tweens(); }
    AudioMixer& mixer() { return app.engine().audio(); }
};

// Same orientation, whichever of q / -q each one is.
float orientation_gap(Quat a, Quat b) { return 1.0f - std::abs(glm::dot(glm::normalize(a), glm::normalize(b))); }

// Starts a jump tween and waits the same duration: from start() (frame step 4), or from a routine
// one frame later (step 7, after the tweens have been stepped for that frame).
struct JumpAndWait : ComponentT<JumpAndWait> {
    // Differs from the start on all three axes, so the arc has to be added on top of a sloping
    // line and a mixed-up axis shows.
    Vec3 target{2.5f, 0.3f, -1.25f};
    float duration = 0.1f;
    bool from_routine = false;
    TweenId id = 0;
    std::uint64_t started_frame = 0;
    // Zero means not resumed yet; the test relies on that while the tween is still under way.
    std::uint64_t resumed_frame = 0;
    bool tween_done_at_resume = false;
    Vec3 position_at_resume{0.0f};

    void start() override {
        // The tween begins just before the routine starts its wait, so both count from the same
        // frame.
        if (!from_routine) begin();
        start_routine(wait_then_look());
    }
    void begin() {
        started_frame = Engine::current().time().frame;
        id = Engine::current().tweens().jump_local(transform(), target, 1.0f, 1, duration);
    }
    Routine wait_then_look() {
        if (from_routine) {
            // A routine runs at once up to its first wait, so without this line begin() would
            // still be called from inside start() and both cases would test the same thing.
            co_await next_frame();
            begin();
        }
        co_await wait_seconds(duration);
        // All three values are taken at the moment of resuming. Read after the frame, they could
        // not tell whether the tween had finished before the routine went on or only later in that
        // frame.
        resumed_frame = Engine::current().time().frame;
        tween_done_at_resume = !Engine::current().tweens().is_running(id);
        position_at_resume = transform().local_position;
    }
};

} // namespace

// ---- tweens ----

TEST_F(Effects, JumpEndsExactlyOnTargetInTheFrameARoutineWaitingItsDurationResumes) {
    for (bool from_routine : {false, true}) {
        SCOPED_TRACE(from_routine ? "started from a routine" : "started from start()");
        auto& obj = make("slice");
        auto& probe = obj.add_component<JumpAndWait>();
        probe.from_routine = from_routine;
        const Vec3 from = obj.transform().local_position;
        // With start() the tween is created in the first frame; from a routine, in the second,
        // after the wait for the next frame. Either way it is created in the last frame run here
        // and has not moved yet, so k more frames give t = k / 6.
        app.frames(from_routine ? 2 : 1);
        ASSERT_EQ(tweens().running(), 1u);
        ASSERT_EQ(probe.started_frame, app.engine().time().frame);

        for (int k = 1; k <= 5; ++k) {
            app.frame();
            const float t = static_cast<float>(k) / 6.0f;
            const Vec3 straight = from + (probe.target - from) * t;
            const Vec3 p = obj.transform().local_position;
            EXPECT_NEAR(p.x, straight.x, 1e-4f) << "frame " << k;
            EXPECT_NEAR(p.z, straight.z, 1e-4f) << "frame " << k;
            // With one jump the arc is |sin(pi t)|: 0.5 at k = 1, the full height of 1 at k = 3,
            // and 0.5 again at k = 5.
            EXPECT_NEAR(p.y - straight.y, std::abs(std::sin(3.14159265f * t)), 1e-4f)
                << "one arc of height 1, frame " << k;
            EXPECT_TRUE(tweens().is_running(probe.id)) << "frame " << k;
        }
        EXPECT_EQ(probe.resumed_frame, 0u) << "the routine must not resume before the tween ends";
        app.frame(); // sixth frame: 6 x 1/60 s make 0.1 s
        EXPECT_EQ(probe.resumed_frame, probe.started_frame + 6);
        EXPECT_TRUE(probe.tween_done_at_resume);
        // Compared without a tolerance: the last step has to store the target itself, since
        // sin(pi) in floats is not exactly zero.
        EXPECT_EQ(probe.position_at_resume, probe.target) << "exactly the target, not the curve near it";
        EXPECT_EQ(obj.transform().local_position, probe.target);
        EXPECT_EQ(tweens().running(), 0u);
    }
}

// Start and target share y = 0.2, so whatever y shows above that is the hop alone, while x goes
// from 0.4 to 1.6 and passes 1.0 half-way.
TEST_F(Effects, JumpHopsOnceForEachJumpAndLandsBetweenHops) {
    auto& obj = make("slice");
    obj.transform().local_position = Vec3(0.4f, 0.2f, 0.0f);
    tweens().jump_local(obj.transform(), Vec3(1.6f, 0.2f, 0.0f), 0.5f, 2, 0.1f);
    app.frames(3); // half-way: the first hop has landed
    EXPECT_NEAR(obj.transform().local_position.x, 1.0f, 1e-4f);
    EXPECT_NEAR(obj.transform().local_position.y, 0.2f, 1e-4f);
    app.frames(1); // t = 2/3: inside the second hop, 0.5 x |sin(4 pi / 3)| up
    EXPECT_NEAR(obj.transform().local_position.y, 0.2f + 0.5f * std::sqrt(3.0f) / 2.0f, 1e-4f);
}

TEST_F(Effects, RotateWorldTakesTheShortestPathAndEndsOnTheTarget) {
    auto& parent = make("plate");
    // A turned parent makes local and world rotation differ, so a tween that wrote the world
    // target into the local rotation would end in the wrong place.
    parent.transform().set_local_euler_angles(Vec3(0.0f, 30.0f, 0.0f));
    auto& obj = make("slice", &parent);

    struct Case {
        Vec3 from, to;
        float mid_z; // world z angle half-way
    };
    // 170 -> -170 is 20 degrees through 180, not 340 back through 0.
    const Case cases[] = {{{0, 0, 0}, {0, 0, 90}, 45.0f}, {{0, 0, 170}, {0, 0, -170}, 180.0f}};
    for (const Case& c : cases) {
        obj.transform().set_rotation(quat_from_euler(c.from));
        tweens().rotate_world(obj.transform(), c.to, 0.1f);
        app.frames(3);
        // This compares a raw angle, so it needs the second case to read as about 180 and not
        // -180. The end check compares orientations and does not care how the angle is written.
        Vec3 mid = euler_from_quat(obj.transform().rotation());
        EXPECT_NEAR(mid.z, c.mid_z, 0.05f) << "to z " << c.to.z;
        app.frames(3);
        EXPECT_LT(orientation_gap(obj.transform().rotation(), quat_from_euler(c.to)), 1e-6f) << "to z " << c.to.z;
        EXPECT_EQ(tweens().running(), 0u);
    }

    // (0,0,180) and (0,0,-180) are one orientation: the second turn must not move at all.
    tweens().rotate_world(obj.transform(), Vec3(0, 0, 180), 0.1f);
    // From -170 this is a turn of 10 degrees. Six frames complete it, so the rotation read next is
    // a settled one.
    app.frames(6);
    const Quat at_180 = obj.transform().rotation();
    tweens().rotate_world(obj.transform(), Vec3(0, 0, -180), 0.1f);
    // Looking at the end alone would prove nothing, because a full turn of 360 degrees also ends
    // on the same orientation. The frames in between show whether it moved.
    for (int k = 0; k < 6; ++k) {
        app.frame();
        EXPECT_LT(orientation_gap(obj.transform().rotation(), at_180), 1e-6f) << "frame " << k;
    }
    EXPECT_EQ(tweens().running(), 0u);
}

TEST_F(Effects, TweensStandStillAtTimeScaleZeroAndStopWithTheirObject) {
    auto& a = make("a");
    auto& b = make("b");
    // Height 0 makes the jump a straight slide, so its position depends on elapsed time alone.
    tweens().jump_local(a.transform(), Vec3(1, 0, 0), 0.0f, 1, 0.1f);
    tweens().rotate_world(b.transform(), Vec3(0, 0, 90), 0.1f);
    app.frames(2);
    const Vec3 held = a.transform().local_position;
    app.engine().time().time_scale = 0.0f;
    // Five times the tween's own length. A tween driven by unscaled time would have ended long
    // before.
    app.frames(30);
    EXPECT_EQ(a.transform().local_position, held);
    // A tween held by the time scale still counts as running.
    EXPECT_EQ(tweens().running(), 2u);

    engine::destroy(b); // gone at the end of the next frame
    app.engine().time().time_scale = 1.0f;
    app.frames(2);
    EXPECT_EQ(tweens().running(), 1u) << "the tween on the destroyed object stops";
    app.frames(2);
    // Two frames before the pause, two after it and two more make the six that 0.1 s needs; the
    // thirty paused frames added nothing.
    EXPECT_EQ(a.transform().local_position, Vec3(1, 0, 0)) << "resumes where it stood and finishes";
    EXPECT_EQ(tweens().running(), 0u);

    tweens().jump_local(a.transform(), Vec3(5, 0, 0), 1.0f, 1, 1.0f);
    tweens().rotate_world(a.transform(), Vec3(0, 90, 0), 1.0f);
    app.frames(3);
    // Two tweens run on this transform, a jump and a turn, and the one call ends both.
    tweens().kill(a.transform());
    const Vec3 stopped = a.transform().local_position;
    app.frames(3);
    EXPECT_EQ(tweens().running(), 0u);
    EXPECT_EQ(a.transform().local_position, stopped) << "killed tweens stay where they were";
}

// ---- audio ----

namespace {
// Every sample has the same value, so the mixed output is that value times the volumes wherever
// the playback position falls, resampled or not. The length in seconds is frames / rate: 100 at
// 1000 Hz is 0.1 s. The clip's name differs from the objects' names, which shows that
// take_played() lists objects.
AudioClipPtr constant_clip(float value, std::size_t frames, int rate) {
    auto c = std::make_shared<AudioClip>();
    c->name = "flat";
    c->samples.assign(frames, value);
    c->sample_rate = rate;
    return c;
}
} // namespace

TEST_F(Effects, MixerRecordsPlaysAndMixesSourcesTimesVolumesClampedAndResampled) {
    auto& click = make("click").add_component<AudioSource>(constant_clip(0.5f, 100, 1000));
    click.volume = 0.5f;
    auto& off = make("muted");
    auto& refused = off.add_component<AudioSource>(constant_clip(0.5f, 100, 1000));
    off.set_active(false);

    mixer().set_master_volume(0.5f);
    click.play();
    {
        LogCapture log;
        refused.play();
        EXPECT_EQ(log.count("audio: play() refused: the source on 'muted' is inactive or disabled"), 1);
    }
    // Taking the list empties it, as the next line checks. The refused play left no entry.
    EXPECT_EQ(mixer().take_played(), std::vector<std::string>{"click"});
    EXPECT_TRUE(mixer().take_played().empty());

    // Stereo at twice the clip's rate: 0.5 x 0.5 x 0.5 on both channels, for 200 frames.
    std::vector<float> out(2 * 150, -9.0f);
    // 150 frames at 2000 Hz last 75 ms and use up 75 of the clip's 100 samples, so the source is
    // still playing afterwards. The buffer holds two interleaved floats a frame.
    mixer().mix(out.data(), 150, 2, 2000);
    for (float s : out) ASSERT_FLOAT_EQ(s, 0.125f);
    EXPECT_TRUE(click.is_playing());
    // Thirty frames are 0.5 s, five times the clip's length. If frames still advanced the source,
    // it would be over by now.
    app.frames(30); // once drained by an output, the frame clock no longer moves sources
    EXPECT_TRUE(click.is_playing());
    mixer().mix(out.data(), 150, 2, 2000);
    // The second buffer starts at clip sample 75, so 25 samples remain, enough for 50 output
    // frames. Frame 48 sits on sample 99, the last one; frame 50 is the first fully past the end.
    // Frame 49 falls between the two and is not checked.
    EXPECT_FLOAT_EQ(out[2 * 48], 0.125f);
    EXPECT_FLOAT_EQ(out[2 * 50 + 1], 0.0f) << "silence after the clip's 100 samples";
    EXPECT_FALSE(click.is_playing());

    // Two loud sources sum, then clamp.
    auto& crunch = make("crunch").add_component<AudioSource>(constant_clip(0.8f, 1000, 1000));
    // Looping keeps this source sounding through the checks below, however much is mixed.
    crunch.loop = true;
    // Both sources now play 0.8 at full volume, so their sum of 1.6 has to come out as 1.0.
    click.clip = crunch.clip;
    click.volume = 1.0f;
    mixer().set_master_volume(1.0f);
    click.play();
    crunch.play();
    mixer().mix(out.data(), 4, 1, 1000);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    crunch.volume = 0.25f; // picked up by the next frame step
    click.stop();
    // Needed before mixing: the new volume reaches the mixer in the frame step. With click
    // stopped, 0.8 x 0.25 leaves 0.2.
    app.frame();
    mixer().mix(out.data(), 4, 1, 1000);
    EXPECT_FLOAT_EQ(out[0], 0.2f);
    crunch.set_enabled(false);
    EXPECT_FALSE(crunch.is_playing()) << "disabling a source stops it";
    EXPECT_EQ(mixer().playing_count(), 0u);
    // The list keeps plays in call order, and stopping or disabling a source does not take its
    // entry back.
    EXPECT_EQ(mixer().take_played(), (std::vector<std::string>{"click", "crunch"}));
}

TEST_F(Effects, AnAudioThreadCanDrainTheMixerWhileTheGamePlaysAndStopsSources) {
    const AudioClipPtr tick = make_tone("tick", 1000.0f, 0.02f);
    std::vector<AudioSource*> sources;
    // These are borrowed pointers; the components belong to their objects. A pointer has to leave
    // the list when its object is destroyed. All eight sources share one clip.
    for (int i = 0; i < 8; ++i) sources.push_back(&make("s" + std::to_string(i)).add_component<AudioSource>(tick));
    std::atomic<bool> stop{false};
    std::atomic<int> buffers{0};
    // The audio thread reports through this flag, and the test thread checks it after the join.
    std::atomic<bool> out_of_range{false};
    // The thread uses the test's locals by reference, so it must be joined before they go. Put no
    // ASSERT between here and the join: it would return early, and destroying a thread that is
    // still joinable terminates the program.
    std::thread audio([&] {
        std::vector<float> out(2 * 256);
        while (!stop.load()) {
            mixer().mix(out.data(), 256, 2, 48000);
            // The condition is written as "not within 1" instead of "above 1" so that a NaN sample
            // counts as out of range too.
            for (float v : out)
                if (!(std::abs(v) <= 1.0f)) out_of_range = true;
            buffers.fetch_add(1);
        }
    });
    std::size_t plays = 0;
    for (int f = 0; f < 200; ++f) {
        for (std::size_t i = 0; i < sources.size(); ++i) {
            // Adding i staggers the sources, so each frame mixes starts, stops and sources left
            // alone. In frame 0, sources 0, 3 and 6 play and source 7 stops.
            if ((f + static_cast<int>(i)) % 3 == 0) {
                sources[i]->play();
                ++plays;
            } else if ((f + static_cast<int>(i)) % 7 == 0) {
                sources[i]->stop();
            }
        }
        if (f == 100) { // a playing source's object goes away under the mixer
            // Destruction waits for the end of the frame, so the pointer is dropped here, before
            // app.frame() removes the object and the next round would use it.
            engine::destroy(sources.back()->game_object());
            sources.pop_back();
        }
        app.frame();
    }
    while (buffers.load() < 10) std::this_thread::yield();
    // Set after the wait for ten buffers, so the range check has seen real output even if the
    // thread was scheduled late.
    stop = true;
    audio.join();
    EXPECT_FALSE(out_of_range.load());
    EXPECT_TRUE(mixer().driven_by_output());
    // Each play() call is recorded once, including those of the object destroyed half-way.
    EXPECT_EQ(mixer().take_played().size(), plays);
}

namespace {
struct PlayAndWait : ComponentT<PlayAndWait> {
    // Not owned. It has to be set before the first frame, because start() uses it.
    AudioSource* source = nullptr;
    // Starts as true so that a routine that never resumes fails the test instead of passing by
    // default.
    bool playing_at_end = true;
    std::uint64_t resumed_frame = 0;
    void start() override {
        source->play();
        start_routine(wait_clip());
    }
    Routine wait_clip() {
        // Waits in real time because the test sets the time scale to 0, where a scaled wait would
        // never end.
        co_await wait_seconds_realtime(source->clip->length());
        playing_at_end = source->is_playing();
        resumed_frame = Engine::current().time().frame;
    }
};
} // namespace

TEST_F(Effects, HeadlessSourcesStopPlayingAfterTheirClipLengthEvenWhilePaused) {
    auto& obj = make("jump");
    auto& source = obj.add_component<AudioSource>(make_tone("jump", 440.0f, 0.1f));
    // At 0.05 s this clip passes its end every three frames, so looping is what keeps it playing
    // to the last check.
    auto& looped = make("music").add_component<AudioSource>(make_tone("hum", 110.0f, 0.05f));
    looped.loop = true;
    looped.play();
    auto& probe = obj.add_component<PlayAndWait>();
    probe.source = &source;
    app.engine().time().time_scale = 0.0f; // pause menus still click
    // This frame runs start(), which begins the sound without advancing it. Five more frames give
    // 5/60 s, and the sixth reaches the clip's 0.1 s.
    app.frame();
    app.frames(5);
    EXPECT_TRUE(source.is_playing());
    EXPECT_NEAR(source.time(), 5.0 / 60.0, 1e-6);
    app.frame();
    EXPECT_NE(probe.resumed_frame, 0u);
    EXPECT_FALSE(probe.playing_at_end) << "a routine waiting the clip's length finds it over";
    EXPECT_TRUE(looped.is_playing());
    EXPECT_EQ(mixer().playing_count(), 1u);
}

TEST_F(Effects, ProceduralClipsHaveTheirPitchLengthAndFadeInAndOut) {
    // Counts sign changes between neighbouring samples. Starting at begin + 1 keeps the look-back
    // inside the range; a sample of exactly zero counts as positive.
    auto zero_crossings = [](const AudioClip& c, std::size_t begin, std::size_t end) {
        int n = 0;
        for (std::size_t i = begin + 1; i < end; ++i) n += (c.samples[i - 1] < 0.0f) != (c.samples[i] < 0.0f);
        return n;
    };
    const AudioClipPtr tone = make_tone("chime", 440.0f, 0.5f, 0.6f);
    // Half a second makes 22050 frames, so the default rate is 44100 Hz.
    ASSERT_EQ(tone->frames(), 22050u);
    EXPECT_NEAR(zero_crossings(*tone, 0, tone->frames()), 440, 3) << "two crossings a cycle over 0.5 s";
    EXPECT_NEAR(*std::max_element(tone->samples.begin(), tone->samples.end()), 0.6f, 0.01f);

    const AudioClipPtr sweep = make_sweep("jump", 300.0f, 1200.0f, 0.4f);
    const std::size_t tenth = sweep->frames() / 10;
    // Crossings per tenth follow the pitch. An even climb from 300 to 1200 Hz averages 345 Hz in
    // the first tenth and 1155 Hz in the last, a ratio of about 3.3, so the bound is 3 and not 4.
    EXPECT_GT(zero_crossings(*sweep, 9 * tenth, 10 * tenth), 3 * zero_crossings(*sweep, 0, tenth));

    // The last argument selects the noise: equal values repeat it sample for sample, and 8 in
    // place of 7 gives another burst.
    const AudioClipPtr a = make_noise_burst("crunch", 0.2f, 0.7f, {}, 0.8f, 7);
    const AudioClipPtr b = make_noise_burst("crunch", 0.2f, 0.7f, {}, 0.8f, 7);
    EXPECT_EQ(a->samples, b->samples);
    EXPECT_NE(a->samples, make_noise_burst("crunch", 0.2f, 0.7f, {}, 0.8f, 8)->samples);

    // The second layer has half the tone's rate. Copied in without resampling, its 6615 samples
    // would last 0.15 s at 44100 Hz and the result 0.55 s, not 0.7 s. The layers overlap from 0.4
    // to 0.5 s, where their peaks of 0.6 could add up past 1.
    const AudioClipPtr finish = layer_clips(
        "finish", {{tone, 0.0f, 1.0f}, {make_tone("hi", 880.0f, 0.3f, 0.6f, {}, Waveform::Square, 22050), 0.4f, 1.0f}});
    EXPECT_NEAR(finish->length(), 0.7, 1e-3) << "the second layer starts at 0.4 s and lasts 0.3 s";

    for (const AudioClipPtr& c : {tone, sweep, a, finish}) {
        SCOPED_TRACE(c->name);
        for (float s : c->samples) ASSERT_LE(std::abs(s), 1.0f);
        EXPECT_LT(std::abs(c->samples.front()), 0.01f) << "no click at the start";
        EXPECT_LT(std::abs(c->samples.back()), 0.01f) << "no click at the end";
    }
}

// ---- animator ----

TEST_F(Effects, StockClipsMoveThenReturnExactlyToTheRestPoseAndEnablingRestarts) {
    struct Case {
        AnimationClipPtr clip;
        // The length the clip is expected to have, written out here and not read from the clip, so
        // a changed clip length fails the test.
        float seconds;
    };
    const Case cases[] = {{refusal_wobble_clip(), 0.3f}, {plate_finish_clip(), 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip->name);
        auto& obj = make(c.clip->name);
        // None of position, rotation and scale is at its default, so a clip that wrote absolute
        // values instead of moving around the rest pose would be noticed.
        obj.transform().local_position = Vec3(1.0f, 2.0f, 0.0f);
        obj.transform().set_local_euler_angles(Vec3(0.0f, 0.0f, 30.0f));
        obj.transform().local_scale = Vec3(0.8f);
        // Read before the animator is added, because adding it starts the clip.
        const Quat rest_rot = obj.transform().local_rotation;
        auto& anim = obj.add_component<Animator>(c.clip); // enabling plays

        float max_turn = 0.0f, max_scale = 0.0f;
        // 18 and 30 frames. Rounding avoids losing a frame when the float product lands just under
        // a whole number.
        const int frames = static_cast<int>(std::lround(c.seconds * 60.0f));
        for (int k = 1; k < frames; ++k) {
            app.frame();
            max_turn = std::max(max_turn, orientation_gap(obj.transform().local_rotation, rest_rot));
            max_scale = std::max(max_scale, std::abs(obj.transform().local_scale.x - 0.8f));
        }
        // The two are added because a clip may turn without scaling or scale without turning.
        EXPECT_GT(max_turn + max_scale, 1e-3f) << "it must actually move";
        EXPECT_TRUE(anim.is_playing());
        app.frame();
        EXPECT_FALSE(anim.is_playing()) << "done at its length";
        EXPECT_EQ(obj.transform().local_rotation, rest_rot);
        EXPECT_EQ(obj.transform().local_scale, Vec3(0.8f));
        EXPECT_EQ(obj.transform().local_position, Vec3(1.0f, 2.0f, 0.0f));

        // A one-shot switches itself off, so the game's set_enabled(true) replays it on every refusal.
        EXPECT_FALSE(anim.enabled());
        anim.set_enabled(true);
        EXPECT_TRUE(anim.is_playing());

        // Off and on again mid-clip: back to rest, then from the start (not from where it was).
        app.frames(frames / 2);
        anim.set_enabled(false);
        EXPECT_EQ(obj.transform().local_rotation, rest_rot) << "disabling mid-clip puts it back at rest";
        EXPECT_EQ(obj.transform().local_scale, Vec3(0.8f));
        anim.set_enabled(true);
        EXPECT_EQ(anim.time(), 0.0);
        // Half the clip ran before the switch and half runs now. Had it carried on from where it
        // was, it would be finished here.
        app.frames(frames / 2);
        EXPECT_TRUE(anim.is_playing()) << "the restart has the whole clip to run";
        // The object is away from its rest pose at this moment. Taking the current pose as the new
        // rest would leave an offset behind after each restart.
        anim.play(); // a second refusal while the first still shakes
        app.frames(frames);
        EXPECT_FALSE(anim.is_playing());
        EXPECT_EQ(obj.transform().local_rotation, rest_rot) << "no drift from the restarts";
        EXPECT_EQ(obj.transform().local_scale, Vec3(0.8f));
    }
}

TEST_F(Effects, AnimatorCopiesThroughInstantiateAndPlaysFromItsOwnStart) {
    auto slide = std::make_shared<AnimationClip>();
    slide->length = 1.0f;
    // The two keys move x from 0 to 10 in one second, so x is 10 times the clip time and 30 frames
    // give 5.
    slide->position = {{0.0f, Vec3(0.0f)}, {1.0f, Vec3(10.0f, 0.0f, 0.0f)}};
    auto& original = make("template");
    original.add_component<Animator>(slide);
    app.frames(30);
    EXPECT_NEAR(original.transform().local_position.x, 5.0f, 1e-3f);

    GameObject& copy = app.engine().scenes().active_scene()->instantiate(original);
    auto* anim = copy.get_component<Animator>();
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->clip, original.get_component<Animator>()->clip) << "the clip is shared";
    // The original stood at x = 5 when it was copied, so 0 shows that the copy's clip was applied
    // from its own start.
    EXPECT_EQ(copy.transform().local_position.x, 0.0f) << "the copy plays from the start";
    engine::destroy(original);
    app.frames(30);
    EXPECT_NEAR(copy.transform().local_position.x, 5.0f, 1e-3f);
    // 70 frames in all, ten past the clip's end, to show that the last key is held and not
    // overshot.
    app.frames(40);
    EXPECT_FALSE(anim->is_playing());
    EXPECT_EQ(copy.transform().local_position, Vec3(10.0f, 0.0f, 0.0f)) << "holds its last key";
    EXPECT_EQ(app.engine().animators().playing(), 0u);
}

namespace {
// Switches its animator off at the fifth event, the way the game's animation events do.
struct EventCounter : ComponentT<EventCounter>, AnimationEventReceiver {
    std::vector<std::string> events;
    void on_animation_event(std::string_view e) override {
        events.emplace_back(e);
        // The fifth event is the second "peak". The call comes while the animator is still
        // delivering this frame's events, so it has to check that it is still on before each
        // further one.
        if (events.size() == 5) game_object().get_component<Animator>()->set_enabled(false);
    }
};
} // namespace

TEST_F(Effects, LoopingClipFiresItsEventsEachLoopUntilAHandlerStopsIt) {
    auto blink = std::make_shared<AnimationClip>();
    blink->length = 0.1f;
    blink->loop = true;
    blink->scale = {{0.0f, Vec3(1.0f)}, {0.05f, Vec3(2.0f)}, {0.1f, Vec3(1.0f)}};
    blink->events = {{0.0f, "start"}, {0.04f, "peak"}, {0.045f, "settle"}};
    auto& obj = make("blinker");
    // Added before the animator, which plays as soon as it is added, so the receiver is already
    // there for the event at time 0.
    auto& counter = obj.add_component<EventCounter>();
    auto& anim = obj.add_component<Animator>(blink);
    app.frames(3); // t = 0.05: both late events fall in this frame
    EXPECT_EQ(counter.events, (std::vector<std::string>{"start", "peak", "settle"}));
    // Frame 7 wraps ("start"), frame 9 reaches "peak", whose handler stops the animator before "settle".
    app.frames(6);
    EXPECT_EQ(counter.events, (std::vector<std::string>{"start", "peak", "settle", "start", "peak"}));
    EXPECT_FALSE(anim.is_playing());
    // Twelve frames would be two more loops, enough for any further event to show.
    app.frames(12);
    EXPECT_EQ(counter.events.size(), 5u);
    EXPECT_EQ(app.engine().animators().playing(), 0u);
}

// ---- particles ----

TEST_F(Effects, ParticleBurstFliesAndFallsForItsLifetimeThenIsGone) {
    auto& obj = make("sparks");
    obj.transform().local_position = Vec3(0.0f, 1.0f, 0.0f);
    auto& ps = obj.add_component<ParticleSystem>();
    ps.count = 20;
    ps.lifetime = 0.1f;
    ps.gravity = Vec3(0.0f, -10.0f, 0.0f);
    ps.direction = Vec3(1.0f, 0.0f, 0.0f);
    // The cone around +x is narrow enough that each particle moves towards +x, which the check on
    // x below needs.
    ps.spread_degrees = 30.0f;
    ps.play();
    EXPECT_EQ(ps.particle_count(), 20);
    EXPECT_EQ(app.engine().particles().take_played(), std::vector<std::string>{"sparks"});
    // A copy, since the frames below change the particles in place.
    const std::vector<Particle> born = ps.particles();

    app.engine().time().time_scale = 0.0f;
    app.frames(10);
    EXPECT_EQ(ps.particles()[0].position, born[0].position) << "frozen while paused";
    app.engine().time().time_scale = 1.0f;
    app.frames(5);
    ASSERT_EQ(ps.particle_count(), 20);
    for (std::size_t i = 0; i < born.size(); ++i) {
        // Matching by index works because no particle has died yet: five of the six frames of life
        // have passed.
        const Particle& p = ps.particles()[i];
        EXPECT_GT(p.position.x, born[i].position.x) << "flew along the cone";
        EXPECT_NEAR(p.velocity.y - born[i].velocity.y, -10.0f * 5.0f / 60.0f, 1e-4f) << "fell";
    }
    app.frame();
    EXPECT_EQ(ps.particle_count(), 0);
    EXPECT_FALSE(ps.is_playing());
    EXPECT_EQ(app.engine().particles().particle_count(), 0u);
    EXPECT_EQ(app.engine().particles().active_systems(), 0u);
}

TEST_F(Effects, CopiesOfPlayingSourcesAndBurstsStartSilentAndEmptyAndPlayOnTheirOwn) {
    auto& original = make("crumbs");
    auto& source = original.add_component<AudioSource>(make_noise_burst("crunch", 0.5f));
    // Looping keeps the original audible for the whole test, so it can be seen that stopping the
    // copy leaves it alone.
    source.loop = true;
    auto& ps = original.add_component<ParticleSystem>();
    ps.count = 8;
    ps.lifetime = 0.1f;
    source.play();
    ps.play();
    app.frames(3);

    GameObject& copy = app.engine().scenes().active_scene()->instantiate(original);
    auto* copy_source = copy.get_component<AudioSource>();
    auto* copy_ps = copy.get_component<ParticleSystem>();
    ASSERT_TRUE(copy_source && copy_ps);
    EXPECT_FALSE(copy_source->is_playing());
    // Settings such as loop and count come across; what is playing or in flight does not.
    EXPECT_TRUE(copy_source->loop);
    EXPECT_EQ(copy_ps->particle_count(), 0);
    EXPECT_EQ(copy_ps->count, 8);

    copy_source->stop(); // must not reach the original's sound
    EXPECT_TRUE(source.is_playing());
    copy_ps->play();
    app.frames(3); // the original's burst dies here; the copy's is half-way
    EXPECT_EQ(ps.particle_count(), 0);
    EXPECT_EQ(copy_ps->particle_count(), 8);
    app.frames(3);
    EXPECT_EQ(copy_ps->particle_count(), 0);
    EXPECT_EQ(app.engine().particles().active_systems(), 0u);
}
