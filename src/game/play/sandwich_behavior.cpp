// Swipe recognition, the move rules, the jumping move and its undo, completion and eating.
#include "game/play/sandwich_behavior.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/accessibility.h"
#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "game/ads/vibration.h"
#include "game/rules/board_model.h"
#include "game/board/board_reader.h"
#include "game/board/graph_creation.h"
#include "game/level/level_manager.h"
#include "game/play/piece_names.h"
#include "game/state/game_manager.h"
#include "game/state/look.h"

namespace game {
using engine::Ref;
using engine::Transform;
using engine::Vec2;
using engine::Vec3;

namespace {
constexpr float kSwipeThreshold = 25.0f;
constexpr float kStep = 0.1f; // seconds per jumping node
// Less motion: the whole stack slides at once, straight, in this time (a move within 0.15 s), and lands turned.
constexpr float kCalmSlide = 0.12f;

// Silent when there is no level manager, so callers need no check of their own.
void play_through_controller(const Ref<engine::AudioSource>& clip) {
    if (auto lm = levelManager::Instance) lm->Play_Audio(clip);
}

// The board as the session holds it now, for what is said after a move or an undo.
std::optional<board::Position> position_now() {
    const board::PlaySession& session = Game_Manager::Instance().Session;
    if (!session.active()) return std::nullopt;
    return session.position();
}

engine::Quat turned_over() { return engine::quat_from_euler(Vec3(0.0f, 0.0f, board::k_turn_angle)); }
} // namespace

board::Dir board_dir(engine::StepDir dir) {
    switch (dir) {
    case engine::StepDir::Up: return board::Dir::Up;
    case engine::StepDir::Right: return board::Dir::Right;
    case engine::StepDir::Down: return board::Dir::Down;
    case engine::StepDir::Left: break;
    }
    return board::Dir::Left;
}

engine::StepDir step_dir(board::Dir dir) {
    switch (dir) {
    case board::Dir::Up: return engine::StepDir::Up;
    case board::Dir::Right: return engine::StepDir::Right;
    case board::Dir::Down: return engine::StepDir::Down;
    case board::Dir::Left: break;
    }
    return engine::StepDir::Left;
}

void say_not_moved(const board::PlaySession::Answer& answer, board::Dir dir) {
    static constexpr const char* kWhere[] = {"above", "to the right", "below", "to the left"};
    if (answer.why == board::PlaySession::Why::Edge || answer.why == board::PlaySession::Why::NothingThere)
        engine::announce(std::string("No stack ") + kWhere[static_cast<std::size_t>(dir)]);
}

board::Dir swipe_dir(Vec2 delta) {
    if (std::abs(delta.x) > std::abs(delta.y)) return delta.x > 0 ? board::Dir::Right : board::Dir::Left;
    return delta.y > 0 ? board::Dir::Up : board::Dir::Down;
}

void Sandwich_Behavior::start() {
    engine::input().multi_touch = false;
    if (_TapToEat) _TapToEat->set_active(false);
}

board::PlaySession& Sandwich_Behavior::session() { return Game_Manager::Instance().Session; }

// A cell out of range gives null, which info_of and collider_of pass on as null, so callers can
// chain them and test only the last result.
Ref<Transform> Sandwich_Behavior::node_of_cell(int cell) const {
    return cell >= 0 && cell < static_cast<int>(nodes_.size()) ? nodes_[static_cast<std::size_t>(cell)] : nullptr;
}

int Sandwich_Behavior::cell_of(const Transform* node) const {
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        if (node && nodes_[i].get() == node) return static_cast<int>(i);
    return -1;
}

std::vector<Transform*> Sandwich_Behavior::stack_nodes(int cell) const {
    std::vector<Transform*> out;
    if (!bound_ || !session().active()) return out;
    const auto stacks = piece_stacks(session(), start_nodes_);
    if (cell < 0 || cell >= static_cast<int>(stacks.size())) return out;
    for (int n : stacks[static_cast<std::size_t>(cell)])
        if (Transform* t = node_of_cell(n).get()) out.push_back(t);
    return out;
}

std::vector<DrawnStack> Sandwich_Behavior::drawn_stacks() const {
    std::vector<DrawnStack> out;
    if (!bound_ || !session().active() || ready_) return out;
    const auto stacks = piece_stacks(session(), start_nodes_);
    for (std::size_t c = 0; c < stacks.size(); ++c) {
        if (stacks[c].empty()) continue;
        DrawnStack d;
        d.cell = static_cast<int>(c);
        for (int n : stacks[c])
            if (const Transform* t = node_of_cell(n).get()) d.nodes.push_back(t);
        out.push_back(std::move(d));
    }
    return out;
}

int Sandwich_Behavior::pick(Vec2 screen) const {
    auto* cam = engine::Camera::main();
    return cam ? pick_stack(*cam, drawn_stacks(), screen) : -1;
}

void Sandwich_Behavior::bind_board() {
    bound_ = true;
    auto gen = Graph_Creation::Current;
    if (!gen) return;
    for (auto* t : board::board_nodes(*gen)) {
        nodes_.emplace_back(*t);
        homes_.push_back(t->local_position);
    }
    turned_.assign(nodes_.size(), 0);
    start_nodes_ = board::read_stacks(*gen);
    board::Position start = gen->generated().position;
    // The generator's cells are the filled nodes; should a template have been missing, the scene is the truth.
    if (start.cells.size() != nodes_.size()) start = board::read_board(*gen);
    // The session holds the board the generator laid (or this run's, where the last scene left it).
    board::PlaySession& s = session();
    if (!s.active() || !board::same_board(s.start(), start)) {
        engine::Log::warning("board " + board::format_board_code(s.code()) + ": the scene drew another board; from its start");
        s.begin(s.code(), start, s.timed() ? std::optional<float>(s.clock()) : std::nullopt);
    }
    take_turns();
}

void Sandwich_Behavior::Take_Start_From_Picture() {
    if (auto gen = Graph_Creation::Current) start_nodes_ = board::read_stacks(*gen);
    take_turns();
}

void Sandwich_Behavior::take_turns() {
    const board::PlaySession& s = session();
    // Every node a move of the session carried lies turned over.
    const auto stacks = piece_stacks(s, start_nodes_);
    for (const auto& stack : stacks)
        for (std::size_t k = 1; k < stack.size(); ++k) turned_[static_cast<std::size_t>(stack[k])] = 1;
    lay_out();
}

void Sandwich_Behavior::lay_out() {
    laid_out_version_ = session().version() + 1;
    Move_Count = static_cast<int>(session().moves().size());
    if (ready_) return; // the sandwich stands on the plate
    const auto stacks = piece_stacks(session(), start_nodes_);
    for (std::size_t c = 0; c < stacks.size() && c < homes_.size(); ++c)
        for (std::size_t k = 0; k < stacks[c].size(); ++k) {
            const auto n = static_cast<std::size_t>(stacks[c][k]);
            Transform* node = node_of_cell(static_cast<int>(n)).get();
            if (!node) continue;
            node->local_position = homes_[c] + Vec3(0.0f, board::k_layer_height * static_cast<float>(k), 0.0f);
            node->set_rotation(n < turned_.size() && turned_[n] ? turned_over() : engine::quat_identity());
        }
}

board::PlaySession::Answer Sandwich_Behavior::Try_Move(const board::Move& move) {
    if (!bound_ || !Is_InputEnabled || ready_ || isDragging || animating_) {
        board::PlaySession::Answer busy;
        busy.why = board::PlaySession::Why::Busy;
        return busy;
    }
    Is_InputEnabled = false;
    const board::PlaySession::Answer answer = ask(move);
    if (answer.verdict != board::PlaySession::Verdict::Moved) ReSetTouch();
    return answer;
}

board::PlaySession::Answer Sandwich_Behavior::ask(const board::Move& move) {
    std::vector<std::vector<int>> before = piece_stacks(session(), start_nodes_);
    const int from = session().position().find_cell(move.col, move.row);
    const board::PlaySession::Answer answer = session().try_move(move);
    if (answer.verdict == board::PlaySession::Verdict::Moved) {
        animating_ = true;
        Move_Count = static_cast<int>(session().moves().size());
        start_routine(jump(answer.applied, std::move(before), Jump::Forth, answer.sandwich));
    } else if (answer.verdict == board::PlaySession::Verdict::Refused) {
        refuse(from, session().position().cells[static_cast<std::size_t>(from)].to(move.dir));
    }
    return answer;
}

void Sandwich_Behavior::update() {
    if (!bound_) bind_board();
    // A change of the session made elsewhere (a restart, "Out of time!", a replay) shows at once, every node turned
    // as on a board laid out afresh from the session: a restarted board looks as a fresh one.
    if (bound_ && !animating_ && laid_out_version_ != session().version() + 1) {
        turned_.assign(turned_.size(), 0);
        take_turns();
    }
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
    if (!Is_InputEnabled) return;
    // A finger on a dialog or a button never moves a stack: the UI is asked first.
    // From where the finger landed: after an idle pause a frame may bring the press with its moves.
    const Vec2 pressed_at = in.pointer_press_position();
    if (in.pointer_down() && !isDragging && !engine::ui_pointer_taken(pressed_at)) {
        // The stack drawn in front under the finger.
        picked_ = pick(pressed_at);
        if (picked_ >= 0) {
            startTouch = pressed_at;
            isDragging = true;
        }
    } else if (in.pointer_up()) {
        ReSetTouch();
    }
    swipeDelta = Vec2(0.0f);
    if (isDragging) {
        swipeDelta = in.pointer_position() - startTouch;
        if (glm::length(swipeDelta) > kSwipeThreshold) {
            const board::Cell& cell = session().position().cells[static_cast<std::size_t>(picked_)];
            Is_InputEnabled = false;
            if (ask({cell.col, cell.row, swipe_dir(swipeDelta)}).verdict != board::PlaySession::Verdict::Moved) ReSetTouch();
            return;
        }
    }
    // A press lifted in the frame that brought it, short of a swipe, leaves nothing held.
    if (in.pointer_down() && in.pointer_up()) ReSetTouch();
}

// The lists are rebuilt rather than added to. completion_test calls this again so that TapToEat
// works on the quarters present when the sandwich is ready.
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
    picked_ = -1;
    Is_InputEnabled = true;
    swipeDelta = startTouch = Vec2(0.0f);
    isDragging = false;
}

