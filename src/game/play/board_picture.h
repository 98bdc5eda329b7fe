// The board as it is drawn: which stack a press lands on, and the part of each stack a finger can take.
#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/ui.h"
#include "game/level/board_framing.h"
#include "game/rules/play_session.h"

namespace game {

// For each session cell, the nodes standing on it, bottom first: the nodes of the start (`start`, by cell, node i
// being the node of cell i) carried as the session's moves carried them. Empty for a cell whose stack has moved away.
std::vector<std::vector<int>> piece_stacks(const board::PlaySession& session, const std::vector<std::vector<int>>& start);

// One stack as drawn: its cell and the nodes that carry its pieces.
struct DrawnStack {
    int cell = -1;
    std::vector<const engine::Transform*> nodes;
};

// The stack whose drawn piece is the first the press's ray meets (the front one where two overlap, whichever way
// up the piece lies); -1 when the press meets none.
int pick_stack(const engine::Camera& cam, const std::vector<DrawnStack>& stacks, engine::Vec2 screen);

// The screen box of a stack's pieces as drawn, hidden parts included.
engine::ScreenRect drawn_box(const engine::Camera& cam, const DrawnStack& stack);

// The part of a stack a press picks: the largest square of it that shows, and where it lies on the screen.
struct VisiblePart {
    int cell = -1;
    bool shown = false;        // some of it shows
    engine::Vec2 press{0.0f};  // the centre of that square: where a press picks the stack
    float side = 0.0f;         // the square's side, pixels
    engine::ScreenRect drawn;  // the screen box of all its pieces, hidden parts included
};
// The grid the visible parts are found on: a twelfth of a finger.
inline float part_step(glm::ivec2 screen) { return std::max(1.0f, finger_pixels(screen) / 12.0f); }

// For every stack (or only the one on cell `only`), its visible part, found on a grid of `step` pixels.
std::vector<VisiblePart> visible_parts(const engine::Camera& cam, const std::vector<DrawnStack>& stacks, float step,
                                       int only = -1);

} // namespace game
