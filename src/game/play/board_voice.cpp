// Cells of the board read from its nodes, and moves asked of the play component.
#include "game/play/board_voice.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/focus.h"
#include "game/board/board_reader.h"
#include "game/board/graph_creation.h"
#include "game/play/piece_names.h"

namespace game {

engine::Vec3* Board_Voice::noted(int col, int row) const {
    for (Seen& c : cells_)
        if (c.col == col && c.row == row) return &c.at;
    return nullptr;
}

void Board_Voice::describe(engine::AccessibleTree& tree) const {
    if (!Graph_Creation::Current || !Play || Play->sandwich_ready()) return;
    auto* cam = engine::Camera::main();
    if (!cam) return;
    struct Cell {
        int col, row;
        const GraphInformation* info;
    };
    std::vector<Cell> seen;
    for (engine::Transform* node : board::board_nodes(*Graph_Creation::Current)) {
        const auto* cell = node->game_object().get_component<BoardCell>();
        const auto* info = node->game_object().get_component<GraphInformation>();
        if (!cell || !info) continue;
        if (!info->IsMoved) {
            if (engine::Vec3* at = noted(cell->col, cell->row)) *at = node->position();
            else cells_.push_back({cell->col, cell->row, node->position()});
        }
        seen.push_back({cell->col, cell->row, info->IsMoved ? nullptr : info});
    }
    if (seen.empty()) return;
    // The cells' spacing in the world: the nearest two cells of the layout.
    float spacing = 0.0f;
    for (auto a = cells_.begin(); a != cells_.end(); ++a)
        for (auto b = std::next(a); b != cells_.end(); ++b) {
            const float d = glm::distance(a->at, b->at);
            if (d > 1e-3f && (spacing == 0.0f || d < spacing)) spacing = d;
        }
    if (spacing == 0.0f) spacing = 1.0f;
    for (const Cell& s : seen) {
        tree.cols = std::max(tree.cols, s.col + 1);
        tree.rows = std::max(tree.rows, s.row + 1);
        const engine::Vec3* at = noted(s.col, s.row);
        if (!at) continue;
        const engine::Vec3 c = cam->world_to_screen(*at);
        const engine::Vec3 e = cam->world_to_screen(*at + engine::Vec3(spacing, 0.0f, 0.0f));
        const float half = 0.5f * std::max(1.0f, glm::distance(engine::Vec2(c), engine::Vec2(e)));
        // Rows from the top, each from the left (a handful of cells: kept in order as they come).
        auto it = tree.cells.begin();
        while (it != tree.cells.end() && (it->row < s.row || (it->row == s.row && it->col < s.col))) ++it;
        tree.cells.insert(it, {s.col, s.row, {c.x - half, c.y - half, 2 * half, 2 * half}, s.info ? stack_name(*s.info) : ""});
    }
}

bool Board_Voice::move(int col, int row, engine::StepDir dir) {
    engine::Focus& focus = engine::ui_focus();
    if (!Graph_Creation::Current || !Play || !Play->Is_InputEnabled || Play->isDragging || Play->sandwich_ready() ||
        !focus.has_board())
        return false;
    const GraphInformation* info = nullptr;
    for (engine::Transform* node : board::board_nodes(*Graph_Creation::Current))
        if (const auto* cell = node->game_object().get_component<BoardCell>(); cell && cell->col == col && cell->row == row)
            info = node->game_object().get_component<GraphInformation>();
    if (!info || info->IsMoved || info->ObjStack.empty()) return false;
    static constexpr const char* kWhere[] = {"above", "to the right", "below", "to the left"};
    const auto d = static_cast<std::size_t>(dir);
    // engine::StepDir lists the ways in the board's order.
    const engine::Transform* target = board::neighbour(*info, static_cast<board::Dir>(dir)).get();
    const auto* to = target ? target->game_object().get_component<GraphInformation>() : nullptr;
    if (!to || to->IsMoved || to->ObjStack.empty()) {
        engine::announce(std::string("No stack ") + kWhere[d]);
        return true;
    }
    // The keyboard's own road: the ring on the cell, Enter picks, the arrow moves (the ring shows where it went).
    focus.set_visible(true);
    focus.focus_cell({col, row});
    if (!focus.press() || !focus.picked()) return false;
    focus.arrow(static_cast<engine::FocusDir>(dir));
    focus.drop_pick(); // a refused move leaves nothing picked: the page's layer picks again
    return true;
}

} // namespace game
