// The engine's frame loop and object lifecycle.
#include "engine/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/focus.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/audio.h"
#include "engine/tween.h"

namespace engine {
namespace {
// Set early in the constructor and cleared at the very end of the destructor, so Engine::current()
// still answers from on_disable and on_destroy callbacks during shutdown.
Engine* g_current = nullptr;

// Parents come before their children. Callers gather the whole list before running any callback,
// so a callback that changes the hierarchy cannot upset the walk.
void collect_subtree(GameObject& root, std::vector<GameObject*>& out) {
    out.push_back(&root);
    for (auto* c : root.transform().children()) collect_subtree(c->game_object(), out);
}
} // namespace

Engine::Engine(Platform& platform, BuildTable table, std::unique_ptr<PrefBackend> prefs_backend)
    : platform_(platform), scenes_(std::move(table)) {
    if (g_current) {
        std::fprintf(stderr, "fatal: a second engine was created while one exists\n");
        std::abort();
    }
    // Published before the services below are made, so code run by their constructors can already
    // reach Engine::current().
    g_current = this;
    prefs_ = std::make_unique<PrefStore>(std::move(prefs_backend));
    // ---- effects services ----
    // Step 6 runs them in this order: tweens, animators (which may override tweened tracks), particles,
    // then the audio clock.
    tweens_ = std::make_unique<TweenManager>(time_);
    audio_ = std::make_unique<AudioMixer>();
    animators_ = make_animator_system();
    particles_ = make_particle_manager();
    add_system(tweens_.get());
    add_system(animators_.get());
    add_system(particles_.get());
    add_system(audio_.get());
    // ---- end effects services ----
    accessibility_ = make_accessibility();
    // Added after the four effects services, so it advances once they are done for the frame.
    add_system(accessibility_.get());
}

Engine::~Engine() {
    // Order matters from here on: routines stop before their owners are torn down, and tweens,
    // audio and preferences outlive the component callbacks. Preferences are flushed late so that
    // values set in on_destroy are still written.
    routines_.stop_all();
    for (Scene* s : scenes_.loaded_scenes())
        for (auto& o : s->objects())
            if (!o->transform().parent()) release_subtree(*o);
    scenes_ = SceneManager(BuildTable{});
    tweens_.reset();
    audio_.reset();
    if (prefs_) prefs_->flush_if_dirty();
    g_current = nullptr;
}

Engine& Engine::current() {
    if (!g_current) {
        std::fprintf(stderr, "fatal: no engine exists\n");
        std::abort();
    }
    return *g_current;
}

// For code that may run before or after the engine's life, where current() would abort.
bool Engine::exists() { return g_current != nullptr; }

PrefStore& prefs() { return Engine::current().prefs(); }

void Engine::step() {
    // 1. input
    events_.clear();
    platform_.poll_events(events_);
    input_.begin_frame(events_);
    // 2. time
    double now = platform_.now();
    // last_now_ starts at -1, so the first frame advances by 0 whatever the clock reads: readings
    // of 12.0 and then 12.016 give 0 and then 0.016.
    double raw = last_now_ < 0.0 ? 0.0 : now - last_now_;
    last_now_ = now;
    time_.advance(raw);
    {
        // The queue is swapped out under the lock and run outside it. Work that calls post()
        // therefore does not deadlock, and what it posts waits for the next frame.
        std::vector<std::function<void()>> work;
        {
            std::lock_guard lock(posted_mutex_);
            work.swap(posted_);
        }
        for (auto& w : work) w();
    }
    // 3. scene switch
    scenes_.advance_loads();
    // 4. start pass
    run_start_pass();
    // 5. update
    const std::size_t n = components_.size();
    // The count was taken before the loop, so components registered by an update() get their first
    // one next frame. Entries can be null, since a component that unregisters leaves a hole until
    // end_of_frame() compacts the list.
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && c->started_ && c->enabled_ && c->game_object_->active_in_hierarchy() && !c->pending_destroy())
            c->update();
    }
    // 6. frame systems
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->advance(time_);
    // 7. routines
    routines_.resume_ready();
    // 8. render
    if (render_) render_();
    // 9. end of frame
    end_of_frame();
}

void Engine::run_start_pass() {
    while (!start_queue_.empty()) {
        std::vector<Ref<Component>> batch;
        // start() may queue more components; they land in the emptied queue and the outer loop
        // takes them as the next batch.
        batch.swap(start_queue_);
        for (auto& r : batch) {
            Component* c = r.get();
            if (!c) continue;
            // Cleared before the checks, so a component passed over here because it is disabled or
            // inactive can be queued again when it is next enabled.
            c->start_queued_ = false;
            if (c->started_ || !c->woken_ || !c->enabled_ || !c->game_object_->active_in_hierarchy()) continue;
            c->started_ = true;
            c->start();
        }
    }
}

void Engine::queue_start(Component& c) {
    if (c.started_ || c.start_queued_) return;
    c.start_queued_ = true;
    // Held as a Ref, so a component freed before the start pass reads as null there and is
    // skipped.
    start_queue_.emplace_back(c);
}

void Engine::register_component(Component& c) { components_.add(c); }

void Engine::unregister_component(Component& c) { components_.remove(c); }

