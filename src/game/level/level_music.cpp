// The level's music loop.
#include "game/level/level_music.h"

#include "engine/prefs.h"
#include "game/state/pref_keys.h"

namespace game {

void LevelMusic::start() {
    if (Music && engine::prefs().get_int(keys::Music) == 0) Music->play();
}

} // namespace game
