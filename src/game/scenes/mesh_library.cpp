// The game's procedural art: piece quarters, plate, cells, table and crumbs as meshes; the UI icons as images.
#include "game/scenes/mesh_library.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "game/scenes/meshes.h"
#include "game/scenes/sprites.h"

namespace game::art {
using engine::MeshData;
using engine::SpriteImage;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kQuarter = kPi * 0.5f;

// While a lower-detail model is built (make_mesh of an id past mesh::kLowerDetail): half the segments round each
// outline and decal. Per thread: the desktop builds its models on a worker.
thread_local bool t_lower_detail = false;
int detail(int segments, int least) { return t_lower_detail ? std::max(least, segments / 2) : segments; }

// ---------------------------------------------------------------------------------------------
// Mesh building
// ---------------------------------------------------------------------------------------------

// Appends vertices and triangles. Every triangle is wound so that cross(b - a, c - a) points out of
// the solid: the renderer culls by that one rule.
class Builder {
public:
    explicit Builder(MeshData& m) : m_(m) {}

    std::uint16_t vertex(Vec3 p, Vec3 n, Vec4 c) {
        m_.positions.push_back(p);
        m_.normals.push_back(n);
        m_.colours.push_back(c);
        return static_cast<std::uint16_t>(m_.positions.size() - 1);
    }

    void triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c, Vec3 out) {
        Vec3 n = glm::cross(m_.positions[b] - m_.positions[a], m_.positions[c] - m_.positions[a]);
        if (glm::dot(n, n) < 1e-14f) return;
        if (glm::dot(n, out) < 0.0f) std::swap(b, c);
        m_.indices.insert(m_.indices.end(), {a, b, c});
    }

    // rows x cols points joined into quads, with smooth normals inside the grid; `out(r, c)` says which
    // way the faces of cell (r, c) look.
    void grid(const std::vector<std::vector<Vec3>>& P, const std::vector<std::vector<Vec4>>& C,
              const std::function<Vec3(int, int)>& out) {
        const int rows = static_cast<int>(P.size());
        const int cols = rows ? static_cast<int>(P[0].size()) : 0;
        if (rows < 2 || cols < 2) return;
        std::vector<Vec3> normals(static_cast<std::size_t>(rows * cols), Vec3(0.0f));
        auto at = [&](int r, int c) -> Vec3& { return normals[static_cast<std::size_t>(r * cols + c)]; };
        auto face = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 o) {
            Vec3 n = glm::cross(b - a, c - a);
            return glm::dot(n, o) < 0.0f ? -n : n;
        };
        for (int r = 0; r + 1 < rows; ++r)
            for (int c = 0; c + 1 < cols; ++c) {
                Vec3 o = out(r, c);
                Vec3 n1 = face(P[r][c], P[r + 1][c], P[r + 1][c + 1], o);
                Vec3 n2 = face(P[r][c], P[r + 1][c + 1], P[r][c + 1], o);
                at(r, c) += n1 + n2;
                at(r + 1, c) += n1;
                at(r + 1, c + 1) += n1 + n2;
                at(r, c + 1) += n2;
            }
        std::vector<std::uint16_t> ids(static_cast<std::size_t>(rows * cols));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                Vec3 n = at(r, c);
                float len = glm::length(n);
                if (len < 1e-9f) n = glm::normalize(out(std::min(r, rows - 2), std::min(c, cols - 2)));
                else n /= len;
                ids[static_cast<std::size_t>(r * cols + c)] = vertex(P[r][c], n, C[r][c]);
            }
        for (int r = 0; r + 1 < rows; ++r)
            for (int c = 0; c + 1 < cols; ++c) {
                Vec3 o = out(r, c);
                auto id = [&](int rr, int cc) { return ids[static_cast<std::size_t>(rr * cols + cc)]; };
                triangle(id(r, c), id(r + 1, c), id(r + 1, c + 1), o);
                triangle(id(r, c), id(r + 1, c + 1), id(r, c + 1), o);
            }
    }

    // A flat ellipse a hair off a surface: seeds, holes, pores. `up` false: on an underside, facing down.
    void decal(Vec2 centre, float rx, float rz, float y, Vec4 colour, float angle = 0.0f, int segs = 10, bool up = true) {
        segs = detail(segs, 3);
        const Vec3 n(0, up ? 1.0f : -1.0f, 0);
        std::uint16_t c = vertex({centre.x, y, centre.y}, n, colour);
        std::vector<std::uint16_t> ring;
        float ca = std::cos(angle), sa = std::sin(angle);
        for (int i = 0; i < segs; ++i) {
            float t = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segs);
            float x = rx * std::cos(t), z = rz * std::sin(t);
            ring.push_back(vertex({centre.x + x * ca - z * sa, y, centre.y + x * sa + z * ca}, n, colour));
        }
        for (int i = 0; i < segs; ++i) triangle(c, ring[static_cast<std::size_t>(i)], ring[static_cast<std::size_t>((i + 1) % segs)], n);
    }
    // The same mark on the top at `top` and on the underside at `bottom`.
    void decal2(Vec2 centre, float rx, float rz, float top, float bottom, Vec4 colour, float angle = 0.0f, int segs = 10) {
        decal(centre, rx, rz, top, colour, angle, segs, true);
        decal(centre, rx, rz, bottom, colour * Vec4(0.96f, 0.96f, 0.96f, 1.0f), angle, segs, false);
    }

private:
    MeshData& m_;
};

Vec3 flat(Vec3 v) {
    v.y = 0.0f;
    float l = glm::length(v);
    return l > 1e-9f ? v / l : Vec3(1, 0, 0);
}

// A slab: a top surface over (u, v) in [0, 1]^2, an underside straight below it and walls along the
// four edges of the parameter square (a wall whose edge has collapsed to a point is skipped).
struct Slab {
    int nu = 16, nv = 6;
    std::function<Vec3(float, float)> top;
    std::function<float(float, float)> bottom_y;
    std::function<Vec4(float, float)> top_colour;
    Vec4 wall_colour{1.0f};                       // the edge at v = 1
    Vec4 inner_colour{1.0f};                      // the edge at v = 0
    std::function<Vec4(float)> cut_colour;        // the edges at u = 0 and u = 1, by v
    Vec4 bottom_colour{1.0f};
    // A jump flips a piece over, so most of the time its underside is what shows: by default the
    // underside wears the top's colours.
    bool mirror_bottom = true;
    bool walls_u = true; // false when the u edges meet (a closed ring)
    bool underside = true; // false for a model that never shows it (a cell on the table, at lower detail)
};

