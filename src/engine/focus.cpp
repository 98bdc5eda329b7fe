// The focus ring's moves: reading order for Tab, the nearest target for an arrow, picking and moving a stack.
#include "engine/focus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/engine.h"
#include "engine/stable_sort.h"
#include "engine/ui_scale.h"

namespace engine {

Focus& Engine::focus() {
    if (!focus_) focus_ = std::make_unique<Focus>();
    return *focus_;
}

Focus& ui_focus() { return Engine::current().focus(); }

namespace {

Vec2 centre(const ScreenRect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

bool usable(const Button& b) {
    const GameObject& o = b.game_object();
    return b.enabled() && b.interactable && o.active_in_hierarchy() && !o.pending_destroy() && o.get_component<UiRect>();
}

void collect_buttons(GameObject& o, bool skip_panels, std::vector<Button*>& out) {
    if (!o.active_in_hierarchy() || o.pending_destroy()) return;
    if (skip_panels)
        if (auto* m = o.get_component<ModalPanel>(); m && m->enabled()) return;
    if (auto* b = o.get_component<Button>(); b && usable(*b)) out.push_back(b);
    for (auto* child : o.transform().children()) collect_buttons(child->game_object(), skip_panels, out);
}

bool in_overlay(const Button& b) {
    for (const Transform* t = &b.game_object().transform(); t; t = t->parent())
        if (auto* c = t->game_object().get_component<Canvas>(); c && c->sort_order >= Canvas::kOverlayOrder) return true;
    return false;
}

bool inside_blocking_panel(const GameObject& o) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (auto* m = t->game_object().get_component<ModalPanel>(); m && m->enabled()) return true;
    return false;
}

// Rows from the top, each left to right: two buttons share a row when their centres are closer in height than
// half the shorter one.
void reading_order(std::vector<Button*>& buttons) {
    struct Entry {
        Button* b;
        ScreenRect r;
    };
    std::vector<Entry> e;
    for (Button* b : buttons) e.push_back({b, b->game_object().get_component<UiRect>()->rect()});
    engine::stable_sort<Entry>(e,
                               [](const Entry& a, const Entry& b) { return centre(a.r).y > centre(b.r).y; });
    for (std::size_t i = 0; i < e.size();) {
        std::size_t j = i + 1;
        while (j < e.size() && centre(e[i].r).y - centre(e[j].r).y < 0.5f * std::min(e[i].r.h, e[j].r.h)) ++j;
        engine::stable_sort<Entry>(e.data() + i, e.data() + j, [](const Entry& a, const Entry& b) {
            return centre(a.r).x < centre(b.r).x;
        });
        i = j;
    }
    buttons.clear();
    for (const Entry& x : e) buttons.push_back(x.b);
}

Vec2 dir_vector(StepDir d) {
    switch (d) {
    case StepDir::Up: return {0, 1};
    case StepDir::Down: return {0, -1};
    case StepDir::Left: return {-1, 0};
    case StepDir::Right: break;
    }
    return {1, 0};
}

// The candidate nearest to `from` that lies that way (within a cone of twice as far across as along, so a
// diagonal neighbour counts and one far off to the side does not): distance along the way plus twice the
// distance across it, so the neighbour in line beats a nearer one off to the side. -1 when none lies that way.
int nearest_that_way(const ScreenRect& from, StepDir d, const std::vector<ScreenRect>& candidates) {
    const Vec2 c0 = centre(from), way = dir_vector(d), across(way.y, way.x);
    int best = -1;
    float best_score = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Vec2 delta = centre(candidates[i]) - c0;
        const float along = glm::dot(delta, way);
        const float off = std::abs(glm::dot(delta, across));
        if (along <= 1.0f || off > 2.0f * along) continue;
        const float score = along + 2.0f * off;
        if (score < best_score) best_score = score, best = static_cast<int>(i);
    }
    return best;
}

// The first (or last) button of `order` the ring may start on, or none.
Button* starting_button(const std::vector<Button*>& order, bool backwards) {
    if (backwards) {
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if ((*it)->ring_may_start) return *it;
        return nullptr;
    }
    for (Button* b : order)
        if (b->ring_may_start) return b;
    return nullptr;
}

int nearest_to(const ScreenRect& from, const std::vector<ScreenRect>& candidates) {
    int best = -1;
    float best_d = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const float d = glm::distance(centre(from), centre(candidates[i]));
        if (d < best_d) best_d = d, best = static_cast<int>(i);
    }
    return best;
}

} // namespace

std::vector<Button*> ui_focus_order() {
    std::vector<Button*> out;
    if (Engine::current().input().blocked) {
        // A full-screen overlay holds the input: its own buttons, the topmost overlay's.
        Canvas* top = nullptr;
        for (Canvas* c : ui_canvases())
            if (c->sort_order >= Canvas::kOverlayOrder) top = c;
        if (top) collect_buttons(top->game_object(), false, out);
        reading_order(out);
        return out;
    }
    if (ModalPanel* top = ui_topmost_blocking_panel()) {
        collect_buttons(top->game_object(), false, out);
    } else {
        for (Canvas* c : ui_canvases())
            if (c->sort_order < Canvas::kOverlayOrder) collect_buttons(c->game_object(), true, out);
    }
    reading_order(out);
    return out;
}

