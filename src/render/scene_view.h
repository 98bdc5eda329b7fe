// What one frame shows, read from the engine without touching GL: models, particles, UI, background.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"

namespace render {

struct MeshItem {
    int mesh = 0;
    engine::Mat4 model{1.0f};
    engine::Vec4 colour{1.0f};
    float depth = 0.0f; // along the camera's view, for sorting see-through items
    // Circles (x, z, radius) in the model's own x-z plane left out of it: the marks of its eaten
    // siblings (engine::Visual::bite), at most kMaxBites.
    std::vector<engine::Vec3> bites;
};

inline constexpr std::size_t kMaxBites = 8;

struct ParticleItem {
    engine::Vec3 position{0.0f};
    float size = 0.1f;
    engine::Vec4 colour{1.0f};
    float spin = 0.0f; // radians, so each crumb tumbles its own way
};

// One UI element in drawing order (later items lie on top).
struct UiItem {
    enum class Kind { Panel, Button, Sprite, Text };
    Kind kind = Kind::Panel;
    engine::ScreenRect rect;   // exactly UiRect::rect(): what the clicks use
    engine::Vec4 colour{1.0f};
    int sprite = 0;            // Panel/Button: an icon laid over the face; Sprite: the picture
    std::uint32_t sprite_revision = 0; // a picture replaced under the same id is a new picture
    engine::Image::Fill fill = engine::Image::Fill::Horizontal;
    float fill_amount = 1.0f;
    bool pressed = false;      // the pointer is held down over this button
    bool interactable = true;
    bool has_caption = false;  // a button whose caption shares the face with its icon
    std::string text;          // Text
    float font_px = 0.0f;      // Text: pixels on this screen
    engine::ScreenRect text_rect; // Text: where the lines go (a caption beside an icon is moved over)
    float outline = 0.0f;      // Panel: a frame this many pixels wide instead of a filled face
    bool scrim = false;        // the dimming laid under a blocking panel (object: that panel)
    const engine::GameObject* object = nullptr; // what it was read from (not part of the picture)
};

struct SceneView {
    glm::ivec2 screen{0};
    float ui_scale = 1.0f;
    bool has_camera = false;
    engine::Vec4 background{0.98f, 0.91f, 0.78f, 1.0f};
    engine::Mat4 view_projection{1.0f};
    engine::Vec3 view_direction{0.0f, 0.0f, 1.0f};
    std::vector<MeshItem> meshes;
    std::vector<ParticleItem> particles;
    std::vector<UiItem> ui;

    // Equal for two views that draw the same picture; the desktop loop skips drawing when it repeats.
    std::uint64_t signature() const;
};

// Reads the loaded scenes as the renderer would draw them on a `screen`-sized viewport.
SceneView collect_view(engine::Engine& engine);

// The colour of the plain background drawn where no camera exists (menus): a warm wood brown, dark
// enough for white titles and the orange buttons to stand out.
inline constexpr engine::Vec4 kDefaultBackground{0.50f, 0.32f, 0.19f, 1.0f};

// The face colour a button is drawn with: its image's colour, or a dark grey one while it is not usable
// (light enough beside the usable ones to read as off, dark enough for its white caption).
inline engine::Vec4 button_face(engine::Vec4 colour, bool interactable) {
    if (interactable) return colour;
    return {glm::mix(engine::Vec3(colour), engine::Vec3(0.36f, 0.34f, 0.33f), 0.7f), colour.w};
}

// The dimming laid over the screen beneath a blocking panel.
inline constexpr engine::Vec4 kScrim{0.08f, 0.05f, 0.03f, 0.62f};

} // namespace render
