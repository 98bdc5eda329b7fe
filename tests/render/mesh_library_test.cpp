// The game's procedural models and icons: well formed, wound outward, and shaped so stacks never cut into each other.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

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

// Each model's lower-detail one (all but the crumbs, which have none) is well formed, takes the same room and has at
// most 55 % of its triangles.
TEST(MeshLibrary, LowerDetailModelsTakeTheSameRoomWithFewerTriangles) {
    const std::size_t bread = game::art::make_mesh(game::mesh::BreadQuarter).triangle_count();
    for (int id : all_mesh_ids()) {
        const engine::MeshData full = game::art::make_mesh(id);
        const engine::MeshData lower = game::art::make_mesh(id + game::mesh::kLowerDetail);
        if (id == game::mesh::Crumbs) {
            EXPECT_TRUE(lower.empty());
            continue;
        }
        ASSERT_TRUE(lower.valid()) << "mesh " << id;
        ASSERT_FALSE(lower.empty()) << "mesh " << id;
        if (id != game::mesh::Table)
            EXPECT_LE(lower.triangle_count(), full.triangle_count() * 55 / 100) << "mesh " << id;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(lower.min_corner()[k], full.min_corner()[k], 0.03f) << "mesh " << id << " axis " << k;
            EXPECT_NEAR(lower.max_corner()[k], full.max_corner()[k], 0.03f) << "mesh " << id << " axis " << k;
        }
    }
    // Building them leaves the full models as they were.
    EXPECT_EQ(game::art::make_mesh(game::mesh::BreadQuarter).triangle_count(), bread);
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

// The icons' pixels, byte for byte, at the sizes the game paints them (128 on phones, 64 and an odd 37 for
// small screens and the blocks that do not divide the picture): a change to the painter that is meant to be
// only faster must leave every one of these as it was. An icon redrawn on purpose gets its new line from
// the failure message.
std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

TEST(MeshLibrary, IconsKeepTheirPixels) {
    struct Sums {
        int id;
        std::uint64_t at128, at64, at37;
    };
    static constexpr Sums kSums[] = {
        {1, 0x856230a63cd2e823ull, 0xfe93921d8b180b3aull, 0xcdf6439dd38bdf06ull},
        {2, 0x5e689ccab7c21847ull, 0xc524fd431be30181ull, 0x533de2ef8ba594faull},
        {3, 0x5ccc39b812d53383ull, 0x3691ae8761aa0fe3ull, 0x7040248ec15614f0ull},
        {4, 0xf1efad6c93902513ull, 0x6866439dc210f983ull, 0xfab87ec4d21286b6ull},
        {5, 0x93aa1945d4029bcbull, 0x24cbfed785f78723ull, 0xe50b45fe4e444a31ull},
        {6, 0x0330bb47e43e62ceull, 0x1704dcf46a575009ull, 0x88cf935c23683377ull},
        {7, 0x5b01daebcb813447ull, 0xcad16b43bf785e57ull, 0x6d6da6511b764886ull},
        {8, 0x502f2ecbb4c51ef9ull, 0x009626404f6c7773ull, 0x0ef503ba63dc0a0bull},
        {9, 0x7ee839b4ecbe61d3ull, 0xc2a182a0efc98413ull, 0x83599f60a02cef7eull},
        {10, 0x36aaea234f404bb3ull, 0x0c4b8ab30102ef13ull, 0x5423e66b6e44a2aaull},
        {11, 0x0d3e5c7365abd9ccull, 0xd9ce8e8b53146f65ull, 0xc67bfbca4721f2efull},
        {12, 0x1497e27c42e3d123ull, 0x8db9c59c0f707713ull, 0xcc7ba9438efb3baeull},
        {13, 0x1b2a2feefaab73f3ull, 0x86c09c82c1333c83ull, 0xe6d7c822d9e0f00eull},
        {14, 0x8538ad62266cef03ull, 0x1612bf0707eda2d3ull, 0x5f8392a1223946cfull},
        {15, 0x6afc4e5b69483553ull, 0x857e755f5f57aa43ull, 0xf8c4a73fea8aa726ull},
        {16, 0xda0984501e24b1a2ull, 0x854730b9a72cfebaull, 0xe548ce53d4856e74ull},
        {17, 0xdbca4fea81b31ca3ull, 0x11b9d72bf21663c3ull, 0xee522c65b015affeull},
        {18, 0x64891ffb67eb4133ull, 0xe03164fe4f59418bull, 0x4ca1f51d0a1e30ddull},
        {19, 0x031bd1ceb1e7e2ffull, 0x878058c9a4188bf4ull, 0x67138112c0bb2ecdull},
        {20, 0x13e5f96c8201c1ebull, 0xb1409d82c25aabfcull, 0x5fde88d2466b5c3dull},
        {21, 0xc9846feb2ec9dc77ull, 0x21e5d94e797fbac8ull, 0xc04b7fc48e2f8241ull},
        {22, 0x39e27f01ee9977d3ull, 0x2983379a80b47fb4ull, 0xa1f1408a76783d3dull},
        {23, 0xdadcf52410ec0b67ull, 0x3ec08e705e4eb8e0ull, 0x106675756dd8d8d9ull},
        {24, 0xe7b1910d236cab28ull, 0x5a0686e54ef350bfull, 0xc0ed4746544bcfadull},
        {25, 0x1399d90a4a492b74ull, 0xc0379176497f35e2ull, 0xa46c94871167a154ull},
        {26, 0xa3cca54f4ff59c34ull, 0xe801705a4c8e3bfeull, 0x99e8fbf3bd3874e5ull},
        {27, 0x430d9db9b6221170ull, 0x22ed67402e875a55ull, 0x23144527c8760464ull},
        {28, 0x6f7558408257cad7ull, 0xf794f9c050b52f2cull, 0xca950be5a0629b5aull},
        {29, 0xa68bc0c936486039ull, 0x30026808c129d85dull, 0x00e6a3d3f24921cfull},
        {30, 0x3897579ae27edf97ull, 0x1b7c240dcb539e38ull, 0x82ffe0cb9996b6abull},
        {31, 0xde7a94cfdffdce7cull, 0x1f1d5479351149d9ull, 0x7398cd0b824733ddull},
    };
    std::string table;
    for (int id = 1; id <= game::sprite::kLastIcon; ++id) {
        const std::uint64_t s128 = fnv1a(game::art::make_icon(id, 128).rgba), s64 = fnv1a(game::art::make_icon(id, 64).rgba),
                            s37 = fnv1a(game::art::make_icon(id, 37).rgba);
        char line[128];
        std::snprintf(line, sizeof line, "        {%d, 0x%016llxull, 0x%016llxull, 0x%016llxull},\n", id,
                      static_cast<unsigned long long>(s128), static_cast<unsigned long long>(s64), static_cast<unsigned long long>(s37));
        table += line;
        const Sums* want = nullptr;
        for (const Sums& s : kSums)
            if (s.id == id) want = &s;
        if (!want) {
            ADD_FAILURE() << "icon " << id << " has no checksums; now " << line;
            continue;
        }
        EXPECT_EQ(s128, want->at128) << "icon " << id << " at 128 px; now " << line;
        EXPECT_EQ(s64, want->at64) << "icon " << id << " at 64 px; now " << line;
        EXPECT_EQ(s37, want->at37) << "icon " << id << " at 37 px; now " << line;
    }
    if (HasFailure()) std::printf("the icons' checksums today:\n%s", table.c_str());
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
