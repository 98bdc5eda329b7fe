// What a screen reader is told, platform-free: the buttons a press can reach, the panel that holds the input, the
// board's cells, and lines that say what happened. A platform mirrors it (the browser as DOM elements).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/step_dir.h"
#include "engine/ui.h"

namespace engine {


struct AccessibleButton {
    std::uint32_t slot = 0, generation = 0; // the Button component's identity while it lives
    std::string name;
    ScreenRect rect; // pixels, origin bottom-left
    bool enabled = true;
    int pressed = -1;   // a switch: 1 on, 0 off; -1: a plain button
    bool first = false; // where the focus goes as its panel comes up
    bool may_start = true; // false: the focus never starts here (an ad's click-through), as the ring does not
};

// A text a sighted player reads off the screen (a balance, the level, the clock): listed for a reader to find.
struct AccessibleText {
    std::string words;
    ScreenRect rect;
};

struct AccessibleCell {
    int col = 0, row = 0; // row 0 is the top of the board
    ScreenRect rect;
    std::string name; // the stack, bottom first ("bread, tomato, bread"); empty: no stack there
};

struct AccessibleTree {
    bool modal = false;  // a blocking panel or a full-screen overlay holds the input
    std::string dialog;  // its title
    std::vector<AccessibleButton> buttons; // those a press reaches, in drawing order
    std::vector<AccessibleText> texts;     // the spoken texts showing (within the panel that holds the input)
    int cols = 0, rows = 0;
    std::vector<AccessibleCell> cells; // none while a panel holds the input or no board is up
};

// Marks what a screen reader hears of a shown text: its object's texts (or `words`), after `prefix` ("Level " 12).
// Listed in the tree while it shows; when `said`, also said as it comes up and each time its words change.
class Spoken : public ComponentT<Spoken> {
public:
    std::string prefix;
    bool said = false;
    bool again_on_change = true;        // false: said as it comes up only (its words hold a running clock)
    std::function<std::string()> words; // none: the texts of the object and its children
    std::string text() const;           // what is said now; empty: nothing
};

// The board a scene shows, for those who cannot see it: a game component implements it.
class AccessibleBoard : public Component {
public:
    virtual void describe(AccessibleTree& tree) const = 0; // sets cols, rows and cells
    // Picks the stack of that cell and moves it that way, through the same rules as a swipe. False if no move
    // could start now (input is busy, no stack there); a refused move still counts as started.
    virtual bool move(int col, int row, StepDir dir) = 0;
};

class Accessibility final : public FrameSystem {
public:
    // Off until a platform or a tool listens: then the panels' titles are said as they come up.
    void set_enabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }

    AccessibleTree tree() const;
    // A polite line: said after what is being said now. Kept only while enabled.
    void announce(std::string text);
    std::vector<std::string> take_announcements();
    // A button of the last tree is pressed as a click on it would; false if it is gone or not usable now.
    bool press(std::uint32_t slot, std::uint32_t generation);
    bool move(int col, int row, StepDir dir);

    void advance(const Time& time) override;

private:
    bool enabled_ = false;
    std::uint64_t last_dialog_ = 0; // identity of the panel whose title was said last
    std::map<std::uint64_t, std::string> said_; // the said texts showing, by object, with their words as last said
    std::vector<std::string> lines_;
};

// The accessible name of a button: its own label, else its captions, else its object's name in words.
std::string accessible_name(const Button& button);
// The title of a panel: its first text outside its buttons.
std::string panel_title(const GameObject& panel);

inline void announce(std::string text) { Engine::current().accessibility().announce(std::move(text)); }

} // namespace engine
