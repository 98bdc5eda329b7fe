// Keyboard and pad play on the board: offers the stacks to the focus ring, moves a picked stack as a swipe would,
// and takes U or Backspace (undo) and H (hint).
#pragma once

#include <optional>

#include "engine/focus.h"
#include "engine/game_object.h"
#include "game/play/hint_behavior.h"
#include "game/play/sandwich_behavior.h"

namespace game {

class Keyboard_Play : public engine::ComponentT<Keyboard_Play> {
public:
    engine::Ref<Sandwich_Behavior> Play;
    engine::Ref<Hint_Behavior> Hint;

    void start() override;
    void update() override;
    void on_destroy() override;

    // The picked stack at `cell` goes that way through the play component's own move check: the same rules,
    // sounds, refusal and jumps as a swipe. Where the stack went, or none.
    std::optional<glm::ivec2> Move_Stack(glm::ivec2 cell, engine::StepDir dir);

private:
    std::vector<engine::FocusCell> cells() const;
    std::optional<glm::ivec2> start_cell() const;
};

} // namespace game
