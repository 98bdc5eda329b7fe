// The one direction type of the engine: the ways a board move can take, as the keys, the pad and a screen
// reader name them. The game turns it into its rules' direction in one place.
#pragma once

#include <cstdint>
#include <optional>

namespace engine {

enum class StepDir : std::uint8_t { Up, Right, Down, Left };

// A direction that came from outside as a number (0 up, 1 right, 2 down, 3 left); none for any other number.
inline std::optional<StepDir> step_dir_of(int n) {
    switch (n) {
    case 0: return StepDir::Up;
    case 1: return StepDir::Right;
    case 2: return StepDir::Down;
    case 3: return StepDir::Left;
    default: return std::nullopt;
    }
}

} // namespace engine
