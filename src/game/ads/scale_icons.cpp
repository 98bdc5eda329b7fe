// Icon holder sizing from the main camera's orthographic size.
#include "game/ads/scale_icons.h"

#include "engine/camera.h"

namespace game {

void ScaleIcons::on_enable() {
    auto* cam = engine::Camera::main();
    if (!cam) return;
    const float s = cam->orthographic_size;
    auto& t = transform();
    t.local_scale = engine::Vec3(s * 180.0f, s * 180.0f, 1.0f);
    engine::Vec3 p = t.position();
    p.x = cam->screen_to_world(engine::Vec3(0.0f)).x;
    t.set_position(p);
}

} // namespace game
