// Small builders for scene UI: canvases, panels, labels and wired buttons.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/accessibility.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "sdk/ads/ads.h"

namespace game {
class Look_Follow;
}

namespace game::ui {

// A button's wiring: the call as a scene editor shows it, `Class.Operation(args)`, and what it runs.
// Made by the SNACK_WIRE macros below, which take both from one writing of the call.
using Wire = engine::Button::Listener;

// The editor's text of arguments written in C++: a member is `Class.Member`, a string shows unquoted.
std::string editor_text(std::string_view written);

// One argument's value as the editor shows it: a character quoted, a string unquoted.
template <class T>
std::string arg_text(const T& v) {
    if constexpr (std::is_same_v<T, bool>) return v ? "true" : "false";
    else if constexpr (std::is_same_v<T, char>) return std::string("'") + v + "'";
    else if constexpr (std::is_arithmetic_v<T>) return std::to_string(v);
    else return std::string(v);
}
template <class... A>
std::string call_text(std::string_view cls, std::string_view op, const A&... args) {
    std::string out = std::string(cls) + "." + std::string(op) + "(";
    std::string sep;
    ((out += sep + arg_text(args), sep = ", "), ...);
    return out + ")";
}

// The palette every screen draws with: white text on the button face and the dark panels, the ink on the
// cream background and cards. Each pair keeps at least 4.5 : 1 contrast, in the light look and in the dark one
// (game/state/look.h), which a scene takes when it is built.
inline constexpr engine::Vec4 kButtonFace{0.79f, 0.28f, 0.08f, 1.0f};
// A colour of the palette in both looks; `now()` is the one of the look of the moment.
struct Shade {
    engine::Vec4 light, dark;
    engine::Vec4 now() const;
};
inline constexpr Shade kCream{{0.98f, 0.91f, 0.78f, 1.0f}, {0.11f, 0.12f, 0.16f, 1.0f}}; // a night blue when dark
inline constexpr Shade kInk{{0.33f, 0.17f, 0.06f, 1.0f}, {0.95f, 0.90f, 0.82f, 1.0f}};   // a warm white when dark
inline constexpr Shade kWoodPanel{{0.45f, 0.28f, 0.16f, 1.0f}, {0.25f, 0.17f, 0.12f, 1.0f}};
inline constexpr Shade kCard{{0.99f, 0.95f, 0.86f, 1.0f}, {0.17f, 0.18f, 0.23f, 1.0f}};
inline constexpr Shade kSuccess{{0.14f, 0.45f, 0.24f, 1.0f}, {0.09f, 0.30f, 0.16f, 1.0f}};
inline constexpr Shade kTable{{0.55f, 0.36f, 0.22f, 1.0f}, {0.24f, 0.17f, 0.12f, 1.0f}};
inline constexpr Shade kTiles{{0.93f, 0.84f, 0.68f, 1.0f}, {0.50f, 0.45f, 0.38f, 1.0f}};
inline constexpr Shade kDish{{0.96f, 0.96f, 0.94f, 1.0f}, {0.66f, 0.68f, 0.72f, 1.0f}};
engine::Vec4 cream();      // the screens' background
engine::Vec4 ink();        // text straight on that background
engine::Vec4 wood_panel(); // dialogs and the HUD's plates
engine::Vec4 card();       // the ad cards (ink on them)
engine::Vec4 success();    // the success panel
engine::Vec4 table();      // the board's table and its cells
engine::Vec4 tiles();
engine::Vec4 dish();       // the plate the finished sandwich stands on
// Paints `o` in `shade` now, and keeps it so through `look` when the look changes (a screen not built again for it).
void follow(Look_Follow& look, engine::GameObject& o, const Shade& shade);

// The bottom strip where the banner lies when it fills: every screen's canvas keeps it free of widgets (and the
// camera fit keeps the board above it), so a press there is never meant for the game.
inline constexpr float kBannerStrip = sdk::ads::kFullWidthBannerHeight;

// A canvas over the screen above the banner's strip. A panel stretched over the whole canvas reaches down over
// the strip too (a loading screen covers everything).
engine::GameObject& canvas(engine::Scene& s, const std::string& name, int sort_order = 0);
// A coloured panel stretched over the parent between the given anchors.
engine::GameObject& panel(engine::Scene& s, const std::string& name, engine::GameObject& parent, engine::Vec2 amin,
                          engine::Vec2 amax, engine::Vec4 colour);
// A panel of w x h reference pixels centred on the parent: a dialog keeps its shape on any window.
engine::GameObject& dialog_box(engine::Scene& s, const std::string& name, engine::GameObject& parent, float w, float h,
                               engine::Vec4 colour);
// A plate under texts on the board or the background: a plain panel of w x h reference pixels centred at
// (ax, ay) of the parent that takes no presses (the board beneath still takes its swipes).
engine::GameObject& plate(engine::Scene& s, const std::string& name, engine::GameObject& parent, float ax, float ay, float w,
                          float h, engine::Vec4 colour = wood_panel());
// A label centred at (ax, ay) of the parent, w x h pixels.
engine::Text& label(engine::Scene& s, const std::string& name, engine::GameObject& parent, float ax, float ay, float w,
                    float h, const std::string& text, float size = 48.0f);
// The least a button measures either way, in reference pixels: 44 CSS px on a 390 x 844 phone (0.36 screen pixels
// to one reference pixel there, the smallest scale of the phone sizes, portrait or landscape), with a little to spare.
inline constexpr float kMinTarget = 124.0f;
// A button centred at (ax, ay) of the parent, wired to `wire` (none: an empty call), at least kMinTarget each way.
engine::GameObject& button(engine::Scene& s, const std::string& name, engine::GameObject& parent, float ax, float ay,
                           float w, float h, const std::string& caption, Wire wire, int icon = 0);

// Marks a panel as blocking: while it is up it holds the input, and Escape runs `close`; a panel without
// a close stays up on Escape.
void modal(engine::GameObject& panel, Wire close = {});
// The same, with the keyboard's ring starting on the button `first` as the panel comes up.
void modal(engine::GameObject& panel, Wire close, engine::GameObject& first);

// What a screen reader hears of a shown text (its object's texts after `prefix`): said as it comes up and when its
// words change, or, not `said`, only listed for a reader to find.
engine::Spoken& spoken(engine::GameObject& o, bool said, std::string prefix = "");

// Shows or hides an object: the editor's `<object name>.SetActive(on)`.
Wire set_active(engine::Ref<engine::GameObject> object, bool on);

} // namespace game::ui