void Engine::wake_subtree(GameObject& root) {
    std::vector<GameObject*> objs;
    objs.reserve(64);
    collect_subtree(root, objs);
    for (GameObject* o : objs) {
        // Earlier wakes may have switched this one off again.
        if (!o->active_in_hierarchy() || o->pending_destroy()) continue;
        // By index, because awake() or on_enable() may add components and grow the vector. Each
        // component gets awake() and then on_enable() before the next one's awake().
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (!c->woken_) {
                c->woken_ = true;
                c->awake();
                // awake() switched its own object off: the remaining components stay unwoken until
                // a later wake_subtree().
                if (!o->active_in_hierarchy()) break;
            }
            if (c->enabled_ && !c->enabled_called_) {
                // This flag pairs the callbacks: on_disable() runs only after a matching
                // on_enable().
                c->enabled_called_ = true;
                c->on_enable();
                queue_start(*c);
            }
        }
    }
}

void Engine::disable_subtree(GameObject& root) {
    std::vector<GameObject*> objs;
    collect_subtree(root, objs);
    for (GameObject* o : objs) {
        // The caller must change the active state first, as objects that still count as active are
        // left alone.
        if (o->active_in_hierarchy()) continue;
        for (auto& c : o->components_) {
            if (c->enabled_called_) {
                c->enabled_called_ = false;
                c->on_disable();
            }
            routines_.stop_owned_by(c.get(), true);
        }
    }
}

void Engine::release_subtree(GameObject& root) {
    std::vector<GameObject*> objs;
    collect_subtree(root, objs);
    for (GameObject* o : objs) {
        // Marks descendants too, which is how the sweep in end_of_frame() finds them.
        o->pending_destroy_ = true;
        for (auto& c : o->components_) teardown(*c);
    }
}

void Engine::teardown(Component& c) {
    if (c.enabled_called_) {
        c.enabled_called_ = false;
        c.on_disable();
    }
    // A component that never woke gets no on_destroy(). Routines are stopped after the callbacks,
    // so one started by a callback is stopped as well.
    if (c.woken_) c.on_destroy();
    routines_.stop_owned_by(&c, false);
    unregister_component(c);
}

void Engine::destroy(GameObject& object) {
    // A repeated request for the same object is ignored.
    if (object.pending_destroy_) return;
    object.pending_destroy_ = true;
    destroy_objects_.emplace_back(object);
}

void Engine::destroy(Component& component) {
    if (component.pending_destroy_) return;
    component.pending_destroy_ = true;
    destroy_components_.emplace_back(component);
}

void Engine::end_of_frame() {
    if (!destroy_components_.empty()) {
        // Moved out because callbacks may call destroy(): a component queued during this loop
        // waits for the next frame, while an object queued here is still handled below.
        auto list = std::move(destroy_components_);
        destroy_components_.clear();
        for (auto& r : list) {
            Component* c = r.get();
            if (!c) continue;
            teardown(*c);
            auto& comps = c->game_object_->components_;
            comps.erase(std::remove_if(comps.begin(), comps.end(), [c](auto& p) { return p.get() == c; }),
                        comps.end());
        }
    }
    if (!destroy_objects_.empty()) {
        auto list = std::move(destroy_objects_);
        destroy_objects_.clear();
        // Group by scene so each scene's list is swept once.
        std::vector<Scene*> touched;
        for (auto& r : list) {
            GameObject* o = r.get();
            if (!o) continue;
            release_subtree(*o);
            Transform& t = o->transform();
            // Only the subtree's root needs unlinking, since its descendants go with it; otherwise
            // a surviving parent would keep a pointer to freed memory.
            if (Transform* p = t.parent()) {
                auto& c = p->children_;
                c.erase(std::find(c.begin(), c.end(), &t));
                t.parent_ = nullptr;
            }
            if (std::find(touched.begin(), touched.end(), &o->scene()) == touched.end())
                touched.push_back(&o->scene());
        }
        for (Scene* s : touched) {
            auto& objs = s->objects_;
            objs.erase(std::remove_if(objs.begin(), objs.end(), [](auto& p) { return p->pending_destroy_; }),
                       objs.end());
        }
    }
    // Closing the holes moves every later component, so only once they are many.
    if (components_.holes() > 64 && components_.holes() * 4 > components_.size()) components_.compact();
    // Unscaled time, so a game paused with a time scale of 0 still gets its preferences written.
    if (prefs_) prefs_->flush_when_due(time_.unscaled_time);
}

// The list holds plain pointers and owns nothing, so a system must be removed before it is freed.
void Engine::remove_system(FrameSystem* system) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

void Engine::post(std::function<void()> work) {
    std::lock_guard lock(posted_mutex_);
    posted_.push_back(std::move(work));
}

void Engine::flush_prefs() {
    if (prefs_) prefs_->flush_if_dirty();
}

// Objects already passed to destroy() are not filtered out here.
std::vector<GameObject*> Engine::find_with_tag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (Scene* s : scenes_.loaded_scenes())
        for (auto& o : s->objects())
            if (o->tag == tag && o->active_in_hierarchy()) out.push_back(o.get());
    return out;
}

// The first active match wins; an inactive object of the same name does not end the search.
GameObject* Engine::find(std::string_view name) const {
    for (Scene* s : scenes_.loaded_scenes())
        for (auto& o : s->objects())
            if (o->name == name && o->active_in_hierarchy()) return o.get();
    return nullptr;
}

} // namespace engine
