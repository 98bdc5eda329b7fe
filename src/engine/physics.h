// Box colliders and ray casts against the enabled colliders of active objects.
#pragma once

#include <optional>
#include <vector>

#include "engine/game_object.h"

namespace engine {

class BoxCollider : public ComponentT<BoxCollider> {
public:
    Vec3 center{0.0f};
    Vec3 size{1.0f};

    void on_enable() override;
    void on_disable() override;
    ~BoxCollider() override;

    // Distance along the ray to this box, if it is hit within max_distance.
    std::optional<float> intersect(const Ray& ray, float max_distance) const;

private:
    bool registered_ = false;
};

struct RaycastHit {
    Ref<BoxCollider> collider;
    Ref<Transform> transform;
    Vec3 point{0.0f};
    float distance = 0.0f;
};

class Physics {
public:
    // Nearest hit first; only enabled colliders of active objects take part.
    std::optional<RaycastHit> raycast(const Ray& ray, float max_distance) const;
    void add(BoxCollider* c);
    void remove(BoxCollider* c);
    std::size_t collider_count() const { return colliders_.size(); }

private:
    std::vector<BoxCollider*> colliders_;
};

} // namespace engine
