// Procedural clip makers, audio sources and the software mixer.
#include "engine/audio.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/log.h"

namespace engine {
namespace {

// Builds sound clips from arithmetic and plays them through a software mixer. The makers either
// fill a clip's samples up front or, for tone sequences, give it a render function that makes any
// range of frames on request. An AudioSource holds only the id of its voice; the mixer owns the
// voice with its clip, position and copied settings. Positions move by one of two drivers:
// advance() follows the frame clock until mix() is first asked for output, and from then on mix()
// moves them. Ended voices are only marked done, and the next advance() removes them. Voices are
// reached only with the mixer's mutex held.
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Rounds to the nearest frame, so 0.1 s at 44100 Hz gives 4410. The negated test also turns a NaN
// length into 0 frames.
std::size_t frames_for(float seconds, int sample_rate) {
    if (!(seconds > 0.0f) || sample_rate <= 0) return 0;
    return static_cast<std::size_t>(std::lround(static_cast<double>(seconds) * sample_rate));
}

// One cycle of the wave at `phase` in [0, 1).
float oscillate(Waveform wave, float phase) {
    switch (wave) {
    case Waveform::Sine: return std::sin(kTwoPi * phase);
    case Waveform::Square: return phase < 0.5f ? 1.0f : -1.0f;
    // Starts at -1, crosses 0 at phase 0.25 and peaks at 1 at phase 0.5.
    case Waveform::Triangle: return 1.0f - 4.0f * std::abs(phase - 0.5f);
    case Waveform::Saw: return 2.0f * phase - 1.0f;
    }
    // A value outside the enumerators is silent.
    return 0.0f;
}

// Gain of frame i of n; the three parts multiply. Needs i < n, since n - i is unsigned, and a
// positive rate. With an attack the first frame has gain 0; with a release of 0.01 s at 44100 Hz
// the last frame has 1/441. Attack and release that overlap in a short clip simply both apply.
float envelope_at(const Envelope& e, std::size_t i, std::size_t n, int rate) {
    const float t = static_cast<float>(i) / static_cast<float>(rate);
    const float left = static_cast<float>(n - i) / static_cast<float>(rate); // ends at 1/rate: never silent
    float g = 1.0f;
    if (e.attack > 0.0f) g *= std::min(1.0f, t / e.attack);
    if (e.release > 0.0f) g *= std::min(1.0f, left / e.release);
    // Decay is a rate per second: 10 leaves about 0.37 of the level after 0.1 s.
    if (e.decay > 0.0f) g *= std::exp(-e.decay * t);
    return g;
}

std::shared_ptr<AudioClip> blank(std::string name, std::size_t frames, int sample_rate) {
    auto c = std::make_shared<AudioClip>();
    c->name = std::move(name);
    // A bad rate falls back to the default, so later divisions by the clip's rate are sound.
    // Callers that got their frame count from the same bad rate have 0 frames anyway.
    c->sample_rate = sample_rate > 0 ? sample_rate : kDefaultSampleRate;
    c->samples.assign(frames, 0.0f);
    return c;
}

// Linear interpolation of clip frame `pos`; past the end reads silence (or the start when looping).
float sample_at(const std::vector<float>& s, double pos, bool loop) {
    const std::size_t n = s.size();
    // The position must not be negative: the cast to an unsigned index would be undefined.
    const auto i = static_cast<std::size_t>(pos);
    if (i >= n) return 0.0f;
    const float frac = static_cast<float>(pos - static_cast<double>(i));
    const float a = s[i];
    const float b = i + 1 < n ? s[i + 1] : (loop ? s[0] : 0.0f);
    return a + (b - a) * frac;
}

float clamp_unit(float v) { return std::clamp(v, -1.0f, 1.0f); }

} // namespace

// ---- procedural clips ----

AudioClipPtr make_tone(std::string name, float hz, float seconds, float volume, Envelope envelope, Waveform wave,
                       int sample_rate) {
    // Equal ends make the sweep take its linear branch with a constant pitch.
    return make_sweep(std::move(name), hz, hz, seconds, volume, envelope, wave, sample_rate);
}

AudioClipPtr make_sweep(std::string name, float from_hz, float to_hz, float seconds, float volume, Envelope envelope,
                        Waveform wave, int sample_rate) {
    const std::size_t n = frames_for(seconds, sample_rate);
    auto c = blank(std::move(name), n, sample_rate);
    const float rate = static_cast<float>(c->sample_rate);
    // Equal steps in time become equal musical intervals: 440 to 880 Hz passes about 622 Hz
    // halfway, not 660. A ratio needs both ends above zero, so other sweeps go linearly.
    const bool exponential = from_hz > 0.0f && to_hz > 0.0f && from_hz != to_hz;
    const float ratio = exponential ? to_hz / from_hz : 1.0f;
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        // A clip of one frame would divide 0 by 0 here.
        const float u = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
        const float hz = exponential ? from_hz * std::pow(ratio, u) : from_hz + (to_hz - from_hz) * u;
        c->samples[i] = clamp_unit(volume * envelope_at(envelope, i, n, c->sample_rate) *
                                   oscillate(wave, static_cast<float>(phase)));
        // Phase is summed frame by frame, because the pitch changes: computing it from the current
        // pitch times the elapsed time would jump. Wrapping it keeps it in the range oscillate()
        // expects.
        phase += static_cast<double>(std::max(hz, 0.0f)) / rate;
        phase -= std::floor(phase);
    }
    return c;
}

