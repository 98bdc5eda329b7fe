// The game's procedural models and icons: well formed, wound outward, and shaped so stacks never cut into each other.
#include <gtest/gtest.h>

#include <set>

#include "game/scenes/mesh_library.h"
#include "game/scenes/meshes.h"
#include "game/scenes/sprites.h"

namespace {
using engine::Vec3;

std::vector<int> all_mesh_ids() {
    std::vector<int> ids{game::mesh::BreadQuarter};
    for (int l = 0; l < game::mesh::kLookCount; ++l) ids.push_back(game::mesh::IngredientQuarter + l);
    for (int id : {game::mesh::Plate, game::mesh::Cell, game::mesh::Table, game::mesh::Crumbs}) ids.push_back(id);
    return ids;
}

bool is_piece(int id) { return id >= game::mesh::BreadQuarter && id < game::mesh::IngredientQuarter + game::mesh::kLookCount; }

TEST(MeshLibrary, EveryMeshIsWellFormedAndWoundOutward) {
    for (int id : all_mesh_ids()) {
        engine::MeshData m = game::art::make_mesh(id);
        ASSERT_TRUE(m.valid()) << "mesh " << id;
        ASSERT_FALSE(m.empty()) << "mesh " << id;
        for (const Vec3& n : m.normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-3f) << "mesh " << id;
        // The renderer culls by winding: a triangle whose face points against its own normals would vanish.
        int against = 0;
        for (std::size_t t = 0; t < m.indices.size(); t += 3) {
            auto a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
            Vec3 face = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
            Vec3 avg = m.normals[a] + m.normals[b] + m.normals[c];
            if (glm::dot(face, avg) <= 0.0f) ++against;
        }
        EXPECT_LE(against, static_cast<int>(m.triangle_count() / 50)) << "mesh " << id << " has faces wound inward";
    }
}

// A quarter is turned by 0, 90, 180 and 270 degrees to make a whole piece, so it must keep to its own
// quadrant; pieces are centred on their node and thinner than a layer (0.3), so a flipped piece takes the
// same room and layers never overlap; and they fit a node (1.1 apart).
TEST(MeshLibrary, PieceQuartersKeepToTheirQuadrantAndLayer) {
    for (int id : all_mesh_ids()) {
        if (!is_piece(id)) continue;
        engine::MeshData m = game::art::make_mesh(id);
        Vec3 lo = m.min_corner(), hi = m.max_corner();
        EXPECT_GE(lo.x, -1e-3f) << "mesh " << id;
        EXPECT_GE(lo.z, -1e-3f) << "mesh " << id;
        EXPECT_LE(hi.x, 0.54f) << "mesh " << id;
        EXPECT_LE(hi.z, 0.54f) << "mesh " << id;
        EXPECT_LE(hi.y, 0.15f) << "mesh " << id;
        EXPECT_GE(lo.y, -0.15f) << "mesh " << id;
        EXPECT_GT(hi.y - lo.y, 0.05f) << "mesh " << id << " is too thin to see from the side";
    }
}

// Every look has a shape of its own, not only a colour: compare where the quarters have material.
TEST(MeshLibrary, LooksDifferInShape) {
    auto footprint = [](const engine::MeshData& m) {
        std::set<int> cells;
        for (std::size_t t = 0; t < m.indices.size(); t += 3)
            for (int k = 0; k < 3; ++k) {
                const Vec3& p = m.positions[m.indices[t + k]];
                cells.insert(static_cast<int>(p.x * 20.0f) * 100 + static_cast<int>(p.z * 20.0f));
            }
        return cells;
    };
    std::vector<std::set<int>> prints;
    for (int l = 0; l < game::mesh::kLookCount; ++l) prints.push_back(footprint(game::art::make_mesh(game::mesh::IngredientQuarter + l)));
    prints.push_back(footprint(game::art::make_mesh(game::mesh::BreadQuarter)));
    for (std::size_t a = 0; a < prints.size(); ++a)
        for (std::size_t b = a + 1; b < prints.size(); ++b) EXPECT_NE(prints[a], prints[b]) << "looks " << a << " and " << b;
}

TEST(MeshLibrary, IconsAreDistinctPicturesWithClearBackgrounds) {
    std::vector<std::vector<std::uint8_t>> seen;
    for (int id = 1; id <= game::sprite::kLastIcon; ++id) {
        engine::SpriteImage img = game::art::make_icon(id, 64);
        ASSERT_TRUE(img.valid()) << "icon " << id;
        int opaque = 0, clear = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                std::uint8_t a = img.pixel(x, y)[3];
                opaque += a > 200;
                clear += a == 0;
            }
        EXPECT_GT(opaque, 64 * 64 / 20) << "icon " << id << " is nearly empty";
        EXPECT_GT(clear, 64 * 64 / 5) << "icon " << id << " has no clear background";
        for (const auto& other : seen) EXPECT_NE(other, img.rgba) << "icon " << id << " repeats another";
        seen.push_back(img.rgba);
    }
    // The coin is painted gold, not white, so it reads without a tint.
    engine::SpriteImage coin = game::art::make_icon(game::sprite::Coin, 64);
    const std::uint8_t* c = coin.pixel(32, 40);
    EXPECT_GT(c[0], c[2] + 60);
}

TEST(MeshLibrary, InstallFillsTheGlobalRegistries) {
    game::art::install();
    for (int id : all_mesh_ids()) EXPECT_NE(engine::MeshRegistry::global().find(id), nullptr) << "mesh " << id;
    for (int id = 1; id <= game::sprite::kLastIcon; ++id)
        EXPECT_NE(engine::SpriteRegistry::global().find(id), nullptr) << "icon " << id;
}

} // namespace

// The shop's look tiles are painted from the look's own mesh: each shows a solid round piece in the middle
// of its picture (onion rings and the like may leave holes), different from every other look.
TEST(MeshLibrary, LookIconsArePaintedFromTheirMeshes) {
    std::set<std::vector<std::uint8_t>> seen;
    for (int look = 0; look < game::mesh::kLookCount; ++look) {
        const engine::SpriteImage made = game::art::make_icon(game::sprite::LookIcon + look, 64);
        const engine::SpriteImage* img = &made;
        ASSERT_TRUE(img->valid()) << look;
        int opaque = 0;
        for (int y = 0; y < img->height; ++y)
            for (int x = 0; x < img->width; ++x) opaque += img->pixel(x, y)[3] > 200;
        EXPECT_GT(opaque, img->width * img->height / 4) << look;
        EXPECT_EQ(img->pixel(0, 0)[3], 0) << "the corner stays clear, look " << look;
        seen.insert(img->rgba);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(game::mesh::kLookCount));
}
