// Scene to plain position: nodes, links, stacks.
#include "game/board/board_reader.h"

#include "game/board/graph_information.h"
#include "game/board/graph_creation.h"

namespace game::board {

// Turns the scene's board into a Position without changing the scene. The live child nodes are
// listed first, and that list fixes the numbering: neighbour references become indices into it and
// the cells are built in the same order. Cell i therefore matches node i of a separate board_nodes
// call as long as the children stay the same in between.
std::vector<engine::Transform*> board_nodes(const Graph_Creation& generator) {
    std::vector<engine::Transform*> out;
    for (auto* t : generator.transform().children())
        if (t->game_object().get_component<GraphInformation>() && !t->game_object().pending_destroy()) out.push_back(t);
    return out;
}

Kind kind_of_node(const engine::Transform& node) { return kind_of_tag(node.game_object().tag).value_or(Kind::Item); }

const engine::Ref<engine::Transform>& neighbour(const GraphInformation& info, Dir dir) {
    switch (dir) {
    case Dir::Up: return info.MyNeighbour_Up;
    case Dir::Right: return info.MyNeighbour_Right;
    case Dir::Down: return info.MyNeighbour_Down;
    case Dir::Left: break;
    }
    return info.MyNeighbour_Left;
}

Position read_board(const Graph_Creation& generator) {
    const std::vector<engine::Transform*> nodes = board_nodes(generator);
    // A link to a node outside the list, such as one awaiting destruction, becomes -1, so no cell
    // points outside the position.
    auto index_of = [&](const engine::Ref<engine::Transform>& r) {
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (r.get() == nodes[i]) return static_cast<int>(i);
        return -1;
    };
    Position position;
    position.cells.reserve(nodes.size());
    for (auto* t : nodes) {
        const auto* info = t->game_object().get_component<GraphInformation>();
        const auto* where = t->game_object().get_component<BoardCell>();
        Cell cell;
        cell.col = where ? where->col : 0;
        cell.row = where ? where->row : 0;
        // The order must follow the Dir enumerators, since Cell::to indexes this array by their
        // value.
        cell.link = {index_of(info->MyNeighbour_Up), index_of(info->MyNeighbour_Right),
                     index_of(info->MyNeighbour_Down), index_of(info->MyNeighbour_Left)};
        const auto own = kind_of_tag(t->game_object().tag);
        // A node without a piece tag holds no piece, whatever its stack list says.
        if (own && !info->IsMoved) {
            if (info->ObjStack.empty()) {
                cell.stack.push_back(*own);
            } else {
                // Null entries are dropped and the list order is kept, so the first entry becomes
                // the bottom piece.
                for (const auto& n : info->ObjStack)
                    if (n) cell.stack.push_back(kind_of_node(*n));
            }
        }
        // Empty cells are added as well; leaving one out would shift the indices index_of has
        // already handed out.
        position.cells.push_back(std::move(cell));
    }
    return position;
}

} // namespace game::board
