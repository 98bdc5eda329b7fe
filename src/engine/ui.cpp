// Widget layout and click dispatch.
#include "engine/ui.h"

#include "engine/engine.h"
#include "engine/ui_scale.h"

namespace engine {

ScreenRect UiRect::rect() const {
    ScreenRect parent;
    const Transform* p = transform().parent();
    const UiRect* pr = nullptr;
    for (; p && !pr; p = p->parent()) pr = p->game_object().get_component<UiRect>();
    if (pr) {
        parent = pr->rect();
    } else {
        auto s = Engine::current().screen_size();
        parent = ScreenRect{0, 0, static_cast<float>(s.x), static_cast<float>(s.y)};
    }
    // Offsets are pixels of the 1080 x 1920 reference screen, scaled to this one.
    const float k = ui_scale(Engine::current().screen_size());
    float x0 = parent.x + parent.w * anchor_min.x + offset_min.x * k;
    float y0 = parent.y + parent.h * anchor_min.y + offset_min.y * k;
    float x1 = parent.x + parent.w * anchor_max.x + offset_max.x * k;
    float y1 = parent.y + parent.h * anchor_max.y + offset_max.y * k;
    return ScreenRect{x0, y0, x1 - x0, y1 - y0};
}

void Button::click() {
    auto copy = listeners;
    for (auto& l : copy)
        if (l.fn) l.fn();
}

std::string Button::calls() const {
    std::string out;
    for (auto& l : listeners) {
        if (!out.empty()) out += "; ";
        out += l.call;
    }
    return out;
}

Button* Canvas::button_at(Vec2 p) const {
    // Pre-order is drawing order: later objects lie on top.
    std::vector<UiRect*> rects;
    game_object().get_components_in_children(rects);
    for (auto it = rects.rbegin(); it != rects.rend(); ++it) {
        GameObject& o = (*it)->game_object();
        auto* b = o.get_component<Button>();
        auto* img = o.get_component<Image>();
        if (!b && !(img && img->enabled() && img->raycast_target)) continue;
        if (!(*it)->rect().contains(p)) continue;
        if (b && b->enabled() && b->interactable) return b;
        return nullptr;
    }
    return nullptr;
}

void Canvas::update() {
    auto& in = Engine::current().input();
    const bool overlay = in.blocked && sort_order >= kOverlayOrder;
    if (in.blocked && !overlay) {
        pressed_.reset();
        return;
    }
    const bool down = overlay ? in.overlay_pointer_down() : in.pointer_down();
    const bool up = overlay ? in.overlay_pointer_up() : in.pointer_up();
    const Vec2 at = overlay ? in.overlay_pointer_position() : in.pointer_position();
    if (down) pressed_ = Ref<Button>(button_at(at));
    if (up) {
        Button* b = pressed_.get();
        pressed_.reset();
        if (b && b == button_at(at)) b->click();
    }
}

} // namespace engine
