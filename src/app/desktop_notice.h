// One line across the top of the window for a few seconds: what the desktop could not do for the player (keep the
// progress, open a link), said where it is seen rather than only in the log.
#pragma once

#include <string>

#include "engine/engine.h"

namespace app {

class DesktopNotice {
public:
    static constexpr double kSeconds = 6.0; // of real time: a paused level does not hold it up
    // Shows `text` in place of any line shown now; it stays across scene loads until its time is up.
    static void show(engine::Engine& e, const std::string& text);
    // The line shown now, empty when none.
    static std::string shown(engine::Engine& e);
};

} // namespace app