void add_slab(Builder& b, const Slab& s) {
    const int nu = detail(s.nu, 3), nv = s.nv;
    auto uf = [&](int i) { return static_cast<float>(i) / static_cast<float>(nu); };
    auto vf = [&](int j) { return static_cast<float>(j) / static_cast<float>(nv); };
    std::vector<std::vector<Vec3>> P(static_cast<std::size_t>(nv + 1), std::vector<Vec3>(static_cast<std::size_t>(nu + 1)));
    std::vector<std::vector<Vec4>> C = std::vector<std::vector<Vec4>>(P.size(), std::vector<Vec4>(P[0].size()));
    std::vector<std::vector<Vec3>> Q = P;
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i) {
            Vec3 p = s.top(uf(i), vf(j));
            P[j][i] = p;
            C[j][i] = s.top_colour(uf(i), vf(j));
            Q[j][i] = Vec3(p.x, s.bottom_y(uf(i), vf(j)), p.z);
        }
    b.grid(P, C, [](int, int) { return Vec3(0, 1, 0); });
    std::vector<std::vector<Vec4>> CB(P.size(), std::vector<Vec4>(P[0].size(), s.bottom_colour));
    if (s.mirror_bottom)
        for (std::size_t j = 0; j < C.size(); ++j)
            for (std::size_t i = 0; i < C[j].size(); ++i) CB[j][i] = C[j][i] * Vec4(0.96f, 0.96f, 0.96f, 1.0f);
    if (s.underside) b.grid(Q, CB, [](int, int) { return Vec3(0, -1, 0); });

    // Walls: two rows, the top edge and the underside edge.
    auto wall = [&](std::vector<Vec3> top_edge, std::vector<Vec3> bottom_edge, std::vector<Vec4> top_cols,
                    std::vector<Vec4> bottom_cols, std::vector<Vec3> outs) {
        float span = 0.0f;
        for (std::size_t i = 1; i < top_edge.size(); ++i) span += glm::distance(top_edge[i], top_edge[i - 1]);
        if (span < 1e-5f) return;
        b.grid({top_edge, bottom_edge}, {top_cols, bottom_cols},
               [&](int, int c) { return outs[static_cast<std::size_t>(c)]; });
    };
    const float d = 1e-3f;
    auto edge_out = [&](float u, float v, float du, float dv) {
        return flat(s.top(u, v) - s.top(std::clamp(u - du, 0.0f, 1.0f), std::clamp(v - dv, 0.0f, 1.0f)));
    };
    // v = 1 (outer) and v = 0 (inner) edges run along u.
    for (int side = 0; side < 2; ++side) {
        int j = side == 0 ? nv : 0;
        float v = vf(j);
        std::vector<Vec3> te, be, outs;
        std::vector<Vec4> tc, bc;
        for (int i = 0; i <= nu; ++i) {
            te.push_back(P[j][i]);
            be.push_back(Q[j][i]);
            Vec4 col = side == 0 ? s.wall_colour : s.inner_colour;
            tc.push_back(col);
            bc.push_back(col * Vec4(0.85f, 0.85f, 0.85f, 1.0f));
            if (i < nu) {
                float um = (uf(i) + uf(i + 1)) * 0.5f;
                outs.push_back(side == 0 ? edge_out(um, v, 0.0f, d) : -edge_out(um, v + d, 0.0f, d));
            }
        }
        wall(te, be, tc, bc, outs);
    }
    if (!s.walls_u) return;
    for (int side = 0; side < 2; ++side) {
        int i = side == 0 ? nu : 0;
        float u = uf(i);
        std::vector<Vec3> te, be, outs;
        std::vector<Vec4> tc, bc;
        for (int j = 0; j <= nv; ++j) {
            te.push_back(P[j][i]);
            be.push_back(Q[j][i]);
            Vec4 col = s.cut_colour ? s.cut_colour(vf(j)) : s.wall_colour;
            tc.push_back(col);
            bc.push_back(col * Vec4(0.9f, 0.9f, 0.9f, 1.0f));
            if (j < nv) {
                float vm = (vf(j) + vf(j + 1)) * 0.5f;
                outs.push_back(side == 0 ? edge_out(u, vm, d, 0.0f) : -edge_out(u + d, vm, d, 0.0f));
            }
        }
        wall(te, be, tc, bc, outs);
    }
}

// A body of revolution: `profile` (radius, height) runs from the axis over the top, round the rim and
// back under to the axis.
void add_lathe(Builder& b, const std::vector<Vec2>& profile, const std::vector<Vec4>& colours, int segs) {
    segs = detail(segs, 8);
    std::vector<std::vector<Vec3>> P;
    std::vector<std::vector<Vec4>> C;
    for (std::size_t k = 0; k < profile.size(); ++k) {
        std::vector<Vec3> row;
        for (int i = 0; i <= segs; ++i) {
            float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segs);
            row.push_back({profile[k].x * std::cos(a), profile[k].y, profile[k].x * std::sin(a)});
        }
        P.push_back(row);
        C.emplace_back(static_cast<std::size_t>(segs + 1), colours[k]);
    }
    b.grid(P, C, [&](int r, int c) {
        Vec2 t = profile[static_cast<std::size_t>(r + 1)] - profile[static_cast<std::size_t>(r)];
        Vec2 n(t.y, -t.x); // outward for a profile that goes out over the top and back underneath
        float a = 2.0f * kPi * (static_cast<float>(c) + 0.5f) / static_cast<float>(segs);
        return Vec3(n.x * std::cos(a), n.y, n.x * std::sin(a));
    });
}

float hash01(float x, float y) {
    float h = std::sin(x * 127.1f + y * 311.7f) * 43758.5453f;
    return h - std::floor(h);
}

float smooth_noise(float x, float y) {
    float ix = std::floor(x), iy = std::floor(y), fx = x - ix, fy = y - iy;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = hash01(ix, iy), b2 = hash01(ix + 1, iy), c = hash01(ix, iy + 1), d = hash01(ix + 1, iy + 1);
    return a + (b2 - a) * fx + (c - a) * fy + (a - b2 - c + d) * fx * fy;
}

