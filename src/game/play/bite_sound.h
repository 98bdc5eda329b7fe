// A bite's crunch: plays its sound through the level controller (so the sound setting holds) when the bite shows.
#pragma once

#include "engine/audio.h"
#include "engine/engine.h"

namespace game {

class BiteSound : public engine::ComponentT<BiteSound> {
public:
    engine::Ref<engine::AudioSource> Crunch;
    void on_enable() override;
};

} // namespace game
