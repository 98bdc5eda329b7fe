// Board invariants: the picture shows the session's stacks, every node in one of them, as the rules keep them.
#include "tools/lab_checks.h"

#include <cmath>
#include <map>

#include "game/board/board_reader.h"
#include "game/play/sandwich_behavior.h"
#include "game/rules/board_model.h"
#include "game/board/graph_creation.h"
#include "game/state/game_manager.h"

namespace lab {

// Compares the scene with the session's position, and one position with another, turning each
// mismatch into a line of text. The board check walks the cells first, matching the nodes of every
// stack with its pieces and tallying how often each node turns up. The tally then exposes piece
// nodes that no stack holds or that several share, and the total is set against the level's item
// count. With no board in play a single line comes back, so an empty result means the comparison
// ran and agreed.
std::vector<std::string> board_invariant_errors(const Session& s) {
    std::vector<std::string> errors;
    auto* gen = s.generator();
    if (!gen) return {"no active board"};
    auto plays = engine::Engine::current().find_objects_of_type<game::Sandwich_Behavior>();
    const auto& session = game::Game_Manager::Instance().Session;
    if (plays.empty() || !plays.front()->bound() || !session.active()) return {"no board in play"};
    const game::Sandwich_Behavior& play = *plays.front();
    std::map<const engine::Transform*, int> seen;
    std::size_t total = 0;
    auto name = [](const engine::Transform* t) { return "node " + std::to_string(t->game_object().slot()); };
    const engine::Quat turned = engine::quat_from_euler({0, 0, game::board::k_turn_angle});
    const game::board::Position& at = session.position();
    // Each stack of the session, drawn where it stands: its own node at the bottom on its cell, every carried
    // node 0.3 above the one below it and turned over.
    for (std::size_t c = 0; c < at.cells.size(); ++c) {
        const std::vector<engine::Transform*> nodes = play.stack_nodes(static_cast<int>(c));
        if (nodes.size() != at.cells[c].stack.size()) {
            errors.push_back("cell " + std::to_string(c) + ": " + std::to_string(nodes.size()) + " nodes for " +
                             std::to_string(at.cells[c].stack.size()) + " pieces");
            // With unequal lengths, k would no longer pair a node with its piece. The skipped
            // nodes stay out of the tally and the total, so one such stack can also cause errors
            // further down.
            continue;
        }
        total += nodes.size();
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            const engine::Transform* n = nodes[k];
            ++seen[n];
            if (k == 0 && n != play.node_of_cell(static_cast<int>(c)).get()) errors.push_back(name(n) + ": a base not on its own cell");
            // For k = 2 the node is expected two layers, 0.6, above the cell's home.
            const engine::Vec3 want = play.home_of(static_cast<int>(c)) + engine::Vec3(0, game::board::k_layer_height * static_cast<float>(k), 0);
            if (glm::distance(n->local_position, want) > 1e-3f) errors.push_back(name(n) + ": not where the session has it");
            if (game::board::kind_of_node(*n) != at.cells[c].stack[k]) errors.push_back(name(n) + ": another piece than the session's");
            // A quaternion and its negative are the same rotation, so a dot product near -1 is as
            // good as one near 1: -0.9999 passes. The base, k = 0, is not tested for its turn.
            if (k > 0 && std::abs(std::abs(glm::dot(n->rotation(), turned)) - 1.0f) > 1e-3f)
                errors.push_back(name(n) + ": carried but not turned over");
        }
    }
    // Looking up a node that was never tallied inserts a zero, so it is reported as "in 0 stacks".
    for (auto* t : game::board::board_nodes(*gen))
        if (game::board::is_piece_tag(t->game_object().tag) && seen[t] != 1)
            errors.push_back(name(t) + ": in " + std::to_string(seen[t]) + " stacks");
    if (static_cast<int>(total) != game::Game_Manager::Instance().Total_Items)
        errors.push_back("stacks hold " + std::to_string(total) + " pieces, the level has " +
                         std::to_string(game::Game_Manager::Instance().Total_Items));
    return errors;
}

std::vector<std::string> position_differences(const game::board::Position& a, const game::board::Position& b) {
    std::vector<std::string> out;
    if (a.cells.size() != b.cells.size()) return {"different cell counts"};
    // Cells are paired by index, so the same cells listed in another order count as different.
    for (std::size_t i = 0; i < a.cells.size(); ++i)
        if (a.cells[i].stack != b.cells[i].stack || a.cells[i].col != b.cells[i].col || a.cells[i].row != b.cells[i].row)
            out.push_back("cell " + std::to_string(a.cells[i].col) + " " + std::to_string(a.cells[i].row) + " differs");
    return out;
}

} // namespace lab