Vec4 mix4(Vec4 a, Vec4 b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
float smoothstep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A quarter of a round-ish piece: u sweeps the angle over the quadrant x >= 0, z >= 0, v the radius.
// `radius(theta)` is the outline, `height(theta, s)` the top surface above `y_top` (s = 0 centre, 1 rim).
struct Quarter {
    std::function<float(float)> radius;
    std::function<float(float, float)> height = [](float, float) { return 0.0f; };
    std::function<Vec4(float, float)> colour; // by angle and radius fraction
    float y_bottom = -0.1f, y_top = 0.1f;
    Vec4 wall{1.0f}, bottom{1.0f};
    std::function<Vec4(float)> cut;
    int nu = 10, nv = 5;
};

// Rings crowd towards the rim, where crusts, skins and bevels are.
float rim_warp(float v) { return 1.0f - (1.0f - v) * (1.0f - v); }

void add_quarter(Builder& b, const Quarter& q) {
    Slab s;
    s.nu = q.nu;
    s.nv = q.nv;
    s.top = [&q](float u, float v) {
        float a = u * kQuarter, w = rim_warp(v);
        float r = q.radius(a) * w;
        return Vec3(r * std::cos(a), q.y_top + q.height(a, w), r * std::sin(a));
    };
    s.bottom_y = [&q](float, float) { return q.y_bottom; };
    s.top_colour = [&q](float u, float v) { return q.colour(u * kQuarter, rim_warp(v)); };
    s.wall_colour = q.wall;
    s.bottom_colour = q.bottom;
    s.cut_colour = q.cut ? [&q](float v) { return q.cut(rim_warp(v)); } : std::function<Vec4(float)>([&q](float) { return q.wall; });
    add_slab(b, s);
}

// An annular band over the quadrant, from radius r0 to r1 (onion rings).
void add_band(Builder& b, float r0, float r1, float y0, float y1, Vec4 outer, Vec4 inner, Vec4 top_in, Vec4 top_out) {
    Slab s;
    s.nu = 8;
    s.nv = 2;
    s.top = [=](float u, float v) {
        float a = u * kQuarter;
        float r = r0 + (r1 - r0) * v;
        float dome = 0.25f * (y1 - y0) * std::sin(v * kPi);
        return Vec3(r * std::cos(a), y1 + dome, r * std::sin(a));
    };
    s.bottom_y = [=](float, float) { return y0; };
    s.top_colour = [=](float, float v) { return mix4(top_in, top_out, v); };
    s.wall_colour = outer;
    s.inner_colour = inner;
    s.bottom_colour = inner * Vec4(0.9f, 0.9f, 0.9f, 1.0f);
    s.cut_colour = [=](float v) { return mix4(inner, outer, v); };
    add_slab(b, s);
}

// A whole disc piece centred at `c` (cucumber coins).
void add_coin(Builder& b, Vec2 c, float radius, float y0, float y1, const std::function<Vec4(float, float)>& colour,
              Vec4 wall) {
    Slab s;
    s.nu = 14;
    s.nv = 3;
    s.top = [=](float u, float v) {
        float a = u * 2.0f * kPi;
        float r = radius * v;
        float dome = 0.015f * (1.0f - v * v);
        return Vec3(c.x + r * std::cos(a), y1 + dome, c.y + r * std::sin(a));
    };
    s.bottom_y = [=](float, float) { return y0; };
    s.top_colour = [=](float u, float v) { return colour(u * 2.0f * kPi, v); };
    s.wall_colour = wall;
    s.bottom_colour = wall;
    s.walls_u = false;
    add_slab(b, s);
}

// ---- bread: a rounded square slice, golden crust round a pale crumb ----
MeshData bread_quarter() {
    MeshData m;
    Builder b(m);
    const Vec4 crumb{1.07f, 1.13f, 1.32f, 1};
    const Vec4 crust{0.80f, 0.64f, 0.48f, 1};
    const Vec4 crust_dark{0.66f, 0.50f, 0.36f, 1};
    Quarter q;
    q.radius = [](float a) {
        float c = std::cos(a), s = std::sin(a);
        return kPieceHalfWidth / std::pow(std::pow(c, 5.0f) + std::pow(s, 5.0f), 0.2f);
    };
    q.y_bottom = -kBreadHalfThickness;
    q.y_top = kBreadHalfThickness - 0.02f;
    q.nv = 6;
    // The crust rises a little above the crumb, then rounds off over the rim.
    q.height = [](float, float s) {
        float lip = 0.018f * smoothstep(0.80f, 0.90f, s) - 0.05f * smoothstep(0.95f, 1.0f, s);
        float dome = 0.01f * (1.0f - s * s);
        return lip + dome;
    };
    q.colour = [=, r = q.radius](float a, float s) {
        const float x = s * r(a) * std::cos(a), z = s * r(a) * std::sin(a);
        float grain = 0.95f + 0.07f * smooth_noise(x * 14.0f, z * 14.0f);
        Vec4 c = mix4(crumb, crust, smoothstep(0.82f, 0.9f, s));
        c = mix4(c, crust_dark, smoothstep(0.96f, 1.0f, s));
        return Vec4(Vec3(c) * grain, 1);
    };
    q.wall = crust_dark;
    q.bottom = crumb * Vec4(0.92f, 0.92f, 0.92f, 1);
    q.cut = [=](float v) { return mix4(crumb, crust_dark, smoothstep(0.86f, 0.97f, v)); };
    add_quarter(b, q);
    // Pores in the crumb.
    const float top = q.y_top + 0.012f;
    const std::array<Vec3, 7> pores{{{0.12f, 0.18f, 0.022f}, {0.30f, 0.10f, 0.018f}, {0.22f, 0.31f, 0.026f},
                                     {0.08f, 0.36f, 0.016f}, {0.36f, 0.27f, 0.02f}, {0.15f, 0.06f, 0.014f},
                                     {0.30f, 0.38f, 0.015f}}};
    for (const Vec3& p : pores)
        b.decal2({p.x, p.y}, p.z * 1.3f, p.z, top, q.y_bottom - 0.004f, crumb * Vec4(0.86f, 0.84f, 0.8f, 1), p.x * 7.0f, 6);
    return m;
}

MeshData ingredient_quarter(int look) {
    MeshData m;
    Builder b(m);
    switch (look) {
    case 0: { // tomato: a round slice, skin, flesh and seed pockets
        const Vec4 flesh{1.0f, 1.0f, 1.0f, 1}, skin{0.78f, 0.7f, 0.7f, 1};
        const Vec4 gel{1.1f, 2.4f, 1.9f, 1}, core{1.12f, 1.9f, 1.7f, 1};
        Quarter q;
        q.radius = [](float) { return 0.45f; };
        q.y_bottom = -0.085f;
        q.y_top = 0.075f;
        q.height = [](float, float s) { return -0.03f * smoothstep(0.9f, 1.0f, s); };
        q.colour = [=](float a, float s) {
            // One pocket of jelly per quarter, between a pale core and the flesh wall.
            float pocket = smoothstep(0.28f, 0.4f, s) * (1.0f - smoothstep(0.7f, 0.8f, s)) *
                           smoothstep(0.12f, 0.3f, std::min(a, kQuarter - a));
            Vec4 c = mix4(flesh, gel, pocket);
            c = mix4(c, core, 1.0f - smoothstep(0.15f, 0.28f, s));
            return mix4(c, skin, smoothstep(0.93f, 1.0f, s));
        };
        q.wall = skin;
        q.bottom = flesh;
        q.cut = [=](float) { return flesh; };
        add_quarter(b, q);
        const float top = q.y_top + 0.004f;
        for (int i = 0; i < 3; ++i) {
            float a = kQuarter * (0.3f + 0.2f * static_cast<float>(i));
            float r = 0.24f + 0.03f * static_cast<float>(i % 2);
            b.decal2({r * std::cos(a), r * std::sin(a)}, 0.03f, 0.018f, top, q.y_bottom - 0.004f, {1.15f, 4.2f, 3.4f, 1}, a, 8);
        }
        break;
    }
    case 1: { // cheese: a square slice with sharp corners and holes
        const Vec4 body{1.0f, 1.0f, 1.0f, 1}, rind{0.92f, 0.9f, 0.85f, 1}, hole{0.82f, 0.74f, 0.5f, 1};
        Quarter q;
        q.radius = [](float a) { return 0.52f / std::max(std::cos(a), std::sin(a)); };
        q.nu = 8;
        q.y_bottom = -0.06f;
        q.y_top = 0.06f;
        q.colour = [=](float, float s) { return mix4(body, rind, smoothstep(0.93f, 1.0f, s)); };
        q.wall = rind;
        q.bottom = body;
        add_quarter(b, q);
        const float under = q.y_bottom - 0.003f;
        b.decal2({0.17f, 0.29f}, 0.075f, 0.07f, q.y_top + 0.003f, under, hole, 0.3f, 12);
        b.decal2({0.36f, 0.12f}, 0.05f, 0.045f, q.y_top + 0.003f, under, hole, 1.0f, 10);
        b.decal2({0.40f, 0.40f}, 0.035f, 0.03f, q.y_top + 0.003f, under, hole, 0.2f, 8);
        break;
    }
    case 2: { // lettuce: a ruffled leaf with pale veins
        const Vec4 leaf{1.0f, 1.0f, 1.0f, 1}, vein{1.55f, 1.18f, 1.9f, 1}, edge{0.8f, 0.85f, 0.75f, 1};
        Quarter q;
        q.radius = [](float a) { return 0.47f + 0.035f * std::sin(a * 16.0f); };
        q.nu = 24;
        q.nv = 4;
        q.y_bottom = -0.07f;
        q.y_top = 0.05f;
        q.height = [](float a, float s) { return 0.04f * s * s * std::sin(a * 16.0f + 1.3f); };
        q.colour = [=](float a, float s) {
            float d = std::min({std::abs(a - kQuarter * 0.5f), a, kQuarter - a}) * s;
            Vec4 c = mix4(vein, leaf, smoothstep(0.0f, 0.035f, d));
            c = mix4(c, vein, 1.0f - smoothstep(0.1f, 0.2f, s));
            return mix4(c, edge, smoothstep(0.85f, 1.0f, s));
        };
        q.wall = edge;
        q.bottom = leaf * Vec4(0.85f, 0.9f, 0.85f, 1);
        q.cut = [=](float) { return vein; };
        add_quarter(b, q);
        break;
    }
    case 3: { // ham: a large thin round slice with a pale fat rim, slightly draped
        const Vec4 meat{1.0f, 1.0f, 1.0f, 1}, fat{1.07f, 1.45f, 1.38f, 1}, marble{1.04f, 1.15f, 1.12f, 1};
        Quarter q;
        q.radius = [](float a) { return 0.5f + 0.012f * std::sin(a * 8.0f); };
        q.nu = 12;
        q.y_bottom = -0.05f;
        q.y_top = 0.035f;
        q.height = [](float a, float s) { return 0.025f * s * std::cos(a * 4.0f); };
        q.colour = [=](float a, float s) {
            Vec4 c = mix4(meat, marble, smooth_noise(a * 3.0f + s * 4.0f, s * 3.0f) * 0.35f);
            return mix4(c, fat, smoothstep(0.84f, 0.9f, s));
        };
        q.wall = fat;
        q.bottom = meat;
        q.cut = [=](float v) { return mix4(meat, fat, smoothstep(0.84f, 0.9f, v)); };
        add_quarter(b, q);
        break;
    }
    case 4: { // cucumber: one coin per quarter, dark skin, pale flesh and a seed star
        const Vec4 skin{0.55f, 0.62f, 0.55f, 1}, flesh{2.7f, 1.5f, 2.3f, 1}, seeds{2.3f, 1.38f, 1.9f, 1};
        auto colour = [=](float, float s) {
            Vec4 c = mix4(seeds, flesh, smoothstep(0.38f, 0.5f, s));
            return mix4(c, skin, smoothstep(0.84f, 0.9f, s));
        };
        Vec2 c(0.25f, 0.25f);
        add_coin(b, c, 0.215f, -0.06f, 0.05f, colour, skin);
        for (int i = 0; i < 3; ++i) {
            float a = 2.0f * kPi * static_cast<float>(i) / 3.0f + 0.5f;
            b.decal2(c + Vec2(std::cos(a), std::sin(a)) * 0.05f, 0.026f, 0.012f, 0.069f, -0.064f, {3.0f, 1.6f, 2.6f, 1}, a, 6);
        }
        break;
    }
    case 5: { // egg: a soft white blob with a domed yolk in the middle
        const Vec4 white{1.0f, 1.0f, 1.0f, 1}, yolk{1.02f, 0.76f, 0.24f, 1}, yolk_edge{1.02f, 0.66f, 0.18f, 1};
        Quarter q;
        q.radius = [](float a) { return 0.46f + 0.03f * std::sin(a * 8.0f + 0.7f) + 0.015f * std::sin(a * 20.0f); };
        q.nu = 12;
        q.nv = 7;
        q.y_bottom = -0.05f;
        q.y_top = 0.02f;
        q.height = [](float, float s) {
            float yolk_h = 0.075f * std::sqrt(std::max(0.0f, 1.0f - (s / 0.44f) * (s / 0.44f)));
            return yolk_h + 0.012f * (1.0f - s) - 0.02f * smoothstep(0.88f, 1.0f, s);
        };
        q.colour = [=](float, float s) { return mix4(mix4(yolk, yolk_edge, smoothstep(0.3f, 0.42f, s)), white, smoothstep(0.42f, 0.47f, s)); };
        q.wall = white;
        q.bottom = white;
        q.cut = [=](float v) { return v < 0.44f ? yolk : white; };
        add_quarter(b, q);
        break;
    }
    case 6: { // onion: three rings with purple skins and white flesh
        const Vec4 purple{0.72f, 0.42f, 0.78f, 1}, flesh{1.12f, 1.2f, 1.08f, 1};
        const std::array<Vec2, 3> rings{{{0.39f, 0.47f}, {0.26f, 0.34f}, {0.13f, 0.21f}}};
        for (const Vec2& r : rings) add_band(b, r.x, r.y, -0.05f, 0.04f, purple, flesh, flesh, purple);
        break;
    }
    default: { // bacon: two wavy rashers a quarter, lean with stripes of fat
        const Vec4 lean{1.0f, 1.0f, 1.0f, 1}, fat{1.38f, 2.5f, 2.9f, 1};
        for (int k = 0; k < 2; ++k) {
            const float z0 = 0.03f + 0.225f * static_cast<float>(k), w = 0.19f;
            Slab s;
            s.nu = 10;
            s.nv = 4;
            s.top = [=](float u, float v) {
                float x = 0.03f + 0.44f * u;
                float wave = 0.035f * std::sin(x * 26.0f + static_cast<float>(k) * 1.7f);
                return Vec3(x, 0.035f + wave, z0 + w * v + 0.012f * std::sin(x * 13.0f));
            };
            s.bottom_y = [=](float u, float) {
                float x = 0.03f + 0.44f * u;
                return -0.025f + 0.035f * std::sin(x * 26.0f + static_cast<float>(k) * 1.7f);
            };
            s.top_colour = [=](float u, float v) {
                float stripe = smoothstep(0.12f, 0.0f, std::abs(v - 0.3f)) + smoothstep(0.1f, 0.0f, std::abs(v - 0.78f));
                float grain = 0.95f + 0.1f * smooth_noise(u * 9.0f, v * 3.0f + static_cast<float>(k));
                Vec4 c = mix4(lean, fat, stripe);
                return Vec4(Vec3(c) * grain, 1);
            };
            s.wall_colour = lean * Vec4(0.85f, 0.85f, 0.85f, 1);
            s.inner_colour = s.wall_colour;
            s.bottom_colour = lean * Vec4(0.8f, 0.8f, 0.8f, 1);
            s.cut_colour = [=](float v) { return mix4(lean, fat, smoothstep(0.12f, 0.0f, std::abs(v - 0.3f))); };
            add_slab(b, s);
        }
        break;
    }
    }
    return m;
}

MeshData plate() {
    MeshData m;
    Builder b(m);
    const Vec4 glaze{1, 1, 1, 1}, band{0.72f, 0.82f, 1.0f, 1}, under{0.86f, 0.86f, 0.86f, 1};
    const float t = kPlateTop;
    std::vector<Vec2> profile{{0.0f, t}, {0.5f, t}, {0.62f, t + 0.01f}, {0.74f, t + 0.045f}, {0.80f, t + 0.06f},
                              {0.83f, t + 0.05f}, {0.82f, t + 0.03f}, {0.70f, t - 0.02f}, {0.45f, t - 0.05f},
                              {0.40f, t - 0.06f}, {0.0f, t - 0.06f}};
    std::vector<Vec4> colours{glaze, glaze, glaze, band, band, glaze, glaze, under, under, under, under};
    add_lathe(b, profile, colours, 32);
    return m;
}

MeshData cell() {
    MeshData m;
    Builder b(m);
    Slab s;
    s.nu = 24;
    s.nv = 3;
    s.walls_u = false;
    s.top = [](float u, float v) {
        float a = u * 2.0f * kPi;
        float c = std::abs(std::cos(a)), sn = std::abs(std::sin(a));
        float r = 0.52f / std::pow(std::pow(c, 6.0f) + std::pow(sn, 6.0f), 1.0f / 6.0f);
        float rr = r * (0.9f + 0.1f * v);
        float bevel = -0.025f * smoothstep(0.5f, 1.0f, v);
        return Vec3(rr * std::cos(a) * std::min(v * 10.0f, 1.0f), kCellTop + bevel, rr * std::sin(a) * std::min(v * 10.0f, 1.0f));
    };
    s.bottom_y = [](float, float) { return kCellTop - 0.22f; };
    s.top_colour = [](float, float v) { return mix4(Vec4(1.0f), Vec4(0.86f, 0.86f, 0.86f, 1), smoothstep(0.6f, 1.0f, v)); };
    s.wall_colour = {0.75f, 0.75f, 0.75f, 1};
    s.bottom_colour = s.wall_colour;
    // A cell stands on the table: its underside is never seen (kept at full detail, which draws today's picture).
    s.underside = !t_lower_detail;
    add_slab(b, s);
    return m;
}

MeshData table() {
    MeshData m;
    Builder b(m);
    const float x0 = -14.0f, x1 = 14.0f, z0 = -16.0f, z1 = 22.0f, plank = 1.4f, seam = 0.012f;
    int n = static_cast<int>((x1 - x0) / plank);
    for (int k = 0; k < n; ++k) {
        float px = x0 + plank * static_cast<float>(k);
        float tint = 0.9f + 0.16f * hash01(static_cast<float>(k), 3.0f);
        const int segs = 6;
        std::vector<std::vector<Vec3>> P(3);
        std::vector<std::vector<Vec4>> C(3);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i <= segs; ++i) {
                float z = z0 + (z1 - z0) * static_cast<float>(i) / segs;
                float x = px + seam + (plank - 2 * seam) * static_cast<float>(j) / 2.0f;
                P[j].push_back({x, kTableTop, z});
                float grain = 0.92f + 0.14f * smooth_noise(x * 2.0f + static_cast<float>(k) * 7.0f, z * 0.35f);
                C[j].push_back(Vec4(Vec3(tint * grain), 1));
            }
        b.grid(P, C, [](int, int) { return Vec3(0, 1, 0); });
    }
    // The dark underlay that shows in the seams between planks: a strip under each seam, twice its width, not one
    // sheet under the whole table, which a software rasteriser tested against the planks' depth at every pixel.
    std::vector<std::vector<Vec4>> UC(2, std::vector<Vec4>(2, Vec4(0.62f, 0.58f, 0.56f, 1)));
    for (int k = 0; k <= n; ++k) {
        const float at = x0 + plank * static_cast<float>(k);
        const float a = std::max(x0, at - 2.0f * seam), c = std::min(x1, at + 2.0f * seam);
        std::vector<std::vector<Vec3>> U{{{a, kTableTop - 0.02f, z0}, {c, kTableTop - 0.02f, z0}},
                                         {{a, kTableTop - 0.02f, z1}, {c, kTableTop - 0.02f, z1}}};
        b.grid(U, UC, [](int, int) { return Vec3(0, 1, 0); });
    }
    return m;
}