AudioClipPtr make_noise_burst(std::string name, float seconds, float volume, Envelope envelope, float smoothing,
                              std::uint32_t seed, int sample_rate) {
    const std::size_t n = frames_for(seconds, sample_rate);
    auto c = blank(std::move(name), n, sample_rate);
    // Kept below 1, where the makeup gain would divide by zero; at 0.99 it is about 14.
    const float s = std::clamp(smoothing, 0.0f, 0.99f);
    // A one-pole low-pass shrinks white noise's spread by sqrt((1 - s) / (1 + s)); give it back.
    const float makeup = std::sqrt((1.0f + s) / (1.0f - s));
    // Xorshift never leaves zero, so a zero seed is replaced. The same seed gives the same noise.
    std::uint32_t x = seed ? seed : 1u;
    float y = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        x ^= x << 13; // xorshift32
        x ^= x >> 17;
        x ^= x << 5;
        // Maps the 32-bit number onto about -1 to 1.
        const float white = static_cast<float>(x) / 2147483648.0f - 1.0f;
        y = y * s + white * (1.0f - s);
        c->samples[i] = clamp_unit(volume * envelope_at(envelope, i, n, c->sample_rate) * y * makeup);
    }
    return c;
}

// Mixes the layers into one held clip at the rate of the first usable layer; layers without a clip
// or a valid rate are skipped. The total length is measured first, with the same offset and length
// functions that later place the samples, so each write lands inside the buffer.
AudioClipPtr layer_clips(std::string name, const std::vector<ClipLayer>& layers) {
    int rate = 0;
    for (auto& l : layers)
        if (l.clip && l.clip->sample_rate > 0) {
            rate = l.clip->sample_rate;
            break;
        }
    if (rate == 0) return blank(std::move(name), 0, kDefaultSampleRate);
    std::size_t total = 0;
    auto offset = [rate](const ClipLayer& l) { return frames_for(std::max(l.at, 0.0f), rate); };
    auto length = [rate](const ClipLayer& l) {
        // Length after resampling, rounded up: 1000 frames at 22050 Hz become 2000 at 44100 Hz,
        // read in steps of 0.5.
        return static_cast<std::size_t>(std::ceil(static_cast<double>(l.clip->frames()) * rate / l.clip->sample_rate));
    };
    for (auto& l : layers)
        if (l.clip && l.clip->sample_rate > 0) total = std::max(total, offset(l) + length(l));
    auto c = blank(std::move(name), total, rate);
    for (auto& l : layers) {
        if (!l.clip || l.clip->sample_rate <= 0) continue;
        const std::size_t at = offset(l);
        const std::size_t len = length(l);
        const double step = static_cast<double>(l.clip->sample_rate) / rate;
        std::vector<float> whole; // a streamed layer is made whole here: the result is held anyway
        if (l.clip->streamed()) {
            whole.resize(l.clip->frames());
            l.clip->render(0, whole.size(), whole.data());
        }
        const std::vector<float>& src = l.clip->streamed() ? whole : l.clip->samples;
        for (std::size_t i = 0; i < len; ++i)
            c->samples[at + i] += l.gain * sample_at(src, static_cast<double>(i) * step, false);
    }
    // Clamped after the last layer, so a sum that overshoots midway can still be brought back by a
    // later layer.
    for (auto& v : c->samples) v = clamp_unit(v);
    return c;
}

