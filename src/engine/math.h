// Vector and rotation helpers shared by the engine layer (GLM underneath).
#pragma once

#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline Quat quat_identity() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }

// Euler angles in degrees, applied about z first, then x, then y.
Quat quat_from_euler(Vec3 degrees);
// The inverse of quat_from_euler, each angle in [0, 360).
Vec3 euler_from_quat(Quat q);

struct Ray {
    Vec3 origin{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f}; // unit length
    Vec3 point_at(float distance) const { return origin + direction * distance; }
};

} // namespace engine
