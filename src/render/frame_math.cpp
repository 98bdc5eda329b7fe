// Camera and pixel projections.
#include "render/frame_math.h"

#include <cmath>

namespace render {
using engine::Mat4;
using engine::Vec3;
using engine::Vec4;

// Builds the camera and UI matrices and takes clip coordinates back to pixels. The camera matrix
// is written as four rows from the rotated axes and the position, then transposed into glm's
// columns; clip_to_screen undoes the result by dividing by w and scaling to the viewport.
Mat4 camera_view_projection(const engine::Camera& cam, glm::ivec2 screen) {
    const engine::Transform& t = cam.transform();
    const engine::Quat r = t.rotation();
    const Vec3 pos = t.position();
    const Vec3 right = r * Vec3(1, 0, 0), up = r * Vec3(0, 1, 0), fwd = r * Vec3(0, 0, 1);
    const float aspect = screen.y > 0 ? static_cast<float>(screen.x) / static_cast<float>(screen.y) : 1.0f;
    // Half the visible height: in world units when orthographic, at distance 1 in perspective,
    // where the divide by w does the rest.
    const float half_h = cam.orthographic ? cam.orthographic_size : std::tan(glm::radians(cam.field_of_view) * 0.5f);
    const float half_w = half_h * aspect;
    const float n = cam.near_clip, f = cam.far_clip;
    // Rows of the matrix; glm stores columns, so m[col][row].
    Vec4 row0(right / half_w, -glm::dot(right, pos) / half_w);
    Vec4 row1(up / half_h, -glm::dot(up, pos) / half_h);
    Vec4 row2, row3;
    if (cam.orthographic) {
        row2 = Vec4(fwd * (2.0f / (f - n)), (-2.0f * glm::dot(fwd, pos) - (f + n)) / (f - n));
        row3 = Vec4(0, 0, 0, 1);
    } else {
        // These map depth n to -1 and f to +1 after the divide, so the two must differ.
        const float a = (f + n) / (f - n), b = -2.0f * f * n / (f - n);
        row2 = Vec4(fwd * a, -glm::dot(fwd, pos) * a + b);
        row3 = Vec4(fwd, -glm::dot(fwd, pos));
    }
    Mat4 m(1.0f);
    for (int c = 0; c < 4; ++c) {
        m[c][0] = row0[c];
        m[c][1] = row1[c];
        m[c][2] = row2[c];
        m[c][3] = row3[c];
    }
    return m;
}

Mat4 pixel_projection(glm::ivec2 screen) {
    Mat4 m(1.0f);
    m[0][0] = 2.0f / static_cast<float>(screen.x > 0 ? screen.x : 1);
    m[1][1] = 2.0f / static_cast<float>(screen.y > 0 ? screen.y : 1);
    // Pixel 0 lands on -1 and the full width on +1.
    m[3][0] = -1.0f;
    m[3][1] = -1.0f;
    return m;
}

Vec3 clip_to_screen(Vec4 clip, glm::ivec2 screen) {
    // Requires a nonzero w.
    Vec3 ndc = Vec3(clip) / clip.w;
    return Vec3((ndc.x + 1.0f) * 0.5f * static_cast<float>(screen.x), (ndc.y + 1.0f) * 0.5f * static_cast<float>(screen.y),
                (ndc.z + 1.0f) * 0.5f);
}

} // namespace render
