// One icon slot of the more-games panel: waits for its feed entry's icon, shows it, opens the app's store page on tap.
#pragma once

#include "engine/game_object.h"
#include "engine/routine.h"

namespace game {

class ZorvanIconAds : public engine::ComponentT<ZorvanIconAds> {
public:
    int indexOfAd = 0;
    bool showingAd = false;

    void start() override;
    void ShowAdIcon();
    void onclick();

private:
    engine::Routine Wait();
};

} // namespace game
