// The play component: follows the pointer, checks and makes moves, undoes them, and runs the eating.
#pragma once

#include <optional>
#include <vector>

#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/physics.h"
#include "engine/routine.h"
#include "game/board/graph_information.h"
#include "game/rules/play_session.h"

namespace engine {
class AudioSource;
class Animator;
class ParticleSystem;
} // namespace engine

namespace game {

class Sandwich_Behavior : public engine::ComponentT<Sandwich_Behavior> {
public:
    engine::Ref<engine::Transform> Obj_ToMove;
    engine::Ref<engine::Transform> Obj_ToWards;
    engine::Ref<engine::Transform> Plate;
    engine::Ref<GraphInformation> Obj_ToMove_Info;
    engine::Ref<GraphInformation> Obj_ToWards_Info;
    engine::Vec2 startTouch{0.0f};
    engine::Vec2 swipeDelta{0.0f};
    bool MoveUp = false, MoveRight = false, MoveDown = false, MoveLeft = false;
    bool isDragging = false;
    bool Is_InputEnabled = true;
    bool Is_Once = true;
    float x = 0.0f, y = 0.0f;
    engine::Ref<engine::GameObject> _TapToEat;
    engine::Ref<engine::GameObject> _Undo;
    engine::Ref<engine::GameObject> _Redo;
    engine::Ref<engine::GameObject> _Skip;
    engine::Ref<engine::GameObject> _Setting;
    engine::Ref<engine::GameObject> _Inventory;
    engine::Ray ray;
    std::optional<engine::RaycastHit> hit;
    std::vector<engine::Ref<engine::GameObject>> Q1, Q2, Q3, Q4;
    std::vector<engine::Ref<engine::GameObject>> Churp;
    int TapCount = 0;
    int Move_Count = 0; // the session's moves not undone, as the view last showed them
    int t_Moved_StackCount = 0;
    int t_ToWards_StackCount = 0;
    engine::Ref<engine::Transform> t_Moved;
    engine::Ref<engine::Transform> t_ToWards;
    engine::Ref<engine::Transform> LastReturned;
    engine::Ref<GraphInformation> t_Moved_Info, t_ToWards_Info;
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
    // Asks the session whether the touched stack may go onto Obj_ToWards, and shows its answer.
    void CheckValidMove(engine::Ref<engine::Transform> Obj_ToWards);
    // The one road of a move, for swipes and keys alike: the stack on the cell at (col, row) towards `dir`.
    // Taken only while input is accepted (no swipe, move or undo under way, no sandwich yet); false otherwise
    // or when no stack stands there. The session's answer shows as a swipe's would.
    bool Try_Move(int col, int row, board::Dir dir);
    void Move(engine::Ref<engine::Transform> _Towards);
    engine::Routine waitforJump_Move();
    void Undo();
    engine::Routine waitforJump_Undo();
    // Plays the last move undone again, as a move by the keys would; only while a move could start.
    void Redo();
    void SetReadySandwich();
    void TapToEat();

    // Moves and undos that have finished since the level began (for tools and invariant checks).
    int finished_moves() const { return finished_moves_; }
    int finished_undos() const { return finished_undos_; }
    bool sandwich_ready() const { return ready_; }

    // The run's play session, which this component shows.
    static board::PlaySession& session();
    // The node of a session cell (its stack's base while it holds one); none off the board or before the first frame.
    engine::Ref<engine::Transform> node_of_cell(int cell) const;
    int cell_of(const engine::Transform* node) const; // -1 when the node is not one of the board's
    bool bound() const { return bound_; }

private:
    bool pointer_on_plate(engine::Vec2 at) const; // a press on the sandwich or its plate
    void completion_test(std::vector<engine::Ref<engine::Transform>>& T);
    void bind_board();      // takes up the session's board for the nodes the generator filled
    void show_position();   // lays the nodes out as the session's moves left them, at once
    void refuse(const engine::Ref<engine::Transform>& target);
    int finished_moves_ = 0;
    int finished_undos_ = 0;
    bool ready_ = false;
    bool bound_ = false;
    std::uint64_t fitted_version_ = 0; // the session position the stacks' colliders were fitted to, plus one
    void fit_colliders();
    bool sandwich_due_ = false; // the move under way finishes the sandwich
    bool redoing_ = false;      // the move under way is a redo: it is said so
    int undo_home_ = -1;        // the cell whose base the undo under way brings home
    std::vector<engine::Ref<engine::Transform>> nodes_; // by session cell
    std::vector<engine::Vec3> homes_;                   // each node's place on its cell
};

} // namespace game
