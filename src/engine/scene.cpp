// Scene object ownership, cloning from templates, the build table and scene switching.
#include "engine/scene.h"

#include "engine/engine.h"
#include "engine/log.h"

namespace engine {

// Builds the object trees that scenes own and swaps one active scene for another. A scene keeps
// its objects in a flat list of owning pointers, while the hierarchy is a separate set of plain
// pointers between transforms, so adding a child updates both. Copying takes three passes: clone
// the subtree, remap references through the map filled on the way, then wake. A switch releases
// the old scene, runs the builder with loading_ set and only then wakes the new roots; the
// persistent scene is not released.
Scene::~Scene() = default;

GameObject& Scene::create(std::string object_name, GameObject* parent) {
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(object_name)));
    GameObject& obj = *objects_.back();
    if (parent) {
        if (&parent->scene() != this) {
            // Children live in their parent's scene.
            parent->scene().objects_.push_back(std::move(objects_.back()));
            // The move left a null pointer at the back; drop it, since loops over objects_
            // dereference each entry. obj stays valid because only the owning pointer moved, not
            // the object.
            objects_.pop_back();
            obj.scene_ = &parent->scene();
        }
        obj.transform_.parent_ = &parent->transform();
        parent->transform().children_.push_back(&obj.transform_);
        obj.refresh_activity(parent->active_in_hierarchy());
    }
    return obj;
}

GameObject& Scene::clone_into(const GameObject& original, GameObject* parent, CloneMap& map,
                              std::vector<GameObject*>& created) {
    Scene& home = parent ? parent->scene() : *this;
    home.objects_.push_back(std::make_unique<GameObject>(home, original.name));
    GameObject& copy = *home.objects_.back();
    copy.tag = original.tag;
    copy.visual = original.visual;
    copy.active_self_ = original.active_self_;
    const Transform& ot = original.transform();
    copy.transform_.local_position = ot.local_position;
    copy.transform_.local_rotation = ot.local_rotation;
    copy.transform_.local_scale = ot.local_scale;
    if (parent) {
        copy.transform_.parent_ = &parent->transform();
        parent->transform().children_.push_back(&copy.transform_);
    }
    // The parent's flag is already final here, as a parent is copied before its children: an
    // active_self_ child under an inactive parent gets false.
    copy.active_in_hierarchy_ = copy.active_self_ && (!parent || parent->active_in_hierarchy());
    map.add(original, copy);
    map.add(original.transform(), copy.transform_);
    created.push_back(&copy);
    copy.components_.reserve(original.components_.size());
    for (auto& c : original.components_) {
        auto cc = c->clone();
        if (!cc) {
            Log::error("instantiate: a component of '" + original.name + "' cannot be copied");
            continue;
        }
        map.add(*c, *cc);
        cc->game_object_ = &copy;
        copy.components_.push_back(std::move(cc));
        // cc is empty after the move, so the component is taken from its new place in the list.
        Engine::current().register_component(*copy.components_.back());
    }
    // Only reserves: each recursive call appends its own transform to this list, which keeps the
    // children in the original's order.
    copy.transform_.children_.reserve(ot.children_.size());
    for (auto* child : ot.children_) clone_into(child->game_object(), &copy, map, created);
    return copy;
}

namespace {
std::size_t subtree_size(const GameObject& o) {
    std::size_t n = 1;
    for (auto* c : o.transform().children()) n += subtree_size(c->game_object());
    return n;
}
} // namespace

GameObject& Scene::instantiate(const GameObject& original, GameObject* parent) {
    const std::size_t n = subtree_size(original);
    CloneMap map;
    map.reserve(2 * n);
    std::vector<GameObject*> created;
    created.reserve(n);
    GameObject& copy = clone_into(original, parent, map, created);
    // Has to wait until the whole subtree is cloned: a component may refer to an object or
    // component copied after it, which the map would not hold yet.
    for (GameObject* o : created)
        for (auto& c : o->components_) c->remap_refs(map);
    // Comes last so that woken components see remapped references. While a builder runs nothing is
    // woken here; switch_to wakes the roots once it returns.
    if (copy.active_in_hierarchy() && !copy.scene().loading()) Engine::current().wake_subtree(copy);
    return copy;
}

void BuildTable::add(int index, std::string scene_name, SceneBuilder builder) {
    entries_[index] = Entry{std::move(scene_name), std::move(builder)};
}

std::vector<int> BuildTable::indices() const {
    std::vector<int> out;
    for (auto& [i, e] : entries_) out.push_back(i);
    return out;
}

Scene& SceneManager::persistent_scene() {
    if (!persistent_) persistent_ = std::make_unique<Scene>("Persistent", -1);
    return *persistent_;
}

std::vector<Scene*> SceneManager::loaded_scenes() const {
    std::vector<Scene*> out;
    if (active_) out.push_back(active_.get());
    if (persistent_) out.push_back(persistent_.get());
    return out;
}

bool SceneManager::load_now(int index) {
    if (!table_.has(index)) {
        Log::error("scene load refused: build index " + std::to_string(index) + " names no scene");
        return false;
    }
    switch_to(index);
    return true;
}

std::shared_ptr<SceneLoad> SceneManager::load_async(int index) {
    if (!table_.has(index)) {
        Log::error("scene load refused: build index " + std::to_string(index) + " names no scene");
        return nullptr;
    }
    auto load = std::make_shared<SceneLoad>();
    load->index_ = index;
    pending_.push_back(load);
    return load;
}

// A load switches on the call after its progress reaches 0.9. With load_frames_ at 2, the calls
// give 0.45, then 0.9, and the third one switches.
void SceneManager::advance_loads() {
    std::shared_ptr<SceneLoad> finished;
    for (auto it = pending_.begin(); it != pending_.end();) {
        auto& l = **it;
        if (l.progress_ >= 0.9f) {
            finished = *it;
            it = pending_.erase(it);
            continue;
        }
        l.progress_ = std::min(0.9f, l.progress_ + 0.9f / static_cast<float>(load_frames_));
        ++it;
    }
    // Switching waits until the loop is over because a builder or woken object may call
    // load_async, which appends to pending_ and would invalidate the iterator.
    if (finished) {
        switch_to(finished->index_);
        finished->progress_ = 1.0f;
        finished->done_ = true;
    }
}

void SceneManager::switch_to(int index) {
    Engine& engine = Engine::current();
    if (active_) {
        for (auto& o : active_->objects_)
            if (!o->transform().parent()) engine.release_subtree(*o);
        active_.reset();
    }
    active_ = std::make_unique<Scene>(table_.name(index), index);
    active_->loading_ = true;
    table_.builder(index)(*active_);
    active_->loading_ = false;
    // Waking may move objects to the persistent scene or create new ones: walk a snapshot of the roots.
    std::vector<Ref<GameObject>> roots;
    for (auto& o : active_->objects_)
        if (!o->transform().parent()) roots.emplace_back(o.get());
    // An earlier root's waking may have destroyed or deactivated this one, so both are checked at
    // its turn.
    for (auto& r : roots)
        if (GameObject* o = r.get(); o && o->active_in_hierarchy()) engine.wake_subtree(*o);
}

void SceneManager::keep_across_loads(GameObject& object) {
    // Children live in their parent's scene, so moving a child alone would split a tree over two
    // scenes.
    if (object.transform().parent()) {
        Log::warning("only root objects can be kept across scene loads: " + object.name);
        return;
    }
    object.move_to_scene(persistent_scene());
}

} // namespace engine
