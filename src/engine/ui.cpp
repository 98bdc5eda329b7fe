// Widget layout and click dispatch.
#include "engine/ui.h"

#include "engine/engine.h"
#include "engine/focus.h"
#include "engine/ui_scale.h"

#include <algorithm>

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
    const auto screen = Engine::current().screen_size();
    const float k = ui_scale(screen);
    const bool turned = landscape && ui_wide(screen);
    const Vec2 amin = turned ? landscape->anchor_min : anchor_min, amax = turned ? landscape->anchor_max : anchor_max;
    const Vec2 omin = turned ? landscape->offset_min : offset_min, omax = turned ? landscape->offset_max : offset_max;
    float x0 = parent.x + parent.w * amin.x + omin.x * k;
    float y0 = parent.y + parent.h * amin.y + omin.y * k;
    float x1 = parent.x + parent.w * amax.x + omax.x * k;
    float y1 = parent.y + parent.h * amax.y + omax.y * k;
    if (scale != 1.0f) {
        const float cx = 0.5f * (x0 + x1), cy = 0.5f * (y0 + y1), hw = 0.5f * (x1 - x0) * scale, hh = 0.5f * (y1 - y0) * scale;
        return ScreenRect{cx - hw, cy - hh, 2 * hw, 2 * hh};
    }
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

namespace {

// The UI rectangles of an active subtree in pre-order (drawing order), without what is being taken down.
void collect_rects(const GameObject& o, std::vector<UiRect*>& out) {
    if (!o.active_in_hierarchy() || o.pending_destroy()) return;
    if (auto* r = o.get_component<UiRect>()) out.push_back(r);
    for (auto* child : o.transform().children()) collect_rects(child->game_object(), out);
}

// The topmost widget under `p` among `rects` (a subtree in drawing order) that takes presses.
GameObject* hit_among(const std::vector<UiRect*>& rects, Vec2 p) {
    for (auto it = rects.rbegin(); it != rects.rend(); ++it) {
        GameObject& o = (*it)->game_object();
        auto* b = o.get_component<Button>();
        auto* img = o.get_component<Image>();
        if (!b && !(img && img->enabled() && img->raycast_target)) continue;
        if ((*it)->rect().contains(p)) return &o;
    }
    return nullptr;
}

// The topmost widget under `p` in `root`'s subtree that takes presses.
GameObject* hit_in(const GameObject& root, Vec2 p) {
    std::vector<UiRect*> rects;
    collect_rects(root, rects);
    return hit_among(rects, p);
}

// The subtrees a press may reach now, topmost first (see ui_press_widget).
std::vector<const GameObject*> press_roots() {
    std::vector<const GameObject*> out;
    auto& in = Engine::current().input();
    auto canvases = ui_canvases();
    if (in.blocked) {
        for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
            if ((*it)->sort_order >= Canvas::kOverlayOrder) out.push_back(&(*it)->game_object());
    } else if (ModalPanel* top = ui_topmost_blocking_panel()) {
        out.push_back(&top->game_object());
    } else {
        for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) out.push_back(&(*it)->game_object());
    }
    return out;
}

Button* as_button(GameObject* o) {
    if (!o) return nullptr;
    auto* b = o->get_component<Button>();
    return b && b->enabled() && b->interactable ? b : nullptr;
}

// Who routes this frame's pointer and Escape: done once a frame, by the first canvas (or query) to ask.
struct Router {
    std::uint64_t pointer_frame = 0, escape_frame = 0;
    Ref<Button> pressed;
    enum class Escape { None, Screen, Panel } escape = Escape::None;

    bool fresh(std::uint64_t& stamp) {
        const std::uint64_t now = Engine::current().input().serial();
        if (stamp == now) return false;
        stamp = now;
        return true;
    }
};
Router& router() {
    static Router r;
    return r;
}

void route_pointer() {
    Router& r = router();
    if (!r.fresh(r.pointer_frame)) return;
    auto& in = Engine::current().input();
    const bool down = in.blocked ? in.overlay_pointer_down() : in.pointer_down();
    const bool up = in.blocked ? in.overlay_pointer_up() : in.pointer_up();
    const Vec2 at = in.blocked ? in.overlay_pointer_position() : in.pointer_position();
    if (down) r.pressed = Ref<Button>(ui_press_target(in.blocked ? at : in.pointer_press_position()));
    if (up) {
        Button* b = r.pressed.get();
        r.pressed.reset();
        if (b && b == ui_press_target(at)) b->click();
    }
}

void route_escape() {
    Router& r = router();
    if (!r.fresh(r.escape_frame)) return;
    auto& in = Engine::current().input();
    if (in.key_down(Key::Escape)) {
        ModalPanel* top = ui_topmost_blocking_panel();
        r.escape = top ? Router::Escape::Panel : Router::Escape::Screen;
        // A stack picked up with the keys is put down first; the screen sees the next Escape.
        if (!top && ui_focus().drop_pick()) r.escape = Router::Escape::Panel;
        if (top && top->close) {
            auto close = top->close; // the close may destroy the panel
            close();
        }
    } else if (!in.key_held(Key::Escape)) {
        r.escape = Router::Escape::None;
    }
}

} // namespace

GameObject* Canvas::hit_at(Vec2 p) const { return hit_in(game_object(), p); }

Button* Canvas::button_at(Vec2 p) const { return as_button(hit_at(p)); }

void Canvas::update() {
    route_escape();
    route_pointer();
    ui_route_focus_keys();
}

std::vector<Canvas*> ui_canvases() {
    std::vector<Canvas*> out;
    for (auto* c : Engine::current().find_objects_of_type<Canvas>())
        if (c->enabled()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sort_order < b->sort_order; });
    return out;
}

std::vector<ModalPanel*> ui_blocking_panels() {
    std::vector<ModalPanel*> out;
    for (Canvas* c : ui_canvases()) {
        if (c->sort_order >= Canvas::kOverlayOrder) continue;
        std::vector<ModalPanel*> here;
        c->game_object().get_components_in_children(here);
        for (ModalPanel* m : here)
            if (m->enabled()) out.push_back(m);
    }
    return out;
}

ModalPanel* ui_topmost_blocking_panel() {
    auto all = ui_blocking_panels();
    return all.empty() ? nullptr : all.back();
}

GameObject* ui_press_widget(Vec2 p) {
    // While blocked only the overlays take the pointer; else the topmost blocking panel alone, or every canvas
    // (overlays are not up then, or input would be blocked).
    for (const GameObject* root : press_roots())
        if (GameObject* hit = hit_in(*root, p)) return hit;
    return nullptr;
}

UiPressMap::UiPressMap() {
    for (const GameObject* root : press_roots()) {
        layers_.emplace_back();
        collect_rects(*root, layers_.back());
    }
}

GameObject* UiPressMap::widget_at(Vec2 p) const {
    for (const auto& rects : layers_)
        if (GameObject* hit = hit_among(rects, p)) return hit;
    return nullptr;
}

Button* ui_press_target(Vec2 p) { return as_button(ui_press_widget(p)); }

bool ui_pointer_taken(Vec2 p) {
    auto& in = Engine::current().input();
    if (in.blocked || ui_topmost_blocking_panel()) return true;
    for (Canvas* c : ui_canvases())
        if (c->hit_at(p)) return true;
    return false;
}

bool ui_escape_for_screen() {
    route_escape();
    auto& in = Engine::current().input();
    return router().escape == Router::Escape::Screen && (in.key_held(Key::Escape) || in.key_down(Key::Escape));
}

} // namespace engine
