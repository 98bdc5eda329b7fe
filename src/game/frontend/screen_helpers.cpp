// The front end's small scene components.
#include "game/frontend/screen_helpers.h"

#include "engine/prefs.h"
#include "game/ads/server_icon_ad.h"
#include "game/state/pref_keys.h"

namespace game {

// Small components that read stored preferences or live panel state again every frame and write
// the result to their widgets, so nothing has to notify them of a change.
void BalanceLabel::update() {
    if (Label) Label->text = std::to_string(keys::read_int(engine::prefs(), keys::MyBalance));
}

void SoundStateIcon::update() {
    if (Icon) Icon->sprite = keys::read_int(engine::prefs(), keys::Sound) != 0 ? Off : On;
}

void PromoButtonVisibility::update() {
    if (!Button) return;
    auto f = ServerIconAD::serverAdInstance;
    const bool has_entries = f && !f->fetchedAds.empty();
    const bool panel_up = f && f->AdsPanel && f->AdsPanel->active_self();
    const bool want = has_entries && !panel_up;
    // Called only on a difference, so a button already in the wanted state is left alone.
    if (Button->active_self() != want) Button->set_active(want);
}

void PageDots::update() {
    // A dot without a matching page is unlit: with three dots and two pages, dot 2 never lights.
    for (std::size_t i = 0; i < Dots.size(); ++i)
        if (Dots[i]) Dots[i]->colour = i < Pages.size() && Pages[i] && Pages[i]->active_self() ? Lit : Unlit;
}

} // namespace game
