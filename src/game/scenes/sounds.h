// The game's sound effects, made procedurally once per process.
#pragma once

#include "engine/audio.h"

namespace game::sounds {

engine::AudioClipPtr click();
engine::AudioClipPtr jump();
engine::AudioClipPtr refusal();
engine::AudioClipPtr ready_chime();
engine::AudioClipPtr crunch();
engine::AudioClipPtr finish();
engine::AudioClipPtr last_bite();
engine::AudioClipPtr music_loop();

} // namespace game::sounds
