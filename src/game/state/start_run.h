// The start of a run, shared by the desktop game and the lab, so a level and a seed give the same board in both.
#pragma once

#include <cstdint>
#include <optional>

namespace engine {
class Engine;
}

namespace game {

// Loads `scene` at once. A level becomes the chosen level; a seed seeds the shared draw and is the seed of
// the run's first board, so `level` and `seed` open the board their code names.
void start_run(engine::Engine& engine, int scene, std::optional<int> level, std::optional<std::uint64_t> seed);

} // namespace game
