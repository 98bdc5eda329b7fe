// Reads the plain position of the rules model from the board a generator built in the scene.
#pragma once

#include <vector>

#include "game/rules/board_model.h"

namespace engine {
class Transform;
template <class T> class Ref;
}

namespace game {
class Graph_Creation;
class GraphInformation;

namespace board {

// One cell per live node under the generator's board object, in child order, read from where the nodes stand:
// each cell holds the nodes lying on its own node's spot, bottom first; a carried node's cell, and a node
// without a piece tag, are empty. A check that the picture shows the session's position.
Position read_board(const Graph_Creation& generator);
// The same stacks as indices of board_nodes, bottom first.
std::vector<std::vector<int>> read_stacks(const Graph_Creation& generator);
// The nodes behind read_board's cells, index for index.
std::vector<engine::Transform*> board_nodes(const Graph_Creation& generator);
// The node's piece kind from its tag; a node without a piece tag reads as an ingredient, never a slice.
Kind kind_of_node(const engine::Transform& node);
// The node's link that way.
const engine::Ref<engine::Transform>& neighbour(const GraphInformation& info, Dir dir);

} // namespace board
} // namespace game