// Makes no samples here, only a list of placed notes and a render function that owns it. The clip
// lasts to the end of the latest note, and notes may overlap.
AudioClipPtr make_tone_sequence(std::string name, std::vector<ToneNote> notes, int sample_rate) {
    auto c = blank(std::move(name), 0, sample_rate);
    struct Placed {
        ToneNote note;
        std::size_t first = 0, frames = 0;
    };
    std::vector<Placed> placed;
    std::size_t total = 0;
    for (const ToneNote& n : notes) {
        Placed p{n, frames_for(std::max(n.at, 0.0f), c->sample_rate), frames_for(n.seconds, c->sample_rate)};
        // A note without length is dropped and does not lengthen the clip.
        if (p.frames == 0) continue;
        total = std::max(total, p.first + p.frames);
        placed.push_back(p);
    }
    const int rate = c->sample_rate;
    c->streamed_frames = total;
    c->render = [placed = std::move(placed), rate](std::size_t first, std::size_t count, float* out) {
        std::fill(out, out + count, 0.0f);
        for (const Placed& p : placed) {
            // The part of the note inside the requested range. For frames 4096 to 8191 and a note
            // of 1000 frames at 6000, i runs from 6000 to 6999 and writes from out[1904]. Without
            // overlap, from is not below to and the loop does nothing.
            const std::size_t from = std::max(first, p.first), to = std::min(first + count, p.first + p.frames);
            const double cycles_per_frame = static_cast<double>(std::max(p.note.hz, 0.0f)) / rate;
            for (std::size_t i = from; i < to; ++i) {
                const std::size_t k = i - p.first;
                // Phase comes straight from the frame's place in the note, not from a running sum,
                // so blocks rendered in any order join without a seam.
                double phase = static_cast<double>(k) * cycles_per_frame;
                phase -= std::floor(phase);
                out[i - first] += clamp_unit(p.note.volume * envelope_at(p.note.envelope, k, p.frames, rate) *
                                             oscillate(p.note.wave, static_cast<float>(phase)));
            }
        }
        for (std::size_t i = 0; i < count; ++i) out[i] = clamp_unit(out[i]);
    };
    return c;
}

// ---- AudioSource ----

AudioSource::AudioSource(const AudioSource& other)
    : ComponentT<AudioSource>(other), clip(other.clip), volume(other.volume), loop(other.loop),
      play_on_awake(other.play_on_awake) {}

AudioSource::~AudioSource() {
    // The engine may already be gone when the last objects are destroyed.
    if (voice_ && Engine::exists()) Engine::current().audio().stop_voice(voice_);
}

// Restarts the source: a voice still sounding is stopped first, so a source has at most one. The
// name is recorded before the clip is checked, so a play without a clip still counts in played(),
// while a refused one does not.
void AudioSource::play(double seconds) {
    if (!is_active_and_enabled()) {
        Log::warning("audio: play() refused: the source on '" + game_object().name + "' is inactive or disabled");
        return;
    }
    Engine& engine = Engine::current();
    AudioMixer& mixer = engine.audio();
    mixer.note_play(game_object().name);
    if (voice_) mixer.stop_voice(voice_);
    voice_ = 0;
    if (!clip) {
        Log::warning("audio: '" + game_object().name + "' played without a clip");
        return;
    }
    voice_ = mixer.start_voice(*this, engine.time(), seconds);
}

