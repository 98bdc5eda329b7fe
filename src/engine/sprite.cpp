// The sprite registry.
#include "engine/sprite.h"

namespace engine {

SpriteRegistry& SpriteRegistry::global() {
    static SpriteRegistry registry;
    return registry;
}

void SpriteRegistry::put(int id, std::shared_ptr<const SpriteImage> image) {
    // An id of zero or below, or a null image, changes nothing: an entry already under that id
    // stays.
    if (id <= 0 || !image) return;
    Entry& e = sprites_[id];
    e.image = std::move(image);
    // One counter serves all ids, so an id that is replaced, or removed and put again, gets a new
    // revision.
    e.revision = next_revision_++;
}

void SpriteRegistry::set(int id, SpriteImage image) { put(id, std::make_shared<const SpriteImage>(std::move(image))); }

int SpriteRegistry::add(SpriteImage image) { return add(std::make_shared<const SpriteImage>(std::move(image))); }

// Skips ids already taken through set(): with the counter at 5 and ids 5 and 6 in use, it returns
// 7.
int SpriteRegistry::add(std::shared_ptr<const SpriteImage> image) {
    while (sprites_.count(next_runtime_id_)) ++next_runtime_id_;
    int id = next_runtime_id_++;
    put(id, std::move(image));
    return id;
}

const SpriteImage* SpriteRegistry::find(int id) const {
    auto it = sprites_.find(id);
    return it == sprites_.end() ? nullptr : it->second.image.get();
}

// The entry stays, so the id remains taken and keeps its revision, while find() gives null.
void SpriteRegistry::drop_pixels(int id) {
    if (auto it = sprites_.find(id); it != sprites_.end()) it->second.image.reset();
}

std::uint32_t SpriteRegistry::revision(int id) const {
    auto it = sprites_.find(id);
    return it == sprites_.end() ? 0 : it->second.revision;
}

std::vector<int> SpriteRegistry::ids() const {
    std::vector<int> out;
    for (auto& [id, e] : sprites_) out.push_back(id);
    return out;
}

void SpriteRegistry::remove(int id) { sprites_.erase(id); }
// Neither counter restarts, so add() doesn't hand out its earlier ids again.
void SpriteRegistry::clear() { sprites_.clear(); }

} // namespace engine
