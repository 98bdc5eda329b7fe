// Scenes, the build table and asynchronous scene loading by build index.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/game_object.h"

namespace engine {

class Scene {
public:
    Scene(std::string name, int build_index) : name_(std::move(name)), build_index_(build_index) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int build_index() const { return build_index_; }
    // True while its builder runs: objects created then wake when the load completes.
    bool loading() const { return loading_; }

    GameObject& create(std::string name, GameObject* parent = nullptr);
    // Copies `original` with its children and components under `parent` (none: a root),
    // keeping the original's local pose. The copy wakes at once if it is active.
    GameObject& instantiate(const GameObject& original, GameObject* parent = nullptr);

    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

private:
    friend class Engine;
    friend class GameObject;
    friend class SceneManager;
    GameObject& clone_into(const GameObject& original, GameObject* parent, CloneMap& map,
                           std::vector<GameObject*>& created);

    std::string name_;
    int build_index_;
    bool loading_ = false;
    std::vector<std::unique_ptr<GameObject>> objects_;
};

using SceneBuilder = std::function<void(Scene&)>;

// One table maps build indices to scene builders.
class BuildTable {
public:
    void add(int index, std::string name, SceneBuilder builder);
    bool has(int index) const { return entries_.count(index) != 0; }
    const std::string& name(int index) const { return entries_.at(index).name; }
    const SceneBuilder& builder(int index) const { return entries_.at(index).builder; }
    std::vector<int> indices() const;

private:
    struct Entry {
        std::string name;
        SceneBuilder builder;
    };
    std::map<int, Entry> entries_;
};

// The handle of a running asynchronous load.
class SceneLoad {
public:
    int build_index() const { return index_; }
    // 0 when requested, up to 0.9 while loading; done then switches scenes.
    float progress() const { return progress_; }
    bool is_done() const { return done_; }

private:
    friend class SceneManager;
    int index_ = 0;
    float progress_ = 0.0f;
    bool done_ = false;
};

class SceneManager {
public:
    explicit SceneManager(BuildTable table) : table_(std::move(table)) {}

    const BuildTable& table() const { return table_; }
    Scene* active_scene() const { return active_.get(); }
    Scene& persistent_scene();
    // Every loaded scene: the active one, then the persistent one.
    std::vector<Scene*> loaded_scenes() const;

    // Replaces the active scene now (tools and tests). False, with a logged error, if no such scene.
    bool load_now(int index);
    // Starts an asynchronous load; none (with a logged error) if the index names no scene.
    std::shared_ptr<SceneLoad> load_async(int index);

    // Frames each load takes from request to switch; at least 1.
    void set_load_frames(int frames) { load_frames_ = frames < 1 ? 1 : frames; }
    bool load_pending() const { return !pending_.empty(); }

    // Frame step: advances loads and switches to one that finished.
    void advance_loads();

    // Moves a root object and its subtree to the persistent scene.
    void keep_across_loads(GameObject& object);

private:
    void switch_to(int index);
    BuildTable table_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::vector<std::shared_ptr<SceneLoad>> pending_;
    int load_frames_ = 2;
};

} // namespace engine