// A small craggy lump, about one unit across; particles scale it to their size.
MeshData crumbs() {
    MeshData m;
    Builder b(m);
    const Vec4 crumb{1.0f, 0.9f, 0.72f, 1}, crust{0.8f, 0.56f, 0.32f, 1};
    const int rings = 4, segs = 6;
    std::vector<std::vector<Vec3>> P;
    std::vector<std::vector<Vec4>> C;
    for (int r = 0; r <= rings; ++r) {
        float phi = kPi * static_cast<float>(r) / rings;
        std::vector<Vec3> row;
        std::vector<Vec4> cols;
        for (int i = 0; i <= segs; ++i) {
            float th = 2.0f * kPi * static_cast<float>(i % segs) / segs;
            float bump = 0.4f + 0.12f * hash01(static_cast<float>(r), static_cast<float>(i % segs));
            if (r == 0 || r == rings) bump = 0.42f;
            row.push_back({bump * std::sin(phi) * std::cos(th), bump * std::cos(phi) * 0.8f, bump * std::sin(phi) * std::sin(th)});
            cols.push_back(r < 2 ? crust : crumb);
        }
        P.push_back(row);
        C.push_back(cols);
    }
    b.grid(P, C, [&](int r, int c) {
        Vec3 mid = (P[r][c] + P[r + 1][c + 1]) * 0.5f;
        return glm::length(mid) > 1e-6f ? mid : Vec3(0, 1, 0);
    });
    return m;
}

