// The start of a run, shared by the desktop game and the lab, so a level and a seed give the same board in both.
#pragma once

#include <cstdint>
#include <optional>

namespace engine {
class Engine;
}

namespace game {

// How a level given at the start of a run reaches its first board.
enum class RunLevel {
    Store,       // stored as the chosen level, as a tap on a level would (the lab: its store is its own)
    ThisRunOnly, // a linked board, leaving the stored level as it was (a link, the desktop's command line)
};

// Loads `scene` at once. A level opens the first gameplay board, stored or not as `how` says; a seed seeds the
// shared draw and is the seed of the run's first board, so `level` and `seed` open the board their code names
// (from its start; a linked board where the player left it, when the store keeps it).
void start_run(engine::Engine& engine, int scene, std::optional<int> level, std::optional<std::uint64_t> seed,
               RunLevel how = RunLevel::Store);

// The next gameplay start deals a new board of the level in play (of the stored level when none is, as from the
// menu): a fresh seed, kept in the place of the board it replaces.
void ask_new_board(engine::Engine& engine);

} // namespace game
