// Draws the board's cells: a tile under every node the level uses, so the grid and the swipe directions read.
#pragma once

#include "engine/engine.h"

namespace game {

// On its first frame (after the generator has dropped the nodes the level does not use) lays one tile
// under each remaining node of `Board`, under a holder of its own: the tiles stay where the cells are
// while the nodes themselves are carried onto other stacks.
class BoardCells : public engine::ComponentT<BoardCells> {
public:
    engine::Ref<engine::GameObject> Board; // the layout the level switched on; none: the first active layout found
    int Mesh = 0;
    engine::Vec4 Colour{1.0f};
    engine::Ref<engine::GameObject> Plate; // once it shows, the board is done: the tiles go
    void update() override;
    // The tiles, laid or still to come, take this colour.
    void Recolour(engine::Vec4 colour);

private:
    bool laid_ = false;
    engine::Ref<engine::GameObject> holder_;
};

} // namespace game
