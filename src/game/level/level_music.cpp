// The level's music loop.
#include "game/level/level_music.h"

#include "engine/prefs.h"
#include "game/state/pref_keys.h"

namespace game {

void LevelMusic::start() {
    if (Music && keys::read_int(engine::prefs(), keys::Music) == 0) Music->play();
}

} // namespace game
