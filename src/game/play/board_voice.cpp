// Cells of the board read from its nodes, and moves asked of the play component.
#include "game/play/board_voice.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/focus.h"
#include "game/board/graph_creation.h"
#include "game/play/piece_names.h"

namespace game {

void Board_Voice::describe(engine::AccessibleTree& tree) const {
    if (!Graph_Creation::Current || !Play || !Play->bound() || Play->sandwich_ready()) return;
    auto* cam = engine::Camera::main();
    const board::PlaySession& session = Sandwich_Behavior::session();
    if (!cam || !session.active()) return;
    // The session's cells, each where its own node stood at the start (a cell stays where it is drawn, whatever
    // has moved onto it or away from it); the names are of the pieces the session has there.
    const board::Position& at = session.position();
    std::vector<engine::Vec3> homes;
    for (std::size_t c = 0; c < at.cells.size(); ++c) {
        const engine::Transform* node = Play->node_of_cell(static_cast<int>(c)).get();
        const engine::Transform* board = node ? node->parent() : nullptr;
        homes.push_back(board ? engine::Vec3(board->world_matrix() * engine::Vec4(Play->home_of(static_cast<int>(c)), 1.0f))
                              : engine::Vec3(0.0f));
    }
    // The cells' spacing on the screen: the nearest two cells of the layout.
    float spacing = 0.0f;
    for (std::size_t a = 0; a < homes.size(); ++a)
        for (std::size_t b = a + 1; b < homes.size(); ++b) {
            const float d = glm::distance(homes[a], homes[b]);
            if (d > 1e-3f && (spacing == 0.0f || d < spacing)) spacing = d;
        }
    if (spacing == 0.0f) spacing = 1.0f;
    std::vector<engine::AccessibleCell> cells;
    for (std::size_t c = 0; c < at.cells.size(); ++c) {
        const board::Cell& cell = at.cells[c];
        tree.cols = std::max(tree.cols, cell.col + 1);
        tree.rows = std::max(tree.rows, cell.row + 1);
        const engine::Vec3 m = cam->world_to_screen(homes[c]);
        const engine::Vec3 e = cam->world_to_screen(homes[c] + engine::Vec3(spacing, 0.0f, 0.0f));
        const float half = 0.5f * std::max(1.0f, glm::distance(engine::Vec2(m), engine::Vec2(e)));
        cells.push_back({cell.col, cell.row, {m.x - half, m.y - half, 2 * half, 2 * half},
                         cell.stack.empty() ? "" : stack_name(Play->stack_nodes(static_cast<int>(c)))});
    }
    // Rows from the top, each from the left.
    std::stable_sort(cells.begin(), cells.end(), [](const engine::AccessibleCell& a, const engine::AccessibleCell& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    tree.cells.insert(tree.cells.end(), cells.begin(), cells.end());
}

bool Board_Voice::move(int col, int row, engine::StepDir dir) {
    engine::Focus& focus = engine::ui_focus();
    if (!Play || !focus.has_board()) return false;
    // The ring shows the stack the page moves, as the keys' road would.
    const board::PlaySession::Answer answer = Play->Try_Move({col, row, board_dir(dir)});
    say_not_moved(answer, board_dir(dir));
    using Why = board::PlaySession::Why;
    switch (answer.why) {
    case Why::None: {
        const board::Cell& onto = Sandwich_Behavior::session().position().cells[static_cast<std::size_t>(answer.applied.onto)];
        focus.set_visible(true);
        focus.focus_cell({onto.col, onto.row});
        return true;
    }
    case Why::Edge:
    case Why::NothingThere: return true;
    case Why::SliceOnSlice: return true; // the refusal says itself
    default: return false;               // no stack there, busy, or done
    }
}

} // namespace game
