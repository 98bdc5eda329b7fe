// The game's procedural art: the piece, plate, board and table models and the UI icons, built once at start-up.
#pragma once

#include <vector>

#include "engine/mesh.h"
#include "engine/sprite.h"

namespace game::art {

// Half the width of a piece: pieces on neighbouring nodes (1.1 apart) leave a small gap.
inline constexpr float kPieceHalfWidth = 0.49f;
// Pieces are centred on their node's origin: a jump flips a piece about z, and a centred piece
// takes the same room either way up, so stacked layers (0.3 apart) never cut into each other.
inline constexpr float kBreadHalfThickness = 0.13f;
// The top of the board's cells, the plate's and the table's surfaces, in their objects' own frames.
inline constexpr float kCellTop = -0.15f;
inline constexpr float kPlateTop = -0.14f;
inline constexpr float kTableTop = -0.15f;

// Every id of game/scenes/meshes.h, and all of them made into `meshes`.
const std::vector<int>& mesh_ids();
void build_meshes(engine::MeshRegistry& meshes);
// Fills `sprites` with every icon of game/scenes/sprites.h, `size` pixels square.
void build_icons(engine::SpriteRegistry& sprites, int size = 128);
// Both, into the global registries; later calls do nothing.
void install();

// One model or icon on its own, for tools and tests.
engine::MeshData make_mesh(int mesh_id);
engine::SpriteImage make_icon(int sprite_id, int size);
// The tint each ingredient look is drawn with, in play and in the shop's tiles.
engine::Vec4 look_colour(int look);

} // namespace game::art
