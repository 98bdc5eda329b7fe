// The animator switch.
#include "game/play/animator_control.h"

namespace game {

// Start looks up the animator on its own object; with none there, switching off does nothing.
void AnimatorControl::start() { _Animator = engine::Ref<engine::Animator>(game_object().get_component<engine::Animator>()); }

void AnimatorControl::Disable_Animator() {
    if (_Animator) _Animator->set_enabled(false);
}

} // namespace game
