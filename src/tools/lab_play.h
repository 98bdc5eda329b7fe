// Autoplay: solve the real board, make every move as a real swipe, eat, reach the success panel.
#pragma once

#include <string>

#include "tools/lab_drive.h"

namespace lab {

struct PlayResult {
    bool ok = false;
    int moves = 0;
    long frames = 0;
    std::string failure; // what went wrong when !ok
};

// Plays the level the session has loaded, to its success panel.
PlayResult autoplay(Session& session, Driver& driver);

// Closes a full-screen ad that is showing, as a player would once its close button appears.
bool close_full_screen_ad(Session& session, Driver& driver, std::string& failure);

// From the success panel: presses the next button and waits for the next level's first frame.
bool go_to_next_level(Session& session, Driver& driver, std::string& failure);

} // namespace lab
