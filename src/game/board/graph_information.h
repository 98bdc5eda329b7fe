// A board node: its four grid neighbours. What lies on its cell is the play session's to say.
#pragma once

#include <vector>

#include "engine/game_object.h"

namespace game {

class GraphInformation : public engine::ComponentT<GraphInformation> {
public:
    engine::Ref<engine::Transform> MyNeighbour_Up;
    engine::Ref<engine::Transform> MyNeighbour_Right;
    engine::Ref<engine::Transform> MyNeighbour_Down;
    engine::Ref<engine::Transform> MyNeighbour_Left;
    void remap_refs(const engine::CloneMap& map) override {
        MyNeighbour_Up = map.remap(MyNeighbour_Up);
        MyNeighbour_Right = map.remap(MyNeighbour_Right);
        MyNeighbour_Down = map.remap(MyNeighbour_Down);
        MyNeighbour_Left = map.remap(MyNeighbour_Left);
    }
};

// Scene data: the node's column and row in its layout's grid (row 0 at the top).
class BoardCell : public engine::ComponentT<BoardCell> {
public:
    int col = 0;
    int row = 0;
};

} // namespace game
