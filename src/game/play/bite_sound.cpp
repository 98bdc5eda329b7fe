// The bite's crunch.
#include "game/play/bite_sound.h"

#include "game/level/level_manager.h"

namespace game {

void BiteSound::on_enable() {
    if (auto lm = levelManager::Instance) lm->Play_Audio(Crunch);
}

} // namespace game
