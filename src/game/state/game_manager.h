// The game-wide record of one run: flags and values shared by scenes, never saved.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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
    // The level the next gameplay start opens instead of the stored "MySelected_Level" (a link, the command line,
    // a restart), leaving the stored progress as it was; none: the stored level.
    std::optional<int> Next_Board_Level;

private:
    friend void reset_run_state();
    Game_Manager() = default;
};

// Puts every per-run static back to its start value, as a new process would see it.
// Tools and tests use it to simulate a restart inside one process.
void reset_run_state();

} // namespace game
