// Keyboard and game pad focus: the ring on a button or a board cell, the picked cell, and the keys that move them.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/step_dir.h"
#include "engine/ui.h"

namespace engine {


struct FocusCell {
    glm::ivec2 cell{0}; // column, row
    ScreenRect rect;    // where it shows on the screen
};

// What a board offers the focus, set by the game's component that owns the board (and cleared by it).
struct FocusBoard {
    std::function<std::vector<FocusCell>()> cells;           // the stacks that can take the ring now
    std::function<bool(glm::ivec2)> can_pick;                // a stack that may be picked up now
    // Tries to move the picked stack that way, as a swipe would: where it went, or none (refused, no stack there,
    // or a move still running).
    std::function<std::optional<glm::ivec2>(glm::ivec2, StepDir)> move;
    std::function<std::optional<glm::ivec2>()> start; // where the ring starts on the board (the hinted stack)
};

// One per engine (Engine::focus()). The UI's routing hands it the keys once a frame: Tab and Shift+Tab walk
// the buttons of the topmost blocking panel (of the screen when none is up), the arrows go to the nearest
// button or stack that way (from a stack: the nearest stack, else the nearest button), Enter and Space press
// the focused button or pick (and drop) the focused stack, an arrow moves the picked stack, Escape drops the
// pick. A layer that mirrors the UI elsewhere (the browser's page) reads and drives it through the same calls.
class Focus {
public:
    enum class Kind { None, Button, Cell };
    Kind kind() const { return kind_; }
    Button* button() const { return kind_ == Kind::Button ? button_.get() : nullptr; }
    std::optional<glm::ivec2> cell() const { return kind_ == Kind::Cell ? std::optional<glm::ivec2>(cell_) : std::nullopt; }
    bool picked() const { return kind_ == Kind::Cell && picked_; }
    // The ring shows once a key moved the focus and until the pointer is used again.
    bool visible() const { return visible_; }
    // Where the ring is drawn now (the focused button's or stack's rectangle), none while it is hidden.
    std::optional<ScreenRect> ring() const;

    void focus_button(Button* b);
    void focus_cell(glm::ivec2 cell);
    void clear();
    void set_visible(bool v) { visible_ = v; }

    void set_board(Component& owner, FocusBoard board);
    void clear_board(const Component& owner);
    bool has_board() const { return static_cast<bool>(board_owner_); }
    std::vector<FocusCell> board_cells() const;

    // The keys' actions; each shows the ring and says whether it did anything.
    bool press();
    bool tab(bool backwards);
    // Whether Tab (Shift+Tab when `backwards`) would go round the end of the screen's buttons now: the ring shows on
    // the last (the first) of them and no panel holds it. A page hosting the game lets such a Tab move the page's
    // own focus on instead, so a keyboard is never kept inside the game.
    bool tab_leaves(bool backwards) const;
    bool arrow(StepDir dir);
    bool drop_pick();

    // Keeps the focus on something that is there: a panel coming up takes it inside, and when it goes the focus
    // returns to where it was; a stack carried away hands it to the nearest stack left.
    void update();

private:
    bool in_scope(const Button& b) const;
    bool valid() const;
    std::optional<ScreenRect> rect_now() const;
    void start_somewhere(bool backwards);

    Kind kind_ = Kind::None;
    Ref<Button> button_;
    glm::ivec2 cell_{0};
    bool picked_ = false;
    bool visible_ = false;
    std::optional<ScreenRect> last_rect_;
    // What had the focus before a blocking panel took it.
    Kind behind_kind_ = Kind::None;
    Ref<Button> behind_button_;
    glm::ivec2 behind_cell_{0};
    Ref<Component> board_owner_;
    FocusBoard board_;
};

// The current engine's focus.
Focus& ui_focus();
// The buttons Tab walks now, in reading order (rows top to bottom, each left to right): the usable buttons of the
// topmost blocking panel, or of every canvas when none is up. None while a full-screen overlay holds the input.
std::vector<Button*> ui_focus_order();
// Reads this frame's focus keys once (the UI's canvases call it; so may anything that must see the focus first).
void ui_route_focus_keys();

} // namespace engine
