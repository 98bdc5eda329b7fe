// GameObject activity and components; Transform hierarchy and poses.
#include "engine/game_object.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace engine {

// ---- Component ----

Component::~Component() {
    // A component that never joined the registry, or that is destroyed after the engine has gone,
    // skips this; Engine::current() is reached only while an engine exists.
    if (registry_index_ >= 0 && Engine::exists()) Engine::current().unregister_component(*this);
}

Transform& Component::transform() const { return game_object_->transform(); }

bool Component::is_active_and_enabled() const {
    return enabled_ && game_object_ && game_object_->active_in_hierarchy() && woken_;
}

// The flag changes at once, but callbacks run only for a woken component on an active object;
// otherwise the new value is just remembered.
void Component::set_enabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (!game_object_ || !woken_ || !game_object_->active_in_hierarchy()) return;
    if (enabled && !enabled_called_) {
        // Set before the callback, so an on_enable that disables its own component still gets the
        // matching on_disable.
        enabled_called_ = true;
        on_enable();
        if (!started_) Engine::current().queue_start(*this);
    } else if (!enabled && enabled_called_) {
        enabled_called_ = false;
        on_disable();
    }
}

std::shared_ptr<RoutineStatus> Component::start_routine(Routine routine) {
    if (!game_object_ || !game_object_->active_in_hierarchy()) {
        Log::warning("routine not started: its object is inactive");
        // Callers get a status already marked cancelled, not null, so they can query it without a
        // check.
        auto status = std::make_shared<RoutineStatus>();
        status->cancelled = true;
        return status;
    }
    return Engine::current().routines().start(*this, std::move(routine));
}

// Backs invoke(): unlike start_routine it doesn't require an active object, and it asks that the
// routine not stop when the object goes inactive.
void Component::start_invocation(Routine routine) {
    Engine::current().routines().start(*this, std::move(routine), /*stops_when_inactive=*/false);
}

void Component::stop_all_routines() { Engine::current().routines().stop_owned_by(this, false); }

// ---- Transform ----

Transform* Transform::child(int index) const {
    if (index < 0 || index >= child_count()) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

int Transform::sibling_index() const {
    if (!parent_) return 0;
    auto& c = parent_->children_;
    // Linear search in the parent's list; a root has no list and reports 0.
    return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
}

void Transform::set_sibling_index(int index) {
    if (!parent_) return;
    auto& c = parent_->children_;
    c.erase(std::find(c.begin(), c.end(), this));
    // Clamped after the erase, so the size excludes this child: among 4 siblings, index 9 becomes
    // 3, the last place.
    index = std::clamp(index, 0, static_cast<int>(c.size()));
    c.insert(c.begin() + index, this);
}

// Translation * rotation * scale: a point is scaled first, then rotated, then moved.
Mat4 Transform::local_matrix() const {
    Mat4 m = glm::translate(Mat4(1.0f), local_position);
    m *= glm::mat4_cast(local_rotation);
    return glm::scale(m, local_scale);
}

Mat4 Transform::world_matrix() const {
    Mat4 m = local_matrix();
    // Each ancestor multiplies from the left, giving root * ... * parent * local. Nothing is
    // cached, so the cost grows with depth.
    for (const Transform* p = parent_; p; p = p->parent_) m = p->local_matrix() * m;
    return m;
}

Vec3 Transform::position() const {
    if (!parent_) return local_position;
    // An object's own rotation and scale don't move its origin, so the parent's matrix is enough.
    return Vec3(parent_->world_matrix() * Vec4(local_position, 1.0f));
}

void Transform::set_position(Vec3 world) {
    if (!parent_) {
        local_position = world;
        return;
    }
    // Needs an invertible parent matrix, so no ancestor may have a zero scale on an axis.
    local_position = Vec3(glm::inverse(parent_->world_matrix()) * Vec4(world, 1.0f));
}

Quat Transform::rotation() const {
    Quat q = local_rotation;
    for (const Transform* p = parent_; p; p = p->parent_) q = p->local_rotation * q;
    return q;
}

void Transform::set_rotation(Quat world) {
    // World is parent * local, hence local is inverse(parent) * world; normalizing keeps rounding
    // errors from building up.
    local_rotation = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : glm::normalize(world);
}

// Multiplies axis by axis and ignores rotation, so it is exact only without skewed axes: under a
// parent scaled (2,1,1), a child turned 90 degrees about z still reports (2,1,1), though its y
// axis is the stretched one.
Vec3 Transform::lossy_scale() const {
    Vec3 s = local_scale;
    for (const Transform* p = parent_; p; p = p->parent_) s *= p->local_scale;
    return s;
}

Vec3 Transform::transform_point(Vec3 local) const { return Vec3(world_matrix() * Vec4(local, 1.0f)); }

Vec3 Transform::inverse_transform_point(Vec3 world) const {
    return Vec3(glm::inverse(world_matrix()) * Vec4(world, 1.0f));
}

void Transform::set_parent(Transform* parent, bool keep_world) {
    if (parent == parent_) return;
    // Starts at the new parent itself, so parenting to itself is refused too, before anything has
    // changed.
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this) {
            Log::error("set_parent: an object cannot become a child of its own subtree");
            return;
        }
    GameObject& self = game_object();
    // The world pose and activity must be read while the old parent is still linked.
    Vec3 world_pos = position();
    Quat world_rot = rotation();
    Vec3 world_scale = lossy_scale();
    bool was_active = self.active_in_hierarchy();

    if (parent_) {
        auto& c = parent_->children_;
        c.erase(std::find(c.begin(), c.end(), this));
    }
    parent_ = parent;
    if (parent_) {
        parent_->children_.push_back(this);
        if (&parent_->game_object().scene() != &self.scene()) self.move_to_scene(parent_->game_object().scene());
    }
    if (keep_world) {
        set_position(world_pos);
        set_rotation(world_rot);
        Vec3 ps = parent_ ? parent_->lossy_scale() : Vec3(1.0f);
        // World scale 6 under a parent scale of 2 gives local 3; a zero parent axis gives 0
        // instead of dividing by zero.
        local_scale = Vec3(ps.x != 0 ? world_scale.x / ps.x : 0, ps.y != 0 ? world_scale.y / ps.y : 0,
                           ps.z != 0 ? world_scale.z / ps.z : 0);
    }
    bool parent_active = parent_ ? parent_->game_object().active_in_hierarchy() : true;
    // Flags for the whole subtree are settled before the engine is told to disable or wake it.
    // Moving between two active parents does neither.
    self.refresh_activity(parent_active);
    if (was_active && !self.active_in_hierarchy()) Engine::current().disable_subtree(self);
    else if (!was_active && self.active_in_hierarchy() && !self.scene().loading())
        Engine::current().wake_subtree(self);
}

