// Lays a menu screen out again when the window turns between portrait and landscape (or the look changes): the screen is built anew
// for the new shape at the next frame (its state lives in the stored preferences and the run's record). What the
// player had open is carried over the rebuild: the panels that were up, a half-typed board code, the page of levels and
// where the music was.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace game {

// What a screen had open as it turned, for the screen built anew to take up.
struct Turn_Carry {
    int scene = -1;
    std::vector<std::string> panels;  // the names of the blocking panels that were up, bottom first
    std::optional<std::string> typed; // the code field's text, while its panel was up
    std::optional<int> tray;          // the page of levels shown
    std::optional<double> music;      // how far the menu's music had played
};

class Relayout_On_Turn : public engine::ComponentT<Relayout_On_Turn> {
public:
    void start() override;
    void update() override;

private:
    static inline Turn_Carry carried_;
    void take_up();
    bool wide_ = false;
    bool taken_up_ = false;
    bool dark_ = false;
};

} // namespace game
