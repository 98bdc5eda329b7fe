// Swipe recognition, the move rules, the jumping move and its undo, completion and eating.
#include "game/play/sandwich_behavior.h"

#include <algorithm>
#include <cmath>

#include "engine/accessibility.h"
#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "game/ads/vibration.h"
#include "game/rules/board_model.h"
#include "game/board/board_reader.h"
#include "game/board/graph_creation.h"
#include "game/level/level_manager.h"
#include "game/play/piece_names.h"
#include "game/state/game_manager.h"

namespace game {
using engine::Ref;
using engine::Transform;
using engine::Vec2;
using engine::Vec3;

namespace {
constexpr float kSwipeThreshold = 25.0f;
constexpr float kPieceHeight = 0.5f; // a node's own collider: one piece
constexpr float kStep = 0.1f;       // seconds per jumping node

GraphInformation* info_of(const Ref<Transform>& t) {
    return t ? t->game_object().get_component<GraphInformation>() : nullptr;
}

void play_through_controller(const Ref<engine::AudioSource>& clip) {
    if (auto lm = levelManager::Instance) lm->Play_Audio(clip);
}

engine::BoxCollider* collider_of(const Ref<Transform>& t) {
    return t ? t->game_object().get_component<engine::BoxCollider>() : nullptr;
}

// The board as the session holds it now, for what is said after a move or an undo.
std::optional<board::Position> position_now() {
    const board::PlaySession& session = Game_Manager::Instance().Session;
    if (!session.active()) return std::nullopt;
    return session.position();
}
} // namespace

void Sandwich_Behavior::start() {
    engine::input().multi_touch = false;
    if (_TapToEat) _TapToEat->set_active(false);
}

board::PlaySession& Sandwich_Behavior::session() { return Game_Manager::Instance().Session; }

Ref<Transform> Sandwich_Behavior::node_of_cell(int cell) const {
    return cell >= 0 && cell < static_cast<int>(nodes_.size()) ? nodes_[static_cast<std::size_t>(cell)] : nullptr;
}

int Sandwich_Behavior::cell_of(const Transform* node) const {
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        if (node && nodes_[i].get() == node) return static_cast<int>(i);
    return -1;
}

void Sandwich_Behavior::bind_board() {
    bound_ = true;
    auto gen = Graph_Creation::Current;
    if (!gen) return;
    for (auto* t : board::board_nodes(*gen)) {
        nodes_.emplace_back(*t);
        homes_.push_back(t->local_position);
    }
    board::Position start = gen->generated().position;
    // The generator's cells are the filled nodes; should a template have been missing, the scene is the truth.
    if (start.cells.size() != nodes_.size()) start = board::read_board(*gen);
    // The session holds the board the generator laid (or this run's, where the last scene left it).
    board::PlaySession& s = session();
    if (!s.active() || !board::same_board(s.start(), start)) {
        engine::Log::warning("board " + board::format_board_code(s.code()) + ": the scene drew another board; from its start");
        s.begin(s.code(), start, s.timed() ? std::optional<float>(s.clock()) : std::nullopt);
    }
    show_position();
}

void Sandwich_Behavior::show_position() {
    const Vec3 turned(0.0f, 0.0f, board::k_turn_angle);
    for (const board::Applied& a : session().history()) {
        GraphInformation* from = info_of(node_of_cell(a.from));
        GraphInformation* to = info_of(node_of_cell(a.onto));
        if (!from || !to || to->ObjStack.empty()) continue;
        for (auto it = from->ObjStack.rbegin(); it != from->ObjStack.rend(); ++it) {
            if (!*it) continue;
            const Vec3 below = to->ObjStack.back()->local_position;
            (*it)->local_position = Vec3(below.x, below.y + board::k_layer_height, below.z);
            (*it)->set_euler_angles(turned);
            to->ObjStack.push_back(*it);
        }
        from->ObjStack.clear();
        from->IsMoved = true;
        if (auto* c = collider_of(node_of_cell(a.from))) c->set_enabled(false);
    }
    Move_Count = static_cast<int>(session().moves().size());
}

void Sandwich_Behavior::fit_colliders() {
    fitted_version_ = session().version() + 1;
    for (std::size_t cell = 0; cell < session().position().cells.size(); ++cell) {
        Ref<Transform> base = node_of_cell(static_cast<int>(cell));
        GraphInformation* info = info_of(base);
        engine::BoxCollider* c = collider_of(base);
        if (!info || !c || info->IsMoved || info->ObjStack.empty() || !info->ObjStack.back()) continue;
        // From the base node's foot to the top piece's head: the whole stack as drawn.
        const float rise = std::max(0.0f, info->ObjStack.back()->local_position.y - base->local_position.y);
        c->size.y = kPieceHeight + rise;
        c->center.y = 0.5f * c->size.y;
    }
}

bool Sandwich_Behavior::Try_Move(int col, int row, board::Dir dir) {
    if (!bound_ || !Is_InputEnabled || ready_ || isDragging) return false;
    const int cell = session().position().find_cell(col, row);
    Ref<Transform> node = node_of_cell(cell);
    GraphInformation* info = info_of(node);
    if (!info || info->IsMoved) return false;
    Obj_ToMove = node;
    Obj_ToMove_Info = Ref<GraphInformation>(info);
    Is_InputEnabled = false;
    CheckValidMove(board::neighbour(*info, dir));
    return true;
}

void Sandwich_Behavior::update() {
    if (!bound_) bind_board();
    // Each stack takes a press on any piece drawn, a tall one's top included (it stands in the row above).
    if (bound_ && Is_InputEnabled && fitted_version_ != session().version() + 1) fit_colliders();
    if (Is_Once) {
        Is_Once = false;
        GetQuadrants();
    }
    auto& in = engine::input();
    // A tap on the finished sandwich eats, as its button does (and moves nothing on the plate).
    if (in.pointer_down() && _TapToEat && _TapToEat->active_self() && !engine::ui_pointer_taken(in.pointer_position()) &&
        pointer_on_plate(in.pointer_position())) {
        TapToEat();
        return;
    }
    if (Is_InputEnabled) {
        // A finger on a dialog or a button never moves a stack: the UI is asked first.
        // From where the finger landed: after an idle pause a frame may bring the press with its moves.
        const Vec2 pressed_at = in.pointer_press_position();
        if (in.pointer_down() && !isDragging && !engine::ui_pointer_taken(pressed_at)) {
            if (auto* cam = engine::Camera::main()) {
                ray = cam->screen_point_to_ray(pressed_at);
                hit = engine::Engine::current().physics().raycast(ray, 100.0f);
                if (hit && hit->transform) {
                    const std::string& tag = hit->transform->game_object().tag;
                    if (board::is_piece_tag(tag) && !Obj_ToMove) {
                        Obj_ToMove = hit->transform;
                        startTouch = pressed_at;
                        isDragging = true;
                        if (!Obj_ToMove_Info) Obj_ToMove_Info = Ref<GraphInformation>(info_of(Obj_ToMove));
                    }
                }
            }
        } else if (in.pointer_up()) {
            ReSetTouch();
        }
        swipeDelta = Vec2(0.0f);
        if (isDragging) {
            swipeDelta = in.pointer_position() - startTouch;
            if (glm::length(swipeDelta) > kSwipeThreshold) {
                x = std::abs(swipeDelta.x);
                y = std::abs(swipeDelta.y);
                if (x > y) {
                    if (swipeDelta.x > 0) MoveRight = true;
                    else MoveLeft = true;
                } else {
                    if (swipeDelta.y > 0) MoveUp = true;
                    else MoveDown = true;
                }
                Is_InputEnabled = false;
            }
        }
        // A press lifted in the frame that brought it, short of a swipe, leaves nothing held.
        if (Is_InputEnabled && in.pointer_down() && in.pointer_up()) ReSetTouch();
    }
    struct Flag {
        bool* set;
        Ref<Transform> GraphInformation::*link;
    };
    for (Flag f : {Flag{&MoveRight, &GraphInformation::MyNeighbour_Right}, Flag{&MoveLeft, &GraphInformation::MyNeighbour_Left},
                   Flag{&MoveUp, &GraphInformation::MyNeighbour_Up}, Flag{&MoveDown, &GraphInformation::MyNeighbour_Down}}) {
        if (!*f.set) continue;
        *f.set = false;
        if (Obj_ToMove_Info) CheckValidMove((*Obj_ToMove_Info).*f.link);
    }
}

void Sandwich_Behavior::GetQuadrants() {
    auto fill = [](std::vector<Ref<engine::GameObject>>& list, const char* tag) {
        list.clear();
        for (auto* o : engine::Engine::current().find_with_tag(tag)) list.emplace_back(o);
    };
    fill(Q1, "Q1");
    fill(Q2, "Q2");
    fill(Q3, "Q3");
    fill(Q4, "Q4");
}

void Sandwich_Behavior::ReSetTouch() {
    Obj_ToMove.reset();
    Is_InputEnabled = true;
    swipeDelta = startTouch = Vec2(0.0f);
    isDragging = false;
    x = y = 0.0f;
    Obj_ToWards.reset();
    Obj_ToMove_Info.reset();
    Obj_ToWards_Info.reset();
    // A move or an undo has landed here: the stacks take presses where they now stand.
    if (bound_ && fitted_version_ != session().version() + 1) fit_colliders();
}

void Sandwich_Behavior::CheckValidMove(Ref<Transform> target) {
    // The swipe's direction is the link of the touched base that leads to the target.
    std::optional<board::Dir> dir;
    if (target && Obj_ToMove_Info) {
        for (board::Dir d : board::k_dirs)
            if (board::neighbour(*Obj_ToMove_Info, d) == target) dir = d;
    }
    if (dir) {
        const board::PlaySession::Answer answer = session().try_move(cell_of(Obj_ToMove.get()), *dir);
        if (answer.verdict == board::PlaySession::Verdict::Moved) {
            Obj_ToWards_Info = Ref<GraphInformation>(info_of(target));
            sandwich_due_ = answer.sandwich;
            Move(target);
            return;
        }
        if (answer.verdict == board::PlaySession::Verdict::Refused) refuse(target);
    }
    ReSetTouch();
}

void Sandwich_Behavior::refuse(const Ref<Transform>& target) {
    Obj_ToWards_Info = Ref<GraphInformation>(info_of(target));
    engine::Log::info("Slice & Slice");
    Vibration::Vibrate(80);
    play_through_controller(ErrorSfx);
    if (!Obj_ToMove_Info || !Obj_ToWards_Info || Obj_ToMove_Info->ObjStack.empty() || Obj_ToWards_Info->ObjStack.empty()) return;
    auto animator_of = [](const Ref<Transform>& node) -> engine::Animator* {
        Transform* piece = node ? node->child(0) : nullptr;
        return piece ? piece->game_object().get_component<engine::Animator>() : nullptr;
    };
    // Both tops are slices, or the session would not have refused: each wobbles.
    Ref<Transform> moving_top = Obj_ToMove_Info->ObjStack.back(), target_top = Obj_ToWards_Info->ObjStack.back();
    if (moving_top && target_top) engine::announce(piece_name(*moving_top) + " cannot land on " + piece_name(*target_top));
    if (moving_top && board::kind_of_node(*moving_top) == board::Kind::Slice) {
        ToMove_Animator = Ref<engine::Animator>(animator_of(moving_top));
        if (ToMove_Animator) ToMove_Animator->set_enabled(true);
        engine::Log::info("anim 1");
    }
    if (target_top && board::kind_of_node(*target_top) == board::Kind::Slice) {
        Towards_Animator = Ref<engine::Animator>(animator_of(target_top));
        if (Towards_Animator) Towards_Animator->set_enabled(true);
        engine::Log::info("anim 2");
    }
}

void Sandwich_Behavior::Move(Ref<Transform> _Towards) {
    (void)_Towards; // the session has the move; the routine shows it between the two node components
    if (auto* c = collider_of(Obj_ToMove)) c->set_enabled(false);
    Obj_ToMove_Info->IsMoved = true;
    Move_Count = static_cast<int>(session().moves().size());
    start_routine(waitforJump_Move());
}

engine::Routine Sandwich_Behavior::waitforJump_Move() {
    // The two node components stay fixed for the whole move, whatever happens to the fields.
    Ref<GraphInformation> from = Obj_ToMove_Info, to = Obj_ToWards_Info;
    const std::string said = top_name(*from) + " onto " + top_name(*to);
    auto& tweens = engine::Engine::current().tweens();
    int i = static_cast<int>(from->ObjStack.size());
    while (i > 0) {
        Ref<Transform> node = from->ObjStack[static_cast<std::size_t>(i - 1)];
        Ref<Transform> landing = to->ObjStack.back();
        Vec3 lp = landing->local_position;
        tweens.jump_local(*node, Vec3(lp.x, lp.y + board::k_layer_height, lp.z), 1.0f, 1, kStep);
        play_through_controller(MoveSfx);
        Vibration::Vibrate(30);
        tweens.rotate_world(*node, Vec3(0.0f, 0.0f, board::k_turn_angle), kStep);
        to->ObjStack.push_back(node);
        co_await engine::wait_seconds(kStep);
        --i;
    }
    if (sandwich_due_) completion_test(to->ObjStack);
    sandwich_due_ = false;
    from->ObjStack.clear();
    ++finished_moves_;
    ReSetTouch();
    if (const auto position = position_now()) {
        // The finished sandwich has gone onto the plate, off the board: it is the one stack left.
        engine::announce(said + ": " + stacks_left(ready_ ? 1 : position->stack_count()));
        // A dead end is said by the hint as it shows "No way from here: undo" after the move lands.
        if (ready_) engine::announce("Sandwich ready: tap to eat");
    }
}

void Sandwich_Behavior::completion_test(std::vector<Ref<Transform>>& T) {
    if (T.empty()) return;
    ready_ = true;
    play_through_controller(SandwichReadySfx);
    for (auto* b : {&_Undo, &_Skip, &_Setting, &_Inventory})
        if (*b) (*b)->set_active(false);
    SetReadySandwich();
    GetQuadrants();
    if (Plate) Plate->local_scale = Vec3(1.5f);
    if (_TapToEat) _TapToEat->set_active(true);
}

void Sandwich_Behavior::Undo() {
    if (!Is_InputEnabled || ready_) return;
    std::string refused;
    const std::optional<board::Applied> undone = session().undo(&refused);
    if (!undone) {
        if (!refused.empty()) engine::Log::error("undo refused: " + refused);
        return;
    }
    Is_InputEnabled = false;
    if (_TapToEat) _TapToEat->set_active(false);
    Move_Count = static_cast<int>(session().moves().size());
    undo_home_ = undone->from;
    t_Moved = node_of_cell(undone->from);
    t_Moved_StackCount = undone->count;
    if (auto* c = collider_of(t_Moved)) c->set_enabled(true);
    t_Moved_Info = Ref<GraphInformation>(info_of(t_Moved));
    if (t_Moved_Info) t_Moved_Info->IsMoved = false;
    t_ToWards = node_of_cell(undone->onto);
    t_ToWards_Info = Ref<GraphInformation>(info_of(t_ToWards));
    t_ToWards_StackCount = t_ToWards_Info ? static_cast<int>(t_ToWards_Info->ObjStack.size()) : 0;
    start_routine(waitforJump_Undo());
}

engine::Routine Sandwich_Behavior::waitforJump_Undo() {
    Ref<GraphInformation> A_info = t_Moved_Info, T_info = t_ToWards_Info;
    const Vec3 home = undo_home_ >= 0 && undo_home_ < static_cast<int>(homes_.size()) ? homes_[static_cast<std::size_t>(undo_home_)]
                                                                                      : Vec3(0.0f);
    auto& tweens = engine::Engine::current().tweens();
    int i = t_ToWards_StackCount;
    while (A_info && T_info && i > t_ToWards_StackCount - t_Moved_StackCount) {
        auto& A = A_info->ObjStack;
        auto& T = T_info->ObjStack;
        std::size_t n = A.size();
        Ref<Transform> node = T[static_cast<std::size_t>(i - 1)];
        A.push_back(node);
        if (n == 0) {
            tweens.jump_local(*node, home, 1.0f, 1, kStep);
        } else {
            Vec3 lp = LastReturned->local_position;
            tweens.jump_local(*node, Vec3(lp.x, lp.y + board::k_layer_height, lp.z), 1.0f, 1, kStep);
        }
        tweens.rotate_world(*node, Vec3(0.0f, 0.0f, -board::k_turn_angle), kStep);
        play_through_controller(MoveSfx);
        LastReturned = node;
        T.erase(T.begin() + (i - 1));
        co_await engine::wait_seconds(kStep);
        --i;
    }
    ReSetTouch();
    t_Moved.reset();
    t_ToWards.reset();
    LastReturned.reset();
    t_Moved_Info.reset();
    t_ToWards_Info.reset();
    t_Moved_StackCount = t_ToWards_StackCount = 0;
    undo_home_ = -1;
    ++finished_undos_;
    if (const auto position = position_now()) engine::announce("Move undone: " + stacks_left(position->stack_count()));
}

void Sandwich_Behavior::SetReadySandwich() {
    if (!Plate) return;
    auto& T = Obj_ToWards_Info->ObjStack;
    for (auto& node : T) {
        node->set_rotation(engine::quat_identity());
        Vec3 p = Plate->local_position;
        node->local_position = Vec3(p.x, node->local_position.y, p.z);
        node->set_parent(Plate.get(), true);
        Plate->game_object().set_active(true);
    }
}

bool Sandwich_Behavior::pointer_on_plate(Vec2 at) const {
    auto* cam = engine::Camera::main();
    if (!cam || !Plate) return false;
    // On the sandwich itself (any piece on the plate) or on the plate around it.
    if (auto h = engine::Engine::current().physics().raycast(cam->screen_point_to_ray(at), 100.0f); h && h->transform)
        for (const Transform* t = h->transform.get(); t; t = t->parent())
            if (t == Plate.get()) return true;
    const Vec3 c = Plate->position();
    const Vec3 centre = cam->world_to_screen(c);
    const float radius = glm::distance(Vec2(centre), Vec2(cam->world_to_screen(c + Vec3(1.2f * Plate->local_scale.x, 0, 0))));
    return glm::distance(at, Vec2(centre)) <= radius;
}

void Sandwich_Behavior::TapToEat() {
    ++TapCount;
    if (TapCount < 4) engine::announce("Bite " + std::to_string(TapCount) + " of 4");
    if (Eat_Particle) Eat_Particle->play();
    auto lm = levelManager::Instance;
    if (TapCount >= 1 && TapCount <= 4) {
        std::vector<Ref<engine::GameObject>>* sets[] = {&Q1, &Q2, &Q3, &Q4};
        if (lm) {
            lm->DisableObject(*sets[TapCount - 1]);
            lm->DisableObject(Churp);
            if (static_cast<std::size_t>(TapCount - 1) < Churp.size()) lm->EnableObject(Churp[static_cast<std::size_t>(TapCount - 1)]);
        }
    }
    if (TapCount == 4) {
        if (_TapToEat) _TapToEat->set_active(false);
        if (Plate_Animator) Plate_Animator->set_enabled(true);
        if (lm) {
            lm->start_routine(lm->LevelComplete_Delay(1.0f));
            lm->StopAllAudio();
            lm->Play_Audio(EatCompleteSfx);
        }
    }
}

} // namespace game