// ---------------------------------------------------------------------------------------------
// Icons: signed distances in a [-1, 1] square (y up), painted with one-pixel antialiasing
// ---------------------------------------------------------------------------------------------
//
// The painter samples these shapes tens of thousands of times per icon, and the browser build is made
// for size, which leaves even a two-float vector subtraction as a call. So the icon code works in plain
// floats: a point is a Pt, a shape is a plain function, and what a shape can work out once (the ends of
// an arc, a star's corners, a turn) is made once. The arithmetic is written out in the order the vector
// operations did it, so every icon keeps its pixels bit for bit.

struct Pt {
    float x, y;
};

// std::min, std::max and std::clamp(v, 0, 1), as those compute them, written where no build makes a call of them.
[[gnu::always_inline]] inline float lesser(float a, float b) { return b < a ? b : a; }
[[gnu::always_inline]] inline float greater(float a, float b) { return a < b ? b : a; }
[[gnu::always_inline]] inline float clamp01(float v) { return v < 0.0f ? 0.0f : 1.0f < v ? 1.0f : v; }
[[gnu::always_inline]] inline float len(float x, float y) { return std::sqrt(x * x + y * y); }
[[gnu::always_inline]] inline float unite(float a, float b) { return lesser(a, b); }
[[gnu::always_inline]] inline float cut(float a, float b) { return greater(a, -b); }

float deg(float d) { return d * kPi / 180.0f; }

