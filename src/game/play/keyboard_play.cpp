// The board's side of the focus ring: its stacks on screen, the move of a picked stack, undo and hint keys.
#include "game/play/keyboard_play.h"

#include <algorithm>

#include "engine/camera.h"
#include "engine/engine.h"
#include "game/board/graph_information.h"
#include "game/rules/play_session.h"

namespace game {
using engine::Ref;
using engine::Transform;

void Keyboard_Play::start() {
    Ref<Keyboard_Play> self(*this);
    engine::FocusBoard board;
    board.cells = [self] { return self ? self->cells() : std::vector<engine::FocusCell>{}; };
    board.can_pick = [self](glm::ivec2) { return self && self->Play && !self->Play->sandwich_ready(); };
    board.move = [self](glm::ivec2 cell, engine::StepDir d) { return self ? self->Move_Stack(cell, d) : std::nullopt; };
    board.start = [self] { return self ? self->start_cell() : std::nullopt; };
    engine::ui_focus().set_board(*this, std::move(board));
}

void Keyboard_Play::on_destroy() {
    if (engine::Engine::exists()) engine::ui_focus().clear_board(*this);
}

std::vector<engine::FocusCell> Keyboard_Play::cells() const {
    std::vector<engine::FocusCell> out;
    auto* cam = engine::Camera::main();
    if (!cam || !Play || !Play->bound() || Play->sandwich_ready()) return out;
    const board::Position& at = Sandwich_Behavior::session().position();
    // Round the whole stack as drawn: the screen box of its pieces.
    for (const DrawnStack& d : Play->drawn_stacks()) {
        const board::Cell& cell = at.cells[static_cast<std::size_t>(d.cell)];
        out.push_back({{cell.col, cell.row}, drawn_box(*cam, d)});
    }
    return out;
}

std::optional<glm::ivec2> Keyboard_Play::start_cell() const {
    if (Hint && Hint->shown_move()) return glm::ivec2(Hint->shown_move()->col, Hint->shown_move()->row);
    // The stack the hint would show: the first move of a way to the end from here.
    if (auto m = Sandwich_Behavior::session().hint()) return glm::ivec2(m->col, m->row);
    return std::nullopt;
}

std::optional<glm::ivec2> Keyboard_Play::Move_Stack(glm::ivec2 cell, engine::StepDir dir) {
    if (!Play) return std::nullopt;
    const auto answer = Play->Try_Move({cell.x, cell.y, board_dir(dir)});
    say_not_moved(answer, board_dir(dir));
    if (answer.verdict != board::PlaySession::Verdict::Moved) return std::nullopt;
    const board::Cell& onto = Sandwich_Behavior::session().position().cells[static_cast<std::size_t>(answer.applied.onto)];
    return glm::ivec2(onto.col, onto.row);
}

void Keyboard_Play::update() {
    auto& in = engine::input();
    if (in.blocked || engine::ui_topmost_blocking_panel()) return;
    if ((in.key_down(engine::Key::U) || in.key_down(engine::Key::Backspace)) && Play) {
        engine::Focus& focus = engine::ui_focus();
        focus.drop_pick();
        // The ring follows the stack that comes back, where a move by the keys would start again.
        const board::PlaySession& session = Sandwich_Behavior::session();
        const std::size_t before = session.moves().size();
        const int from = session.history().empty() ? -1 : session.history().back().from;
        Play->Undo();
        if (session.moves().size() < before && from >= 0 && focus.kind() == engine::Focus::Kind::Cell) {
            const board::Cell& back = session.position().cells[static_cast<std::size_t>(from)];
            focus.focus_cell({back.col, back.row});
        }
    }
    if (in.key_down(engine::Key::R) && Play) {
        engine::ui_focus().drop_pick();
        Play->Redo();
    }
    if (in.key_down(engine::Key::H) && Hint) {
        Hint->Hint();
        if (const auto& m = Hint->shown_move()) {
            engine::ui_focus().focus_cell({m->col, m->row});
            engine::ui_focus().set_visible(true);
        }
    }
}

} // namespace game
