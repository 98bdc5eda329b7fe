// CPU sprite images by id: icons the game draws procedurally and pictures fetched at run time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/math.h"

namespace engine {

// Straight (not premultiplied) RGBA, 8 bits a channel, rows top first as image files store them.
struct SpriteImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    SpriteImage() = default;
    SpriteImage(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {}
    bool valid() const { return width > 0 && height > 0 && rgba.size() == static_cast<std::size_t>(width) * height * 4; }
    std::uint8_t* pixel(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
    const std::uint8_t* pixel(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// Sprites by the ids Image::sprite holds (0 is never a sprite: it means a plain panel). Ids below
// kFirstRuntimeId belong to the game's fixed set; add() hands out ids from there up. Main thread only.
class SpriteRegistry {
public:
    static constexpr int kFirstRuntimeId = 1000;
    static SpriteRegistry& global();

    // Adds or replaces; every call gives the id a new revision so uploaded copies are refreshed.
    void set(int id, SpriteImage image);
    int add(SpriteImage image);
    // Shares an image its owner keeps too (a downloaded icon): one copy of the pixels, not two.
    int add(std::shared_ptr<const SpriteImage> image);
    const SpriteImage* find(int id) const;
    // Lets the pixels go once a GPU copy holds them: find() gives nothing, the id keeps its revision (so the copy
    // stays current) until set() again.
    void drop_pixels(int id);
    std::uint32_t revision(int id) const; // 0 for an id that holds nothing
    std::vector<int> ids() const;
    void remove(int id);
    void clear();

private:
    struct Entry {
        std::shared_ptr<const SpriteImage> image;
        std::uint32_t revision = 0;
    };
    void put(int id, std::shared_ptr<const SpriteImage> image);
    std::map<int, Entry> sprites_;
    std::uint32_t next_revision_ = 1;
    int next_runtime_id_ = kFirstRuntimeId;
};

} // namespace engine
