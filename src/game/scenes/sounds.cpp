// Procedural clips: short tones, sweeps and noise, layered into the game's effects.
#include "game/scenes/sounds.h"

namespace game::sounds {
using namespace engine;

// Builds each clip inside a function-local static, so the work happens on the first call and later
// calls return the same clip. Effects are single tones, sweeps or noise, or several of these
// layered at start offsets in seconds. last_bite() reuses the clips of crunch() and finish(), so a
// change to either one is heard there too.
AudioClipPtr click() {
    static auto c = make_tone("click", 1200.0f, 0.04f, 0.4f, {0.001f, 0.01f, 60.0f}, Waveform::Triangle);
    return c;
}
AudioClipPtr jump() {
    static auto c = make_sweep("jump", 420.0f, 840.0f, 0.09f, 0.35f, {0.003f, 0.02f, 0.0f}, Waveform::Sine);
    return c;
}
AudioClipPtr refusal() {
    static auto c = make_sweep("refusal", 220.0f, 140.0f, 0.22f, 0.45f, {0.005f, 0.05f, 0.0f}, Waveform::Square);
    return c;
}
AudioClipPtr ready_chime() {
    // Each note starts 0.08 s after the one before while the earlier ones still sound; the last
    // starts at 0.16 s and runs 0.4 s, ending at 0.56 s.
    static auto c = layer_clips("ready", {{make_tone("c5", 523.25f, 0.25f, 0.35f, {0.005f, 0.1f, 6.0f}), 0.0f, 1.0f},
                                          {make_tone("e5", 659.25f, 0.25f, 0.35f, {0.005f, 0.1f, 6.0f}), 0.08f, 1.0f},
                                          {make_tone("g5", 783.99f, 0.4f, 0.35f, {0.005f, 0.2f, 4.0f}), 0.16f, 1.0f}});
    return c;
}
AudioClipPtr crunch() {
    static auto c = make_noise_burst("crunch", 0.18f, 0.5f, {0.002f, 0.06f, 14.0f}, 0.6f, 7);
    return c;
}
AudioClipPtr finish() {
    static auto c = layer_clips("finish", {{make_tone("g4", 392.0f, 0.2f, 0.35f, {0.005f, 0.08f, 5.0f}), 0.0f, 1.0f},
                                           {make_tone("c5", 523.25f, 0.2f, 0.35f, {0.005f, 0.08f, 5.0f}), 0.12f, 1.0f},
                                           {make_tone("e5", 659.25f, 0.2f, 0.35f, {0.005f, 0.08f, 5.0f}), 0.24f, 1.0f},
                                           {make_tone("c6", 1046.5f, 0.5f, 0.35f, {0.005f, 0.3f, 3.0f}), 0.36f, 1.0f}});
    return c;
}
// The last bite: its crunch, then the little fanfare (the level stops all audio as that bite lands).
AudioClipPtr last_bite() {
    // The crunch lasts 0.18 s and the fanfare enters at 0.16 s, so they overlap slightly and leave
    // no gap.
    static auto c = layer_clips("last_bite", {{crunch(), 0.0f, 1.0f}, {finish(), 0.16f, 1.0f}});
    return c;
}
// Eight seconds: streamed as it plays rather than made whole at start-up.
AudioClipPtr music_loop() {
    static auto c = [] {
        const float notes[] = {261.63f, 329.63f, 392.0f, 329.63f, 293.66f, 349.23f, 440.0f, 349.23f};
        std::vector<ToneNote> seq;
        // The first pass halves each frequency, an octave down, and the second plays it as listed.
        // Notes start every 0.5 s: i = 3 sounds at 1.5 s near 164.8 Hz, then at 5.5 s at 329.63
        // Hz.
        for (int bar = 0; bar < 2; ++bar)
            for (int i = 0; i < 8; ++i)
                seq.push_back({notes[i] * (bar ? 1.0f : 0.5f), 0.5f * static_cast<float>(bar * 8 + i), 0.45f, 0.12f,
                               {0.02f, 0.2f, 2.0f}, Waveform::Sine});
        return make_tone_sequence("music", std::move(seq));
    }();
    return c;
}

} // namespace game::sounds
