// Camera projection and screen <-> world conversion.
#include "engine/camera.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/engine.h"

namespace engine {
namespace {
// Converts between screen pixels and world space, and builds the view and projection matrices. The
// conversions don't go through the matrices: they take the camera's position, axes and half
// extents from `frame_of` and scale offsets in [-1, 1] along those axes. Nothing is cached, so
// each call sees the current transform, camera settings and screen size.
struct Frame {
    Vec3 pos, right, up, forward;
    float half_w, half_h; // at unit depth for perspective, absolute for orthographic
};

Frame frame_of(const Camera& cam) {
    const Transform& t = cam.transform();
    Quat r = t.rotation();
    Frame f{t.position(), r * Vec3(1, 0, 0), r * Vec3(0, 1, 0), r * Vec3(0, 0, 1), 0, 0};
    float aspect = cam.aspect();
    if (cam.orthographic) {
        f.half_h = cam.orthographic_size;
    } else {
        // Half the vertical angle: 60 degrees gives tan(30°), about 0.577 at unit depth.
        f.half_h = std::tan(glm::radians(cam.field_of_view) * 0.5f);
    }
    f.half_w = f.half_h * aspect;
    return f;
}
} // namespace

// The first match in `find_with_tag` order wins; null also when no engine exists.
Camera* Camera::main() {
    if (!Engine::exists()) return nullptr;
    for (GameObject* o : Engine::current().find_with_tag("MainCamera"))
        if (auto* c = o->get_component<Camera>(); c && c->enabled()) return c;
    return nullptr;
}

float Camera::aspect() const {
    auto s = Engine::current().screen_size();
    // A zero-height screen counts as square, which avoids a division by zero.
    return s.y > 0 ? static_cast<float>(s.x) / static_cast<float>(s.y) : 1.0f;
}

Vec3 Camera::screen_to_world(Vec3 screen) const {
    auto s = Engine::current().screen_size();
    Frame f = frame_of(*this);
    // Pixel 0 maps to -1 and the full width to +1: x = 1440 of 1920 gives 0.5.
    float nx = s.x > 0 ? screen.x / static_cast<float>(s.x) * 2.0f - 1.0f : 0.0f;
    float ny = s.y > 0 ? screen.y / static_cast<float>(s.y) * 2.0f - 1.0f : 0.0f;
    // Perspective extents are per unit of depth, so they grow with z; at z = 0 every pixel lands
    // on the camera position.
    float scale = orthographic ? 1.0f : screen.z;
    return f.pos + f.forward * screen.z + f.right * (nx * f.half_w * scale) + f.up * (ny * f.half_h * scale);
}

Vec3 Camera::world_to_screen(Vec3 world) const {
    auto s = Engine::current().screen_size();
    Frame f = frame_of(*this);
    Vec3 d = world - f.pos;
    float depth = glm::dot(d, f.forward);
    // Keeps a point level with the camera from dividing by zero; the returned z is still 0. Behind
    // a perspective camera the negative depth mirrors x and y, so check z before using them.
    float scale = orthographic ? 1.0f : (depth != 0.0f ? depth : 1e-6f);
    float nx = glm::dot(d, f.right) / (f.half_w * scale);
    float ny = glm::dot(d, f.up) / (f.half_h * scale);
    return Vec3((nx + 1.0f) * 0.5f * static_cast<float>(s.x), (ny + 1.0f) * 0.5f * static_cast<float>(s.y), depth);
}

Ray Camera::screen_point_to_ray(Vec2 screen) const {
    Frame f = frame_of(*this);
    Vec3 near_point = screen_to_world(Vec3(screen, near_clip));
    if (orthographic) return Ray{near_point, f.forward};
    // Needs a nonzero `near_clip`, or the vector to normalize has no length.
    return Ray{near_point, glm::normalize(near_point - f.pos)};
}

Mat4 Camera::view_matrix() const {
    Frame f = frame_of(*this);
    // Looking along +z with y up; the view space is right-handed with the camera facing -z.
    return glm::lookAt(f.pos, f.pos + f.forward, f.up) ;
}

Mat4 Camera::projection_matrix() const {
    // Height is fixed by the settings; the aspect only widens the view.
    float a = aspect();
    if (orthographic)
        return glm::ortho(-orthographic_size * a, orthographic_size * a, -orthographic_size, orthographic_size,
                          near_clip, far_clip);
    return glm::perspective(glm::radians(field_of_view), a, near_clip, far_clip);
}

} // namespace engine
