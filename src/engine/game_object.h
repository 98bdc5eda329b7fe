// Scene objects: GameObject, its Transform and its Components, and cloning from templates.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/routine.h"

namespace engine {

class GameObject;
class Transform;
class Scene;

// Old object -> its copy, for remapping references inside a cloned hierarchy.
// A flat list: filled once per clone, searched only by components that hold references.
class CloneMap {
public:
    void add(const Object& from, Object& to) { map_.emplace_back(from.slot(), &to); }
    void reserve(std::size_t n) { map_.reserve(n); }
    template <class T>
    Ref<T> remap(const Ref<T>& ref) const {
        T* p = ref.get();
        if (!p) return ref;
        for (auto& [slot, to] : map_)
            if (slot == p->slot()) return Ref<T>(dynamic_cast<T*>(to));
        return ref;
    }

private:
    std::vector<std::pair<std::uint32_t, Object*>> map_;
};

class Component : public Object {
public:
    Component() = default;
    Component(const Component& other) : Object(other), enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;
    ~Component() override;

    // Lifecycle, called by the engine.
    virtual void awake() {}
    virtual void on_enable() {}
    virtual void on_disable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void on_destroy() {}

    // Components that can be copied from a template return a copy; the default cannot be copied.
    virtual std::unique_ptr<Component> clone() const { return nullptr; }
    virtual void remap_refs(const CloneMap&) {}

    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    bool is_active_and_enabled() const;
    bool started() const { return started_; }

    GameObject& game_object() const { return *game_object_; }
    Transform& transform() const;

    std::shared_ptr<RoutineStatus> start_routine(Routine routine);
    void stop_all_routines();

    // Calls `method` on this component after `delay` seconds of scaled time.
    template <class C>
    void invoke(void (C::*method)(), double delay) {
        start_invocation(invocation(Ref<C>(static_cast<C*>(this)), method, delay));
    }

private:
    friend class GameObject;
    friend class Engine;
    friend class Scene;
    template <class C>
    static Routine invocation(Ref<C> self, void (C::*method)(), double delay) {
        co_await wait_seconds(delay);
        if (self) (self.get()->*method)();
    }
    void start_invocation(Routine routine);

    GameObject* game_object_ = nullptr;
    bool enabled_ = true;
    bool woken_ = false;
    bool started_ = false;
    bool start_queued_ = false;
    bool enabled_called_ = false; // on_enable delivered and not yet matched by on_disable
    std::int32_t registry_index_ = -1;
};

// Gives a component class its copy for cloning.
template <class Derived, class Base = Component>
class ComponentT : public Base {
public:
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

class Transform final : public Component {
public:
    Vec3 local_position{0.0f};
    Quat local_rotation = quat_identity();
    Vec3 local_scale{1.0f};

    Transform* parent() const { return parent_; }
    // keep_world: the world pose stays as it is (the local values change to match).
    void set_parent(Transform* parent, bool keep_world = true);
    int child_count() const { return static_cast<int>(children_.size()); }
    Transform* child(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    int sibling_index() const;
    void set_sibling_index(int index);

    Mat4 local_matrix() const;
    Mat4 world_matrix() const;
    Vec3 position() const;
    void set_position(Vec3 world);
    Quat rotation() const;
    void set_rotation(Quat world);
    Vec3 euler_angles() const { return euler_from_quat(rotation()); }
    void set_euler_angles(Vec3 degrees) { set_rotation(quat_from_euler(degrees)); }
    Vec3 local_euler_angles() const { return euler_from_quat(local_rotation); }
    void set_local_euler_angles(Vec3 degrees) { local_rotation = quat_from_euler(degrees); }
    Vec3 lossy_scale() const;

    Vec3 transform_point(Vec3 local) const;
    Vec3 inverse_transform_point(Vec3 world) const;
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }

private:
    friend class GameObject;
    friend class Engine;
    friend class Scene;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

// What the renderer draws for an object; headless ignores it.
struct Visual {
    int mesh = 0;          // 0: nothing
    Vec4 colour{1.0f};
    // Circles (x, z, radius) in this object's own x-z plane that together cover its mesh. While this
    // object is inactive and a sibling's visual shows, the sibling is drawn with these circles taken
    // out: a part eaten from a whole leaves a rounded mark on the parts that are left.
    std::vector<Vec3> bite{};
};

class GameObject final : public Object {
public:
    GameObject(Scene& scene, std::string name);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    Visual visual;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene& scene() const { return *scene_; }

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    void set_active(bool active);
    void set_parent(GameObject* parent, bool keep_world = true) {
        transform_.set_parent(parent ? &parent->transform() : nullptr, keep_world);
    }

    template <class T, class... Args>
    T& add_component(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        attach(std::move(owned));
        return ref;
    }
    template <class T>
    T* get_component() const {
        for (auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get())) return p;
        return nullptr;
    }
    template <class T>
    void get_components_in_children(std::vector<T*>& out, bool include_inactive = false) const {
        if (!include_inactive && !active_in_hierarchy_) return;
        for (auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
        for (auto* child : transform_.children_)
            child->game_object().get_components_in_children(out, include_inactive);
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    GameObject* child(int index) const;
    GameObject* find_child(std::string_view child_name) const;

private:
    friend class Transform;
    friend class Engine;
    friend class Scene;
    friend class SceneManager;
    void attach(std::unique_ptr<Component> component);
    void refresh_activity(bool parent_active);
    void move_to_scene(Scene& scene);

    Scene* scene_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    bool active_self_ = true;
    bool active_in_hierarchy_ = true;
};

} // namespace engine
