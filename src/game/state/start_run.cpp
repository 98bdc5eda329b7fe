// The start of a run.
#include "game/state/start_run.h"

#include "engine/engine.h"
#include "engine/prefs.h"
#include "game/state/game_manager.h"
#include "game/state/pref_keys.h"

namespace game {

void start_run(engine::Engine& engine, int scene, std::optional<int> level, std::optional<std::uint64_t> seed,
               RunLevel how) {
    if (seed) engine.random().seed(*seed);
    if (level && how == RunLevel::Store) engine.prefs().set_int(keys::MySelected_Level, *level);
    auto& gm = Game_Manager::Instance();
    if (level && how == RunLevel::ThisRunOnly) {
        gm.Next_Board = Game_Manager::BoardAsk{level, seed, true};
        // A linked board is a visit from the start, so what the scene's wake writes (the camera's fit among it,
        // whichever wakes first) is this run's alone; the level's start says so again.
        gm.Board_Visit = true;
    } else if (seed) {
        gm.Next_Board = Game_Manager::BoardAsk{level, seed, false};
    }
    engine.scenes().load_now(scene);
}

void ask_new_board(engine::Engine& engine) {
    auto& gm = Game_Manager::Instance();
    const bool in_level = static_cast<bool>(gm.level_manager.Instance) && gm.Session.active();
    Game_Manager::BoardAsk ask;
    ask.level = in_level ? gm.Session.code().level : keys::read_int(engine.prefs(), keys::MySelected_Level);
    ask.seed = static_cast<std::uint64_t>(engine.random().range(0, board::k_fresh_seeds));
    ask.linked = in_level && gm.Board_Visit;
    gm.Next_Board = ask;
}

} // namespace game
