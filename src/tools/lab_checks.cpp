// Board invariants: one stack per node, bases and carried nodes as the rules keep them.
#include "tools/lab_checks.h"

#include <cmath>
#include <map>

#include "engine/physics.h"
#include "game/board/graph_information.h"
#include "game/rules/board_model.h"
#include "game/board/graph_creation.h"
#include "game/state/game_manager.h"

namespace lab {
using game::GraphInformation;

std::vector<std::string> board_invariant_errors(const Session& s) {
    std::vector<std::string> errors;
    auto* gen = s.generator();
    if (!gen) return {"no active board"};
    std::vector<engine::Transform*> nodes;
    for (auto* t : gen->transform().children())
        if (t->game_object().get_component<GraphInformation>()) nodes.push_back(t);
    std::map<engine::Transform*, int> seen;
    std::size_t total = 0;
    auto name = [](engine::Transform* t) { return "node " + std::to_string(t->game_object().slot()); };
    for (auto* t : nodes) {
        auto* info = t->game_object().get_component<GraphInformation>();
        auto* col = t->game_object().get_component<engine::BoxCollider>();
        if (!info->IsMoved) {
            if (!col || !col->enabled()) errors.push_back(name(t) + ": a base with its collider off");
            if (info->ObjStack.empty() || info->ObjStack[0].get() != t) errors.push_back(name(t) + ": a base not at the bottom of its stack");
            total += info->ObjStack.size();
            for (std::size_t i = 0; i < info->ObjStack.size(); ++i) {
                engine::Transform* n = info->ObjStack[i].get();
                if (!n) {
                    errors.push_back(name(t) + ": a none entry in its stack");
                    continue;
                }
                ++seen[n];
                if (i == 0) continue;
                auto* ni = n->game_object().get_component<GraphInformation>();
                if (!ni || !ni->IsMoved) errors.push_back(name(n) + ": carried but not marked moved");
                auto* nc = n->game_object().get_component<engine::BoxCollider>();
                if (nc && nc->enabled()) errors.push_back(name(n) + ": carried with its collider on");
                if (ni && !ni->ObjStack.empty()) errors.push_back(name(n) + ": carried with a stack of its own");
                engine::Vec3 below = info->ObjStack[i - 1]->local_position, here = n->local_position;
                if (std::abs(here.x - below.x) > 1e-3f || std::abs(here.z - below.z) > 1e-3f ||
                    std::abs(here.y - below.y - game::board::k_layer_height) > 1e-3f)
                    errors.push_back(name(n) + ": not lying 0.3 above the node below it");
                engine::Quat want = engine::quat_from_euler({0, 0, game::board::k_turn_angle});
                if (std::abs(std::abs(glm::dot(n->rotation(), want)) - 1.0f) > 1e-3f)
                    errors.push_back(name(n) + ": carried but not turned over");
            }
        }
    }
    for (auto* t : nodes)
        if (seen[t] != 1) errors.push_back(name(t) + ": in " + std::to_string(seen[t]) + " stacks");
    if (static_cast<int>(total) != game::Game_Manager::Instance().Total_Items)
        errors.push_back("stacks hold " + std::to_string(total) + " pieces, the level has " +
                         std::to_string(game::Game_Manager::Instance().Total_Items));
    return errors;
}

std::vector<std::string> position_differences(const game::board::Position& a, const game::board::Position& b) {
    std::vector<std::string> out;
    if (a.cells.size() != b.cells.size()) return {"different cell counts"};
    for (std::size_t i = 0; i < a.cells.size(); ++i)
        if (a.cells[i].stack != b.cells[i].stack || a.cells[i].col != b.cells[i].col || a.cells[i].row != b.cells[i].row)
            out.push_back("cell " + std::to_string(a.cells[i].col) + " " + std::to_string(a.cells[i].row) + " differs");
    return out;
}

} // namespace lab
