// The board as it is drawn: which stack a press lands on, and the part of each stack a finger can take.
#pragma once

#include <optional>
#include <vector>

#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/ui.h"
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

// A piece as a finger meets it: the box around one piece's mesh, in its node's own frame.
inline constexpr engine::Vec3 kPieceHalfSize{0.52f, 0.13f, 0.52f};

// The stack whose drawn piece is the first the press's ray meets (the front one where two overlap, whichever way
// up the piece lies); -1 when the press meets none.
int pick_stack(const engine::Camera& cam, const std::vector<DrawnStack>& stacks, engine::Vec2 screen);

// The part of a stack a press picks: the largest square of it that shows, and where it lies on the screen.
struct VisiblePart {
    int cell = -1;
    bool shown = false;        // some of it shows
    engine::Vec2 press{0.0f};  // the centre of that square: where a press picks the stack
    float side = 0.0f;         // the square's side, pixels
    engine::ScreenRect drawn;  // the screen box of all its pieces, hidden parts included
};
// For every stack, its visible part, found on a grid of `step` pixels.
std::vector<VisiblePart> visible_parts(const engine::Camera& cam, const std::vector<DrawnStack>& stacks, float step);

} // namespace game