void Focus::focus_button(Button* b) {
    if (!b) return clear();
    kind_ = Kind::Button;
    button_ = Ref<Button>(b);
    picked_ = false;
    if (auto r = rect_now()) last_rect_ = r;
}

void Focus::focus_cell(glm::ivec2 cell) {
    if (kind_ != Kind::Cell || cell_ != cell) picked_ = false;
    kind_ = Kind::Cell;
    cell_ = cell;
    button_.reset();
    if (auto r = rect_now()) last_rect_ = r;
}

void Focus::clear() {
    kind_ = Kind::None;
    button_.reset();
    picked_ = false;
}

void Focus::set_board(Component& owner, FocusBoard board) {
    board_owner_ = Ref<Component>(owner);
    board_ = std::move(board);
}

void Focus::clear_board(const Component& owner) {
    if (board_owner_.get() != &owner) return;
    board_owner_.reset();
    board_ = FocusBoard{};
    if (kind_ == Kind::Cell) clear();
    if (behind_kind_ == Kind::Cell) behind_kind_ = Kind::None;
}

std::vector<FocusCell> Focus::board_cells() const {
    if (!board_owner_ || !board_.cells) return {};
    return board_.cells();
}

bool Focus::in_scope(const Button& b) const {
    const auto order = ui_focus_order();
    return std::find(order.begin(), order.end(), &b) != order.end();
}

std::optional<ScreenRect> Focus::rect_now() const {
    if (kind_ == Kind::Button) {
        if (Button* b = button_.get())
            if (auto* r = b->game_object().get_component<UiRect>()) return r->rect();
        return std::nullopt;
    }
    if (kind_ == Kind::Cell)
        for (const FocusCell& c : board_cells())
            if (c.cell == cell_) return c.rect;
    return std::nullopt;
}

bool Focus::valid() const {
    if (kind_ == Kind::Button) return button_ && in_scope(*button_);
    if (kind_ == Kind::Cell) return !ui_topmost_blocking_panel() && !Engine::current().input().blocked && rect_now().has_value();
    return false;
}

std::optional<ScreenRect> Focus::ring() const {
    if (!visible_ || !valid()) return std::nullopt;
    return rect_now();
}

void Focus::update() {
    if (kind_ != Kind::None && valid()) {
        last_rect_ = rect_now();
        return;
    }
    const bool blocked = Engine::current().input().blocked;
    if (blocked || ui_topmost_blocking_panel()) {
        // Keep what had the focus outside every panel, to come back to when the panels go.
        const bool outside = kind_ == Kind::Cell ||
                             (kind_ == Kind::Button && button_ && !inside_blocking_panel(button_->game_object()) && !in_overlay(*button_));
        if (outside && behind_kind_ == Kind::None) {
            behind_kind_ = kind_;
            behind_button_ = button_;
            behind_cell_ = cell_;
        }
        const auto order = ui_focus_order();
        if (kind_ == Kind::None && !visible_) return; // nobody used the keys yet: the ring waits for them
        ModalPanel* top = blocked ? nullptr : ui_topmost_blocking_panel();
        Button* first = top ? top->first_focus.get() : nullptr;
        if (!first || std::find(order.begin(), order.end(), first) == order.end()) first = starting_button(order, false);
        // None to start on yet (an ad whose close has not come up): the ring waits, shown, for one that is.
        if (!first) return clear();
        focus_button(first);
        return;
    }
    if (behind_kind_ != Kind::None) {
        const Kind k = behind_kind_;
        behind_kind_ = Kind::None;
        if (k == Kind::Button && behind_button_) focus_button(behind_button_.get());
        else if (k == Kind::Cell) focus_cell(behind_cell_);
        behind_button_.reset();
        if (valid()) return;
    }
    if (kind_ == Kind::None || !last_rect_) return clear();
    // What had the focus went (a stack carried away, a button hidden): the nearest of the same kind takes it.
    std::vector<ScreenRect> rects;
    if (kind_ == Kind::Cell) {
        const auto cells = board_cells();
        for (const FocusCell& c : cells) rects.push_back(c.rect);
        const int i = nearest_to(*last_rect_, rects);
        if (i >= 0) return focus_cell(cells[static_cast<std::size_t>(i)].cell);
        rects.clear(); // no stack is left (the sandwich is ready): the nearest button takes it
    } else if (!board_cells().empty()) {
        // A button went (its panel closed): the board takes the ring where it starts.
        return start_somewhere(false);
    }
    const auto order = ui_focus_order();
    for (Button* b : order) rects.push_back(b->game_object().get_component<UiRect>()->rect());
    const int i = nearest_to(*last_rect_, rects);
    if (i < 0) return clear();
    focus_button(order[static_cast<std::size_t>(i)]);
}

