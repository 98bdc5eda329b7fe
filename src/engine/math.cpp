// Euler-angle conversions for the z-x-y convention the transforms use.
#include "engine/math.h"

#include <cmath>

namespace engine {
namespace {
float wrap_degrees(float d) {
    float r = std::fmod(d, 360.0f);
    if (r < 0.0f) r += 360.0f;
    if (r >= 359.9995f) r = 0.0f; // keep a full turn from showing up as 360
    return r;
}
} // namespace

Quat quat_from_euler(Vec3 degrees) {
    Vec3 r = glm::radians(degrees);
    Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
    Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
    Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

Vec3 euler_from_quat(Quat q) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(q)); // column-major: m[col][row]
    // R = Ry * Rx * Rz; R(row 1, col 2) = -sin(x)
    float r12 = m[2][1];
    float x = std::asin(glm::clamp(-r12, -1.0f, 1.0f));
    float y, z;
    if (std::abs(r12) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]); // R02, R22
        z = std::atan2(m[0][1], m[1][1]); // R10, R11
    } else {
        // gimbal lock: fold z into y
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return Vec3(wrap_degrees(glm::degrees(x)), wrap_degrees(glm::degrees(y)), wrap_degrees(glm::degrees(z)));
}

} // namespace engine
