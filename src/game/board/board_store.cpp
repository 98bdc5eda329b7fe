// The kept boards: each under a prefix of its own, its code, mode, clock, age and moves in integer keys of the
// checksummed preference record.
#include "game/board/board_store.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "game/state/game_manager.h"
#include "game/state/pref_keys.h"

namespace game::board {

namespace {
// More than any board's moves (every move joins two stacks: pieces - 1 at the most).
constexpr int k_max_stored_moves = 64;
constexpr int k_max_cell = 255;
// Far above any clock the levels give.
constexpr int k_max_seconds = 24 * 60 * 60;
constexpr int k_linked = -1; // the linked board's place among the prefixes

// Direction takes bits 0-1, row bits 2-9 and column bits 10-17: column 3, row 2, Down gives 3072 +
// 8 + 2 = 3082. A larger coordinate would spill into the next field, so store_board checks the
// range first.
int encode(const Move& m) { return (m.col << 10) | (m.row << 2) | static_cast<int>(m.dir); }

std::optional<Move> decode(int value) {
    if (value < 0 || value >= (1 << 18)) return std::nullopt;
    const int col = value >> 10, row = (value >> 2) & k_max_cell;
    return Move{col, row, static_cast<Dir>(value & 3)};
}

std::string key(int slot, const char* field) { return keys::Kept_Board(slot, field); }
// The i-th of a list of moves (`list`: "Move" or "Redo") under the slot's prefix.
std::string move_key(int slot, const char* list, int i) { return keys::Kept_Board(slot, list + std::to_string(i)); }

// The move under `k`, none when the key is missing or holds no move.
std::optional<Move> read_move(const engine::PrefStore& prefs, const std::string& k) {
    return prefs.has_key(k) ? decode(prefs.get_int(k)) : std::nullopt;
}

// The seed's halves as the store's two integer keys hold them.
int seed_low(std::uint64_t seed) { return static_cast<int>(static_cast<std::uint32_t>(seed)); }
int seed_high(std::uint64_t seed) { return static_cast<int>(static_cast<std::uint32_t>(seed >> 32)); }
// The mode key's value: classic 0, timed 1.
int mode_value(bool timed) { return timed ? 1 : 0; }

// Whether the slot is in use: its level key holds a level (a value out of range is a broken record, in use).
bool in_use(const engine::PrefStore& prefs, int slot) {
    const std::string level = key(slot, "Level");
    return prefs.has_key(level) && prefs.get_int(level) != -1;
}

// One record as its keys hold it: the level key under `level_key`, the moves under key_of(i).
template <class MoveKey>
std::optional<KeptBoard> read_record(const engine::PrefStore& prefs, const std::string& level_key, const std::string& low,
                                     const std::string& high, const std::string& count_key, MoveKey key_of,
                                     std::string* problem) {
    auto fail = [&](const std::string& why) -> std::optional<KeptBoard> {
        if (problem) *problem = why;
        return std::nullopt;
    };
    if (!prefs.has_key(level_key) || prefs.get_int(level_key) == -1) return std::nullopt;
    const int level = prefs.get_int(level_key);
    if (level < 0 || level > k_max_level) return fail("level " + std::to_string(level) + " out of range");
    if (!prefs.has_key(low) || !prefs.has_key(high) || !prefs.has_key(count_key)) return fail("the record is not whole");
    KeptBoard out;
    out.code.level = level;
    out.code.seed = static_cast<std::uint64_t>(static_cast<std::uint32_t>(prefs.get_int(high))) << 32 |
                    static_cast<std::uint32_t>(prefs.get_int(low));
    const int count = prefs.get_int(count_key);
    if (count < 0 || count > k_max_stored_moves) return fail(std::to_string(count) + " moves");
    for (int i = 0; i < count; ++i) {
        const auto move = read_move(prefs, key_of(i));
        if (!move) return fail("move " + std::to_string(i + 1) + " unreadable");
        out.moves.push_back(*move);
    }
    return out;
}

std::optional<KeptBoard> read_slot(const engine::PrefStore& prefs, int slot, std::string* problem) {
    auto out = read_record(prefs, key(slot, "Level"), key(slot, "Seed_Low"), key(slot, "Seed_High"), key(slot, "Moves"),
                           [slot](int i) { return move_key(slot, "Move", i); }, problem);
    if (!out) return out;
    const std::string mode = key(slot, "Mode"), time = key(slot, "Time");
    const int m = prefs.has_key(mode) ? prefs.get_int(mode) : -1;
    if (m != 0 && m != 1) {
        if (problem) *problem = "mode " + std::to_string(m) + " is neither classic (0) nor timed (1)";
        return std::nullopt;
    }
    out->timed = m == 1;
    if (out->timed) {
        const int t = prefs.has_key(time) ? prefs.get_int(time) : -1;
        if (t < 0 || t > k_max_seconds) {
            if (problem) *problem = "a timed board without its clock";
            return std::nullopt;
        }
        out->seconds_left = t;
    }
    // A record written before redo lacks these: nothing to redo. An unreadable redo list is dropped (nothing to
    // redo costs the player nothing); the counts are read into what a player could reach.
    const int redos = prefs.get_int(key(slot, "Redos"));
    for (int i = 0; redos > 0 && redos <= k_max_stored_moves && i < redos; ++i) {
        const auto move = read_move(prefs, move_key(slot, "Redo", i));
        if (!move) {
            out->redo.clear();
            break;
        }
        out->redo.push_back(*move);
    }
    out->played = std::clamp(prefs.get_int(key(slot, "Played")), 0, 1'000'000);
    out->hints = std::clamp(prefs.get_int(key(slot, "Hints")), 0, 1'000'000);
    return out;
}

bool holds(const engine::PrefStore& prefs, int slot, const PlaySession& s) {
    return in_use(prefs, slot) && prefs.get_int(key(slot, "Level")) == s.code().level &&
           prefs.get_int(key(slot, "Mode")) == mode_value(s.timed()) &&
           prefs.get_int(key(slot, "Seed_Low")) == seed_low(s.code().seed) &&
           prefs.get_int(key(slot, "Seed_High")) == seed_high(s.code().seed);
}

// The own slot of `level` in that mode, else a free one, else the one played longest ago.
int own_slot(const engine::PrefStore& prefs, int level, bool timed) {
    int free = -1, oldest = 0;
    for (int slot = 0; slot < k_kept_boards; ++slot) {
        if (!in_use(prefs, slot)) {
            if (free < 0) free = slot;
            continue;
        }
        if (prefs.get_int(key(slot, "Level")) == level && prefs.get_int(key(slot, "Mode")) == mode_value(timed)) return slot;
        if (prefs.get_int(key(slot, "Used")) < prefs.get_int(key(oldest, "Used"))) oldest = slot;
    }
    return free >= 0 ? free : oldest;
}

int seconds_of(const PlaySession& s) { return static_cast<int>(std::ceil(s.time_left())); }

void write_slot(engine::PrefStore& prefs, int slot, const KeptBoard& b) {
    prefs.set_int(key(slot, "Seed_Low"), seed_low(b.code.seed));
    prefs.set_int(key(slot, "Seed_High"), seed_high(b.code.seed));
    prefs.set_int(key(slot, "Mode"), mode_value(b.timed));
    if (b.seconds_left) prefs.set_int_soon(key(slot, "Time"), *b.seconds_left);
    prefs.set_int(key(slot, "Moves"), static_cast<int>(b.moves.size()));
    for (std::size_t i = 0; i < b.moves.size(); ++i)
        prefs.set_int(move_key(slot, "Move", static_cast<int>(i)), encode(b.moves[i]));
    // Beside the moves: what Redo plays again, the moves played and the hints asked.
    prefs.set_int(key(slot, "Redos"), static_cast<int>(b.redo.size()));
    for (std::size_t i = 0; i < b.redo.size(); ++i)
        prefs.set_int(move_key(slot, "Redo", static_cast<int>(i)), encode(b.redo[i]));
    prefs.set_int(key(slot, "Played"), b.played);
    prefs.set_int(key(slot, "Hints"), b.hints);
    // The level last: a record cut short by a crash mid-write is never taken for a whole one of another board.
    prefs.set_int(key(slot, "Level"), b.code.level);
    if (slot == k_linked) return;
    // The age: played most lately of all (written only when it is not so already).
    int newest = 0;
    for (int other = 0; other < k_kept_boards; ++other)
        if (other != slot && in_use(prefs, other)) newest = std::max(newest, prefs.get_int(key(other, "Used")));
    if (prefs.get_int(key(slot, "Used")) <= newest) prefs.set_int(key(slot, "Used"), newest + 1);
}

// The one board a version before this kept, moved among the kept boards (as a classic board: which mode it was
// played in was not kept); its old record is then marked as read.
void take_in_old_board(engine::PrefStore& prefs) {
    if (!prefs.has_key(keys::Board_Level) || prefs.get_int(keys::Board_Level) == -1) return;
    std::string problem;
    auto old = read_record(prefs, keys::Board_Level, keys::Board_Seed_Low, keys::Board_Seed_High, keys::Board_Moves,
                           [](int i) { return keys::Board_Move(i); }, &problem);
    if (old) {
        const int slot = own_slot(prefs, old->code.level, false);
        if (!in_use(prefs, slot)) write_slot(prefs, slot, *old);
    } else {
        engine::Log::warning("stored board of the last version: " + problem + "; not taken up");
    }
    prefs.set_int(keys::Board_Level, -1);
}

void save(engine::PrefStore& prefs, const PlaySession& s, PlaySession::Change change, bool linked) {
    if (!s.active()) return;
    for (const auto* list : {&s.moves(), &s.redo_moves()})
        for (const Move& m : *list)
            if (m.col < 0 || m.row < 0 || m.col > k_max_cell || m.row > k_max_cell) return; // a board the store cannot name
    if (!linked) take_in_old_board(prefs);
    const int slot = linked ? k_linked : own_slot(prefs, s.code().level, s.timed());
    const bool kept = holds(prefs, slot, s);
    if (s.finished()) {
        // Done: nothing left to take up.
        if (kept) prefs.set_int(key(slot, "Level"), -1);
        return;
    }
    // A link's board is the player's to keep once they moved on it; until then the visit writes nothing.
    if (linked && !kept && s.moves().empty()) return;
    if (change == PlaySession::Change::Clock && kept) {
        // A second of the clock is no reason to write the store: it goes with the next change, and within a few
        // seconds at the latest (a killed app gives back those few at the most).
        prefs.set_int_soon(key(slot, "Time"), seconds_of(s));
        return;
    }
    KeptBoard b{s.code(), s.timed(), s.moves(), std::nullopt, s.redo_moves(), s.played(), s.hints_used()};
    if (s.timed()) b.seconds_left = seconds_of(s);
    write_slot(prefs, slot, b);
}

} // namespace

PlaySession::TakenUp KeptBoard::taken_up() const {
    PlaySession::TakenUp t{moves, std::nullopt, redo, played, hints};
    if (seconds_left) t.time_left = static_cast<float>(*seconds_left);
    return t;
}

std::optional<KeptBoard> kept_board(engine::PrefStore& prefs, int level, bool timed, std::string* problem) {
    take_in_old_board(prefs);
    for (int slot = 0; slot < k_kept_boards; ++slot) {
        if (!in_use(prefs, slot) || prefs.get_int(key(slot, "Level")) != level) continue;
        // The other mode's board of this level is not this one (a mode that is neither is a broken record).
        const int mode = prefs.get_int(key(slot, "Mode"));
        if (prefs.has_key(key(slot, "Mode")) && (mode == 0 || mode == 1) && mode != mode_value(timed)) continue;
        std::string why;
        auto b = read_slot(prefs, slot, &why);
        if (b && b->timed == timed) return b;
        if (!b && problem) *problem = why;
        if (!b) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<KeptBoard> kept_linked_board(const engine::PrefStore& prefs, std::string* problem) {
    return read_slot(prefs, k_linked, problem);
}

void keep_in_store(PlaySession& session) {
    session.keep_with([](const PlaySession& s, PlaySession::Change change) {
        save(engine::prefs(), s, change, Game_Manager::Instance().Board_Visit);
    });
}

} // namespace game::board
