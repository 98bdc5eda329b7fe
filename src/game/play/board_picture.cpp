// Picking by the picture: each piece's box under the press's ray, the nearest wins.
#include "game/play/board_picture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace game {
using engine::Vec2;
using engine::Vec3;

std::vector<std::vector<int>> piece_stacks(const board::PlaySession& session, const std::vector<std::vector<int>>& start) {
    std::vector<std::vector<int>> out = start;
    out.resize(session.start().cells.size());
    // A move turns the stack over onto the target: its top lands first.
    for (const board::Applied& a : session.history()) {
        if (a.from < 0 || a.onto < 0 || a.from >= static_cast<int>(out.size()) || a.onto >= static_cast<int>(out.size()))
            continue;
        auto& from = out[static_cast<std::size_t>(a.from)];
        auto& onto = out[static_cast<std::size_t>(a.onto)];
        onto.insert(onto.end(), from.rbegin(), from.rend());
        from.clear();
    }
    return out;
}

namespace {

struct Box {
    engine::Mat4 to_local; // world to the node's frame
    int stack = 0;         // index into the stacks
};

// Distance along the ray to the piece's box, if the ray meets it.
std::optional<float> meet(const engine::Ray& ray, const engine::Mat4& to_local) {
    const Vec3 o = Vec3(to_local * engine::Vec4(ray.origin, 1.0f));
    const Vec3 d = Vec3(to_local * engine::Vec4(ray.direction, 0.0f));
    float lo = 0.0f, hi = std::numeric_limits<float>::max();
    for (int a = 0; a < 3; ++a) {
        const float h = kPieceHalfSize[a];
        if (std::abs(d[a]) < 1e-12f) {
            if (o[a] < -h || o[a] > h) return std::nullopt;
            continue;
        }
        float t1 = (-h - o[a]) / d[a], t2 = (h - o[a]) / d[a];
        if (t1 > t2) std::swap(t1, t2);
        lo = std::max(lo, t1);
        hi = std::min(hi, t2);
        if (lo > hi) return std::nullopt;
    }
    return lo;
}

} // namespace

engine::ScreenRect drawn_box(const engine::Camera& cam, const DrawnStack& s) {
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = std::numeric_limits<float>::lowest(), y1 = x1;
    for (const engine::Transform* node : s.nodes) {
        if (!node) continue;
        const engine::Mat4 m = node->world_matrix();
        for (int c = 0; c < 8; ++c) {
            const Vec3 corner((c & 1 ? 1.0f : -1.0f) * kPieceHalfSize.x, (c & 2 ? 1.0f : -1.0f) * kPieceHalfSize.y,
                              (c & 4 ? 1.0f : -1.0f) * kPieceHalfSize.z);
            const Vec3 p = cam.world_to_screen(Vec3(m * engine::Vec4(corner, 1.0f)));
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
    }
    if (x0 > x1) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

bool inside(const engine::ScreenRect& r, Vec2 p) { return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h; }

// The nearest box the ray meets, among those of the stacks `among` (all when empty).
int nearest(const engine::Ray& ray, const std::vector<Box>& boxes, const std::vector<char>* among) {
    int best = -1;
    float best_t = std::numeric_limits<float>::max();
    for (const Box& b : boxes) {
        if (among && !(*among)[static_cast<std::size_t>(b.stack)]) continue;
        if (auto t = meet(ray, b.to_local); t && *t < best_t) best_t = *t, best = b.stack;
    }
    return best;
}

std::vector<Box> boxes_of(const std::vector<DrawnStack>& stacks) {
    std::vector<Box> boxes;
    for (std::size_t s = 0; s < stacks.size(); ++s)
        for (const engine::Transform* node : stacks[s].nodes)
            if (node) boxes.push_back({glm::inverse(node->world_matrix()), static_cast<int>(s)});
    return boxes;
}

} // namespace

int pick_stack(const engine::Camera& cam, const std::vector<DrawnStack>& stacks, Vec2 screen) {
    const int s = nearest(cam.screen_point_to_ray(screen), boxes_of(stacks), nullptr);
    return s < 0 ? -1 : stacks[static_cast<std::size_t>(s)].cell;
}

std::vector<VisiblePart> visible_parts(const engine::Camera& cam, const std::vector<DrawnStack>& stacks, float step, int only) {
    std::vector<VisiblePart> out(stacks.size());
    const std::vector<Box> boxes = boxes_of(stacks);
    std::vector<engine::ScreenRect> rects;
    for (const DrawnStack& s : stacks) rects.push_back(drawn_box(cam, s));
    step = std::max(step, 1.0f);
    std::vector<char> among(stacks.size());
    for (std::size_t s = 0; s < stacks.size(); ++s) {
        VisiblePart& v = out[s];
        v.cell = stacks[s].cell;
        v.drawn = rects[s];
        if (only >= 0 && v.cell != only) continue;
        const engine::ScreenRect& r = rects[s];
        const int cols = static_cast<int>(std::floor(r.w / step)) + 1, rows = static_cast<int>(std::floor(r.h / step)) + 1;
        if (r.w <= 0.0f || r.h <= 0.0f) continue;
        // Which sample points of its box pick this stack; then the largest square of them (each sample stands
        // for a step-wide cell of the screen).
        std::vector<int> run(static_cast<std::size_t>(cols * rows), 0);
        int best = 0, best_c = 0, best_r = 0;
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < cols; ++i) {
                const Vec2 p(r.x + (static_cast<float>(i) + 0.5f) * step, r.y + (static_cast<float>(j) + 0.5f) * step);
                for (std::size_t o = 0; o < stacks.size(); ++o) among[o] = inside(rects[o], p);
                if (nearest(cam.screen_point_to_ray(p), boxes, &among) != static_cast<int>(s)) continue;
                int& k = run[static_cast<std::size_t>(j * cols + i)];
                k = 1;
                if (i > 0 && j > 0)
                    k += std::min({run[static_cast<std::size_t>(j * cols + i - 1)], run[static_cast<std::size_t>((j - 1) * cols + i)],
                                   run[static_cast<std::size_t>((j - 1) * cols + i - 1)]});
                if (k > best) best = k, best_c = i, best_r = j;
            }
        if (best == 0) continue;
        v.shown = true;
        // Measured between the outer samples, so a square never claims more than was seen to pick the stack.
        v.side = static_cast<float>(best - 1) * step;
        // The square's samples end at (best_c, best_r); its centre lies half a side back from there.
        v.press = Vec2(r.x + (static_cast<float>(best_c) + 0.5f) * step - 0.5f * v.side,
                       r.y + (static_cast<float>(best_r) + 0.5f) * step - 0.5f * v.side);
    }
    return out;
}

} // namespace game
