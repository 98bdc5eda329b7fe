// Autoplay: solve the real board, make every move as a real swipe, eat, reach the success panel.
#pragma once

#include <string>
#include <vector>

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

// One key a player presses in keyplay, and whether what it starts (a move, the last bite) is waited for before
// the next one.
struct KeyPress {
    std::string key; // engine key name: "right", "enter", ...
    bool wait = false;
};
struct KeyPlayResult : PlayResult {
    std::vector<KeyPress> keys;
    std::string script; // the same as `drive` lines: key down and up, and the frames stepped between
};

// Plays the level with the keys alone, to its success panel, as a player who watches the ring: Enter closes the
// tutorial, the arrows take the ring to each stack of the solution, Enter picks it and an arrow moves it, then the
// ring goes to the tap-to-eat button and Enter eats.
KeyPlayResult keyplay(Session& session, Driver& driver);

// Closes a full-screen ad that is showing, as a player would once its close button appears.
bool close_full_screen_ad(Session& session, Driver& driver, std::string& failure);

// From the success panel: presses the next button and waits for the next level's first frame.
bool go_to_next_level(Session& session, Driver& driver, std::string& failure);

} // namespace lab
