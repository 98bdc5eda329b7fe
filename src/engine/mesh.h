// CPU meshes by id: the game fills the registry with its procedural models, a renderer uploads what it holds.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/math.h"

namespace engine {

// Indexed triangles. Colours are per vertex and multiply the drawn object's Visual::colour, so values
// above 1 brighten a channel (a yolk on an egg-white base). 16-bit indices: what WebGL 1 draws without
// extensions.
struct MeshData {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec4> colours;
    std::vector<std::uint16_t> indices;

    std::size_t vertex_count() const { return positions.size(); }
    std::size_t triangle_count() const { return indices.size() / 3; }
    bool empty() const { return indices.empty(); }
    // Consistent: every array the same length, indices in range and whole triangles.
    bool valid() const;
    // Axis-aligned bounds of the positions ({0,0} pairs when empty).
    Vec3 min_corner() const;
    Vec3 max_corner() const;
};

// Meshes by the ids scene data puts on GameObject::visual. Main thread only.
class MeshRegistry {
public:
    static MeshRegistry& global();

    // Adds or replaces; every call gives the id a new revision so uploaded copies are refreshed.
    void set(int id, MeshData mesh);
    const MeshData* find(int id) const;
    // 0 for an id that holds nothing.
    std::uint32_t revision(int id) const;
    std::vector<int> ids() const;
    void remove(int id);
    void clear();

private:
    struct Entry {
        MeshData mesh;
        std::uint32_t revision = 0;
    };
    std::map<int, Entry> meshes_;
    std::uint32_t next_revision_ = 1;
};

} // namespace engine
