// Cameras: orthographic or perspective, screen <-> world conversion, the main camera.
#pragma once

#include "engine/game_object.h"

namespace engine {

class Camera : public ComponentT<Camera> {
public:
    bool orthographic = true;
    float orthographic_size = 5.0f; // half the visible height, world units
    float field_of_view = 60.0f;    // vertical, degrees (perspective)
    float near_clip = 0.3f;
    float far_clip = 1000.0f;
    Vec4 background{0.1f, 0.1f, 0.12f, 1.0f};

    // The enabled camera of an active object tagged "MainCamera"; none if there is none.
    static Camera* main();

    float aspect() const; // screen width / height
    // screen: pixels (origin bottom-left) and z = distance in front of the camera.
    Vec3 screen_to_world(Vec3 screen) const;
    // Returns pixels and z = distance in front of the camera.
    Vec3 world_to_screen(Vec3 world) const;
    Ray screen_point_to_ray(Vec2 screen) const;
    Mat4 view_matrix() const;
    Mat4 projection_matrix() const;
};

} // namespace engine
