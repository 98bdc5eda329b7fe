// The board for players who cannot see or swipe it: its cells and stacks as words, and moves by cell and direction.
#pragma once

#include <vector>

#include "engine/accessibility.h"
#include "game/play/sandwich_behavior.h"

namespace game {

class Board_Voice : public engine::ComponentT<Board_Voice, engine::AccessibleBoard> {
public:
    engine::Ref<Sandwich_Behavior> Play;

    void describe(engine::AccessibleTree& tree) const override;
    bool move(int col, int row, engine::StepDir dir) override;

private:
    // Where each cell lies in the world, noted while its own node still stands on it: a node that moved onto
    // another stack no longer shows where its cell is.
    struct Seen {
        int col, row;
        engine::Vec3 at;
    };
    mutable std::vector<Seen> cells_;
    engine::Vec3* noted(int col, int row) const;
};

} // namespace game
