// UI widgets: screen-anchored rectangles, panels, images, text labels and buttons, under a canvas.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/game_object.h"

namespace engine {

struct ScreenRect {
    float x = 0, y = 0, w = 0, h = 0; // pixels, origin bottom-left
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

// Places an object's widget inside its parent's rectangle (the screen at the root):
// anchors are fractions of the parent, offsets are reference pixels (of a 1080 x 1920 screen, scaled
// by ui_scale) added to the anchored corners.
class UiRect : public ComponentT<UiRect> {
public:
    Vec2 anchor_min{0.0f}, anchor_max{1.0f};
    Vec2 offset_min{0.0f}, offset_max{0.0f};
    ScreenRect rect() const;

    // Convenience: a box of size w x h pixels centred at (ax, ay) of the parent, shifted by (dx, dy).
    void set_box(float ax, float ay, float w, float h, float dx = 0, float dy = 0) {
        anchor_min = anchor_max = {ax, ay};
        offset_min = {dx - w / 2, dy - h / 2};
        offset_max = {dx + w / 2, dy + h / 2};
    }
    void set_stretch(Vec2 amin = Vec2(0), Vec2 amax = Vec2(1)) {
        anchor_min = amin;
        anchor_max = amax;
        offset_min = offset_max = Vec2(0);
    }

    // Where the box stands in a landscape window when that differs from portrait. Read at every layout, so a
    // window that turns or resizes is laid out again at its next frame.
    struct Place {
        Vec2 anchor_min{0.0f}, anchor_max{1.0f};
        Vec2 offset_min{0.0f}, offset_max{0.0f};
    };
    std::optional<Place> landscape;
    float scale = 1.0f; // drawn this much larger about its centre (a pulse)
    void set_landscape_box(float ax, float ay, float w, float h) {
        landscape = Place{{ax, ay}, {ax, ay}, {-w / 2, -h / 2}, {w / 2, h / 2}};
    }
};

class Text : public ComponentT<Text> {
public:
    std::string text;
    float font_size = 48.0f; // pixels on a 1080-wide reference screen
    Vec4 colour{1.0f};
};

class Image : public ComponentT<Image> {
public:
    enum class Fill { Horizontal, Radial };
    Vec4 colour{1.0f};
    int sprite = 0;           // 0: a plain (rounded) panel
    float fill_amount = 1.0f; // 0..1 of the image shown
    Fill fill = Fill::Horizontal;
    bool raycast_target = true; // takes presses, so buttons underneath get none
    float outline = 0.0f;       // a plain panel drawn as a frame this many reference pixels wide; 0: filled
};

class Button : public ComponentT<Button> {
public:
    struct Listener {
        std::string call; // as a scene editor shows it: "Class.Operation(args)"
        std::function<void()> fn;
    };
    bool interactable = true;
    std::string label; // what a screen reader calls it; empty: its captions say it
    // False for a button the keyboard's ring never starts on as its panel or overlay comes up (an ad's
    // click-through): a key pressed just then must not follow it. Tab and the arrows still reach it.
    bool ring_may_start = true;
    std::optional<bool> pressed; // a switch (Music, Sound): whether it is on, as a screen reader says; none: a button
    std::vector<Listener> listeners;

    void on_click(std::string call, std::function<void()> fn) { listeners.push_back({std::move(call), std::move(fn)}); }
    void on_click(Listener l) { listeners.push_back(std::move(l)); }
    // Runs the listeners in order (a listener may destroy or hide the button; a copy is run).
    void click();
    std::string calls() const; // "A.B(); C.D(1)"
};

// A panel that holds the input while it is up (a dialog, a pause or result panel): a press reaches only
// its own widgets, the board takes none, and Escape closes it where it has a close instead of reaching
// the screen beneath. It is drawn above every other canvas but the full-screen overlays, on a scrim.
class ModalPanel : public ComponentT<ModalPanel> {
public:
    std::string close_call; // as a scene editor shows it; empty: Escape leaves the panel up
    std::string title;      // what a screen reader says as it comes up; empty: its first text outside its buttons
    std::function<void()> close;
    Ref<Button> first_focus; // where the keyboard's ring goes as the panel comes up; none: its first button
};

// Root of a UI tree. The canvases together turn a press and release over the same button into a click:
// the press goes to the topmost widget under it across all canvases, and while blocking panels are up,
// only to the topmost one's own widgets.
class Canvas : public ComponentT<Canvas> {
public:
    // Canvases at or above this order are full-screen overlays: they alone take the pointer while
    // input is blocked for the game.
    static constexpr int kOverlayOrder = 1000;
    int sort_order = 0;
    void update() override;

    // The topmost widget of this canvas under `p` that takes presses (an image marked as a raycast
    // target, or a button), or none. A panel thus shields the buttons beneath it.
    GameObject* hit_at(Vec2 p) const;
    // The button that a press at `p` reaches within this canvas; none if the topmost widget there is
    // not an interactable button.
    Button* button_at(Vec2 p) const;
};

// The active canvases in drawing order (sort order, then scene order): later ones lie on top.
std::vector<Canvas*> ui_canvases();
// The blocking panels that are up, in drawing order (below the overlays; the last is the topmost).
std::vector<ModalPanel*> ui_blocking_panels();
ModalPanel* ui_topmost_blocking_panel();
// The widget a press at `p` reaches this frame, across every canvas (see Canvas), usable button or not.
GameObject* ui_press_widget(Vec2 p);
// The button a press at `p` reaches this frame, across every canvas (see Canvas).
Button* ui_press_target(Vec2 p);
// ui_press_widget for many points of one frame's UI: the canvases and their widgets are gathered once.
class UiPressMap {
public:
    UiPressMap();
    GameObject* widget_at(Vec2 p) const;

private:
    std::vector<std::vector<UiRect*>> layers_; // topmost first, each in drawing order
};
// A press at `p` belongs to the UI, not to the board: input is blocked, a blocking panel is up, or a
// widget that takes presses lies under the point.
bool ui_pointer_taken(Vec2 p);
// Whether the Escape key held now belongs to the screen's own handler. A blocking panel that is up as
// the key goes down takes the whole press (closing itself where it has a close); the screen beneath
// never sees it.
bool ui_escape_for_screen();

} // namespace engine