void AudioSource::stop() {
    if (voice_ && Engine::exists()) Engine::current().audio().stop_voice(voice_);
    voice_ = 0;
}

// The id may outlive its voice; the mixer then finds nothing and answers false.
bool AudioSource::is_playing() const { return voice_ && Engine::current().audio().voice_playing(voice_); }

double AudioSource::time() const { return voice_ ? Engine::current().audio().voice_time(voice_) : 0.0; }

void AudioSource::on_enable() {
    if (play_on_awake) play();
}

void AudioSource::on_disable() { stop(); }

void AudioSource::on_destroy() { stop(); }

// ---- AudioMixer ----

float AudioMixer::master_volume() const {
    std::lock_guard lock(mutex_);
    return master_;
}

void AudioMixer::set_master_volume(float volume) {
    std::lock_guard lock(mutex_);
    // Clamping would let NaN through, so anything not finite mutes instead.
    master_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

bool AudioMixer::driven_by_output() const {
    std::lock_guard lock(mutex_);
    return driven_by_output_;
}

void AudioMixer::set_driven_by_output(bool driven) {
    std::lock_guard lock(mutex_);
    driven_by_output_ = driven;
}

void AudioMixer::mix(float* out, int frames, int channels, int sample_rate) {
    if (!out || frames <= 0 || channels <= 0) return;
    const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
    // Silence is written before the rate is checked, so the caller never gets stale data for a
    // valid buffer.
    std::fill(out, out + count, 0.0f);
    if (sample_rate <= 0) return;
    std::lock_guard lock(mutex_);
    // From here advance() leaves positions alone; otherwise each voice would move twice as far.
    driven_by_output_ = true;
    for (Voice& v : voices_) {
        if (v.done) continue;
        const double n = static_cast<double>(v.clip->frames());
        const double step = static_cast<double>(v.clip->sample_rate) / sample_rate;
        // Uses the volume advance() last copied, so a change on the source is heard after the next
        // frame.
        const float gain = std::clamp(v.volume, 0.0f, 1.0f) * master_;
        for (int f = 0; f < frames; ++f) {
            const float x = sample_of(v, v.position) * gain;
            float* frame = out + static_cast<std::size_t>(f) * static_cast<std::size_t>(channels);
            for (int ch = 0; ch < channels; ++ch) frame[ch] += x;
            v.position += step;
            if (v.position >= n) {
                if (v.loop && n > 0.0) {
                    // Keeps the overshoot so the loop stays in time: 1000.25 in a clip of 1000
                    // frames goes on at 0.25.
                    v.position = std::fmod(v.position, n);
                } else {
                    v.done = true;
                    break;
                }
            }
        }
    }
    for (std::size_t i = 0; i < count; ++i) out[i] = clamp_unit(out[i]);
}

namespace {
constexpr std::size_t kStreamBlock = 4096; // frames a streamed clip makes at a time: under 0.1 s at 44.1 kHz
} // namespace

// Reads one frame of a streamed clip through the voice's cached block, rendering the aligned block
// that holds it on a miss. Frame 5000 of 6000 loads the block from 4096, cut to 1904 frames.
float AudioMixer::frame_of(Voice& v, std::size_t i) {
    const std::size_t n = v.clip->frames();
    if (i >= n) return 0.0f;
    if (v.block.empty() || i < v.block_first || i >= v.block_first + v.block.size()) {
        v.block_first = i - i % kStreamBlock;
        v.block.resize(std::min(kStreamBlock, n - v.block_first));
        v.clip->render(v.block_first, v.block.size(), v.block.data());
    }
    return v.block[i - v.block_first];
}

// As sample_at, for any clip.
float AudioMixer::sample_of(Voice& v, double pos) {
    if (!v.clip->streamed()) return sample_at(v.clip->samples, pos, v.loop);
    const std::size_t n = v.clip->frames();
    const auto i = static_cast<std::size_t>(pos);
    if (i >= n) return 0.0f;
    const float frac = static_cast<float>(pos - static_cast<double>(i));
    const float a = frame_of(v, i);
    // With a whole position the neighbour is not needed, which spares rendering another block at a
    // block's edge or a loop's end.
    if (frac == 0.0f) return a;
    const float b = i + 1 < n ? frame_of(v, i + 1) : (v.loop ? frame_of(v, 0) : 0.0f);
    return a + (b - a) * frac;
}

void AudioMixer::advance(const Time& time) {
    std::lock_guard lock(mutex_);
    // Unscaled time, so sounds keep their pace when game time is slowed or paused.
    const double now = time.unscaled_time;
    for (Voice& v : voices_) {
        AudioSource* src = v.source.get();
        // The source is gone, so its voice ends with it.
        if (!src) {
            v.done = true;
            continue;
        }
        v.volume = src->volume;
        v.loop = src->loop;
        if (driven_by_output_ || v.done) {
            // The clock is kept current even while output drives, so switching back does not jump
            // the voice ahead by all that time.
            v.clock = now;
            continue;
        }
        const double rate = v.clip->sample_rate;
        const double n = static_cast<double>(v.clip->frames());
        v.position += (now - v.clock) * rate;
        v.clock = now;
        // The frame clock's tolerance, so a 0.1 s clip has ended after six 1/60 s frames.
        if (v.position + kTimeEpsilon * rate >= n) {
            if (v.loop && n > 0.0) v.position = std::fmod(v.position, n);
            else v.done = true;
        }
    }
    // Also clears voices that mix() finished since the last frame.
    std::erase_if(voices_, [](const Voice& v) { return v.done; });
}

std::uint64_t AudioMixer::start_voice(AudioSource& source, const Time& time, double seconds) {
    Voice v;
    v.source = Ref<AudioSource>(source);
    v.clip = source.clip;
    v.clock = time.unscaled_time;
    v.volume = source.volume;
    v.loop = source.loop;
    // A clip with nothing to play still gets a voice and an id, but it is already done. This also
    // keeps the fmod below from dividing by zero frames.
    v.done = !v.clip || v.clip->frames() == 0 || v.clip->sample_rate <= 0;
    if (!v.done && seconds > 0.0) {
        const double frames = static_cast<double>(v.clip->frames());
        // Starting 2.5 s into a looping 1 s clip begins at 0.5 s; without the loop the voice is
        // done at once. Zero or negative starts at the beginning.
        v.position = seconds * v.clip->sample_rate;
        if (v.loop) v.position = std::fmod(v.position, frames);
        else if (v.position >= frames) v.done = true;
    }
    std::lock_guard lock(mutex_);
    v.id = next_id_++;
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

// Takes no lock: the caller must hold the mutex, and the pointer is good only until the voices
// change.
const AudioMixer::Voice* AudioMixer::find(std::uint64_t id) const {
    for (const Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

void AudioMixer::stop_voice(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
}

bool AudioMixer::voice_playing(std::uint64_t id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = find(id);
    return v && !v->done;
}

double AudioMixer::voice_time(std::uint64_t id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = find(id);
    // Time within the current loop, as positions wrap; 0 once the voice is done or removed.
    return v && !v->done ? v->position / v->clip->sample_rate : 0.0;
}

std::size_t AudioMixer::playing_count() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.done; }));
}

void AudioMixer::stop_all() {
    std::lock_guard lock(mutex_);
    // Sources keep their old ids, which match no later voice because the id counter is not reset.
    voices_.clear();
}

void AudioMixer::note_play(std::string name) {
    std::lock_guard lock(mutex_);
    played_.push_back(std::move(name));
}

std::vector<std::string> AudioMixer::played() const {
    std::lock_guard lock(mutex_);
    return played_;
}

std::vector<std::string> AudioMixer::take_played() {
    std::lock_guard lock(mutex_);
    // Hands over the names and leaves the list empty in one locked step, so no play is lost or
    // reported twice.
    return std::exchange(played_, {});
}

} // namespace engine
