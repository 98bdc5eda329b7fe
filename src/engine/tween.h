// Tweens: fire-and-forget transform animations, advanced once per frame in scaled time (frame step 6).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/engine.h"

namespace engine {

// Names one started tween; 0 is never handed out.
using TweenId = std::uint64_t;

// Every tween counts from the scaled clock of the frame it was started in and finishes in the first
// frame where now + kTimeEpsilon >= start + duration: the same test a routine's wait uses, so a
// routine that waits a tween's duration after starting it finds the tween done and its value exact.
// Easing is linear. A tween whose transform is gone stops silently; one on an inactive object runs on.
// Tweens on the same transform apply in the order they were started.
class TweenManager final : public FrameSystem {
public:
    explicit TweenManager(const Time& clock) : clock_(&clock) {}

    // Moves the local position in a straight line from where it is now to `end_local`, hopping
    // `jumps` arcs (fewer than 1 counts as 1) that rise `jump_power` along local y at their top.
    TweenId jump_local(Transform& target, Vec3 end_local, float jump_power, int jumps, float duration);
    // Turns the world rotation from what it is now to quat_from_euler(end_euler_degrees) by the
    // shortest path; at the end the world rotation is that target.
    TweenId rotate_world(Transform& target, Vec3 end_euler_degrees, float duration);

    // Running tweens (finished and orphaned ones are gone after the frame step that saw them end).
    std::size_t running() const { return tweens_.size(); }
    std::size_t running_on(const Transform& target) const;
    bool is_running(TweenId id) const;

    // Stop where they are, without jumping to their end values.
    void kill(TweenId id);
    void kill(const Transform& target);
    void kill_all() { tweens_.clear(); }

    void advance(const Time& time) override;

private:
    enum class Kind : std::uint8_t { JumpLocal, RotateWorld };
    struct Tween {
        TweenId id = 0;
        Kind kind = Kind::JumpLocal;
        Ref<Transform> target;
        double start = 0.0;
        double end = 0.0; // start + duration, in the clock's own precision
        float duration = 0.0f;
        Vec3 from{0.0f}; // JumpLocal
        Vec3 to{0.0f};
        float power = 0.0f;
        int jumps = 1;
        Quat rot_from = quat_identity(); // RotateWorld
        Quat rot_to = quat_identity();
    };
    TweenId begin(Tween& t, Transform& target, float duration);
    static void apply(Tween& t, Transform& target, float progress);
    static void finish(Tween& t, Transform& target);

    const Time* clock_;
    std::vector<Tween> tweens_;
    TweenId next_id_ = 1;
};

// Shortest-path spherical interpolation between unit quaternions (t in [0, 1]).
Quat slerp_shortest(Quat from, Quat to, float t);

} // namespace engine
