// Ray casts against oriented boxes.
#include "engine/physics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/engine.h"

namespace engine {

// Finds where rays meet oriented boxes by taking each ray into the box's local space. Colliders
// list themselves with the engine's Physics when enabled and leave when disabled or destroyed;
// registered_ keeps each listed at most once. Physics holds bare pointers, so a collider must
// leave before its memory goes.
void BoxCollider::on_enable() {
    if (!registered_) {
        Engine::current().physics().add(this);
        registered_ = true;
    }
}

void BoxCollider::on_disable() {
    if (registered_) {
        Engine::current().physics().remove(this);
        registered_ = false;
    }
}

BoxCollider::~BoxCollider() {
    if (registered_ && Engine::exists()) Engine::current().physics().remove(this);
}

std::optional<float> BoxCollider::intersect(const Ray& ray, float max_distance) const {
    Mat4 inv = glm::inverse(transform().world_matrix());
    Vec3 o = Vec3(inv * Vec4(ray.origin, 1.0f));
    Vec3 d = Vec3(inv * Vec4(ray.direction, 0.0f)); // the ray parameter stays world distance
    Vec3 lo = center - size * 0.5f, hi = center + size * 0.5f;
    float tmin = 0.0f, tmax = max_distance;
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to this pair of faces never crosses them: it misses if it starts outside
        // them, otherwise this axis sets no limit.
        if (std::abs(d[a]) < 1e-12f) {
            if (o[a] < lo[a] || o[a] > hi[a]) return std::nullopt;
            continue;
        }
        float t1 = (lo[a] - o[a]) / d[a], t2 = (hi[a] - o[a]) / d[a];
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return std::nullopt;
    }
    // For a unit box at the origin and a ray from z = -5 along +z this is 4.5; a ray starting
    // inside gives 0.
    return tmin;
}

void Physics::add(BoxCollider* c) { colliders_.push_back(c); }

void Physics::remove(BoxCollider* c) {
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), c), colliders_.end());
}

std::optional<RaycastHit> Physics::raycast(const Ray& ray, float max_distance) const {
    std::optional<RaycastHit> best;
    for (BoxCollider* c : colliders_) {
        if (!c->enabled() || !c->game_object().active_in_hierarchy()) continue;
        auto t = c->intersect(ray, max_distance);
        // On equal distances the collider listed first wins.
        if (!t || (best && *t >= best->distance)) continue;
        best = RaycastHit{Ref<BoxCollider>(c), Ref<Transform>(&c->transform()), ray.point_at(*t), *t};
    }
    return best;
}

} // namespace engine
