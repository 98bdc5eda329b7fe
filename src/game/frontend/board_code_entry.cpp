// The code field: typing, checking and opening the board.
#include "game/frontend/board_code_entry.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/focus.h"
#include "engine/input.h"
#include "engine/prefs.h"
#include "game/rules/board_code.h"
#include "game/state/game_manager.h"
#include "game/state/pref_keys.h"

namespace game {

void Board_Code_Entry::update() {
    // Whether the focus ring stood on a button before this frame's keys (the first Enter only shows the ring).
    const bool ring_was_on = ring_on_;
    ring_on_ = engine::ui_focus().visible() && engine::ui_focus().button();
    if (!Code_Panel || !Code_Panel->active_in_hierarchy()) return;
    const engine::ModalPanel* top = engine::ui_topmost_blocking_panel();
    if (!top || &top->game_object() != Code_Panel.get()) return; // another panel above it has the keys
    auto& in = engine::input();
    for (engine::Key k : in.keys_pressed()) {
        if (const char c = engine::key_char(k)) Type(c);
        else if (k == engine::Key::Backspace) Erase();
        // Enter on a keypad button the ring shows presses that button; otherwise it opens the code.
        else if (k == engine::Key::Enter && !ring_was_on) {
            Enter();
            return; // the panel is closed and a scene load may be under way
        }
    }
}

void Board_Code_Entry::Open() {
    Typed.clear();
    show();
    if (Code_Panel) Code_Panel->set_active(true);
}

void Board_Code_Entry::Resume(const std::string& typed) {
    Typed = typed.substr(0, k_max_length);
    show();
    if (Code_Panel) Code_Panel->set_active(true);
}

void Board_Code_Entry::Close() {
    if (Code_Panel) Code_Panel->set_active(false);
}

void Board_Code_Entry::Type(char key) {
    const bool digit = key >= '0' && key <= '9';
    if (!digit && key != '-') return show("Only digits and one dash, like 12-3");
    if (key == '-' && std::count(Typed.begin(), Typed.end(), '-') > 0) return show("One dash only: level, dash, seed");
    if (Typed.size() >= k_max_length) return show("That code is too long");
    Typed += key;
    show();
}

void Board_Code_Entry::Erase() {
    if (!Typed.empty()) Typed.pop_back();
    show();
}

void Board_Code_Entry::Enter() {
    const board::BoardCodeRead read = board::parse_board_code(Typed);
    if (!read.code) return show(read.error);
    show();
    // Opened as a link opens a board: kept as its own, the stored level as it was.
    Game_Manager::Instance().Next_Board = Game_Manager::BoardAsk{read.code->level, read.code->seed, true};
    Close();
    if (Selection) Selection->LoadScene(Gameplay_Scene);
}

void Board_Code_Entry::show(const std::string& error) {
    if (Code_Field) Code_Field->text = Typed.empty() ? "level-seed" : Typed;
    if (Code_Error) Code_Error->text = error;
}

} // namespace game