// ---- GameObject ----

GameObject::GameObject(Scene& scene, std::string object_name) : name(std::move(object_name)), scene_(&scene) {
    // The transform is a direct member, not an entry in components_, so attach() never sets its
    // owner.
    transform_.game_object_ = this;
}

GameObject::~GameObject() = default;



void GameObject::attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    // Owner and list entry come before registering and waking, so lifecycle callbacks can already
    // use game_object() and find the component.
    c.game_object_ = this;
    components_.push_back(std::move(component));
    Engine::current().register_component(c);
    if (active_in_hierarchy_ && !scene_->loading()) Engine::current().wake_subtree(*this);
}

// Updates flags only and calls no callbacks. A child's own active_self_ is untouched, so a child
// switched off stays off when its parent comes back.
void GameObject::refresh_activity(bool parent_active) {
    active_in_hierarchy_ = parent_active && active_self_;
    for (auto* child : transform_.children_) child->game_object().refresh_activity(active_in_hierarchy_);
}

void GameObject::set_active(bool active) {
    if (active == active_self_) return;
    bool was = active_in_hierarchy_;
    active_self_ = active;
    Transform* p = transform_.parent_;
    refresh_activity(p ? p->game_object().active_in_hierarchy() : true);
    // Under an inactive parent the effective state stays false, so neither branch runs.
    if (was && !active_in_hierarchy_) Engine::current().disable_subtree(*this);
    else if (!was && active_in_hierarchy_ && !scene_->loading()) Engine::current().wake_subtree(*this);
}

GameObject* GameObject::child(int index) const {
    Transform* t = transform_.child(index);
    return t ? &t->game_object() : nullptr;
}

GameObject* GameObject::find_child(std::string_view child_name) const {
    // Direct children only; with duplicate names the first in sibling order wins.
    for (auto* c : transform_.children_)
        if (c->game_object().name == child_name) return &c->game_object();
    return nullptr;
}

void GameObject::move_to_scene(Scene& target) {
    if (&target == scene_) return;
    auto& from = scene_->objects_;
    auto it = std::find_if(from.begin(), from.end(), [this](auto& p) { return p.get() == this; });
    if (it != from.end()) {
        // Ownership passes to the target first; the erase then removes just the emptied pointer.
        target.objects_.push_back(std::move(*it));
        from.erase(it);
    }
    scene_ = &target;
    // Every object has its own entry in the scene's list, so descendants must be moved one by one.
    for (auto* c : transform_.children_) c->game_object().move_to_scene(target);
}

} // namespace engine
