// Piece and stack names for what the game says aloud.
#include "game/play/piece_names.h"

#include <charconv>
#include <string_view>

#include "game/board/board_reader.h"

namespace game {

const char* look_name(int look) {
    static constexpr const char* kNames[kLookNames] = {"tomato", "cheese", "lettuce", "ham", "cucumber", "egg", "onion", "bacon"};
    // The range test comes before the array read, so the -1 that piece_name passes for an
    // unreadable number gives "filling".
    return look >= 0 && look < kLookNames ? kNames[look] : "filling";
}

std::string piece_name(const engine::Transform& node) {
    if (board::kind_of_node(node) == board::Kind::Slice) return "bread";
    // The ingredient's looks are its piece's children "Look0".."Look7"; the one shown is active.
    if (const engine::Transform* piece = node.child(0))
        for (const engine::Transform* look : piece->children()) {
            const engine::GameObject& o = look->game_object();
            // A look already marked for destruction can still be among the children, so being
            // active is not enough.
            if (!o.active_self() || o.pending_destroy() || !std::string_view(o.name).starts_with("Look")) continue;
            // from_chars leaves this untouched when no digits follow "Look"; "Look3" gives 3, so
            // "ham".
            int index = -1;
            const std::string_view digits = std::string_view(o.name).substr(4);
            std::from_chars(digits.data(), digits.data() + digits.size(), index);
            return look_name(index);
        }
    // Reached when the node has no piece or no look passes the test above, so the answer is
    // "tomato".
    return look_name(0);
}

std::string stack_name(const std::vector<engine::Transform*>& nodes) {
    std::string out;
    // Null nodes add neither a name nor a comma.
    for (const engine::Transform* node : nodes)
        if (node) out += (out.empty() ? "" : ", ") + piece_name(*node);
    return out;
}

std::string top_name(const std::vector<engine::Transform*>& nodes) {
    // Stacks run bottom first, so the last node is the top.
    return nodes.empty() || !nodes.back() ? std::string() : piece_name(*nodes.back());
}

std::string stacks_left(int count) { return std::to_string(count) + (count == 1 ? " stack left" : " stacks left"); }

} // namespace game