float sd_circle(Pt p, Pt c, float r) { return len(p.x - c.x, p.y - c.y) - r; }
// A box of half-size h about c, its corners rounded by `round`.
float sd_box(Pt p, Pt c, Pt h, float round = 0.0f) {
    const float qx = std::abs(p.x - c.x) - (h.x - round), qy = std::abs(p.y - c.y) - (h.y - round);
    return len(greater(qx, 0.0f), greater(qy, 0.0f)) + lesser(greater(qx, qy), 0.0f) - round;
}
// A stroke of half-width w from a to b, with round ends.
float sd_segment(Pt p, Pt a, Pt b, float w) {
    const float pax = p.x - a.x, pay = p.y - a.y, bax = b.x - a.x, bay = b.y - a.y;
    const float h = clamp01((pax * bax + pay * bay) / (bax * bax + bay * bay));
    return len(pax - bax * h, pay - bay * h) - w;
}
// A polygon's corners with what the distance needs of each edge, worked out once: polygon({...}) makes
// one (at compile time from literal corners), sd_polygon samples it.
template <std::size_t N>
struct Polygon {
    Pt v[N];     // the corners
    Pt e[N];     // the edge into corner i: v[j] - v[i], j the corner before i
    float ee[N]; // its length squared
};
template <std::size_t N>
constexpr Polygon<N> polygon(const Pt (&v)[N]) {
    Polygon<N> g{};
    for (std::size_t i = 0, j = N - 1; i < N; j = i, i++) {
        g.v[i] = v[i];
        g.e[i] = {v[j].x - v[i].x, v[j].y - v[i].y};
        g.ee[i] = g.e[i].x * g.e[i].x + g.e[i].y * g.e[i].y;
    }
    return g;
}
// Negative inside: the crossings of a ray to the right decide the sign.
float sd_polygon(Pt p, const Pt* v, const Pt* e, const float* ee, int n) {
    float d = (p.x - v[0].x) * (p.x - v[0].x) + (p.y - v[0].y) * (p.y - v[0].y);
    float s = 1.0f;
    for (int i = 0, j = n - 1; i < n; j = i, i++) {
        const float wx = p.x - v[i].x, wy = p.y - v[i].y;
        const float t = clamp01((wx * e[i].x + wy * e[i].y) / ee[i]);
        const float bx = wx - e[i].x * t, by = wy - e[i].y * t;
        d = lesser(d, bx * bx + by * by);
        const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e[i].x * wy > e[i].y * wx;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}
template <std::size_t N>
[[gnu::always_inline]] inline float sd_polygon(Pt p, const Polygon<N>& g) {
    return sd_polygon(p, g.v, g.e, g.ee, static_cast<int>(N));
}

// A ring of radius r and half-width w from angle a0 to a1 (radians, counter-clockwise), with round ends:
// made once by arc(), sampled by sd_arc().
struct Arc {
    Pt c;
    float r, w, a0, a1;
    Pt e0, e1; // the centres of the round ends
};
Arc arc(Pt c, float r, float w, float a0, float a1) {
    return {c, r, w, a0, a1, {c.x + r * std::cos(a0), c.y + r * std::sin(a0)}, {c.x + r * std::cos(a1), c.y + r * std::sin(a1)}};
}
float sd_arc(Pt p, const Arc& k) {
    const float dx = p.x - k.c.x, dy = p.y - k.c.y;
    // The angle from a0, counter-clockwise, in [0, 2 pi).
    float t = std::atan2(dy, dx) - k.a0;
    t = std::fmod(std::fmod(t, 2 * kPi) + 2 * kPi, 2 * kPi);
    if (t <= k.a1 - k.a0) return std::abs(len(dx, dy) - k.r) - k.w;
    return lesser(len(p.x - k.e0.x, p.y - k.e0.y), len(p.x - k.e1.x, p.y - k.e1.y)) - k.w;
}
// A five-pointed star.
Polygon<10> star(Pt c, float r_out, float r_in) {
    Pt v[10];
    for (int i = 0; i < 10; ++i) {
        float a = kPi * 0.5f + kPi * static_cast<float>(i) / 5.0f;
        float r = i % 2 ? r_in : r_out;
        v[i] = {c.x + r * std::cos(a), c.y + r * std::sin(a)};
    }
    return polygon(v);
}

using Sdf = float (*)(Pt);
struct Layer {
    Sdf shape;
    Vec4 colour;
};

// A colour in [0, 1] as a byte, as std::lround(v * 255) gives it (the same for every float in [0, 1]),
// without a library call: for s in [0, 255], s + 0.5 in double never rounds across an integer, so
// truncating it rounds s half away from zero.
[[gnu::always_inline]] inline std::uint32_t to_byte(float v) {
    return static_cast<std::uint32_t>(static_cast<int>(static_cast<double>(clamp01(v) * 255.0f) + 0.5));
}

SpriteImage paint(int size, const std::vector<Layer>& layers) {
    const float px = 2.0f / static_cast<float>(size);
    // Distances change at most one unit per unit moved, so one sample at a block's centre tells
    // whether a layer misses the block, covers it whole, or needs a closer look. Blocks of 32 pixels are
    // split into quarters while some layer needs that look, down to 2 x 2, whose pixels are each sampled:
    // what a block's layers miss or cover is settled for all of its pixels at once. Where a block is
    // settled makes no difference to its pixels: one missed (covered) by more than its reach would give
    // each of its pixels a cover of exactly 0 (1) if they were sampled.
    constexpr int kBlock = 32, kLevels = 5; // 32, 16, 8, 4 and 2 pixels
    enum State : std::uint8_t { Miss, Cover, Edge };
    const Layer* const layer = layers.data();
    const std::size_t count = layers.size();
    // One row of states for each block size: a block's quarters start from its row.
    std::vector<State> state_rows(count * kLevels);
    State* const states = state_rows.data();
    // The picture as one 32-bit word a pixel, bytes in memory R, G, B, A; every pixel is written once,
    // block by block, so it starts uninitialised.
    static_assert(std::endian::native == std::endian::little);
    const std::size_t pixels = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
    const std::unique_ptr<std::uint32_t[]> picture(new std::uint32_t[pixels]);
    // The layers composited at (x, y) (premultiplied while compositing) as a texel; shapes are sampled
    // only where the state says Edge.
    auto texel = [&](const State* state, float x, float y) {
        const Pt p{x * px - 1.0f, 1.0f - y * px};
        float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
        for (std::size_t k = 0; k < count; ++k) {
            if (state[k] == Miss) continue;
            const Layer& l = layer[k];
            float cover = state[k] == Cover ? 1.0f : clamp01(0.5f - l.shape(p) / px);
            cover *= l.colour.w;
            if (cover <= 0.0f) continue;
            const float keep = 1.0f - cover;
            r = l.colour.x * cover + r * keep;
            g = l.colour.y * cover + g * keep;
            b = l.colour.z * cover + b * keep;
            a = cover + a * keep;
        }
        if (a > 0.0f) {
            r = r / a;
            g = g / a;
            b = b / a;
        } else {
            r = g = b = 1.0f;
        }
        return to_byte(r) | to_byte(g) << 8 | to_byte(b) << 16 | to_byte(a) << 24;
    };
    auto block = [&](auto& self, int bx, int by, int side, std::size_t level, const State* parent) -> void {
        if (bx >= size || by >= size) return;
        State* state = states + level * count;
        const float cx = static_cast<float>(bx) + static_cast<float>(side) * 0.5f, cy = static_cast<float>(by) + static_cast<float>(side) * 0.5f;
        const Pt c{cx * px - 1.0f, 1.0f - cy * px};
        const float reach = (static_cast<float>(side) * 0.7072f + 1.0f) * px;
        bool edge = false;
        for (std::size_t k = 0; k < count; ++k) {
            if (parent && parent[k] != Edge) {
                state[k] = parent[k];
                continue;
            }
            const float d = layer[k].shape(c);
            state[k] = d > reach ? Miss : d < -reach ? Cover : Edge;
            edge |= state[k] == Edge;
        }
        const int w = bx + side < size ? side : size - bx, h = by + side < size ? side : size - by;
        std::uint32_t* const corner = picture.get() + static_cast<std::size_t>(by) * static_cast<std::size_t>(size) + static_cast<std::size_t>(bx);
        if (!edge) {
            const std::uint32_t t = texel(state, cx, cy);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) corner[y * size + x] = t;
        } else if (side > 2) {
            const int half = side / 2;
            for (int q = 0; q < 4; ++q) self(self, bx + (q & 1) * half, by + (q >> 1) * half, half, level + 1, state);
        } else {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    corner[y * size + x] = texel(state, static_cast<float>(bx + x) + 0.5f, static_cast<float>(by + y) + 0.5f);
        }
    };
    for (int by = 0; by < size; by += kBlock)
        for (int bx = 0; bx < size; bx += kBlock) block(block, bx, by, kBlock, 0, nullptr);
    SpriteImage img;
    img.width = img.height = size;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(picture.get());
    img.rgba.assign(bytes, bytes + pixels * 4);
    return img;
}

float note(Pt p) {
    static const float ca = std::cos(deg(-25)), sa = std::sin(deg(-25));
    auto head = [&](Pt c) {
        const float dx = p.x - c.x, dy = p.y - c.y;
        const float rx = dx * ca - dy * sa, ry = dx * sa + dy * ca;
        return (len(rx / 0.22f, ry / 0.15f) - 1.0f) * 0.15f;
    };
    float d = unite(head({-0.42f, -0.5f}), head({0.38f, -0.36f}));
    d = unite(d, sd_box(p, {-0.235f, 0.05f}, {0.045f, 0.55f}));
    d = unite(d, sd_box(p, {0.565f, 0.19f}, {0.045f, 0.55f}));
    d = unite(d, sd_segment(p, {-0.235f, 0.55f}, {0.565f, 0.7f}, 0.09f));
    return d;
}
float speaker(Pt p) {
    static constexpr auto cone = polygon({{-0.38f, 0.2f}, {0.0f, 0.55f}, {0.0f, -0.55f}, {-0.38f, -0.2f}});
    float d = sd_box(p, {-0.5f, 0.0f}, {0.16f, 0.2f}, 0.04f);
    return unite(d, sd_polygon(p, cone));
}
float slash_gap(Pt p) { return sd_segment(p, {-0.75f, -0.75f}, {0.75f, 0.75f}, 0.17f); }
float slash(Pt p) { return sd_segment(p, {-0.75f, -0.75f}, {0.75f, 0.75f}, 0.075f); }

// One arrow pointing up, turned a quarter per step clockwise.
float arrow(Pt q, float c, float s) {
    static constexpr auto head = polygon({{0.0f, 0.74f}, {0.56f, 0.1f}, {-0.56f, 0.1f}});
    const Pt p{q.x * c + q.y * s, -q.x * s + q.y * c};
    float d = sd_box(p, {0.0f, -0.28f}, {0.18f, 0.4f}, 0.06f);
    return unite(d, sd_polygon(p, head) - 0.04f);
}
template <int Step>
float turned_arrow(Pt p) {
    static const float turn = deg(-90.0f * static_cast<float>(Step)), c = std::cos(turn), s = std::sin(turn);
    return arrow(p, c, s);
}
// On a dark rim, so it reads on any piece.
template <int Step>
std::vector<Layer> arrow_layers() {
    return {{[](Pt p) { return turned_arrow<Step>(p) - 0.1f; }, {0.22f, 0.12f, 0.04f, 0.9f}}, {turned_arrow<Step>, {1, 1, 1, 1}}};
}

// n marks on a circle of radius r about (0, 0.55), from angle a0 (degrees) a step apart.
std::vector<Pt> bite_marks(int n, float a0, float step, float r) {
    std::vector<Pt> v;
    for (int i = 0; i < n; ++i) {
        float a = deg(a0 + step * static_cast<float>(i));
        v.push_back({std::cos(a) * r, std::sin(a) * r + 0.55f});
    }
    return v;
}

