// Small scene components of the front end: a coin balance that stays current, a speaker icon that shows the
// sound setting, and the more-games button that is there only while the promotion feed has entries.
#pragma once

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"

namespace game {

// Shows the stored coin balance in plain digits, every frame (coins earned anywhere show at once).
class BalanceLabel : public engine::ComponentT<BalanceLabel> {
public:
    engine::Ref<engine::Text> Label;
    void update() override;
};

// Sets its image to `On` or `Off` by the stored "Sound" setting (0 means on), every frame.
class SoundStateIcon : public engine::ComponentT<SoundStateIcon> {
public:
    engine::Ref<engine::Image> Icon;
    int On = 0, Off = 0;
    void update() override;
};

// Shows `Button` only while the promotion feed has entries and the more-games panel is not up.
class PromoButtonVisibility : public engine::ComponentT<PromoButtonVisibility> {
public:
    engine::Ref<engine::GameObject> Button;
    void update() override;
};

// A page indicator: dot i is lit while page i is the one shown.
class PageDots : public engine::ComponentT<PageDots> {
public:
    std::vector<engine::Ref<engine::GameObject>> Pages;
    std::vector<engine::Ref<engine::Image>> Dots;
    engine::Vec4 Lit{1.0f}, Unlit{0.5f, 0.5f, 0.5f, 1.0f};
    void update() override;
};

} // namespace game
