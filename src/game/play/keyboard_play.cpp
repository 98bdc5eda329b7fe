// The board's side of the focus ring: its stacks on screen, the move of a picked stack, undo and hint keys.
#include "game/play/keyboard_play.h"

#include <algorithm>

#include "engine/camera.h"
#include "engine/engine.h"
#include "game/board/board_reader.h"
#include "game/board/graph_creation.h"
#include "game/board/graph_information.h"

namespace game {
using engine::Ref;
using engine::Transform;

namespace {
// The live stacks' base nodes with their cells.
struct Base {
    Transform* node;
    GraphInformation* info;
    glm::ivec2 cell;
};
std::vector<Base> bases() {
    std::vector<Base> out;
    if (!Graph_Creation::Current) return out;
    for (Transform* t : board::board_nodes(*Graph_Creation::Current)) {
        auto* info = t->game_object().get_component<GraphInformation>();
        auto* cell = t->game_object().get_component<BoardCell>();
        if (!info || !cell || info->IsMoved || info->ObjStack.empty()) continue;
        out.push_back({t, info, {cell->col, cell->row}});
    }
    return out;
}

} // namespace

void Keyboard_Play::start() {
    Ref<Keyboard_Play> self(*this);
    engine::FocusBoard board;
    board.cells = [self] { return self ? self->cells() : std::vector<engine::FocusCell>{}; };
    board.can_pick = [self](glm::ivec2) { return self && self->Play && !self->Play->sandwich_ready(); };
    board.move = [self](glm::ivec2 cell, engine::FocusDir d) { return self ? self->Move_Stack(cell, d) : std::nullopt; };
    board.start = [self] { return self ? self->start_cell() : std::nullopt; };
    engine::ui_focus().set_board(*this, std::move(board));
}

void Keyboard_Play::on_destroy() {
    if (engine::Engine::exists()) engine::ui_focus().clear_board(*this);
}

std::vector<engine::FocusCell> Keyboard_Play::cells() const {
    std::vector<engine::FocusCell> out;
    auto* cam = engine::Camera::main();
    if (!cam || !Play || Play->sandwich_ready()) return out;
    for (const Base& b : bases()) {
        // Round the whole stack: its base and its top piece as the camera shows them, a cell wide.
        const engine::Vec3 base = cam->world_to_screen(b.node->position());
        const engine::Vec3 top = cam->world_to_screen(b.info->ObjStack.back()->position());
        const engine::Vec3 side = cam->world_to_screen(b.node->position() + engine::Vec3(0.5f, 0.0f, 0.0f));
        const float half = std::max(8.0f, glm::distance(engine::Vec2(base), engine::Vec2(side)));
        const float x0 = std::min(base.x, top.x) - half, x1 = std::max(base.x, top.x) + half;
        const float y0 = std::min(base.y, top.y) - half, y1 = std::max(base.y, top.y) + half;
        out.push_back({b.cell, {x0, y0, x1 - x0, y1 - y0}});
    }
    return out;
}

std::optional<glm::ivec2> Keyboard_Play::start_cell() const {
    if (Hint && Hint->shown_move()) return glm::ivec2(Hint->shown_move()->col, Hint->shown_move()->row);
    // The stack the hint would show: the first move of a way to the end from here.
    if (auto m = Sandwich_Behavior::session().hint()) return glm::ivec2(m->col, m->row);
    return std::nullopt;
}

std::optional<glm::ivec2> Keyboard_Play::Move_Stack(glm::ivec2 cell, engine::FocusDir dir) {
    Sandwich_Behavior* play = Play.get();
    if (!play || play->Obj_ToMove) return std::nullopt;
    const board::Dir way = dir == engine::FocusDir::Up     ? board::Dir::Up
                           : dir == engine::FocusDir::Down ? board::Dir::Down
                           : dir == engine::FocusDir::Left ? board::Dir::Left
                                                           : board::Dir::Right;
    const board::Position& position = Sandwich_Behavior::session().position();
    const int from = position.find_cell(cell.x, cell.y);
    if (from < 0) return std::nullopt;
    const int target = position.cells[static_cast<std::size_t>(from)].to(way);
    // The same road as a swipe: the play component asks the session and shows its answer.
    const int before = play->Move_Count;
    if (!play->Try_Move(cell.x, cell.y, way) || play->Move_Count == before || target < 0) return std::nullopt;
    const board::Cell& to = Sandwich_Behavior::session().position().cells[static_cast<std::size_t>(target)];
    return glm::ivec2(to.col, to.row);
}

void Keyboard_Play::update() {
    auto& in = engine::input();
    if (in.blocked || engine::ui_topmost_blocking_panel()) return;
    if ((in.key_down(engine::Key::U) || in.key_down(engine::Key::Backspace)) && Play) {
        engine::Focus& focus = engine::ui_focus();
        focus.drop_pick();
        // The ring follows the stack that comes back, where a move by the keys would start again.
        const auto& moves = Sandwich_Behavior::session().moves();
        const std::optional<board::Move> back = moves.empty() ? std::nullopt : std::optional<board::Move>(moves.back());
        const int before = Play->Move_Count;
        Play->Undo();
        if (Play->Move_Count < before && back && focus.kind() == engine::Focus::Kind::Cell) focus.focus_cell({back->col, back->row});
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