void Sandwich_Behavior::refuse(int from, int onto) {
    engine::Log::info("Slice & Slice");
    Vibration::Vibrate(80);
    play_through_controller(ErrorSfx);
    const std::vector<Transform*> moving = stack_nodes(from), target = stack_nodes(onto);
    if (moving.empty() || target.empty()) return;
    auto animator_of = [](const Transform* node) -> engine::Animator* {
        Transform* piece = node ? node->child(0) : nullptr;
        return piece ? piece->game_object().get_component<engine::Animator>() : nullptr;
    };
    // Both tops are slices, or the session would not have refused: each wobbles.
    const Transform *moving_top = moving.back(), *target_top = target.back();
    engine::announce(piece_name(*moving_top) + " cannot land on " + piece_name(*target_top));
    if (look::reduced_motion()) return; // the sound and the words say it; nothing wobbles
    if (board::kind_of_node(*moving_top) == board::Kind::Slice) {
        ToMove_Animator = Ref<engine::Animator>(animator_of(moving_top));
        if (ToMove_Animator) ToMove_Animator->set_enabled(true);
        engine::Log::info("anim 1");
    }
    if (board::kind_of_node(*target_top) == board::Kind::Slice) {
        Towards_Animator = Ref<engine::Animator>(animator_of(target_top));
        if (Towards_Animator) Towards_Animator->set_enabled(true);
        engine::Log::info("anim 2");
    }
}