std::vector<Layer> icon_layers(int id) {
    const Vec4 w{1, 1, 1, 1};
    switch (id) {
    case sprite::MusicOn: return {{note, w}};
    case sprite::MusicOff: return {{[](Pt p) { return unite(cut(note(p), slash_gap(p)), slash(p)); }, w}};
    case sprite::SoundOn:
        return {{[](Pt p) {
                     static const Arc near = arc({0.0f, 0.0f}, 0.32f, 0.065f, deg(-45), deg(45));
                     static const Arc far = arc({0.0f, 0.0f}, 0.6f, 0.065f, deg(-48), deg(48));
                     float d = speaker(p);
                     d = unite(d, sd_arc(p, near));
                     return unite(d, sd_arc(p, far));
                 },
                 w}};
    case sprite::SoundOff:
        return {{[](Pt p) {
                     float d = speaker(p);
                     d = unite(d, sd_segment(p, {0.22f, -0.26f}, {0.72f, 0.26f}, 0.07f));
                     return unite(d, sd_segment(p, {0.22f, 0.26f}, {0.72f, -0.26f}, 0.07f));
                 },
                 w}};
    case sprite::Lock:
        return {{[](Pt p) {
                     static const Arc bow = arc({0.0f, 0.18f}, 0.34f, 0.09f, deg(0), deg(180));
                     float shackle = sd_arc(p, bow);
                     shackle = unite(shackle, sd_box(p, {-0.34f, 0.05f}, {0.09f, 0.14f}));
                     shackle = unite(shackle, sd_box(p, {0.34f, 0.05f}, {0.09f, 0.14f}));
                     float body = sd_box(p, {0.0f, -0.36f}, {0.58f, 0.44f}, 0.12f);
                     float hole = unite(sd_circle(p, {0.0f, -0.28f}, 0.12f), sd_box(p, {0.0f, -0.46f}, {0.05f, 0.16f}));
                     return cut(unite(shackle, body), hole);
                 },
                 w}};
    case sprite::Selected:
        return {{[](Pt p) {
                     float d = std::abs(len(p.x, p.y) - 0.8f) - 0.08f;
                     d = unite(d, sd_segment(p, {-0.38f, 0.02f}, {-0.1f, -0.28f}, 0.1f));
                     return unite(d, sd_segment(p, {-0.1f, -0.28f}, {0.42f, 0.34f}, 0.1f));
                 },
                 w}};
    case sprite::Coin:
        return {{[](Pt p) { return sd_circle(p, {0.0f, -0.05f}, 0.88f); }, {0.72f, 0.45f, 0.08f, 1}},
                {[](Pt p) { return sd_circle(p, {0.0f, 0.03f}, 0.86f); }, {0.99f, 0.78f, 0.2f, 1}},
                {[](Pt p) { return std::abs(sd_circle(p, {0.0f, 0.03f}, 0.66f)) - 0.045f; }, {0.86f, 0.6f, 0.1f, 1}},
                {[](Pt p) {
                     static const auto v = star({0.0f, 0.03f}, 0.42f, 0.18f);
                     return sd_polygon(p, v);
                 },
                 {0.86f, 0.6f, 0.1f, 1}}};
    case sprite::Undo:
        return {{[](Pt p) {
                     static const Arc bend = arc({0.1f, -0.1f}, 0.5f, 0.1f, deg(-110), deg(100));
                     static constexpr auto head = polygon({{-0.16f, 0.72f}, {-0.16f, 0.08f}, {-0.62f, 0.4f}});
                     return unite(sd_arc(p, bend), sd_polygon(p, head));
                 },
                 w}};
    case sprite::Pause:
        return {{[](Pt p) { return unite(sd_box(p, {-0.3f, 0.0f}, {0.15f, 0.6f}, 0.07f), sd_box(p, {0.3f, 0.0f}, {0.15f, 0.6f}, 0.07f)); }, w}};
    case sprite::Home:
        return {{[](Pt p) {
                     static constexpr auto gable = polygon({{-0.82f, 0.02f}, {0.82f, 0.02f}, {0.0f, 0.78f}});
                     float roof = sd_polygon(p, gable) - 0.03f;
                     float body = sd_box(p, {0.0f, -0.32f}, {0.52f, 0.4f}, 0.04f);
                     float door = sd_box(p, {0.0f, -0.5f}, {0.14f, 0.24f}, 0.04f);
                     return cut(unite(roof, body), door);
                 },
                 w}};
    case sprite::Retry:
        return {{[](Pt p) {
                     static const Arc loop = arc({0.0f, 0.0f}, 0.55f, 0.1f, deg(40), deg(330));
                     // The arrow head at the loop's open end.
                     static const auto head = [] {
                         const Pt e{0.55f * std::cos(deg(40)), 0.55f * std::sin(deg(40))};
                         return polygon({{e.x + 0.3f, e.y + 0.12f}, {e.x - 0.2f, e.y + 0.24f}, {e.x + 0.12f, e.y - 0.32f}});
                     }();
                     return unite(sd_arc(p, loop), sd_polygon(p, head));
                 },
                 w}};
    case sprite::Next:
        return {{[](Pt p) {
                     static constexpr auto head = polygon({{0.12f, 0.5f}, {0.72f, 0.0f}, {0.12f, -0.5f}});
                     float d = sd_box(p, {-0.18f, 0.0f}, {0.45f, 0.12f}, 0.06f);
                     return unite(d, sd_polygon(p, head) - 0.04f);
                 },
                 w}};
    case sprite::Play:
        return {{[](Pt p) {
                     static constexpr auto v = polygon({{-0.4f, 0.6f}, {0.62f, 0.0f}, {-0.4f, -0.6f}});
                     return sd_polygon(p, v) - 0.06f;
                 },
                 w}};
    case sprite::Close:
        return {{[](Pt p) { return unite(sd_segment(p, {-0.5f, -0.5f}, {0.5f, 0.5f}, 0.12f), sd_segment(p, {-0.5f, 0.5f}, {0.5f, -0.5f}, 0.12f)); }, w}};
    case sprite::Shop:
        return {{[](Pt p) {
                     static const Arc strap = arc({0.0f, 0.22f}, 0.3f, 0.08f, deg(0), deg(180));
                     static constexpr auto sack = polygon({{-0.6f, 0.22f}, {0.6f, 0.22f}, {0.7f, -0.75f}, {-0.7f, -0.75f}});
                     float handle = sd_arc(p, strap);
                     float bag = sd_polygon(p, sack) - 0.04f;
                     return unite(handle, bag);
                 },
                 w}};
    case sprite::BiteMark:
        // Tooth marks along an arc: the edge a bite leaves.
        return {{[](Pt p) {
                     static const std::vector<Pt> teeth = bite_marks(7, 200.0f, 20.0f, 0.78f);
                     float d = 1e9f;
                     for (Pt c : teeth) d = unite(d, sd_circle(p, c, 0.2f));
                     return d;
                 },
                 {0.62f, 0.4f, 0.22f, 0.85f}},
                {[](Pt p) {
                     static const std::vector<Pt> crumbs = bite_marks(5, 215.0f, 27.5f, 0.62f);
                     float d = 1e9f;
                     for (Pt c : crumbs) d = unite(d, sd_circle(p, c, 0.06f));
                     return d;
                 },
                 {0.98f, 0.9f, 0.7f, 0.9f}}};
    case sprite::Ring: return {{[](Pt p) { return std::abs(len(p.x, p.y) - 0.78f) - 0.14f; }, w}};
    case sprite::Star:
        return {{[](Pt p) {
                     static const auto v = star({0.0f, -0.05f}, 0.92f, 0.4f);
                     return sd_polygon(p, v) - 0.03f;
                 },
                 w}};
    case sprite::Hint:
        return {{[](Pt p) {
                     static constexpr auto neck = polygon({{-0.3f, -0.1f}, {0.3f, -0.1f}, {0.2f, -0.42f}, {-0.2f, -0.42f}});
                     static const Arc gleam = arc({0.0f, 0.22f}, 0.3f, 0.05f, deg(100), deg(160));
                     float bulb = sd_circle(p, {0.0f, 0.22f}, 0.5f);
                     bulb = unite(bulb, sd_polygon(p, neck));
                     float base = sd_box(p, {0.0f, -0.56f}, {0.2f, 0.05f}, 0.03f);
                     base = unite(base, sd_box(p, {0.0f, -0.7f}, {0.14f, 0.05f}, 0.03f));
                     float shine = sd_arc(p, gleam);
                     return unite(cut(bulb, shine), base);
                 },
                 w}};
    case sprite::ArrowUp: return arrow_layers<0>();
    case sprite::ArrowRight: return arrow_layers<1>();
    case sprite::ArrowDown: return arrow_layers<2>();
    case sprite::ArrowLeft: return arrow_layers<3>();
    default: return {};
    }
}

} // namespace

