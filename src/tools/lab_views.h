// What a player sees against what a finger takes: every stack's visible part and press point along the
// solver's route, every swipe started there, and the hint's arrow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/lab_args.h"

namespace lab {

struct ViewAudit {
    int boards = 0;
    int positions = 0;           // positions of the route looked at (with the undone ones, when undoing)
    int hidden_positions = 0;    // positions with a stack showing less than a finger of itself
    int hidden_boards = 0;
    int unreachable = 0;         // swipes started at a stack's press point that did not move that stack
    int unreachable_boards = 0;
    int close_pairs = 0;         // press points of two stacks less than a finger apart
    int hint_astray = 0;         // hint arrows nearer another stack's press point than the named one's
    int incomplete = 0;          // pieces missing from the dump's stacks or the grid during a jump
    float smallest_share = 1e9f; // the smallest visible square side over the finger, over every stack seen
    std::vector<std::string> faults; // the first few, by board code and move
    nlohmann::json json() const;
};

struct ViewAuditOptions {
    int width = 390, height = 844;
    bool undo = true; // at each position of the route, undo the move and make it again
};

// Plays each board's solution with real swipes at the stacks' press points and checks what the player sees.
ViewAudit audit_views(const std::vector<std::pair<int, std::uint64_t>>& boards, const ViewAuditOptions& options);

// `views --from A --to B --seeds N [--width W --height H] [--no-undo]`: the audit, one JSON line.
int cmd_views(Args& args);

} // namespace lab
