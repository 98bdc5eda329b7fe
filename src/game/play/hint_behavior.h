// The hint button: shows the solver's next move from the current position, or that there is none.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/game_object.h"
#include "engine/ui.h"
#include "game/rules/board_model.h"
#include "game/play/sandwich_behavior.h"

namespace game {

class Hint_Behavior : public engine::ComponentT<Hint_Behavior> {
public:
    engine::Ref<Sandwich_Behavior> Play;
    engine::Ref<engine::GameObject> _Undo;       // pulses when there is no way on
    engine::Ref<engine::GameObject> _Redo;       // greyed, as Undo is, while there is nothing to redo
    engine::Ref<engine::GameObject> Arrow;       // an image over the stack to move, pointing the way
    std::array<int, 4> Arrow_Sprites{};          // the arrow's sprite for each direction (up, right, down, left)
    engine::Ref<engine::GameObject> NoWay_Label; // "No way from here: undo"
    engine::Ref<engine::GameObject> _Hint;       // the hint button and the help button: they step aside once
    engine::Ref<engine::GameObject> _Help;       // the sandwich is ready, as the other play buttons do
    float Pulse_Speed = 6.0f;                    // radians a second
    float Pulse_Size = 0.12f;                    // the largest growth, as a share of the normal size

    // The button: does nothing while a move or an undo runs, once the sandwich is ready, or under a panel.
    void Hint();
    void update() override;
    void on_disable() override { Clear(); }

    enum class Shown { Nothing, Move, NoWay };
    Shown shown() const { return shown_; }
    const std::optional<board::Move>& shown_move() const { return move_; }
    void Clear();
    // Where the arrow stands (screen pixels): on the visible part of the stack the hint names; none without one.
    std::optional<engine::Vec2> arrow_point() const { return shown_ == Shown::Move ? drawn_at_ : std::nullopt; }
    int shown_cell() const { return cell_; } // the session cell the hint names, -1 without one

private:
    bool usable() const;
    void place_arrow();
    std::optional<engine::Vec2> arrow_at() const;
    void pulse(float factor);
    void show_no_way();
    // After each move, once it has landed: a position with no way on says so by itself.
    void check_for_a_way();

    Shown shown_ = Shown::Nothing;
    std::optional<board::Move> move_;
    std::uint64_t version_ = 0; // of the session position the hint is about
    std::uint64_t checked_ = 0; // the last position asked whether there is still a way
    float phase_ = 0.0f;
    int cell_ = -1;                                   // the session cell of the stack to move
    std::optional<engine::Vec2> at_;                  // the press point of the stack it names
    std::optional<engine::Vec2> drawn_at_;            // the arrow's centre
    std::array<float, 6> at_view_{};                  // the view it was found for
    std::vector<engine::Ref<engine::Transform>> pieces_; // the pieces that pulse
};

} // namespace game
