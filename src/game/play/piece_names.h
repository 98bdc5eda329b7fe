// The words a screen reader uses for the pieces: "bread" for a slice, the look an ingredient shows.
#pragma once

#include <string>
#include <vector>

#include "game/board/graph_information.h"

namespace game {

inline constexpr int kLookNames = 8;
// "tomato", "cheese", ... in the order of the looks; out of range: "filling".
const char* look_name(int look);
// The piece a node carries: "bread", or the look its ingredient shows.
std::string piece_name(const engine::Transform& node);
// A stack bottom first: "bread, tomato, bread"; empty for an empty stack.
std::string stack_name(const std::vector<engine::Transform*>& nodes);
// The top piece of a stack; empty for an empty stack.
std::string top_name(const std::vector<engine::Transform*>& nodes);
// "3 stacks left", "1 stack left".
std::string stacks_left(int count);

} // namespace game
