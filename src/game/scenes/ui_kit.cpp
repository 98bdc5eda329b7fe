// Scene UI builders.
#include "game/scenes/ui_kit.h"

#include <algorithm>

#include "game/frontend/look_follow.h"
#include "game/state/look.h"

namespace game::ui {
using engine::GameObject;

// The look is read on each call, so a colour already copied into a component stays as it was when
// the look changes; `follow` covers objects that must change with it.
engine::Vec4 Shade::now() const { return look::dark() ? dark : light; }

engine::Vec4 cream() { return kCream.now(); }
engine::Vec4 ink() { return kInk.now(); }
engine::Vec4 wood_panel() { return kWoodPanel.now(); }
engine::Vec4 card() { return kCard.now(); }
engine::Vec4 success() { return kSuccess.now(); }
engine::Vec4 table() { return kTable.now(); }
engine::Vec4 tiles() { return kTiles.now(); }
engine::Vec4 dish() { return kDish.now(); }

// Stores both shades with a reference to the object, then paints that new entry at once, so the
// object has the right colour before any change of look.
void follow(Look_Follow& look, GameObject& o, const Shade& shade) {
    look.Paints.push_back({engine::Ref<GameObject>(o), shade.light, shade.dark});
    look.paint(look.Paints.back(), look::dark());
}

GameObject& canvas(engine::Scene& s, const std::string& name, int sort_order) {
    auto& c = s.create(name);
    // The canvas starts above the banner's strip, so anchors of its children are fractions of this
    // shorter area, not of the whole screen.
    c.add_component<engine::UiRect>().set_stretch({0.0f, kBannerStrip}, {1.0f, 1.0f});
    c.add_component<engine::Canvas>().sort_order = sort_order;
    return c;
}

GameObject& panel(engine::Scene& s, const std::string& name, GameObject& parent, engine::Vec2 amin, engine::Vec2 amax,
                  engine::Vec4 colour) {
    auto& p = s.create(name, &parent);
    // Anchors are fractions of the canvas, whose height is 1 - kBannerStrip of the screen, hence
    // the division. With a strip of 0.1, amin.y is -0.111, and 0.111 of 0.9 is the missing 0.1.
    // Only a full stretch directly on a canvas gets this.
    if (amin == engine::Vec2(0.0f) && amax == engine::Vec2(1.0f) && parent.get_component<engine::Canvas>())
        amin.y = -kBannerStrip / (1.0f - kBannerStrip); // down to the screen's bottom edge
    p.add_component<engine::UiRect>().set_stretch(amin, amax);
    p.add_component<engine::Image>().colour = colour;
    return p;
}

GameObject& dialog_box(engine::Scene& s, const std::string& name, GameObject& parent, float w, float h, engine::Vec4 colour) {
    auto& p = panel(s, name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, colour);
    // The equal anchors passed above only gave the panel a point at the centre; the box set here
    // gives it its size.
    p.get_component<engine::UiRect>()->set_box(0.5f, 0.5f, w, h);
    return p;
}

// The default colour is evaluated at each call, so a plate takes the look in force when it is
// built.
GameObject& plate(engine::Scene& s, const std::string& name, GameObject& parent, float ax, float ay, float w, float h,
                  engine::Vec4 colour) {
    auto& p = s.create(name, &parent);
    p.add_component<engine::UiRect>().set_box(ax, ay, w, h);
    auto& img = p.add_component<engine::Image>();
    img.colour = colour;
    img.raycast_target = false;
    return p;
}

engine::Text& label(engine::Scene& s, const std::string& name, GameObject& parent, float ax, float ay, float w, float h,
                    const std::string& text, float size) {
    auto& o = s.create(name, &parent);
    o.add_component<engine::UiRect>().set_box(ax, ay, w, h);
    auto& t = o.add_component<engine::Text>();
    t.text = text;
    t.font_size = size;
    return t;
}

GameObject& button(engine::Scene& s, const std::string& name, GameObject& parent, float ax, float ay, float w, float h,
                   const std::string& caption, Wire wire, int icon) {
    auto& b = s.create(name, &parent);
    // A finger's target: never under kMinTarget reference pixels either way.
    b.add_component<engine::UiRect>().set_box(ax, ay, std::max(w, kMinTarget), std::max(h, kMinTarget));
    auto& img = b.add_component<engine::Image>();
    img.colour = kButtonFace;
    img.sprite = icon;
    auto& btn = b.add_component<engine::Button>();
    // The call's text decides whether a listener is added: a default Wire leaves the button with
    // none.
    if (!wire.call.empty()) btn.on_click(std::move(wire));
    if (!caption.empty()) {
        auto& t = s.create("Caption", &b);
        t.add_component<engine::UiRect>().set_stretch();
        auto& text = t.add_component<engine::Text>();
        text.text = caption;
        text.font_size = 44.0f;
    }
    return b;
}

void modal(GameObject& panel, Wire close) {
    auto& m = panel.add_component<engine::ModalPanel>();
    m.close_call = std::move(close.call);
    m.close = std::move(close.fn);
}

// The shorter overload runs first because it adds the ModalPanel that the next line looks up.
void modal(GameObject& panel, Wire close, GameObject& first) {
    modal(panel, std::move(close));
    panel.get_component<engine::ModalPanel>()->first_focus = engine::Ref<engine::Button>(first.get_component<engine::Button>());
}

// The text takes the object's name now, while the function checks the reference again at the
// click, so an object gone by then is skipped.
Wire set_active(engine::Ref<GameObject> object, bool on) {
    return {call_text(object ? object->name : "", "SetActive", on), [object, on] {
                if (object) object->set_active(on);
            }};
}

// Drops the quotes and turns each `::` into a dot: `Menu.Open(Tab::Main, "x")` becomes
// `Menu.Open(Tab.Main, x)`.
std::string editor_text(std::string_view written) {
    std::string out;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (written[i] == '"') continue;
        // `compare` clips at the end of the text, so a single last colon is no match and is copied
        // as it is.
        if (written.compare(i, 2, "::") == 0) {
            out += '.';
            ++i;
            continue;
        }
        out += written[i];
    }
    return out;
}

engine::Spoken& spoken(engine::GameObject& o, bool said, std::string prefix) {
    auto& sp = o.add_component<engine::Spoken>();
    sp.said = said;
    sp.prefix = std::move(prefix);
    return sp;
}

} // namespace game::ui
