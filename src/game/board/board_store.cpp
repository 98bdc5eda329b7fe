// The stored board: its code and moves under a few integer keys of the checksummed preference record.
#include "game/board/board_store.h"

#include <algorithm>

#include "engine/prefs.h"
#include "game/state/game_manager.h"
#include "game/state/pref_keys.h"

namespace game::board {

namespace {
// More than any board's moves (every move joins two stacks: pieces - 1 at the most).
constexpr int k_max_stored_moves = 64;
constexpr int k_max_cell = 255;

int encode(const Move& m) { return (m.col << 10) | (m.row << 2) | static_cast<int>(m.dir); }

std::optional<Move> decode(int value) {
    if (value < 0 || value >= (1 << 18)) return std::nullopt;
    const int col = value >> 10, row = (value >> 2) & k_max_cell;
    return Move{col, row, static_cast<Dir>(value & 3)};
}
} // namespace

void store_board(engine::PrefStore& prefs, const PlaySession& session) {
    // A board a link opened for the visit changes nothing stored.
    if (Game_Manager::Instance().Board_Visit) return;
    if (!session.active() || session.finished()) {
        prefs.set_int(keys::Board_Level, -1);
        return;
    }
    const std::vector<Move>& moves = session.moves();
    const std::vector<Move>& redo = session.redo_moves();
    for (const auto* list : {&moves, &redo})
        for (const Move& m : *list)
            if (m.col < 0 || m.row < 0 || m.col > k_max_cell || m.row > k_max_cell) return; // a board the store cannot name
    prefs.set_int(keys::Board_Level, session.code().level);
    prefs.set_int(keys::Board_Seed_Low, static_cast<int>(static_cast<std::uint32_t>(session.code().seed)));
    prefs.set_int(keys::Board_Seed_High, static_cast<int>(static_cast<std::uint32_t>(session.code().seed >> 32)));
    prefs.set_int(keys::Board_Moves, static_cast<int>(moves.size()));
    for (std::size_t i = 0; i < moves.size(); ++i) prefs.set_int(keys::Board_Move(static_cast<int>(i)), encode(moves[i]));
    prefs.set_int(keys::Board_Redos, static_cast<int>(redo.size()));
    for (std::size_t i = 0; i < redo.size(); ++i) prefs.set_int(keys::Board_Redo(static_cast<int>(i)), encode(redo[i]));
    prefs.set_int(keys::Board_Played, session.played());
    prefs.set_int(keys::Board_Hints, session.hints_used());
}

std::optional<StoredBoard> stored_board(const engine::PrefStore& prefs, std::string* problem) {
    auto fail = [&](const std::string& why) -> std::optional<StoredBoard> {
        if (problem) *problem = why;
        return std::nullopt;
    };
    if (!prefs.has_key(keys::Board_Level) || prefs.get_int(keys::Board_Level) == -1) return std::nullopt;
    const int level = prefs.get_int(keys::Board_Level);
    if (level < 0 || level > k_max_level) return fail("level " + std::to_string(level) + " out of range");
    if (!prefs.has_key(keys::Board_Seed_Low) || !prefs.has_key(keys::Board_Seed_High) || !prefs.has_key(keys::Board_Moves))
        return fail("the record is not whole");
    StoredBoard out;
    out.code.level = level;
    out.code.seed = static_cast<std::uint64_t>(static_cast<std::uint32_t>(prefs.get_int(keys::Board_Seed_High))) << 32 |
                    static_cast<std::uint32_t>(prefs.get_int(keys::Board_Seed_Low));
    const int count = prefs.get_int(keys::Board_Moves);
    if (count < 0 || count > k_max_stored_moves) return fail(std::to_string(count) + " moves");
    for (int i = 0; i < count; ++i) {
        const std::string key = keys::Board_Move(i);
        const auto move = prefs.has_key(key) ? decode(prefs.get_int(key)) : std::nullopt;
        if (!move) return fail("move " + std::to_string(i + 1) + " unreadable");
        out.moves.push_back(*move);
    }
    // What a store written before redo lacks reads as nothing to redo; an unreadable redo list is dropped, as
    // nothing to redo costs the player nothing.
    const int redos = prefs.get_int(keys::Board_Redos);
    for (int i = 0; redos > 0 && redos <= k_max_stored_moves && i < redos; ++i) {
        const std::string key = keys::Board_Redo(i);
        const auto move = prefs.has_key(key) ? decode(prefs.get_int(key)) : std::nullopt;
        if (!move) {
            out.redo.clear();
            break;
        }
        out.redo.push_back(*move);
    }
    out.played = std::clamp(prefs.get_int(keys::Board_Played), 0, 1'000'000);
    out.hints = std::clamp(prefs.get_int(keys::Board_Hints), 0, 1'000'000);
    return out;
}

bool take_up(PlaySession& session, const StoredBoard& stored) {
    if (!session.replay(stored.moves)) return false;
    session.restore_counts(stored.redo, stored.played, stored.hints);
    return true;
}

void drop_board(engine::PrefStore& prefs) {
    Game_Manager::Instance().Session.clear();
    if (!Game_Manager::Instance().Board_Visit) prefs.set_int(keys::Board_Level, -1);
}

} // namespace game::board
