// What the palette painted, recoloured for the look of the moment.
#include "game/frontend/look_follow.h"

#include "engine/camera.h"
#include "engine/ui.h"
#include "game/state/look.h"

namespace game {

// Paints unconditionally, since update() acts only on a change and would leave the first look
// unapplied.
void Look_Follow::start() {
    dark_ = look::dark();
    apply(dark_);
}

void Look_Follow::update() {
    const bool dark = look::dark();
    if (dark == dark_) return;
    dark_ = dark;
    apply(dark);
}

void Look_Follow::paint(const Paint& p, bool dark) {
    if (!p.Object) return;
    const engine::Vec4 colour = dark ? p.Dark : p.Light;
    // The first match wins: an object with both a camera and an image has only its camera
    // background recoloured. The model colour is the fallback when none of the three components is
    // there.
    if (auto* cam = p.Object->get_component<engine::Camera>()) cam->background = colour;
    else if (auto* image = p.Object->get_component<engine::Image>()) image->colour = colour;
    else if (auto* text = p.Object->get_component<engine::Text>()) text->colour = colour;
    else p.Object->visual.colour = colour;
}

void Look_Follow::apply(bool dark) {
    for (const Paint& p : Paints) paint(p, dark);
    if (Cells) Cells->Recolour(dark ? Cells_Dark : Cells_Light);
}

} // namespace game
