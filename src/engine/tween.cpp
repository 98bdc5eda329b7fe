// Tween bookkeeping and the per-frame evaluation of local jumps and world rotations.
#include "engine/tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

// Animates transforms from stored start and end values rather than by adding steps, so frame rate
// does not change the path. Starting a tween records its values and its times from clock_; advance
// then turns the current time into a fraction and writes the pose, or writes the exact end and
// drops the tween. The Time passed to advance must therefore run on the same clock as clock_.
Quat slerp_shortest(Quat from, Quat to, float t) {
    float d = glm::dot(from, to);
    if (d < 0.0f) { // q and -q are one orientation; take the half of the circle that is shorter
        to = -to;
        d = -d;
    }
    if (d > 0.9995f) {
        // Nearly the same: the angle is too small for sin() to divide by safely.
        Quat q(from.w + (to.w - from.w) * t, from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
               from.z + (to.z - from.z) * t);
        return glm::normalize(q);
    }
    float theta = std::acos(std::min(d, 1.0f));
    float s = std::sin(theta);
    // The weights follow the arc: at t 0.5 with theta at 90 degrees, both are 0.707.
    float a = std::sin((1.0f - t) * theta) / s;
    float b = std::sin(t * theta) / s;
    return glm::normalize(Quat(a * from.w + b * to.w, a * from.x + b * to.x, a * from.y + b * to.y,
                               a * from.z + b * to.z));
}

TweenId TweenManager::begin(Tween& t, Transform& target, float duration) {
    t.id = next_id_++;
    t.target = Ref<Transform>(target);
    // A zero, negative or NaN duration becomes 0, so end equals start and the next advance
    // finishes the tween before it could divide by zero.
    t.duration = duration > 0.0f ? duration : 0.0f;
    t.start = clock_->time;
    t.end = t.start + static_cast<double>(t.duration);
    tweens_.push_back(t);
    return t.id;
}

TweenId TweenManager::jump_local(Transform& target, Vec3 end_local, float jump_power, int jumps, float duration) {
    Tween t;
    t.kind = Kind::JumpLocal;
    t.from = target.local_position;
    t.to = end_local;
    t.power = jump_power;
    t.jumps = jumps < 1 ? 1 : jumps;
    return begin(t, target, duration);
}

TweenId TweenManager::rotate_world(Transform& target, Vec3 end_euler_degrees, float duration) {
    Tween t;
    t.kind = Kind::RotateWorld;
    // The slerp expects unit quaternions, since it takes the dot product as a cosine.
    t.rot_from = glm::normalize(target.rotation());
    t.rot_to = quat_from_euler(end_euler_degrees);
    return begin(t, target, duration);
}

std::size_t TweenManager::running_on(const Transform& target) const {
    return static_cast<std::size_t>(
        std::count_if(tweens_.begin(), tweens_.end(), [&](const Tween& t) { return t.target.get() == &target; }));
}

bool TweenManager::is_running(TweenId id) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [id](const Tween& t) { return t.id == id; });
}

void TweenManager::kill(TweenId id) {
    std::erase_if(tweens_, [id](const Tween& t) { return t.id == id; });
}

void TweenManager::kill(const Transform& target) {
    std::erase_if(tweens_, [&](const Tween& t) { return t.target.get() == &target; });
}

void TweenManager::apply(Tween& t, Transform& target, float p) {
    switch (t.kind) {
    case Kind::JumpLocal: {
        Vec3 pos = t.from + (t.to - t.from) * p;
        // Each half wave of the sine is one hop. With 2 jumps and power 3, y gains 3 at p 0.25 and
        // 0.75 and nothing at 0.5.
        pos.y += t.power * std::abs(std::sin(std::numbers::pi_v<float> * static_cast<float>(t.jumps) * p));
        target.local_position = pos;
        break;
    }
    case Kind::RotateWorld: target.set_rotation(slerp_shortest(t.rot_from, t.rot_to, p)); break;
    }
}

void TweenManager::finish(Tween& t, Transform& target) {
    // The end values themselves, not the curve evaluated at 1 (which rounds).
    switch (t.kind) {
    case Kind::JumpLocal: target.local_position = t.to; break;
    case Kind::RotateWorld: target.set_rotation(t.rot_to); break;
    }
}

// Compacts the list in place while walking it: survivors slide down to index keep, and skipped
// ones are overwritten or cut off by the resize. From A, B, C with A finished, B moves to 0, C to
// 1 and the size becomes 2. Start order survives, which matters when two tweens write the same
// transform.
void TweenManager::advance(const Time& time) {
    const double now = time.time;
    std::size_t keep = 0;
    for (std::size_t i = 0; i < tweens_.size(); ++i) {
        Tween& t = tweens_[i];
        Transform* target = t.target.get();
        if (!target) continue;
        if (now + kTimeEpsilon >= t.end) {
            finish(t, *target);
            continue;
        }
        // Subtracts in double before narrowing, so short steps are not lost once the clock has
        // grown large.
        float p = static_cast<float>((now - t.start) / static_cast<double>(t.duration));
        apply(t, *target, std::clamp(p, 0.0f, 1.0f));
        if (keep != i) tweens_[keep] = std::move(t);
        ++keep;
    }
    tweens_.resize(keep);
}

} // namespace engine
