// Paints the application icon from signed distances, a few layers back to front.
#include "app/app_icon.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace app {
using engine::Vec2;
using engine::Vec4;

namespace {
// Distance from p to the edge of a rounded box, negative inside. The box is shrunk by r and the
// distance to it reduced by r, which rounds the corners, so r must not exceed the smaller half
// size. With half 0.96 and r 0.36, the point (0.96, 0) gives q.x = 0.36 and a result of 0, on the
// edge.
float sd_round_box(Vec2 p, Vec2 c, Vec2 half, float r) {
    Vec2 q = glm::abs(p - c) - (half - Vec2(r));
    return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}
// Zero exactly on the outline but only approximate elsewhere: scaling by the smaller radius
// understates distances along the longer axis.
float sd_ellipse(Vec2 p, Vec2 c, Vec2 r) { return (glm::length((p - c) / r) - 1.0f) * std::min(r.x, r.y); }
} // namespace

engine::SpriteImage make_app_icon(int size) {
    struct Layer {
        std::function<float(Vec2)> shape;
        Vec4 colour;
    };
    // The order is the painting order: each layer covers those before it.
    const std::vector<Layer> layers{
        {[](Vec2 p) { return sd_round_box(p, {0, 0}, {0.96f, 0.96f}, 0.36f); }, {0.99f, 0.62f, 0.22f, 1}},
        {[](Vec2 p) { return sd_round_box(p, {0, 0.06f}, {0.9f, 0.84f}, 0.32f); }, {1.0f, 0.74f, 0.34f, 1}},
        {[](Vec2 p) { return sd_ellipse(p, {0, -0.55f}, {0.72f, 0.12f}); }, {0.78f, 0.42f, 0.14f, 0.6f}},     // shadow
        {[](Vec2 p) { return sd_round_box(p, {0, -0.38f}, {0.66f, 0.13f}, 0.1f); }, {0.72f, 0.44f, 0.2f, 1}},  // bottom crust
        {[](Vec2 p) { return sd_round_box(p, {0, -0.35f}, {0.6f, 0.09f}, 0.08f); }, {0.99f, 0.87f, 0.62f, 1}}, // crumb
        {[](Vec2 p) { return sd_round_box(p, {0, -0.16f}, {0.7f, 0.08f}, 0.06f); }, {0.98f, 0.8f, 0.2f, 1}},   // cheese
        {[](Vec2 p) {
             // Moves the box's centre up and down with x, which ripples both edges.
             float wave = 0.035f * std::sin(p.x * 22.0f);
             return sd_round_box(p, {0, -0.02f + wave}, {0.74f, 0.07f}, 0.06f);
         },
         {0.4f, 0.75f, 0.25f, 1}}, // lettuce
        {[](Vec2 p) {
             // The smaller of two distances is the union of the shapes.
             return std::min(sd_ellipse(p, {-0.3f, 0.11f}, {0.3f, 0.075f}), sd_ellipse(p, {0.3f, 0.11f}, {0.3f, 0.075f}));
         },
         {0.86f, 0.18f, 0.15f, 1}}, // tomato
        {[](Vec2 p) {
             // The top slice, domed.
             float body = sd_round_box(p, {0, 0.34f}, {0.66f, 0.17f}, 0.14f);
             return std::min(body, sd_ellipse(p, {0, 0.42f}, {0.62f, 0.2f}));
         },
         {0.72f, 0.44f, 0.2f, 1}},
        {[](Vec2 p) { return std::min(sd_round_box(p, {0, 0.33f}, {0.6f, 0.12f}, 0.1f), sd_ellipse(p, {0, 0.4f}, {0.56f, 0.16f})); },
         {0.93f, 0.68f, 0.36f, 1}},
        {[](Vec2 p) { return sd_ellipse(p, {-0.22f, 0.47f}, {0.22f, 0.05f}); }, {1, 1, 1, 0.35f}}, // shine
    };
    engine::SpriteImage img(size, size);
    // One pixel's width in shape units, where the image spans -1 to 1: 0.03125 at size 64.
    const float px = 2.0f / static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Samples the pixel's centre and flips y, since rows run downwards and the shapes have
            // y upwards.
            Vec2 p((static_cast<float>(x) + 0.5f) * px - 1.0f, 1.0f - (static_cast<float>(y) + 0.5f) * px);
            Vec4 acc(0.0f);
            for (const Layer& l : layers) {
                // Fades the edge over one pixel: a distance of 0 gives half cover, half a pixel
                // inside gives full cover.
                float cover = std::clamp(0.5f - l.shape(p) / px, 0.0f, 1.0f) * l.colour.w;
                // acc holds colour already multiplied by alpha, which this blend needs.
                acc = Vec4(engine::Vec3(l.colour) * cover, cover) + acc * (1.0f - cover);
            }
            std::uint8_t* out = img.pixel(x, y);
            // Divides the alpha back out for storage; an untouched pixel would divide by zero.
            engine::Vec3 rgb = acc.w > 0.0f ? engine::Vec3(acc) / acc.w : engine::Vec3(0.0f);
            for (int k = 0; k < 3; ++k) out[k] = static_cast<std::uint8_t>(std::lround(std::clamp(rgb[k], 0.0f, 1.0f) * 255.0f));
            out[3] = static_cast<std::uint8_t>(std::lround(std::clamp(acc.w, 0.0f, 1.0f) * 255.0f));
        }
    return img;
}

} // namespace app
