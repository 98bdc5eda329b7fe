// The board's side of the focus ring: its stacks on screen, the move of a picked stack, undo and hint keys.
#include "game/play/keyboard_play.h"

#include <algorithm>

#include "engine/camera.h"
#include "engine/engine.h"
#include "game/board/board_reader.h"
#include "game/board/graph_creation.h"
#include "game/board/graph_information.h"
#include "game/board/solver.h"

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

Ref<Transform> GraphInformation::*link_of(engine::FocusDir d) {
    switch (d) {
    case engine::FocusDir::Up: return &GraphInformation::MyNeighbour_Up;
    case engine::FocusDir::Down: return &GraphInformation::MyNeighbour_Down;
    case engine::FocusDir::Left: return &GraphInformation::MyNeighbour_Left;
    case engine::FocusDir::Right: break;
    }
    return &GraphInformation::MyNeighbour_Right;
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
    if (!Graph_Creation::Current) return std::nullopt;
    // The stack the hint would show: the first move of a way to the end from here.
    if (auto m = board::next_move(board::read_board(*Graph_Creation::Current))) return glm::ivec2(m->col, m->row);
    return std::nullopt;
}

std::optional<glm::ivec2> Keyboard_Play::Move_Stack(glm::ivec2 cell, engine::FocusDir dir) {
    Sandwich_Behavior* play = Play.get();
    if (!play || !play->Is_InputEnabled || play->isDragging || play->Obj_ToMove || play->sandwich_ready()) return std::nullopt;
    const auto all = bases();
    auto it = std::find_if(all.begin(), all.end(), [&](const Base& b) { return b.cell == cell; });
    if (it == all.end()) return std::nullopt;
    // What a swipe's press and travel would have set, then the same move check.
    play->Obj_ToMove = Ref<Transform>(*it->node);
    play->Obj_ToMove_Info = Ref<GraphInformation>(*it->info);
    play->Is_InputEnabled = false;
    Ref<Transform> target = (*it->info).*link_of(dir);
    const int before = play->Move_Count;
    play->CheckValidMove(target);
    if (play->Move_Count == before || !target) return std::nullopt;
    auto* to = target->game_object().get_component<BoardCell>();
    return to ? std::optional<glm::ivec2>(glm::ivec2(to->col, to->row)) : std::nullopt;
}

void Keyboard_Play::update() {
    auto& in = engine::input();
    if (in.blocked || engine::ui_topmost_blocking_panel()) return;
    if ((in.key_down(engine::Key::U) || in.key_down(engine::Key::Backspace)) && Play) {
        engine::Focus& focus = engine::ui_focus();
        focus.drop_pick();
        // The ring follows the stack that comes back, where a move by the keys would start again.
        Ref<Transform> back = Play->MovedObject.empty() ? Ref<Transform>() : Play->MovedObject.back();
        const int before = Play->Move_Count;
        Play->Undo();
        if (Play->Move_Count < before && back && focus.kind() == engine::Focus::Kind::Cell)
            if (auto* cell = back->game_object().get_component<BoardCell>()) focus.focus_cell({cell->col, cell->row});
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
