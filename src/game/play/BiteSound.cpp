// The bite's crunch.
#include "game/play/BiteSound.h"

#include "game/level/levelManager.h"

namespace game {

void BiteSound::on_enable() {
    if (auto lm = levelManager::Instance) lm->Play_Audio(Crunch);
}

} // namespace game
