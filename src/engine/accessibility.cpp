// The accessible tree read from the UI as a press would find it, the announcement queue, presses and board moves.
#include "engine/accessibility.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "engine/focus.h"

namespace engine {

std::unique_ptr<FrameSystem> Engine::make_accessibility() { return std::make_unique<Accessibility>(); }
Accessibility& Engine::accessibility() { return static_cast<Accessibility&>(*accessibility_); }

namespace {

struct TextPiece {
    const std::string* text;
    ScreenRect rect;
};

void gather_texts(const GameObject& o, std::vector<TextPiece>& out) {
    if (!o.active_in_hierarchy()) return;
    if (auto* t = o.get_component<Text>(); t && t->enabled() && !t->text.empty()) {
        const UiRect* r = o.get_component<UiRect>();
        out.push_back({&t->text, r ? r->rect() : ScreenRect{}});
    }
    for (auto* child : o.transform().children()) gather_texts(child->game_object(), out);
}

// The shown texts of `o` and its children, read as the eye reads them: lines from the top, each from the left (a
// text belongs to the first line, in tree order, whose height holds its middle), so "Unlock 100" is not heard as
// "100 Unlock" when the word is the number's child.
void collect_texts(const GameObject& o, std::string& out) {
    std::vector<TextPiece> pieces;
    gather_texts(o, pieces);
    std::vector<std::vector<TextPiece>> lines;
    for (const TextPiece& p : pieces) {
        const float middle = p.rect.y + p.rect.h * 0.5f;
        auto line = std::find_if(lines.begin(), lines.end(), [&](const std::vector<TextPiece>& l) {
            return middle >= l.front().rect.y && middle <= l.front().rect.y + l.front().rect.h;
        });
        if (line == lines.end()) lines.push_back({p});
        else line->push_back(p);
    }
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
        return a.front().rect.y + a.front().rect.h > b.front().rect.y + b.front().rect.h;
    });
    for (auto& line : lines) {
        std::stable_sort(line.begin(), line.end(), [](const TextPiece& a, const TextPiece& b) { return a.rect.x < b.rect.x; });
        for (const TextPiece& p : line) out += (out.empty() ? "" : " ") + *p.text;
    }
}

// "_TapToEat" -> "Tap to eat", "SettingsButton" -> "Settings": a name a scene gave without a label still reads.
std::string words_of(std::string_view name) {
    while (!name.empty() && name.front() == '_') name.remove_prefix(1);
    if (name.size() > 6 && name.ends_with("Button")) name.remove_suffix(6);
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '_') {
            if (!out.empty() && out.back() != ' ') out += ' ';
            continue;
        }
        const bool upper = std::isupper(static_cast<unsigned char>(c));
        const bool digit = std::isdigit(static_cast<unsigned char>(c));
        const char prev = i ? name[i - 1] : ' ';
        if (i && !out.empty() && out.back() != ' ' &&
            ((upper && !std::isupper(static_cast<unsigned char>(prev))) || (digit && !std::isdigit(static_cast<unsigned char>(prev)))))
            out += ' ';
        out += out.empty() ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                           : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

bool within(const GameObject* o, const GameObject& root) {
    for (const Transform* t = o ? &o->transform() : nullptr; t; t = t->parent())
        if (&t->game_object() == &root) return true;
    return false;
}

// The object that holds the input now: the topmost overlay while the game's input is blocked, else the topmost
// blocking panel; none when the screen itself takes presses.
GameObject* input_holder() {
    if (Engine::current().input().blocked) {
        GameObject* top = nullptr;
        for (Canvas* c : ui_canvases())
            if (c->sort_order >= Canvas::kOverlayOrder) top = &c->game_object();
        return top;
    }
    ModalPanel* m = ui_topmost_blocking_panel();
    return m ? &m->game_object() : nullptr;
}

bool title_in(const GameObject& o, std::string& out) {
    if (!o.active_in_hierarchy() || o.get_component<Button>()) return false;
    if (auto* t = o.get_component<Text>(); t && t->enabled() && !t->text.empty()) {
        out = t->text;
        return true;
    }
    for (auto* child : o.transform().children())
        if (title_in(child->game_object(), out)) return true;
    return false;
}

std::uint64_t identity(const GameObject& o) { return std::uint64_t{o.slot()} << 32 | o.generation(); }

// Whether a reader reaches a shown text now: within the holder of the input, else outside every overlay and panel.
bool reachable(const Spoken& sp, const GameObject* holder) {
    const GameObject& o = sp.game_object();
    if (holder) return within(&o, *holder);
    for (const Transform* t = &o.transform(); t; t = t->parent()) {
        if (auto* m = t->game_object().get_component<ModalPanel>(); m && m->enabled()) return false;
        if (auto* c = t->game_object().get_component<Canvas>(); c && c->sort_order >= Canvas::kOverlayOrder) return false;
    }
    return true;
}

// The spoken texts showing, reachable or not.
std::vector<const Spoken*> spoken_shown() {
    std::vector<const Spoken*> out;
    for (const Spoken* sp : Engine::current().find_objects_of_type<Spoken>()) {
        const GameObject& o = sp->game_object();
        if (sp->enabled() && o.active_in_hierarchy() && !o.pending_destroy()) out.push_back(sp);
    }
    return out;
}

std::vector<const Spoken*> spoken_now(const GameObject* holder) {
    std::vector<const Spoken*> out;
    for (const Spoken* sp : spoken_shown()) {
        if (reachable(*sp, holder)) out.push_back(sp);
    }
    return out;
}

} // namespace

std::string Spoken::text() const {
    std::string w;
    if (words) w = words();
    else collect_texts(game_object(), w);
    if (w.empty()) return w;
    return prefix + w;
}

