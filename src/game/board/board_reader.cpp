// Scene to plain position: nodes, links, stacks.
#include "game/board/board_reader.h"

#include <algorithm>
#include <cmath>

#include "game/board/graph_information.h"
#include "game/board/graph_creation.h"

namespace game::board {

// A node's place in this list is its index everywhere else here: read_stacks and read_board each
// build the list anew, so their indices agree only while the generator's children stay the same
// between the two calls. A node already marked for destruction can still be a child, so it is left
// out by hand.
std::vector<engine::Transform*> board_nodes(const Graph_Creation& generator) {
    std::vector<engine::Transform*> out;
    for (auto* t : generator.transform().children())
        if (t->game_object().get_component<GraphInformation>() && !t->game_object().pending_destroy()) out.push_back(t);
    return out;
}

// The fallback is not reached from read_board, whose stacks hold tagged nodes only.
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

std::vector<std::vector<int>> read_stacks(const Graph_Creation& generator) {
    const std::vector<engine::Transform*> nodes = board_nodes(generator);
    // A stack's base is its own cell's node, the lowest at that spot of the table, and the piece nodes above it
    // there are its pieces, bottom first. A node carried away leaves its cell empty.
    auto same_spot = [](const engine::Transform* a, const engine::Transform* b) {
        // Height is left out on purpose, since it is what orders a stack. The tolerance absorbs
        // rounding: x of 1.0000 and 1.0004 is one spot, 1.000 and 1.002 are two.
        return std::abs(a->local_position.x - b->local_position.x) < 1e-3f &&
               std::abs(a->local_position.z - b->local_position.z) < 1e-3f;
    };
    std::vector<std::vector<int>> out(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const engine::Transform* t = nodes[i];
        if (!kind_of_tag(t->game_object().tag)) continue; // a node without a piece tag holds no piece
        std::vector<int> here;
        bool base = true;
        // The scan includes the node itself, so a lone piece yields a stack of one.
        for (std::size_t j = 0; j < nodes.size(); ++j) {
            const engine::Transform* other = nodes[j];
            if (!kind_of_tag(other->game_object().tag) || !same_spot(t, other)) continue;
            if (j != i && other->local_position.y < t->local_position.y) base = false;
            here.push_back(static_cast<int>(j));
        }
        // Only the base's entry is filled, so no piece is counted again under the nodes above it.
        // With nodes 2, 5 and 7 on one spot at heights 0, 0.2 and 0.4, out[2] becomes {2, 5, 7}
        // while out[5] and out[7] stay empty.
        if (!base) continue;
        std::sort(here.begin(), here.end(), [&](int a, int b) {
            return nodes[static_cast<std::size_t>(a)]->local_position.y < nodes[static_cast<std::size_t>(b)]->local_position.y;
        });
        out[i] = std::move(here);
    }
    return out;
}

Position read_board(const Graph_Creation& generator) {
    const std::vector<engine::Transform*> nodes = board_nodes(generator);
    // A null link, or one to a node board_nodes left out, gives -1.
    auto index_of = [&](const engine::Ref<engine::Transform>& r) {
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (r.get() == nodes[i]) return static_cast<int>(i);
        return -1;
    };
    const std::vector<std::vector<int>> stacks = read_stacks(generator);
    Position position;
    position.cells.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const engine::Transform* t = nodes[i];
        // This needs no null check, because board_nodes admits only nodes that have the component;
        // BoardCell has no such guarantee and falls back to column 0, row 0.
        const auto* info = t->game_object().get_component<GraphInformation>();
        const auto* where = t->game_object().get_component<BoardCell>();
        Cell cell;
        cell.col = where ? where->col : 0;
        cell.row = where ? where->row : 0;
        cell.link = {index_of(info->MyNeighbour_Up), index_of(info->MyNeighbour_Right),
                     index_of(info->MyNeighbour_Down), index_of(info->MyNeighbour_Left)};
        for (int n : stacks[i]) cell.stack.push_back(kind_of_node(*nodes[static_cast<std::size_t>(n)]));
        position.cells.push_back(std::move(cell));
    }
    return position;
}

} // namespace game::board