void Focus::start_somewhere(bool backwards) {
    if (!ui_topmost_blocking_panel() && !Engine::current().input().blocked) {
        const auto cells = board_cells();
        if (!cells.empty()) {
            std::optional<glm::ivec2> at = board_.start ? board_.start() : std::nullopt;
            const bool known = at && std::any_of(cells.begin(), cells.end(), [&](const FocusCell& c) { return c.cell == *at; });
            return focus_cell(known ? *at : cells.front().cell);
        }
    }
    Button* b = starting_button(ui_focus_order(), backwards);
    if (!b) return clear();
    focus_button(b);
}

bool Focus::press() {
    update();
    const bool was_visible = visible_;
    visible_ = true;
    if (kind_ == Kind::None) {
        start_somewhere(false);
        return kind_ != Kind::None;
    }
    if (Button* b = button()) {
        // The first Enter after the pointer was used shows where the ring is before anything is pressed.
        if (!was_visible) return true;
        b->click();
        return true;
    }
    if (picked_) {
        picked_ = false;
        return true;
    }
    if (board_.can_pick && board_.can_pick(cell_)) {
        picked_ = true;
        return true;
    }
    return false;
}

bool Focus::tab(bool backwards) {
    update();
    visible_ = true;
    const auto order = ui_focus_order();
    if (order.empty()) return false;
    picked_ = false;
    auto it = kind_ == Kind::Button ? std::find(order.begin(), order.end(), button_.get()) : order.end();
    if (it == order.end()) {
        focus_button(backwards ? order.back() : order.front());
        return true;
    }
    const auto n = static_cast<long>(order.size());
    const long i = ((it - order.begin()) + (backwards ? n - 1 : 1)) % n;
    focus_button(order[static_cast<std::size_t>(i)]);
    return true;
}

bool Focus::tab_leaves(bool backwards) const {
    if (!visible_ || kind_ != Kind::Button || ui_topmost_blocking_panel() || Engine::current().input().blocked) return false;
    const auto order = ui_focus_order();
    return !order.empty() && button_.get() == (backwards ? order.front() : order.back());
}

bool Focus::arrow(StepDir dir) {
    update();
    const bool was_visible = visible_;
    visible_ = true;
    if (kind_ == Kind::None) {
        start_somewhere(false);
        return kind_ != Kind::None;
    }
    if (!was_visible) return true; // shown where it is first
    if (picked()) {
        if (!board_.move) return false;
        if (auto to = board_.move(cell_, dir)) {
            focus_cell(*to); // the ring goes with the stack
            return true;
        }
        return false;
    }
    const std::optional<ScreenRect> from = rect_now();
    if (!from) return false;
    std::vector<FocusCell> cells;
    if (!ui_topmost_blocking_panel() && !Engine::current().input().blocked) cells = board_cells();
    std::vector<ScreenRect> rects;
    for (const FocusCell& c : cells) rects.push_back(c.rect);
    if (kind_ == Kind::Cell) {
        if (const int i = nearest_that_way(*from, dir, rects); i >= 0) {
            focus_cell(cells[static_cast<std::size_t>(i)].cell);
            return true;
        }
        cells.clear();
        rects.clear();
    }
    // Buttons, and from a button the stacks as well.
    const auto order = ui_focus_order();
    for (Button* b : order) rects.push_back(b == button_.get() ? ScreenRect{-1e9f, -1e9f, 0, 0} : b->game_object().get_component<UiRect>()->rect());
    const int i = nearest_that_way(*from, dir, rects);
    if (i < 0) return false;
    if (static_cast<std::size_t>(i) < cells.size()) focus_cell(cells[static_cast<std::size_t>(i)].cell);
    else focus_button(order[static_cast<std::size_t>(i) - cells.size()]);
    return true;
}

bool Focus::drop_pick() {
    if (!picked()) return false;
    picked_ = false;
    return true;
}

void ui_route_focus_keys() {
    static std::uint64_t handled = 0;
    auto& in = Engine::current().input();
    if (handled == in.serial()) return;
    handled = in.serial();
    Focus& f = ui_focus();
    // The pointer takes over: the ring hides and a picked stack is put down.
    if (in.blocked ? in.overlay_pointer_down() : in.pointer_down()) {
        f.set_visible(false);
        f.drop_pick();
    }
    f.update();
    // While a full-screen overlay holds the input its buttons still take the keys (Shift is not seen there).
    for (Key k : in.blocked ? in.overlay_keys_pressed() : in.keys_pressed()) {
        switch (k) {
        case Key::Tab: f.tab(in.key_held(Key::Shift)); break;
        case Key::Up: f.arrow(StepDir::Up); break;
        case Key::Down: f.arrow(StepDir::Down); break;
        case Key::Left: f.arrow(StepDir::Left); break;
        case Key::Right: f.arrow(StepDir::Right); break;
        case Key::Enter:
        case Key::Space: f.press(); break;
        default: break;
        }
    }
}

} // namespace engine
