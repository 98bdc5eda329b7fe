// A piece's animator switch: a clip's closing event turns the animator off, so the clip plays again next time.
#pragma once

#include <string_view>

#include "engine/animator.h"
#include "engine/game_object.h"

namespace game {

// Switches off the animator on its object when asked: a clip's closing event calls it, so the
// animation plays again the next time the animator is enabled.
class AnimatorControl : public engine::ComponentT<AnimatorControl>, public engine::AnimationEventReceiver {
public:
    engine::Ref<engine::Animator> _Animator;
    void start() override;
    void Disable_Animator();
    void on_animation_event(std::string_view name) override {
        if (name == "Disable_Animator") Disable_Animator();
    }
};

} // namespace game