MeshData make_mesh(int id) {
    if (id > mesh::kLowerDetail) {
        // The same model with fewer triangles: every piece, the cells, the plate and the table.
        if (id - mesh::kLowerDetail == mesh::Crumbs) return {};
        struct Lower {
            Lower() { t_lower_detail = true; }
            ~Lower() { t_lower_detail = false; }
        } lower;
        return make_mesh(id - mesh::kLowerDetail);
    }
    if (id == mesh::BreadQuarter) return bread_quarter();
    if (id >= mesh::IngredientQuarter && id < mesh::IngredientQuarter + mesh::kLookCount)
        return ingredient_quarter(id - mesh::IngredientQuarter);
    switch (id) {
    case mesh::Plate: return plate();
    case mesh::Cell: return cell();
    case mesh::Table: return table();
    case mesh::Crumbs: return crumbs();
    default: return {};
    }
}

Vec4 look_colour(int look) {
    static constexpr Vec4 colours[mesh::kLookCount] = {
        {0.86f, 0.18f, 0.15f, 1}, {0.98f, 0.80f, 0.20f, 1}, {0.40f, 0.75f, 0.25f, 1}, {0.93f, 0.58f, 0.62f, 1},
        {0.30f, 0.60f, 0.35f, 1}, {0.98f, 0.96f, 0.88f, 1}, {0.85f, 0.78f, 0.90f, 1}, {0.70f, 0.30f, 0.22f, 1},
    };
    return look >= 0 && look < mesh::kLookCount ? colours[look] : Vec4(1.0f);
}

// Paints a whole round piece (four copies of a quarter, turned a quarter each) as the board's camera sees it,
// tilted 60 degrees, into a square picture: a small depth-buffered rasteriser with the renderer's light.
static SpriteImage paint_piece(const MeshData& quarter, Vec4 tint, int size) {
    SpriteImage img(size, size);
    if (!quarter.valid() || quarter.empty() || size <= 0) return img;
    const float tilt = deg(60.0f), ct = std::cos(tilt), st = std::sin(tilt);
    // World to picture: x right; up is the table's depth seen at the tilt plus the height.
    auto project = [&](Vec3 p) { return Vec3(p.x, p.y * ct + p.z * st, -p.y * st + p.z * ct); };
    const Vec3 light = glm::normalize(Vec3(-0.35f, 1.0f, -0.55f));
    std::vector<float> depth(static_cast<std::size_t>(size) * size, 1e9f);
    const float scale = static_cast<float>(size) * 0.44f / 0.6f; // a piece is about 1.2 units across
    for (int turn = 0; turn < 4; ++turn) {
        const float a = deg(90.0f * static_cast<float>(turn)), c = std::cos(a), s = std::sin(a);
        auto rot = [&](Vec3 v) { return Vec3(v.x * c + v.z * s, v.y, -v.x * s + v.z * c); };
        for (std::size_t t = 0; t + 2 < quarter.indices.size(); t += 3) {
            Vec3 q[3];
            Vec4 col(0.0f);
            Vec3 n(0.0f);
            for (int k = 0; k < 3; ++k) {
                const std::size_t i = quarter.indices[t + static_cast<std::size_t>(k)];
                Vec3 w = project(rot(quarter.positions[i]) - Vec3(0.0f, 0.1f, 0.0f));
                q[k] = Vec3(static_cast<float>(size) * 0.5f + w.x * scale, static_cast<float>(size) * 0.5f - w.y * scale, w.z);
                col += quarter.colours[i] / 3.0f;
                n += rot(quarter.normals[i]) / 3.0f;
            }
            const float area = (q[1].x - q[0].x) * (q[2].y - q[0].y) - (q[2].x - q[0].x) * (q[1].y - q[0].y);
            if (std::abs(area) < 1e-6f) continue;
            const float diffuse = std::max(glm::dot(glm::normalize(n), light), 0.0f);
            const float sky = 0.5f + 0.5f * glm::normalize(n).y;
            const Vec3 base = glm::clamp(Vec3(col) * Vec3(tint), Vec3(0.0f), Vec3(1.0f));
            const Vec3 lit = base * (glm::mix(Vec3(0.40f, 0.36f, 0.38f), Vec3(0.66f, 0.64f, 0.62f), sky) +
                                     Vec3(0.62f, 0.60f, 0.55f) * diffuse);
            const int x0 = std::max(0, static_cast<int>(std::floor(std::min({q[0].x, q[1].x, q[2].x}))));
            const int x1 = std::min(size - 1, static_cast<int>(std::ceil(std::max({q[0].x, q[1].x, q[2].x}))));
            const int y0 = std::max(0, static_cast<int>(std::floor(std::min({q[0].y, q[1].y, q[2].y}))));
            const int y1 = std::min(size - 1, static_cast<int>(std::ceil(std::max({q[0].y, q[1].y, q[2].y}))));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                    const float w0 = ((q[1].x - px) * (q[2].y - py) - (q[2].x - px) * (q[1].y - py)) / area;
                    const float w1 = ((q[2].x - px) * (q[0].y - py) - (q[0].x - px) * (q[2].y - py)) / area;
                    const float w2 = 1.0f - w0 - w1;
                    if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                    const float z = w0 * q[0].z + w1 * q[1].z + w2 * q[2].z;
                    float& d = depth[static_cast<std::size_t>(y) * size + x];
                    if (z >= d) continue;
                    d = z;
                    std::uint8_t* out = img.pixel(x, y);
                    for (int k = 0; k < 3; ++k)
                        out[k] = static_cast<std::uint8_t>(std::lround(std::clamp(lit[k], 0.0f, 1.0f) * 255.0f));
                    out[3] = 255;
                }
        }
    }
    return img;
}

SpriteImage make_icon(int id, int size) {
    if (id >= sprite::LookIcon && id < sprite::LookIcon + mesh::kLookCount) {
        const int look = id - sprite::LookIcon;
        return paint_piece(make_mesh(mesh::IngredientQuarter + look), look_colour(look), size);
    }
    auto layers = icon_layers(id);
    if (layers.empty() || size <= 0) return {};
    return paint(size, layers);
}

const std::vector<int>& mesh_ids() {
    static const std::vector<int> ids = [] {
        std::vector<int> v{mesh::BreadQuarter};
        for (int look = 0; look < mesh::kLookCount; ++look) v.push_back(mesh::IngredientQuarter + look);
        for (int id : {mesh::Plate, mesh::Cell, mesh::Table, mesh::Crumbs}) v.push_back(id);
        return v;
    }();
    return ids;
}

void build_meshes(engine::MeshRegistry& meshes) {
    for (int id : mesh_ids()) meshes.set(id, make_mesh(id));
}

void build_icons(engine::SpriteRegistry& sprites, int size) {
    for (int id = 1; id <= sprite::kLastIcon; ++id) sprites.set(id, make_icon(id, size));
}

void install() {
    static bool done = false;
    if (done) return;
    done = true;
    build_meshes(engine::MeshRegistry::global());
    build_icons(engine::SpriteRegistry::global());
}

} // namespace game::art
