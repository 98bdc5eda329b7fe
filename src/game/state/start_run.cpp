// The start of a run.
#include "game/state/start_run.h"

#include "engine/engine.h"
#include "engine/prefs.h"
#include "game/state/game_manager.h"
#include "game/state/pref_keys.h"

namespace game {

void start_run(engine::Engine& engine, int scene, std::optional<int> level, std::optional<std::uint64_t> seed,
               RunLevel how) {
    if (seed) {
        engine.random().seed(*seed);
        Game_Manager::Instance().Next_Board_Seed = *seed;
    }
    if (level && how == RunLevel::Store) engine.prefs().set_int(keys::MySelected_Level, *level);
    if (level && how == RunLevel::ThisRunOnly) {
        Game_Manager::Instance().Next_Board_Level = *level;
        // The board its code names is a visit from the start, so what the scene's wake writes (the camera's fit
        // among it, whichever wakes first) is this run's alone; the level's start says so again.
        if (seed) Game_Manager::Instance().Board_Visit = true;
    }
    engine.scenes().load_now(scene);
}

} // namespace game
