// The ten board layouts, drawn as ASCII grids; links come from orthogonal neighbours.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/rules/board_code.h"
#include "game/rules/generator.h"

namespace game {

struct BoardLayout {
    int cols = 0;
    int rows = 0;
    std::vector<std::string> grid; // '#' a node, '.' none; row 0 at the top
    bool has(int col, int row) const {
        return row >= 0 && row < rows && col >= 0 && col < static_cast<int>(grid[static_cast<std::size_t>(row)].size()) &&
               grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] == '#';
    }
    int node_count() const;
    bool connected() const;
};

// Spacing between node centres, world units.
inline constexpr float kNodeSpacing = 1.1f;

const std::vector<BoardLayout>& board_layouts();

// The board a code names, without a scene: the shared draw seeded with the code's seed gives the band's draws,
// then the generator's on the band's layout, as a gameplay scene's start takes them. None below level 0.
struct CodeBoard {
    board::LevelRules rules;
    board::Generated board;
};
std::optional<CodeBoard> board_of_code(const board::BoardCode& code, const board::GeneratorOptions& options = {});

} // namespace game
