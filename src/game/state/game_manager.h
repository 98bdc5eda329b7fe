// The game-wide record of one run: flags and values shared by scenes, never saved.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "game/board/play_session.h"

namespace game {

class Game_Manager {
public:
    // Created on first use; the same record for the rest of the process.
    static Game_Manager& Instance() {
        static Game_Manager record;
        return record;
    }

    bool is_TimeBased = false;
    bool IsTutorial = false;
    bool Is_Story = false;
    bool Is_PlayedBefore = false;
    float Level_Time = 0.0f;
    std::string Instructions;
    int Total_Items = 0;
    bool SimpleReward = false;
    bool SpecialReward = false;
    bool SkipReward = false;
    // The board in play as its code names it: the level and the seed its start gave the shared draw.
    int Board_Level = 0;
    std::uint64_t Board_Seed = 0;
    // The seed the next gameplay start takes (a board code, a restart); none: a fresh one from the shared draw.
    std::optional<std::uint64_t> Next_Board_Seed;
    // The board in play, kept for the run: a scene that shows it again (after the shop, a resize, a restart)
    // finds it where it was left.
    board::PlaySession Session;
    // Set by the level's start when it takes up the board left unfinished (this run's, or the stored one)
    // rather than dealing a fresh one; the play component reads it once.
    bool Board_Resume = false;

private:
    friend void reset_run_state();
    Game_Manager() = default;
};

// Puts every per-run static back to its start value, as a new process would see it.
// Tools and tests use it to simulate a restart inside one process.
void reset_run_state();

} // namespace game