std::string accessible_name(const Button& button) {
    if (!button.label.empty()) return button.label;
    std::string captions;
    collect_texts(button.game_object(), captions);
    return captions.empty() ? words_of(button.game_object().name) : captions;
}

std::string panel_title(const GameObject& panel) {
    if (auto* m = panel.get_component<ModalPanel>(); m && !m->title.empty()) return m->title;
    std::string out;
    title_in(panel, out);
    return out;
}

AccessibleTree Accessibility::tree() const {
    AccessibleTree t;
    const GameObject* holder = input_holder();
    t.modal = holder || Engine::current().input().blocked;
    if (holder) t.dialog = panel_title(*holder);
    const glm::ivec2 screen = Engine::current().screen_size();
    const ScreenRect whole{0, 0, static_cast<float>(screen.x), static_cast<float>(screen.y)};
    const UiPressMap presses;
    for (Canvas* c : ui_canvases()) {
        std::vector<Button*> buttons;
        c->game_object().get_components_in_children(buttons);
        for (Button* b : buttons) {
            const auto* r = b->game_object().get_component<UiRect>();
            if (!b->enabled() || !r || b->pending_destroy() || b->game_object().pending_destroy()) continue;
            const ScreenRect rect = r->rect();
            const Vec2 centre{rect.x + rect.w / 2, rect.y + rect.h / 2};
            // Listed where a press on its middle reaches it: a panel over it, or the edge of the screen, hides it.
            if (!whole.contains(centre) || !within(presses.widget_at(centre), b->game_object())) continue;
            t.buttons.push_back({b->slot(), b->generation(), accessible_name(*b), rect, b->interactable,
                                 b->pressed ? int(*b->pressed) : -1, false, b->ring_may_start});
        }
    }
    // In the keyboard's Tab order (reading order) where it has them; buttons it leaves out (unusable ones, those of
    // a full-screen overlay) follow in drawing order.
    const std::vector<Button*> order = ui_focus_order();
    const auto is = [](const AccessibleButton& a, const Button& b) { return a.slot == b.slot() && a.generation == b.generation(); };
    std::vector<AccessibleButton> sorted;
    sorted.reserve(t.buttons.size());
    for (const Button* b : order)
        for (const AccessibleButton& a : t.buttons)
            if (is(a, *b)) sorted.push_back(a);
    for (const AccessibleButton& a : t.buttons)
        if (std::none_of(order.begin(), order.end(), [&](const Button* b) { return is(a, *b); })) sorted.push_back(a);
    t.buttons = std::move(sorted);
    // The focus starts where the keyboard's ring does: the panel's first button, never an ad's click-through.
    const ModalPanel* m = holder ? holder->get_component<ModalPanel>() : nullptr;
    const Button* start = m ? m->first_focus.get() : nullptr;
    auto first = t.buttons.end();
    if (start) first = std::find_if(t.buttons.begin(), t.buttons.end(), [&](const AccessibleButton& a) { return is(a, *start); });
    if (first == t.buttons.end() && t.modal)
        first = std::find_if(t.buttons.begin(), t.buttons.end(), [](const AccessibleButton& a) { return a.may_start; });
    if (first != t.buttons.end()) first->first = true;
    for (const Spoken* sp : spoken_now(holder))
        if (std::string w = sp->text(); !w.empty()) {
            const auto* r = sp->game_object().get_component<UiRect>();
            t.texts.push_back({std::move(w), r ? r->rect() : ScreenRect{}});
        }
    if (!t.modal)
        for (AccessibleBoard* board : Engine::current().find_objects_of_type<AccessibleBoard>())
            if (board->enabled()) {
                board->describe(t);
                break;
            }
    return t;
}

void Accessibility::announce(std::string text) {
    if (enabled_ && !text.empty()) lines_.push_back(std::move(text));
}

std::vector<std::string> Accessibility::take_announcements() {
    std::vector<std::string> out;
    out.swap(lines_);
    return out;
}

bool Accessibility::press(std::uint32_t slot, std::uint32_t generation) {
    for (const AccessibleButton& b : tree().buttons) {
        if (b.slot != slot || b.generation != generation) continue;
        if (!b.enabled) return false;
        const auto& s = detail::slots();
        if (slot >= s.size() || s[slot].generation != generation) return false;
        auto* button = dynamic_cast<Button*>(s[slot].object);
        if (!button) return false;
        button->click();
        return true;
    }
    return false;
}

bool Accessibility::move(int col, int row, StepDir dir) {
    if (input_holder() || Engine::current().input().blocked) return false;
    for (AccessibleBoard* board : Engine::current().find_objects_of_type<AccessibleBoard>())
        if (board->enabled()) return board->move(col, row, dir);
    return false;
}

void Accessibility::advance(const Time&) {
    if (!enabled_) return;
    // A panel that comes up says its title once; the same panel staying up says nothing more.
    GameObject* holder = input_holder();
    const std::uint64_t id = holder ? identity(*holder) : 0;
    if (id != last_dialog_) {
        last_dialog_ = id;
        if (holder) announce(panel_title(*holder));
    }
    // Then what the player reads there: a said text as it comes up, and again when its words change. One hidden by a
    // panel for a while is not said again when the panel goes, unless its words changed meanwhile.
    std::map<std::uint64_t, std::string> now;
    for (const Spoken* sp : spoken_shown()) {
        if (!sp->said) continue;
        const std::uint64_t key = identity(sp->game_object());
        const auto was = said_.find(key);
        if (!reachable(*sp, holder)) {
            if (was != said_.end()) now[key] = was->second;
            continue;
        }
        std::string w = sp->text();
        if (!w.empty() && (was == said_.end() || (sp->again_on_change && was->second != w))) announce(w);
        now[key] = std::move(w);
    }
    said_ = std::move(now);
}

} // namespace engine
