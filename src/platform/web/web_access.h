// The browser's side of the accessible tree: sends it to the page's DOM layer when it changes, with the spoken lines,
// and runs the presses and moves the page asks for.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/accessibility.h"

namespace platform {

class WebAccess {
public:
    // Starts the page's layer (its script loads now) and the engine's announcements: after the first picture, off
    // its critical path.
    // `wake` is called when the page asks for something (the loop may be at its idle pace).
    void start(engine::Accessibility& access, std::function<void()> wake);
    bool started() const { return started_; }
    // A tree is due and the page's script can take it.
    bool waiting() const { return ready_ && pending_; }
    // What the page asked for since the last frame: runs it now, before the frame's step. True if it ran anything.
    bool run_requests(engine::Accessibility& access);
    // The tree is read again after input at once, after a changed picture at most every kFramesPerRead frames (an
    // animation changes it every frame; a reader needs where things end), and sent only if it differs from the
    // one the page has; spoken lines go every frame. Lines and the tree wait until the page's script is there.
    void sync(engine::Accessibility& access, bool drew, bool input, glm::ivec2 screen, double css_to_px);

    // The page's tree in the layer's compact form (CSS pixels from the top-left), for the page and the tests.
    static std::string tree_text(const engine::AccessibleTree& tree, glm::ivec2 screen, double css_to_px);

private:
    bool started_ = false;
    bool ready_ = false;
    static constexpr int kFramesPerRead = 6;
    bool pending_ = true;   // a tree the page has not taken yet
    int since_read_ = kFramesPerRead;
    std::string sent_;
    std::vector<std::string> lines_;
};

} // namespace platform
