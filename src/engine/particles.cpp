// Particle bursts: emission in a cone, ballistic motion, ageing, and the manager that steps them.
#include "engine/particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/log.h"

namespace engine {

// ---- Engine hooks (declared in the effects block of engine.h) ----

std::unique_ptr<FrameSystem> Engine::make_particle_manager() { return std::make_unique<ParticleManager>(); }
// The unchecked cast needs particles_ to hold a ParticleManager, the type make_particle_manager()
// creates.
ParticleManager& Engine::particles() { return static_cast<ParticleManager&>(*particles_); }

// ---- ParticleSystem ----

ParticleSystem::ParticleSystem(const ParticleSystem& o)
    : ComponentT<ParticleSystem>(o), count(o.count), speed(o.speed), speed_variation(o.speed_variation),
      lifetime(o.lifetime), colour(o.colour), size(o.size), gravity(o.gravity), direction(o.direction),
      spread_degrees(o.spread_degrees), seed(o.seed), play_on_awake(o.play_on_awake) {}

// A non-negative index means the manager still lists this system and would keep a dangling
// pointer; the engine may already be gone at shutdown.
ParticleSystem::~ParticleSystem() {
    if (list_index_ >= 0 && Engine::exists()) Engine::current().particles().remove(*this);
}

// The state must not be zero, since xorshift would then return zero forever; play() sees to that
// before the first draw.
std::uint32_t ParticleSystem::next_random() {
    rng_ ^= rng_ << 13; // xorshift32: its own stream, so bursts never shift the game's shared draw
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return rng_;
}

// Dropping 8 bits leaves 24, which a float holds exactly, so the fraction lies in [0, 1).
float ParticleSystem::uniform(float lo, float hi) {
    return lo + (hi - lo) * (static_cast<float>(next_random() >> 8) / 16777216.0f);
}

void ParticleSystem::on_enable() {
    if (play_on_awake) play();
}

void ParticleSystem::play() {
    if (!is_active_and_enabled()) {
        Log::warning("particles: play() refused: the system on '" + game_object().name + "' is inactive or disabled");
        return;
    }
    Engine& engine = Engine::current();
    ParticleManager& manager = engine.particles();
    // Noted before the count check, so a play() with a count of zero is recorded too.
    manager.note_play(game_object().name);
    if (rng_ == 0) {
        // Seeded on the first burst only; later bursts continue the same stream, even after
        // stop().
        rng_ = seed ? seed : manager.next_seed();
        if (rng_ == 0) rng_ = 1;
    }
    const int n = std::max(count, 0);
    if (n == 0) return;
    const Vec3 origin = transform().position();
    const float len = glm::length(direction);
    const Vec3 axis = len > 1e-6f ? direction / len : Vec3(0.0f, 1.0f, 0.0f);
    // Two directions across the axis, to turn cone samples into world directions.
    const Vec3 helper = std::abs(axis.y) < 0.9f ? Vec3(0.0f, 1.0f, 0.0f) : Vec3(1.0f, 0.0f, 0.0f);
    // The helper changes when the axis is nearly vertical, because the cross product of parallel
    // vectors is zero and can't be normalised.
    const Vec3 u = glm::normalize(glm::cross(helper, axis));
    const Vec3 v = glm::cross(axis, u);
    // 60 degrees gives 0.5; 180 gives -1, the whole sphere; 0 gives 1, straight along the axis.
    const float cos_max = std::cos(glm::radians(std::clamp(spread_degrees, 0.0f, 180.0f)));
    particles_.reserve(particles_.size() + static_cast<std::size_t>(n));
    const double now = engine.time().time;
    for (int i = 0; i < n; ++i) {
        // Uniform over the cone's cap: cos(theta) is uniform in [cos_max, 1].
        const float c = uniform(cos_max, 1.0f);
        const float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
        const float phi = uniform(0.0f, 2.0f * std::numbers::pi_v<float>);
        const Vec3 dir = axis * c + (u * std::cos(phi) + v * std::sin(phi)) * s;
        // With speed 2.5 and variation 0.3 the result lies between 1.75 and 3.25.
        const float sp = speed * (1.0f + uniform(-speed_variation, speed_variation));
        particles_.push_back(Particle{origin, dir * sp, now});
    }
    manager.add(*this);
}

void ParticleSystem::stop() {
    particles_.clear();
    if (list_index_ >= 0) Engine::current().particles().remove(*this);
}

float ParticleSystem::age_fraction(const Particle& p, double now) const {
    // Also catches a NaN lifetime, and keeps the division below from seeing zero.
    if (!(lifetime > 0.0f)) return 1.0f;
    return std::clamp(static_cast<float>((now - p.born) / lifetime), 0.0f, 1.0f);
}

void ParticleSystem::simulate(const Time& time) {
    const double now = time.time;
    const double life = std::max(0.0f, lifetime);
    // Survivors move down in place and keep their order; keep never passes i, so no unread
    // particle is overwritten.
    std::size_t keep = 0;
    for (std::size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        if (now + kTimeEpsilon >= p.born + life) continue;
        // A particle born this frame has not flown yet.
        const float dt = static_cast<float>(std::min<double>(time.delta, now - p.born));
        // dt is capped at the particle's own age, so time before its birth doesn't move it.
        // Velocity changes first, and the position then uses the new velocity.
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        particles_[keep++] = p;
    }
    particles_.resize(keep);
}

// ---- ParticleManager ----

void ParticleManager::add(ParticleSystem& s) { list_.add(s); }

void ParticleManager::remove(ParticleSystem& s) { list_.remove(s); }

void ParticleManager::advance(const Time& time) {
    // Goes by index and skips null entries, because systems that run out of particles are removed
    // during the loop; compact() waits until it has ended.
    for (std::size_t i = 0; i < list_.size(); ++i) {
        ParticleSystem* s = list_[i];
        if (!s) continue;
        s->simulate(time);
        if (s->particles_.empty()) remove(*s);
    }
    list_.compact();
}

std::size_t ParticleManager::particle_count() const {
    std::size_t n = 0;
    for (const ParticleSystem* s : list_)
        if (s) n += s->particles_.size();
    return n;
}

std::vector<std::string> ParticleManager::take_played() { return std::exchange(played_, {}); }

// The counter rises before use, so the first seed comes from 1. Seeds follow the order in which
// unseeded systems first play.
std::uint32_t ParticleManager::next_seed() {
    // splitmix-style scramble of a counter: different bursts, the same ones on every run
    std::uint32_t z = ++seed_counter_ * 0x9E3779B9u;
    z ^= z >> 16;
    z *= 0x85EBCA6Bu;
    z ^= z >> 13;
    return z;
}

} // namespace engine