engine::Routine Sandwich_Behavior::jump(board::Applied applied, std::vector<std::vector<int>> before, Jump way, bool sandwich) {
    // Drawn from the stacks before the change. A move: the moving stack's nodes jump one by one, the top first, each
    // onto the top of the target. An undo: the carried nodes come back the way they went, the target's top first,
    // the first onto its own cell and each next one onto the one returned before it.
    const bool back = way == Jump::Back;
    const auto& onto = before[static_cast<std::size_t>(applied.onto)];
    const auto& carried = back ? onto : before[static_cast<std::size_t>(applied.from)];
    const std::size_t count = back ? std::min(static_cast<std::size_t>(std::max(applied.count, 0)), onto.size()) : carried.size();
    const std::size_t first_layer = back ? 0 : onto.size(); // where the first node lands
    const Vec3 home = homes_[static_cast<std::size_t>(back ? applied.from : applied.onto)];
    auto name_of = [&](int n) { return node_of_cell(n) ? piece_name(*node_of_cell(n)) : std::string(); };
    const std::string said = back || carried.empty() || onto.empty() ? "" : name_of(carried.back()) + " onto " + name_of(onto.back());
    auto& tweens = engine::Engine::current().tweens();
    const bool calm = look::reduced_motion();
    for (std::size_t j = 0; j < count; ++j) {
        const int n = carried[carried.size() - 1 - j];
        Ref<Transform> node = node_of_cell(n);
        if (!node) continue;
        const Vec3 to = home + Vec3(0.0f, board::k_layer_height * static_cast<float>(first_layer + j), 0.0f);
        if (calm) tweens.jump_local(*node, to, 0.0f, 1, kCalmSlide);
        else tweens.jump_local(*node, to, 1.0f, 1, kStep);
        play_through_controller(MoveSfx);
        if (!back) Vibration::Vibrate(30);
        // A carried node lies turned over, and an undo turns it to the same look the other way round.
        if (calm) node->set_rotation(turned_over());
        else tweens.rotate_world(*node, Vec3(0.0f, 0.0f, back ? -board::k_turn_angle : board::k_turn_angle), kStep);
        turned_[static_cast<std::size_t>(n)] = 1;
        if (!calm) co_await engine::wait_seconds(kStep);
    }
    if (calm) co_await engine::wait_seconds(kCalmSlide);
    animating_ = false;
    const bool redone = !back && std::exchange(redoing_, false);
    if (sandwich) completion_test(applied.onto);
    lay_out();
    ++(back ? finished_undos_ : finished_moves_);
    ReSetTouch();
    if (const auto position = position_now()) {
        // The finished sandwich has gone onto the plate, off the board: it is the one stack left.
        const std::string left = stacks_left(ready_ ? 1 : position->stack_count());
        engine::announce((back ? std::string("Move undone") : redone ? std::string("Move redone") : said) + ": " + left);
        // A dead end is said by the hint as it shows "No way from here: undo" after the move lands.
        if (ready_) engine::announce("Sandwich ready: tap to eat");
    }
}

