// Shows the code of the board in play ("Board 12-3") in its text label, so a player can share or replay it.
#pragma once

#include "engine/game_object.h"
#include "engine/ui.h"
#include "game/rules/board_code.h"
#include "game/state/game_manager.h"

namespace game {

class Board_Code_Label : public engine::ComponentT<Board_Code_Label> {
public:
    // The level controller has seeded the board when every component has woken.
    void start() override { on_enable(); }
    void on_enable() override {
        if (auto* text = game_object().get_component<engine::Text>()) {
            text->text = "Board " + board::format_board_code(Game_Manager::Instance().Session.code());
        }
    }
};

} // namespace game