// `ref->Op(args)` when `ref` (a weak reference, or a static one read at the click) is alive; the text is
// `Class.Op(args)` as the arguments are written, so only constants belong here.
#define SNACK_WIRE(ref, Class, Op, ...)                                                                          \
    ::game::ui::Wire {                                                                                         \
        ::game::ui::editor_text(#Class "." #Op "(" #__VA_ARGS__ ")"), [=] {                                     \
            if (auto snack_wire_ref = (ref)) snack_wire_ref->Op(__VA_ARGS__);                                  \
        }                                                                                                      \
    }
// As SNACK_WIRE with arguments known only when the scene is built: the text shows their values then.
#define SNACK_WIRE_VALUES(ref, Class, Op, ...)                                                                   \
    ::game::ui::Wire {                                                                                         \
        ::game::ui::call_text(#Class, #Op __VA_OPT__(, ) __VA_ARGS__), [=] {                                    \
            if (auto snack_wire_ref = (ref)) snack_wire_ref->Op(__VA_ARGS__);                                  \
        }                                                                                                      \
    }
// `Class::Op(args)`, a static operation, its text showing the arguments' values when the scene is built.
#define SNACK_WIRE_STATIC(Class, Op, ...)                                                                        \
    ::game::ui::Wire {                                                                                         \
        ::game::ui::call_text(#Class, #Op __VA_OPT__(, ) __VA_ARGS__), [=] { Class::Op(__VA_ARGS__); }          \
    }
