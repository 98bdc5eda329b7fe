// "Play a code" on the level selection: a field that takes digits and one dash from its keypad or the keyboard,
// and opens the board the code names, or says what is wrong with it.
#pragma once

#include <string>

#include "engine/game_object.h"
#include "engine/ui.h"
#include "game/frontend/script_level_selection.h"

namespace game {

class Board_Code_Entry : public engine::ComponentT<Board_Code_Entry> {
public:
    engine::Ref<engine::GameObject> Code_Panel;
    engine::Ref<engine::Text> Code_Field;
    engine::Ref<engine::Text> Code_Error;
    engine::Ref<Script_LevelSelection> Selection; // its loading screen opens the board
    int Gameplay_Scene = 3;
    std::string Typed;

    // The keyboard types into the field while its panel is up: digits, the dash, Backspace, Enter.
    void update() override;

    void Open();
    // The panel up again with `typed` in the field (the screen was built anew for a turn).
    void Resume(const std::string& typed);
    void Close();
    void Type(char key); // a digit or the dash
    void Erase();
    void Enter();

    // Enough for the longest code there is (a seven-digit level, a dash, a twenty-digit seed).
    static constexpr std::size_t k_max_length = 28;

private:
    void show(const std::string& error = "");
    bool ring_on_ = false;
};

} // namespace game
