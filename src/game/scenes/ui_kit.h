// Small builders for scene UI: canvases, panels, labels and wired buttons.
#pragma once

#include <functional>
#include <string>

#include "engine/scene.h"
#include "engine/ui.h"

namespace game::ui {

// The palette every screen draws with: white text on the button face and the dark panels, the ink on the
// cream background and cards. Each pair keeps at least 4.5 : 1 contrast.
inline constexpr engine::Vec4 kButtonFace{0.79f, 0.28f, 0.08f, 1.0f};
inline constexpr engine::Vec4 kCream{0.98f, 0.91f, 0.78f, 1.0f};
inline constexpr engine::Vec4 kInk{0.33f, 0.17f, 0.06f, 1.0f};
inline constexpr engine::Vec4 kWoodPanel{0.45f, 0.28f, 0.16f, 1.0f};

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
                          float h, engine::Vec4 colour = kWoodPanel);
// A label centred at (ax, ay) of the parent, w x h pixels.
engine::Text& label(engine::Scene& s, const std::string& name, engine::GameObject& parent, float ax, float ay, float w,
                    float h, const std::string& text, float size = 48.0f);
// A button centred at (ax, ay) of the parent; `call` is its wiring text, `fn` what it does.
engine::GameObject& button(engine::Scene& s, const std::string& name, engine::GameObject& parent, float ax, float ay,
                           float w, float h, const std::string& caption, const std::string& call,
                           std::function<void()> fn, int icon = 0);

// Marks a panel as blocking: while it is up it holds the input, and Escape runs `close` (its wiring text
// `call`); a panel without a close stays up on Escape.
void modal(engine::GameObject& panel, const std::string& call = "", std::function<void()> close = nullptr);

} // namespace game::ui
