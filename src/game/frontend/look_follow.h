// Keeps what the palette painted in the look of the moment, where the screen is not built again for a new look: a
// look changed while a level runs (Settings, the system's night look) recolours its table, cells, plate, background
// and HUD plates at once (a level's scene holds the board in play, its moves and its clock mid-way), and the panels
// kept across scenes (the rewarded videos', the more-games panel) follow it as the menus built again do.
#pragma once

#include <vector>

#include "engine/game_object.h"
#include "game/play/board_cells.h"

namespace game {

class Look_Follow : public engine::ComponentT<Look_Follow> {
public:
    // One colour of the scene in both looks, on what the object shows: its camera's background, its image, its
    // text, or else its model.
    struct Paint {
        engine::Ref<engine::GameObject> Object;
        engine::Vec4 Light{1.0f}, Dark{1.0f};
    };
    std::vector<Paint> Paints;
    // A board's cell tiles, which their component lays on its first frame.
    engine::Ref<BoardCells> Cells;
    engine::Vec4 Cells_Light{1.0f}, Cells_Dark{1.0f};

    void start() override;
    void update() override;

    // Gives the paint's object its colour in that look.
    static void paint(const Paint& p, bool dark);

private:
    void apply(bool dark);
    bool dark_ = false;
};

} // namespace game
