// The board's cell tiles.
#include "game/play/board_cells.h"

#include "game/board/graph_information.h"
#include "game/level/level_manager.h"

namespace game {

// The first update lays the tiles; later ones only hide their holder once Plate shows. Tiles copy
// world positions and hang under a separate holder, so moving a node leaves them in place.
void BoardCells::update() {
    if (laid_) {
        if (holder_ && Plate && Plate->active_self() && holder_->active_self()) holder_->set_active(false);
        return;
    }
    // Set before the search, so a board not found on this frame is never looked for again and
    // holder_ stays null.
    laid_ = true;
    engine::GameObject* board = Board.get();
    if (!board)
        if (auto lm = levelManager::Instance)
            for (auto& g : lm->Graph)
                if (g && g->active_self()) board = g.get();
    if (!board) return;
    auto& holder = game_object().scene().create("Cells");
    holder_ = engine::Ref<engine::GameObject>(holder);
    for (auto* t : board->transform().children()) {
        auto& node = t->game_object();
        if (node.pending_destroy() || !node.active_self() || !node.get_component<GraphInformation>()) continue;
        auto& tile = game_object().scene().create("Cell", &holder);
        tile.transform().set_position(t->position());
        tile.visual = {Mesh, Colour};
    }
}

void BoardCells::Recolour(engine::Vec4 colour) {
    Colour = colour;
    // With no tiles yet, storing Colour is enough: update() gives it to each tile it creates.
    if (!holder_) return;
    for (auto* t : holder_->transform().children()) t->game_object().visual.colour = colour;
}

} // namespace game
