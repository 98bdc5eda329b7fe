// Audio: mono PCM clips (with procedural makers), sources on objects and the software mixer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace engine {

inline constexpr int kDefaultSampleRate = 44100;

struct AudioClip {
    std::string name;
    std::vector<float> samples; // mono, nominally in [-1, 1]
    int sample_rate = kDefaultSampleRate;
    // A clip made as it plays instead of held whole (a music loop): `render` writes frames
    // [first, first + count) into `out`, with first + count <= `streamed_frames`; `samples` stays empty.
    // It must be safe to call from the audio thread.
    std::function<void(std::size_t first, std::size_t count, float* out)> render;
    std::size_t streamed_frames = 0;

    bool streamed() const { return static_cast<bool>(render); }
    std::size_t frames() const { return render ? streamed_frames : samples.size(); }
    double length() const { return sample_rate > 0 ? static_cast<double>(frames()) / sample_rate : 0.0; }
};
using AudioClipPtr = std::shared_ptr<const AudioClip>;

// ---- procedural clips: the game's sounds are made in code, not loaded from files ----

enum class Waveform { Sine, Square, Triangle, Saw };

// Linear fade in over `attack` and out over the last `release` seconds; `decay` > 0 adds an
// exponential fall of exp(-decay * t) (plucks, clicks, bells).
struct Envelope {
    float attack = 0.005f;
    float release = 0.02f;
    float decay = 0.0f;
};

AudioClipPtr make_tone(std::string name, float hz, float seconds, float volume = 0.5f, Envelope envelope = {},
                       Waveform wave = Waveform::Sine, int sample_rate = kDefaultSampleRate);
// The pitch glides from `from_hz` to `to_hz` (exponentially, so it sounds even); the phase stays continuous.
AudioClipPtr make_sweep(std::string name, float from_hz, float to_hz, float seconds, float volume = 0.5f,
                        Envelope envelope = {}, Waveform wave = Waveform::Sine, int sample_rate = kDefaultSampleRate);
// White noise; `smoothing` in [0, 1) low-passes it (0: hiss, 0.9: a dull crunch). The same seed gives
// the same samples.
AudioClipPtr make_noise_burst(std::string name, float seconds, float volume = 0.5f, Envelope envelope = {},
                              float smoothing = 0.0f, std::uint32_t seed = 1, int sample_rate = kDefaultSampleRate);

struct ClipLayer {
    AudioClipPtr clip;
    float at = 0.0f;   // seconds from the start of the result
    float gain = 1.0f;
};
// Sums the layers into one clip at the first layer's sample rate (others are resampled), clamped to
// [-1, 1]. Layers one after another make a jingle; layers at the same time make a chord.
AudioClipPtr layer_clips(std::string name, const std::vector<ClipLayer>& layers);

// One note of a sequence: a tone as make_tone makes it, starting `at` seconds into the clip.
struct ToneNote {
    float hz = 440.0f;
    float at = 0.0f;
    float seconds = 0.25f;
    float volume = 0.5f;
    Envelope envelope{};
    Waveform wave = Waveform::Sine;
};
// The notes summed and clamped to [-1, 1], the clip that layer_clips of their make_tone clips would be,
// but streamed: only the notes are kept, and each block is made when the mixer reaches it.
AudioClipPtr make_tone_sequence(std::string name, std::vector<ToneNote> notes, int sample_rate = kDefaultSampleRate);

// ---- sources ----

// Plays a clip from its object. Copies from templates start silent. Disabling or destroying the
// source stops it; play() on an inactive or disabled source is refused with a warning.
class AudioSource final : public ComponentT<AudioSource> {
public:
    AudioClipPtr clip;
    float volume = 1.0f; // [0, 1]; read by the mixer every frame while playing
    bool loop = false;   // read every frame while playing
    bool play_on_awake = false; // plays whenever the source becomes enabled and active

    AudioSource() = default;
    explicit AudioSource(AudioClipPtr c) : clip(std::move(c)) {}
    AudioSource(const AudioSource& other);

    // Restarts the clip from its beginning (from `seconds` into it: a looping clip goes round). Always noted in the
    // mixer's record of plays (a missing clip is noted too, with a warning, so tools can see the intent).
    void play(double seconds = 0.0);
    void stop();
    bool is_playing() const;
    // Play position in seconds (0 when not playing).
    double time() const;

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;
    ~AudioSource() override;

private:
    std::uint64_t voice_ = 0;
};

// ---- mixer ----

// Owned by the engine. Play positions advance either with mix() (a platform drains it from its audio
// thread) or, until the first mix() call, with the unscaled frame clock in frame step 6 - so headless
// a clip stops playing after its length. Sound runs on while the time scale is 0.
//
// Thread use: mix() and master volume may be called from any thread; everything else belongs to the
// main thread. The lock is held only for bookkeeping and one mix() buffer.
class AudioMixer final : public FrameSystem {
public:
    float master_volume() const;
    void set_master_volume(float volume); // clamped to [0, 1]

    // Overwrites `frames` interleaved frames of `channels` channels with the playing sources
    // x source volume x master volume, clamped to [-1, 1]. Clips are resampled to `sample_rate`.
    void mix(float* out, int frames, int channels, int sample_rate);
    // Set on the first mix(); a platform that stops draining can hand the clock back.
    bool driven_by_output() const;
    void set_driven_by_output(bool driven);

    std::size_t playing_count() const;
    void stop_all();

    // Object names of every play() call, oldest first.
    std::vector<std::string> played() const;
    std::vector<std::string> take_played();

    void advance(const Time& time) override;

    // Used by AudioSource.
    std::uint64_t start_voice(AudioSource& source, const Time& time, double seconds = 0.0);
    void stop_voice(std::uint64_t id);
    bool voice_playing(std::uint64_t id) const;
    double voice_time(std::uint64_t id) const;
    void note_play(std::string name);

private:
    struct Voice {
        std::uint64_t id = 0;
        Ref<AudioSource> source; // read on the main thread only
        AudioClipPtr clip;
        double position = 0.0; // in clip frames
        double clock = 0.0;    // unscaled time of the last clock step
        float volume = 1.0f;
        bool loop = false;
        bool done = false;     // set where it ends (maybe on the audio thread); erased on the main thread
        // Streamed clips: the block of frames made last, from `block_first`.
        std::vector<float> block;
        std::size_t block_first = 0;
    };
    static float frame_of(Voice& v, std::size_t i);
    static float sample_of(Voice& v, double pos);
    const Voice* find(std::uint64_t id) const;

    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    std::vector<std::string> played_;
    float master_ = 1.0f;
    bool driven_by_output_ = false;
    std::uint64_t next_id_ = 1;
};

} // namespace engine
