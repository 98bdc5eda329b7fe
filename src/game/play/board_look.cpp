// The board's scene recoloured for the look of the moment.
#include "game/play/board_look.h"

#include "engine/camera.h"
#include "engine/ui.h"
#include "game/state/look.h"

namespace game {

// Polls look::dark() each frame and repaints only when it differs from dark_, the look last
// applied. The first paint is unconditional, so a light start is painted too.
void Board_Look::start() {
    dark_ = look::dark();
    apply(dark_);
}

void Board_Look::update() {
    const bool dark = look::dark();
    if (dark == dark_) return;
    dark_ = dark;
    apply(dark);
}

void Board_Look::apply(bool dark) {
    for (const Paint& p : Paints) {
        if (!p.Object) continue;
        const engine::Vec4 colour = dark ? p.Dark : p.Light;
        // The first component found wins: an object with both a camera and an image gets only its
        // camera background changed.
        if (auto* cam = p.Object->get_component<engine::Camera>()) cam->background = colour;
        else if (auto* image = p.Object->get_component<engine::Image>()) image->colour = colour;
        else if (auto* text = p.Object->get_component<engine::Text>()) text->colour = colour;
        else p.Object->visual.colour = colour;
    }
    if (Cells) Cells->Recolour(dark ? Cells_Dark : Cells_Light);
}

} // namespace game
