// The engine: owns the services and runs one frame in the fixed order written below.
//
// Frame order (step()):
//   1. platform input events become this frame's input state
//   2. time advances (unscaled delta capped at 0.1 s; scaled = unscaled x time scale);
//      then work queued from other threads runs
//   3. a finished asynchronous scene load switches scenes (old objects destroyed, kept ones
//      stay, new objects wake)
//   4. start pass (components created during it start in the same pass)
//   5. update of every active, enabled component, in creation order
//   6. frame systems advance: tweens, animators, particles (scaled time)
//   7. routines and timed invocations whose waits are over resume
//   8. render
//   9. end of frame: deferred destructions, then the preference store flushes if a value changed
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "engine/game_object.h"
#include "engine/holey_list.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/platform.h"
#include "engine/random.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/time.h"

namespace engine {

class PrefStore;
class PrefBackend;
class TweenManager;
class AudioMixer;
class AnimatorSystem;
class ParticleManager;
class Accessibility;
class Focus;

// Something the engine advances once per frame after the update pass (step 6).
class FrameSystem {
public:
    virtual ~FrameSystem() = default;
    virtual void advance(const Time& time) = 0;
};

class Engine {
public:
    Engine(Platform& platform, BuildTable table, std::unique_ptr<PrefBackend> prefs_backend);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static bool exists();

    Platform& platform() { return platform_; }
    Time& time() { return time_; }
    Input& input() { return input_; }
    SceneManager& scenes() { return scenes_; }
    PrefStore& prefs() { return *prefs_; }
    Random& random() { return random_; }
    Physics& physics() { return physics_; }
    RoutineScheduler& routines() { return routines_; }
    glm::ivec2 screen_size() const { return platform_.screen_size(); }
    // ---- effects services (tweens, audio, animation) ----
    TweenManager& tweens() { return *tweens_; }
    AudioMixer& audio() { return *audio_; }
    AnimatorSystem& animators();  // defined in animator.cpp
    ParticleManager& particles(); // defined in particles.cpp
    Accessibility& accessibility(); // defined in accessibility.cpp
    Focus& focus();               // keyboard and pad focus; defined in focus.cpp

private:
    // Held as their FrameSystem base and made by their own files, so this file needs no more headers.
    static std::unique_ptr<FrameSystem> make_animator_system();
    static std::unique_ptr<FrameSystem> make_particle_manager();
    static std::unique_ptr<FrameSystem> make_accessibility();
    std::unique_ptr<FrameSystem> animators_;
    std::unique_ptr<FrameSystem> particles_;
    std::unique_ptr<FrameSystem> accessibility_;
    std::unique_ptr<Focus> focus_;

public:
    // ---- end effects services ----

    // One frame, in the order above.
    void step();

    // Deferred: the object stays usable until the end of the current frame.
    void destroy(GameObject& object);
    void destroy(Component& component);

    // Active objects only, in a stable order (active scene, then persistent scene; creation order).
    std::vector<GameObject*> find_with_tag(std::string_view tag) const;
    GameObject* find(std::string_view name) const; // active objects only
    template <class T>
    std::vector<T*> find_objects_of_type() const {
        std::vector<T*> out;
        for (Scene* s : scenes_.loaded_scenes())
            for (auto& o : s->objects())
                if (o->active_in_hierarchy())
                    for (auto& c : o->components())
                        if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
        return out;
    }

    void add_system(FrameSystem* system) { systems_.push_back(system); }
    void remove_system(FrameSystem* system);
    void set_render(std::function<void()> render) { render_ = std::move(render); }

    // Thread-safe: runs `work` on the main thread in step 2 of the next frame.
    void post(std::function<void()> work);

    // Called on quit, pause and focus loss.
    void flush_prefs();

    // Lifecycle plumbing used by GameObject and Scene.
    void register_component(Component& c);
    void unregister_component(Component& c);
    void wake_subtree(GameObject& root);   // wakes / enables what is active and not yet woken
    void disable_subtree(GameObject& root); // on_disable and routine stop for what went inactive
    void release_subtree(GameObject& root);  // teardown only (the owner frees the memory)
    void run_start_pass();
    void queue_start(Component& c);

private:
    void end_of_frame();
    void teardown(Component& c); // on_disable, on_destroy, its routines stopped, out of the registry

    Platform& platform_;
    Time time_;
    Input input_;
    SceneManager scenes_;
    std::unique_ptr<PrefStore> prefs_;
    Random random_;
    Physics physics_;
    RoutineScheduler routines_;
    std::unique_ptr<TweenManager> tweens_;
    std::unique_ptr<AudioMixer> audio_;
    std::vector<FrameSystem*> systems_;
    std::function<void()> render_;

    HoleyList<Component, &Component::registry_index_> components_; // creation order
    std::vector<Ref<Component>> start_queue_;
    std::vector<Ref<GameObject>> destroy_objects_;
    std::vector<Ref<Component>> destroy_components_;
    std::vector<InputEvent> events_;
    double last_now_ = -1.0;

    std::mutex posted_mutex_;
    std::vector<std::function<void()>> posted_;
};

// Shorthands for game code.
inline Time& time() { return Engine::current().time(); }
inline Input& input() { return Engine::current().input(); }
inline Random& random() { return Engine::current().random(); }
PrefStore& prefs();
inline void destroy(GameObject& o) { Engine::current().destroy(o); }
inline void destroy(Component& c) { Engine::current().destroy(c); }

} // namespace engine
