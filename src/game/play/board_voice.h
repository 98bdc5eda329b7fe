// The board for players who cannot see or swipe it: its cells and stacks as words, and moves by cell and direction.
#pragma once

#include "engine/accessibility.h"
#include "game/play/sandwich_behavior.h"

namespace game {

// What it says is the play session's: every piece of the position, during a jump as well.
class Board_Voice : public engine::ComponentT<Board_Voice, engine::AccessibleBoard> {
public:
    engine::Ref<Sandwich_Behavior> Play;

    void describe(engine::AccessibleTree& tree) const override;
    bool move(int col, int row, engine::StepDir dir) override;
};

} // namespace game