void Sandwich_Behavior::completion_test(int cell) {
    ready_ = true;
    play_through_controller(SandwichReadySfx);
    for (auto* b : {&_Undo, &_Redo, &_Skip, &_Setting, &_Inventory})
        if (*b) (*b)->set_active(false);
    ready_cell_ = cell;
    SetReadySandwich();
    GetQuadrants();
    if (Plate) Plate->local_scale = Vec3(1.5f);
    if (_TapToEat) _TapToEat->set_active(true);
}

void Sandwich_Behavior::Redo() {
    if (session().redo_moves().empty()) return;
    // The session takes the next move to redo when it is made again, and keeps the rest to redo.
    redoing_ = true;
    if (Try_Move(session().redo_moves().back()).verdict != board::PlaySession::Verdict::Moved) redoing_ = false;
}

void Sandwich_Behavior::Undo() {
    if (!bound_ || !Is_InputEnabled || ready_ || animating_) return;
    std::vector<std::vector<int>> before = piece_stacks(session(), start_nodes_);
    std::string refused;
    const std::optional<board::Applied> undone = session().undo(&refused);
    if (!undone) {
        if (!refused.empty()) engine::Log::error("undo refused: " + refused);
        return;
    }
    Is_InputEnabled = false;
    animating_ = true;
    if (_TapToEat) _TapToEat->set_active(false);
    Move_Count = static_cast<int>(session().moves().size());
    start_routine(jump(*undone, std::move(before), Jump::Back));
}

void Sandwich_Behavior::SetReadySandwich() {
    if (!Plate) return;
    for (Transform* node : stack_nodes(ready_cell_)) {
        node->set_rotation(engine::quat_identity());
        Vec3 p = Plate->local_position;
        node->local_position = Vec3(p.x, node->local_position.y, p.z);
        node->set_parent(Plate.get(), true);
        Plate->game_object().set_active(true);
    }
}

// First a ray, walking up the parents of whatever it hits until the plate is found; failing that,
// a circle on screen around the plate's centre.
bool Sandwich_Behavior::pointer_on_plate(Vec2 at) const {
    auto* cam = engine::Camera::main();
    if (!cam || !Plate) return false;
    // On the sandwich itself (any piece on the plate) or on the plate around it.
    if (auto h = engine::Engine::current().physics().raycast(cam->screen_point_to_ray(at), 100.0f); h && h->transform)
        for (const Transform* t = h->transform.get(); t; t = t->parent())
            if (t == Plate.get()) return true;
    const Vec3 c = Plate->position();
    const Vec3 centre = cam->world_to_screen(c);
    // The radius is measured by projecting a second point to the side of the centre, so it follows
    // the camera. At the ready scale of 1.5 that point is 1.2 * 1.5 = 1.8 units away.
    const float radius = glm::distance(Vec2(centre), Vec2(cam->world_to_screen(c + Vec3(1.2f * Plate->local_scale.x, 0, 0))));
    return glm::distance(at, Vec2(centre)) <= radius;
}

void Sandwich_Behavior::TapToEat() {
    ++TapCount;
    if (TapCount < 4) engine::announce("Bite " + std::to_string(TapCount) + " of 4");
    const bool calm = look::reduced_motion(); // the four bites stay; no crumbs fly and the plate stands still
    if (Eat_Particle && !calm) Eat_Particle->play();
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
        if (Plate_Animator && !calm) Plate_Animator->set_enabled(true);
        if (lm) {
            lm->start_routine(lm->LevelComplete_Delay(1.0f));
            lm->StopAllAudio();
            lm->Play_Audio(EatCompleteSfx);
        }
    }
}

} // namespace game
