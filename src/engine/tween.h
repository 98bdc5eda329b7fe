// Tweens: transform animations over normalised time, advanced once per frame in scaled time.
#pragma once

#include "engine/engine.h"

namespace engine {

class TweenManager : public FrameSystem {
public:
    void advance(const Time& time) override { (void)time; }
};

} // namespace engine
