// The mesh registry and mesh checks.
#include "engine/mesh.h"

#include <algorithm>

namespace engine {

// Checks and measures indexed triangle meshes, and keeps meshes in one process-wide map by id.
// Each set() stamps its entry from a rising counter, so whoever uploaded a mesh can compare
// revision() with the number it saw and notice a replacement.
bool MeshData::valid() const {
    if (normals.size() != positions.size() || colours.size() != positions.size()) return false;
    if (indices.size() % 3 != 0) return false;
    return std::all_of(indices.begin(), indices.end(), [&](std::uint16_t i) { return i < positions.size(); });
}

Vec3 MeshData::min_corner() const {
    if (positions.empty()) return Vec3(0.0f);
    Vec3 m = positions.front();
    for (const Vec3& p : positions) m = glm::min(m, p);
    return m;
}

Vec3 MeshData::max_corner() const {
    if (positions.empty()) return Vec3(0.0f);
    Vec3 m = positions.front();
    for (const Vec3& p : positions) m = glm::max(m, p);
    return m;
}

MeshRegistry& MeshRegistry::global() {
    static MeshRegistry registry;
    return registry;
}

void MeshRegistry::set(int id, MeshData mesh) {
    Entry& e = meshes_[id];
    e.mesh = std::move(mesh);
    // The counter is shared by all ids and not reset by remove() or clear(), so an id removed and
    // set again doesn't repeat its old revision.
    e.revision = next_revision_++;
}

const MeshData* MeshRegistry::find(int id) const {
    auto it = meshes_.find(id);
    // The pointer survives changes to other ids, but not remove() of this id or clear().
    return it == meshes_.end() ? nullptr : &it->second.mesh;
}

std::uint32_t MeshRegistry::revision(int id) const {
    auto it = meshes_.find(id);
    return it == meshes_.end() ? 0 : it->second.revision;
}

std::vector<int> MeshRegistry::ids() const {
    std::vector<int> out;
    for (auto& [id, e] : meshes_) out.push_back(id);
    return out;
}

void MeshRegistry::remove(int id) { meshes_.erase(id); }
void MeshRegistry::clear() { meshes_.clear(); }

} // namespace engine
