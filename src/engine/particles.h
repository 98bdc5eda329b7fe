// Particle bursts: a ParticleSystem component emits, the engine's ParticleManager moves and ages them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/holey_list.h"
#include "engine/engine.h"

namespace engine {

struct Particle {
    Vec3 position{0.0f}; // world space: a moving emitter leaves its sparks behind
    Vec3 velocity{0.0f};
    double born = 0.0;   // scaled clock
};

// play() emits a burst from the object's world position; the particles fly off inside a cone about
// `direction`, fall with `gravity` and die `lifetime` seconds of scaled time after their burst
// (in the first frame where now + kTimeEpsilon >= born + lifetime). They are simulated the same way
// headless. Copies (templates) keep the settings and start empty.
class ParticleSystem final : public ComponentT<ParticleSystem> {
public:
    int count = 16;
    float speed = 2.5f;
    float speed_variation = 0.3f; // each particle's speed is speed x (1 +- this)
    float lifetime = 0.6f;
    Vec4 colour{1.0f};
    float size = 0.08f;
    Vec3 gravity{0.0f, -9.81f, 0.0f};
    Vec3 direction{0.0f, 1.0f, 0.0f};
    float spread_degrees = 60.0f; // half-angle of the cone; 180: every way
    std::uint32_t seed = 0;       // 0: drawn from the manager, in play order
    bool play_on_awake = false;   // plays whenever it becomes enabled and active

    ParticleSystem() = default;
    ParticleSystem(const ParticleSystem& other);
    ~ParticleSystem() override;

    // Adds a burst of `count` (earlier particles live on). Refused, with a warning, while inactive
    // or disabled.
    void play();
    // Clears every particle.
    void stop();
    bool is_playing() const { return !particles_.empty(); }
    int particle_count() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // 0 at birth, 1 at death; for renderers fading or shrinking particles.
    float age_fraction(const Particle& p, double now) const;

    void on_enable() override;
    void on_disable() override { stop(); }

private:
    friend class ParticleManager;
    std::uint32_t next_random();
    float uniform(float lo, float hi);
    void simulate(const Time& time);

    std::vector<Particle> particles_;
    std::uint32_t rng_ = 0;
    std::int32_t list_index_ = -1;
};

// Steps the systems that have live particles (frame step 6). Owned by the engine (Engine::particles()).
class ParticleManager final : public FrameSystem {
public:
    void advance(const Time& time) override;
    // Live particles in every system.
    std::size_t particle_count() const;
    std::size_t active_systems() const { return list_.members(); }

    // Object names of every accepted play(), oldest first.
    const std::vector<std::string>& played() const { return played_; }
    std::vector<std::string> take_played();

    void add(ParticleSystem& s);
    void remove(ParticleSystem& s);
    void note_play(std::string name) { played_.push_back(std::move(name)); }
    std::uint32_t next_seed();

private:
    HoleyList<ParticleSystem, &ParticleSystem::list_index_> list_;
    std::vector<std::string> played_;
    std::uint32_t seed_counter_ = 0;
};

} // namespace engine
