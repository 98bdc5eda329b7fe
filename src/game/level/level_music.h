// A calm music loop under a level: it plays from the level's start while the "Music" setting is on (0).
#pragma once

#include "engine/audio.h"
#include "engine/engine.h"

namespace game {

class LevelMusic : public engine::ComponentT<LevelMusic> {
public:
    engine::Ref<engine::AudioSource> Music;
    void start() override;
};

} // namespace game
