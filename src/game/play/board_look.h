// Keeps the board's scene in the look of the moment: a look changed while a level runs (Settings, the system's
// night look) recolours the table, the cells, the plate, the background and the HUD's plates at once, with no
// scene built again (a level's scene holds the board in play, its moves and its clock mid-way).
#pragma once

#include <vector>

#include "engine/game_object.h"
#include "game/play/board_cells.h"

namespace game {

class Board_Look : public engine::ComponentT<Board_Look> {
public:
    // One colour of the scene in both looks, on what the object shows: its camera's background, its image, its
    // text, or else its model.
    struct Paint {
        engine::Ref<engine::GameObject> Object;
        engine::Vec4 Light{1.0f}, Dark{1.0f};
    };
    std::vector<Paint> Paints;
    // The cell tiles, which their component lays on its first frame.
    engine::Ref<BoardCells> Cells;
    engine::Vec4 Cells_Light{1.0f}, Cells_Dark{1.0f};

    void start() override;
    void update() override;

private:
    void apply(bool dark);
    bool dark_ = false;
};

} // namespace game
