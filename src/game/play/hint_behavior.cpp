// The hint: ask the play session for the next move from here, show its first move or that there is none.
#include "game/play/hint_behavior.h"

#include <cmath>

#include "engine/accessibility.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/ui_scale.h"
#include "engine/prefs.h"
#include "game/board/board_store.h"
#include "game/state/records.h"
#include "game/board/graph_information.h"
#include "game/level/board_framing.h"
#include "game/play/piece_names.h"
#include "game/state/look.h"

namespace game {
using engine::Ref;
using engine::Transform;
using engine::Vec2;

bool Hint_Behavior::usable() const {
    if (!Play || !Play->Is_InputEnabled || Play->sandwich_ready()) return false;
    if (engine::input().blocked || !engine::ui_blocking_panels().empty()) return false;
    return Play->bound() && Sandwich_Behavior::session().active();
}

void Hint_Behavior::Hint() {
    if (!usable()) return;
    Clear();
    board::PlaySession& session = Sandwich_Behavior::session();
    version_ = session.version();
    move_ = session.hint();
    if (!move_) {
        show_no_way();
        return;
    }
    // A hint shown counts against the board's record; the count is stored with the board.
    session.note_hint(); // the session keeps itself in the store
    records::note_hint(engine::prefs());
    shown_ = Shown::Move;
    cell_ = session.position().find_cell(move_->col, move_->row);
    const std::vector<engine::Transform*> stack = Play->stack_nodes(cell_);
    engine::announce("Hint: " + top_name(stack) + " in column " + std::to_string(move_->col + 1) + ", row " +
                     std::to_string(move_->row + 1) + ", move " + board::dir_name(move_->dir));
    for (engine::Transform* node : stack)
        if (node->child_count() > 0) pieces_.emplace_back(node->child(0));
    if (Arrow) {
        if (auto* image = Arrow->get_component<engine::Image>())
            image->sprite = Arrow_Sprites[static_cast<std::size_t>(move_->dir)];
        Arrow->set_active(true);
        place_arrow();
    }
}

void Hint_Behavior::Clear() {
    pulse(1.0f);
    if (Arrow) Arrow->set_active(false);
    if (NoWay_Label) NoWay_Label->set_active(false);
    shown_ = Shown::Nothing;
    move_.reset();
    cell_ = -1;
    at_.reset();
    drawn_at_.reset();
    pieces_.clear();
    phase_ = 0.0f;
}

void Hint_Behavior::show_no_way() {
    shown_ = Shown::NoWay;
    engine::announce("No way from here: undo");
    if (NoWay_Label) NoWay_Label->set_active(true);
}

void Hint_Behavior::check_for_a_way() {
    if (!Play || !Play->bound() || !Play->Is_InputEnabled || Play->sandwich_ready()) return;
    const board::PlaySession& session = Sandwich_Behavior::session();
    if (!session.active() || session.version() == checked_) return;
    checked_ = session.version();
    if (session.moves().empty() || shown_ != Shown::Nothing) return; // a fresh board always has a way
    // One solve a move (about a millisecond on the slowest board found), after the jumps, not in every frame.
    if (session.hint()) return;
    version_ = session.version();
    show_no_way();
}

void Hint_Behavior::update() {
    const bool ready = Play && Play->sandwich_ready();
    for (auto* o : {&_Hint, &_Help})
        if (*o && ready && (*o)->active_self()) (*o)->set_active(false);
    // Undo looks unavailable while there is nothing to undo.
    if (_Undo && Play && Play->bound())
        if (auto* b = _Undo->get_component<engine::Button>())
            b->interactable = !Sandwich_Behavior::session().moves().empty();
    if (_Redo && Play && Play->bound())
        if (auto* b = _Redo->get_component<engine::Button>())
            b->interactable = !Sandwich_Behavior::session().redo_moves().empty();
    if (shown_ == Shown::Nothing) {
        check_for_a_way();
        if (shown_ == Shown::Nothing) return;
    }
    // A move or an undo changes the position, and a hint is about the position it was asked for.
    if (!Play || Sandwich_Behavior::session().version() != version_ || Play->sandwich_ready()) {
        Clear();
        return;
    }
    // Less motion: a still mark, held at the pulse's largest, instead of the pulse.
    if (look::reduced_motion()) {
        pulse(1.0f + Pulse_Size);
    } else {
        phase_ += Pulse_Speed * engine::Engine::current().time().unscaled_delta;
        pulse(1.0f + Pulse_Size * 0.5f * (1.0f - std::cos(phase_)));
    }
    place_arrow();
}

void Hint_Behavior::pulse(float factor) {
    if (shown_ == Shown::Move) {
        for (auto& piece : pieces_)
            if (piece) piece->local_scale = engine::Vec3(factor);
    } else if (shown_ == Shown::NoWay && _Undo) {
        if (auto* r = _Undo->get_component<engine::UiRect>()) r->scale = factor;
    }
}

std::optional<engine::Vec2> Hint_Behavior::arrow_at() const {
    if (shown_ != Shown::Move || !Play || cell_ < 0) return std::nullopt;
    auto* cam = engine::Camera::main();
    if (!cam) return std::nullopt;
    // On the part of the stack that shows, where a press picks it: never over a stack drawn in front of it.
    const std::vector<DrawnStack> stacks = Play->drawn_stacks();
    for (const VisiblePart& v : visible_parts(*cam, stacks, part_step(engine::Engine::current().screen_size()), cell_))
        if (v.cell == cell_) return v.shown ? std::optional<engine::Vec2>(v.press) : std::nullopt;
    return std::nullopt;
}

void Hint_Behavior::place_arrow() {
    if (!Arrow || cell_ < 0) return;
    auto* rect = Arrow->get_component<engine::UiRect>();
    const glm::ivec2 screen = engine::Engine::current().screen_size();
    if (!rect || screen.x <= 0 || screen.y <= 0) return;
    // Where the stack shows; found again when the camera or the window changes.
    const auto* cam = engine::Camera::main();
    if (!cam) return;
    const engine::Vec3 p0 = cam->world_to_screen(engine::Vec3(0.0f)), p1 = cam->world_to_screen(engine::Vec3(1.0f));
    const std::array<float, 6> view{p0.x, p0.y, p1.x, p1.y, static_cast<float>(screen.x), static_cast<float>(screen.y)};
    if (!at_ || view != at_view_) {
        at_ = arrow_at();
        at_view_ = view;
    }
    if (!at_) return;
    const Vec2 at = *at_;
    // Anchors are fractions of the canvas, which leaves the banner's strip out.
    engine::ScreenRect area{0.0f, 0.0f, static_cast<float>(screen.x), static_cast<float>(screen.y)};
    if (const engine::Transform* parent = Arrow->transform().parent())
        if (const auto* pr = parent->game_object().get_component<engine::UiRect>()) area = pr->rect();
    if (area.w <= 0.0f || area.h <= 0.0f) return;
    // The arrow stands on that point, a quarter of a finger ahead of it the way it points: nearer that stack than
    // any other, whose press points lie a finger away.
    const auto step = board::screen_step(move_->dir);
    const Vec2 ahead = 0.25f * finger_pixels(screen) * Vec2(static_cast<float>(step[0]), static_cast<float>(step[1]));
    const float scale = engine::ui_scale(screen); // the box's offsets are in reference pixels
    rect->set_box((at.x - area.x) / area.w, (at.y - area.y) / area.h, 150, 150, ahead.x / scale, ahead.y / scale);
    drawn_at_ = at + ahead;
}

} // namespace game
