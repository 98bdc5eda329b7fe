// The play component: follows the pointer, checks and makes moves, undoes them, and runs the eating.
#pragma once

#include <optional>
#include <vector>

#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/routine.h"
#include "engine/step_dir.h"
#include "game/board/graph_information.h"
#include "game/play/board_picture.h"
#include "game/rules/play_session.h"

namespace engine {
class AudioSource;
class Animator;
class ParticleSystem;
} // namespace engine

namespace game {

class Sandwich_Behavior : public engine::ComponentT<Sandwich_Behavior> {
public:
    engine::Ref<engine::Transform> Plate;
    engine::Vec2 startTouch{0.0f};
    engine::Vec2 swipeDelta{0.0f};
    bool isDragging = false;
    bool Is_InputEnabled = true;
    bool Is_Once = true;
    engine::Ref<engine::GameObject> _TapToEat;
    engine::Ref<engine::GameObject> _Undo;
    engine::Ref<engine::GameObject> _Redo;
    engine::Ref<engine::GameObject> _Skip;
    engine::Ref<engine::GameObject> _Setting;
    engine::Ref<engine::GameObject> _Inventory;
    std::vector<engine::Ref<engine::GameObject>> Q1, Q2, Q3, Q4;
    std::vector<engine::Ref<engine::GameObject>> Churp;
    int TapCount = 0;
    int Move_Count = 0; // the session's moves not undone
    engine::Ref<engine::Animator> Plate_Animator;
    engine::Ref<engine::Animator> Towards_Animator;
    engine::Ref<engine::Animator> ToMove_Animator;
    engine::Ref<engine::ParticleSystem> Eat_Particle;
    engine::Ref<engine::ParticleSystem> Move_Particle;
    engine::Ref<engine::AudioSource> MoveSfx;
    engine::Ref<engine::AudioSource> ErrorSfx;
    engine::Ref<engine::AudioSource> SandwichReadySfx;
    engine::Ref<engine::AudioSource> EatCompleteSfx;

    void start() override;
    void update() override;

    void GetQuadrants();
    void ReSetTouch();
    // The one road of a move, for swipes, keys, the pad, the browser's grid and the lab: the session is asked and
    // its answer shown (the jumps of a move, the refusal's sound and wobble) and returned. While a swipe, a move or
    // an undo is under way, or once the sandwich is ready, nothing is asked: Ignored, Busy.
    board::PlaySession::Answer Try_Move(const board::Move& move);
    void Undo();
    // Plays the last move undone again through Try_Move, as a move by the keys would.
    void Redo();
    void SetReadySandwich();
    void TapToEat();

    // Moves and undos that have finished since the level began (for tools and invariant checks).
    int finished_moves() const { return finished_moves_; }
    int finished_undos() const { return finished_undos_; }
    bool sandwich_ready() const { return ready_; }
    // A move's or an undo's jumps are under way.
    bool animating() const { return animating_; }

    // The run's play session, which this component shows.
    static board::PlaySession& session();
    // The node that began on a session cell; none off the board or before the first frame.
    engine::Ref<engine::Transform> node_of_cell(int cell) const;
    int cell_of(const engine::Transform* node) const; // -1 when the node is not one of the board's
    bool bound() const { return bound_; }
    // The nodes on a cell as the session has them, bottom first (after the move being shown, if one is).
    std::vector<engine::Transform*> stack_nodes(int cell) const;
    // For a session begun on a board as it stands (tools, benchmarks): its nodes, as they lie now, are its start.
    void Take_Start_From_Picture();
    // Every stack as it is drawn now, for picking.
    std::vector<DrawnStack> drawn_stacks() const;
    // Where a cell's own node stands on the board when it is home (the board's frame).
    engine::Vec3 home_of(int cell) const {
        return cell >= 0 && cell < static_cast<int>(homes_.size()) ? homes_[static_cast<std::size_t>(cell)] : engine::Vec3(0.0f);
    }
    // The stack a press at this screen point picks: the cell of the piece drawn in front there, or -1.
    int pick(engine::Vec2 screen) const;

private:
    bool pointer_on_plate(engine::Vec2 at) const; // a press on the sandwich or its plate
    void completion_test(int cell);
    void bind_board(); // takes up the session's board for the nodes the generator filled
    void lay_out();    // every node where the session has it, at once
    void take_turns(); // the nodes the session's moves carried lie turned over
    void refuse(int from, int onto);
    // The jumps of a move (Forth) or of its undo (Back), from the stacks `before` it, then what the change says.
    enum class Jump { Forth, Back };
    engine::Routine jump(board::Applied applied, std::vector<std::vector<int>> before, Jump way, bool sandwich = false);
    board::PlaySession::Answer ask(const board::Move& move);
    int finished_moves_ = 0;
    int finished_undos_ = 0;
    bool ready_ = false;
    bool bound_ = false;
    bool animating_ = false;
    bool redoing_ = false;              // the move under way is a redo: it is said so
    int picked_ = -1;                   // the cell a swipe started on
    int ready_cell_ = -1;               // the cell of the finished sandwich
    std::uint64_t laid_out_version_ = 0; // the session position the nodes were last laid out for, plus one
    std::vector<engine::Ref<engine::Transform>> nodes_; // by session cell
    std::vector<engine::Vec3> homes_;                   // each node's place on its cell
    std::vector<char> turned_;                          // the node has been carried: it lies turned over
    std::vector<std::vector<int>> start_nodes_;         // by cell, the nodes on it at the session's start
};

// The rules' direction of the engine's (keys, pad, screen reader) and back: the one place the two meet.
board::Dir board_dir(engine::StepDir dir);
engine::StepDir step_dir(board::Dir dir);

// What the keys and the screen reader say of a move the session did not make because of the way it went ("No stack
// to the left"); nothing for other answers (a refusal says itself as it wobbles).
void say_not_moved(const board::PlaySession::Answer& answer, board::Dir dir);

// The way a swipe of this screen offset goes (x to the right, y up): along its larger component.
board::Dir swipe_dir(engine::Vec2 delta);

} // namespace game
